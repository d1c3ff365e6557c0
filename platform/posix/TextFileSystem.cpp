#include "TextFileSystem.h"

TextFileConvention systemTextFileConvention()
{
    return {"\n", false};
}
