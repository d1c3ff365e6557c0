#include "WriterCheck.h"

#include "FileNames.h"
#include "FileReplace.h"
#include "ReplaceCalls.h"

bool heldOpenForWriting(const QString& folder, const QString& name)
{
    const std::unique_ptr<ReplaceCalls> calls = systemReplaceCalls(folder, name);
    const bool held =
        calls->watchForWriters(composePath(folder, name)) == ReplaceError::OpenForWriting;
    calls->stopWatching();
    return held;
}
