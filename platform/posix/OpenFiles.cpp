#include "OpenFiles.h"

#include <algorithm>
#include <sys/resource.h>

namespace {

// Kept for the window, its libraries and the folders a batch reads.
constexpr rlim_t keptForTheRest = 256;
// Enough for any group; asking for the whole of a huge hard limit would
// only make the kernel's table of descriptors bigger.
constexpr rlim_t enough = 65536;

} // namespace

// The soft limit of 1024 that most systems start programs with is there for
// select(), which neither Qt nor this program uses.
void allowManyOpenFiles()
{
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return;
    const rlim_t wanted = std::min(limit.rlim_max, enough);
    if (limit.rlim_cur >= wanted)
        return;
    limit.rlim_cur = wanted;
    (void)::setrlimit(RLIMIT_NOFILE, &limit);
}

std::size_t openFilesRoom()
{
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 0;
    const rlim_t soft = std::min(limit.rlim_cur, enough);
    return soft > keptForTheRest ? std::size_t(soft - keptForTheRest) : 0;
}
