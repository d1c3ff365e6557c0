#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <system_error>

// Folders by name, as the system names and compares them.

// Whether two bare names name the same entry of one folder: on Windows
// without regard to case, as its file systems compare them; elsewhere unit
// for unit.
[[nodiscard]] bool sameFileName(QStringView one, QStringView other);

// A key that is the same for two names exactly when sameFileName holds them
// the same, for looking names up among many.
[[nodiscard]] QString fileNameKey(QStringView name);

// The bare names of the folders in a folder, each as the folder holds it; a
// symbolic link to a folder is not one. A folder that cannot be read, wholly
// or in part, yields no names.
[[nodiscard]] QStringList findFolders(const QString& folder);

// Makes a folder and the folders above it that are missing, as the user
// asked for them by typing its path; an existing folder is no error.
[[nodiscard]] std::error_code makeFolders(const QString& path);
