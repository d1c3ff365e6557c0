#pragma once

#include "pages/PageFiling.h"

#include <QString>

#include <optional>

// What a user is told when a folder an operation needs is not there: an empty
// or blank folder text gets the refusal, any other text none.
[[nodiscard]] std::optional<QString> MissingFolderRefusal(const QString& folderText);

// Why a filing that moves pages cannot start with the destination it was
// given, and what the user is asked about it. It is found before any page is
// touched, so that no page is renamed for a move that cannot happen.
struct DestinationRefusal {
    enum class Remedy {
        ChooseFolder, // Yes opens the folder browser for the destination
        MakeFolder,   // Yes makes the folder the user typed
        None,         // a message: the user has to type another folder
    };
    Remedy remedy = Remedy::None;
    QString text; // the question, or the message for None
};
[[nodiscard]] std::optional<DestinationRefusal> DestinationRefusalOf(const PageFiling& filing);

// Makes the destination folder the user typed; the reason in Russian when it
// cannot be made.
[[nodiscard]] std::optional<QString> MakeDestinationFolder(const QString& folderText);

// The batch's first log line when it moves pages: where they go.
[[nodiscard]] std::optional<QString> DestinationLogLine(const PageFiling& filing);
