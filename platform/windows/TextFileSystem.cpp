/*
 * Gives the text convention for Windows: lines end in CR LF.
 */
#include "TextFileSystem.h"

TextFileConvention systemTextFileConvention()
{
    return {"\r\n", true};
}
