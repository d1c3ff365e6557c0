#pragma once

#include <QFlags>

// Where a control stands as the window grows or shrinks, as the classic form
// designer has it: docked to an edge of its page, taking the full length of
// that edge and keeping its extent across it; or anchored to edges, keeping
// its distance to each. Anchored to both edges of an axis, it stretches.
enum class Dock { None, Bottom, Left };

enum class Anchor { Left = 1, Top = 2, Right = 4, Bottom = 8 };
Q_DECLARE_FLAGS(Anchors, Anchor)
Q_DECLARE_OPERATORS_FOR_FLAGS(Anchors)

struct Placement {
    Dock dock = Dock::None;
    Anchors anchors = Anchor::Left | Anchor::Top;
};
