#include "ChangeTimeGranule.h"

std::chrono::system_clock::duration changeTimeGranule(std::chrono::system_clock::time_point changed)
{
    const auto sinceEpoch = changed.time_since_epoch();
    const bool wholeSeconds =
        sinceEpoch == std::chrono::duration_cast<std::chrono::seconds>(sinceEpoch);
    return wholeSeconds ? std::chrono::system_clock::duration(std::chrono::seconds(2))
                        : std::chrono::system_clock::duration(std::chrono::milliseconds(10));
}

bool laterWritesShow(std::chrono::system_clock::time_point changed,
                     std::chrono::system_clock::time_point coarseNow)
{
    return coarseNow >= changed + changeTimeGranule(changed);
}
