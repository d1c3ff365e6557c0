#pragma once

#include <QString>

// What a user is told when the folder an operation needs is not given: an
// empty or blank folder text gets the refusal, any other text an empty one.
QString MissingFolderRefusal(const QString& folderText);
