#pragma once

#include <QString>

// Moves a file or a folder to another name, in the same folder or another,
// also onto another file system (a folder only within one). It never replaces
// anything that exists at the target, not even an empty folder or a file made
// there at the same moment, and it happens whole or not at all: on false the
// source is as it was and nothing is left at the target.
bool moveFile(const QString& from, const QString& to);
