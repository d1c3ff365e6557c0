#pragma once

#include <QRect>
#include <QSize>

// Where a window goes on the screen: at its designed place when it fits the
// screen's available area there; otherwise made no larger than that area,
// though never smaller than its minimum, and moved into it. A window larger
// than the area even at its minimum keeps its top left corner in the area.
QRect placeOnScreen(const QRect& designed, const QRect& available, QSize minimum);
