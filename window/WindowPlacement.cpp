#include "WindowPlacement.h"

#include <algorithm>

QRect placeOnScreen(const QRect& designed, const QRect& available, QSize minimum)
{
    if (available.contains(designed))
        return designed;
    QRect placed(designed.topLeft(),
                 designed.size().boundedTo(available.size()).expandedTo(minimum));
    placed.moveRight(std::min(placed.right(), available.right()));
    placed.moveBottom(std::min(placed.bottom(), available.bottom()));
    placed.moveLeft(std::max(placed.left(), available.left()));
    placed.moveTop(std::max(placed.top(), available.top()));
    return placed;
}
