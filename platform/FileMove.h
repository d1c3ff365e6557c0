#pragma once

#include "MoveSteps.h"

#include <QString>

#include <system_error>

// Moves a file or a folder to another name, in the same folder or another,
// also onto another file system (a folder only within one). It never replaces
// anything that exists at the target, not even an empty folder or a file made
// there at the same moment, and it happens whole or not at all: on failure the
// source is as it was and nothing is left at the target, unless undoing itself
// failed; then the file stands in both places. Why it failed, and what stays
// where, goes to the "veltrani.files" logging category.
//
// The promise, kept by the order of the steps: no step ever deletes a file
// that the move has not copied and checked, and at every instant a crash or a
// power cut leaves the file byte-identical under its old name, its new name,
// or both (a duplicate, never a loss).
//
// Across file systems the file is copied to a hidden working file in the
// target folder, made durable and checked for its length, and put in place by
// a rename that replaces nothing; once the target folder is on disk, the
// source is claimed by a rename to a hidden name in its own folder, checked
// to be the very file that was copied, and only then deleted. Where a file
// system refuses the no-replace rename, a second name by a link takes its
// place, and the same claim guards the old name's removal. Hidden names read
// ".moving-<name>-XXXXXX". A killed move can leave one behind: it is never the
// only copy of the file moved, but it may hold another program's file claimed
// by mistake at that instant, so the program never deletes such files itself.
//
// Hands back no error on success, and otherwise the failed step's reason: the
// system's (std::errc::file_exists for a target that stands already) or one
// of MoveError's.
// What the hidden names a move makes match.
inline const QString moveWorkingFileMask = QStringLiteral(".moving-*");

[[nodiscard]] std::error_code moveFile(const QString& from, const QString& to);
