#pragma once

#include <QString>

#include <functional>
#include <system_error>

// Every hidden working name the file engine makes beside a file or folder,
// in the folder it stands in: a move's working copy and its claim of the
// source, a withdrawn copy, a companion folder's working folder, an index's
// draft and the old index it displaces. Each reads ".moving-<name>-XXXXXX",
// six small letters or digits at the end (on Windows two names that differ
// in case only are one): it says whose it is if a killed run leaves it, it
// never ends like a page file, so that no scan lists it as a page, and
// hiddenNameMask finds every one.
inline const QString hiddenNameMask = QStringLiteral(".moving-*");

// What the drafts of an index and an old index kept aside were named by
// earlier versions (".index.html-draft-" and eight hex digits): a stored
// folder may still hold them, so they are still looked for.
inline const QString earlierIndexDraftMask = QStringLiteral(".index.html-draft-*");

// How many hidden names are tried, one after another, while each is taken.
inline constexpr int hiddenNameTries = 100;

// A new hidden name for name. A long name is cut, by whole characters, so
// that the hidden one fits in a name on every system.
[[nodiscard]] QString hiddenNameFor(const QString& name);

// Makes something under a hidden name for name by make(hidden), trying a new
// name while make hands back std::errc::file_exists, hiddenNameTries times at
// most. Hands back make's last outcome; made is the name that succeeded, and
// empty on failure.
using MakeUnderName = std::function<std::error_code(const QString& hidden)>;
[[nodiscard]] std::error_code makeUnderHiddenName(const QString& name, const MakeUnderName& make,
                                                  QString& made);
