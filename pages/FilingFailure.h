#pragma once

#include <QString>

#include <optional>
#include <system_error>

// The two ways a page is filed: renamed in its own folder, or moved to the
// destination (the archive); and a move back from the archive into the
// source folder, which an undo or a pair that cannot go together makes.
enum class FilingStep { Rename, Move, MoveBack };

// What stands at a target that exists already, beside the page.
enum class ExistingTarget {
    SameBytes,   // a copy of the page: filing it again would lose nothing
    OtherBytes,  // another page under the same name
    NotCompared, // a folder, a link, or a file that cannot be read
};

// What a move's "no such file" turned out to mean, once the folders were
// looked at: the system's code does not say which of the two names it missed.
enum class MissingOnFiling {
    PageGone = 1, // taken away meanwhile, say by another instance of the program
    NoFolder,     // the destination folder is not there
};
std::error_code make_error_code(MissingOnFiling missing);

template <> struct std::is_error_code_enum<MissingOnFiling> : std::true_type {};

// Why a step did not happen, in Russian, for its log line after "renaming
// FAILED: " or "moving FAILED: ". name is the page's new name; existing
// matters only for a target that exists already. The reason is told by the
// error code (the system's, MoveError, TargetNameError or MissingOnFiling); a
// system's code gets the words of errorText().
[[nodiscard]] QString FilingFailureReason(FilingStep step, const QString& name,
                                          std::error_code error,
                                          ExistingTarget existing = ExistingTarget::NotCompared);

// Why a file of a companion folder did not move, for the folder's reason:
// name is the file's own name, and MissingOnFiling::PageGone says that this
// file is gone. A file is no page: the move's own reasons speak of a file;
// the others are FilingFailureReason's.
[[nodiscard]] QString FolderFileFailureReason(FilingStep step, const QString& name,
                                              std::error_code error);

// The folder a move writes into, by the words of the log.
enum class WrittenFolder { Source, Archive };

// Why a move was refused where the system refused to write and the folder it
// writes into is closed to new entries: that folder named, "в исходный
// каталог нельзя писать" or "в каталог архива нельзя писать". Nothing
// otherwise: the refusal may as well have come from the folder the move
// empties.
[[nodiscard]] std::optional<QString>
closedFolderRefusal(std::error_code error, const QString& folder, WrittenFolder written);
