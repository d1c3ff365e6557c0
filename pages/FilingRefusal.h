#pragma once

#include "PageFiling.h"
#include "SavesCompared.h"

#include <QString>
#include <QStringList>

#include <optional>

// The decisions that can be made about a page's filing before any file is
// touched, shared by the analysis, which makes them just before it files the
// page, and by the plan, which only shows them.

// What the decision is told about the page.
struct PageToFile {
    QString path;                        // where the page stands, under its saved name
    QString name;                        // its digital name
    QStringList folders;                 // the companion folders to go with it, by name
    std::optional<QString> sharedFolder; // why another page keeps a folder (see CompanionClaims)
    // Names in the archive that leave for the trash before the move: the
    // number and the folders of an older save there.
    QStringList leavingArchive = {};
};

// The reason for "moving FAILED: " why the page cannot go to the destination
// at all, so that it is not renamed for nothing; nothing when the move is to
// be tried. The move itself still replaces nothing.
[[nodiscard]] std::optional<QString> moveRefusal(const PageFiling& filing, const PageToFile& page);

// The reason for "renaming FAILED: " why the page cannot take its digital
// name in its own folder; nothing when the rename is to be tried.
[[nodiscard]] std::optional<QString> renameRefusal(const PageFiling& filing,
                                                   const PageToFile& page);

// The page's save and the archive's under its number, where the rule that
// keeps the newest save weighs them: the rule is on, the page moves, its
// number is a name the archive may hold, and something stands at it.
[[nodiscard]] std::optional<SavesCompared> savesToWeigh(const PageFiling& filing,
                                                        const PageToFile& page);

// The line after a refused move of a page that was to be renamed too.
inline const QString nameKeptLine = QStringLiteral("имя файла оставлено прежним");
