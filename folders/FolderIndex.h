#pragma once

#include "pages/LogSink.h"

#include <QString>

#include <functional>
#include <optional>

// Which text a link of the index shows.
enum class IndexLinkText {
    BaseName,  // the file name before its first dot; pages are not opened
    PageTitle, // the page's own <title>, or the base name when it has none
};

// What writing a folder's index reads from the window.
struct FolderIndexInput {
    QString folder;      // as typed; paths are built from it untrimmed
    QString forumNumber; // as typed; the heading leaves out blanks around it
    QString dateText;    // today's date in the user's short format, taken when asked
    IndexLinkText linkText = IndexLinkText::BaseName;
};

// The path of a folder's "index.html".
[[nodiscard]] QString FolderIndexPath(const QString& folder);

// Whether the folder already has an index (anything by that name).
[[nodiscard]] bool FolderIndexExists(const QString& folder);

// Whether the page file of that name in the folder is the index this
// program writes there: "index.html", beginning as an index does (see
// ForeignIndexRefusal). The name is compared with case, as the index leaves
// itself out of its own entries.
[[nodiscard]] bool IsOwnIndex(const QString& folder, const QString& name);

// The refusal to show when the folder's "index.html" is not an index this
// program wrote, and so may be a page: one is taken for an index only when
// its first bytes are the heading's own, "<h2>Форум " in Windows-1251.
// None when there is no such file, or it is an index, or another program
// has it open so that it cannot be read now (on Windows, open for
// writing): writing the index then raises, and the file stays as it is.
// One that does not begin as an index while another program has it open for
// writing may be an index that program is rewriting: it is refused with
// heldIndexText, its true reason.
[[nodiscard]] std::optional<QString> ForeignIndexRefusal(const QString& folder);
inline const QString foreignIndexText =
    QStringLiteral("Файл index.html в этом каталоге не является индексом");
inline const QString heldIndexText =
    QStringLiteral("index.html открыт другой программой для записи");

// After the hidden path of what stood at "index.html" and was kept aside.
inline const QString keptAsideText =
    QStringLiteral(" - прежний index.html остался под этим именем");

// What the log says, after their folder's mask, of the drafts of an index
// and the old indexes kept aside that earlier versions named so
// (earlierIndexDraftMask in platform/HiddenName.h).
inline const QString indexDraftsText = QStringLiteral(" - черновики индекса и прежние индексы: ");

// Told after each page of an index how many of how many are done; false
// stops the index before anything is written or logged.
using IndexProgress = std::function<bool(qsizetype done, qsizetype total)>;

enum class FolderIndexOutcome {
    Written,
    Stopped,    // by the progress
    NotAnIndex, // the folder's "index.html" is not one: nothing written
};

// Writes "index.html" into the folder: the heading, then one link per page
// file in scan order, the old index not among them. The new index is written
// beside the old one and put in its place only once complete; a symbolic link
// by that name is no index of the program's and stays, never followed. Logs the index's path and
// number of entries once it is in place. Raises "Cannot open file" for a page whose title cannot be
// read or, with the folder text, for a folder that fails part-way while it is listed, and "Cannot
// create file" for an index that cannot be written, a read-only old index included, or one another
// program has open for writing, whatever its first bytes (its bytes are never lost, and the index
// is not taken for written); an old index then stays as it was and the reason goes to the
// "veltrani.files" logging category. Where what stood at the name could go neither back to it nor
// away, it stays under its hidden name, which the log names with keptAsideText. A file by that name
// that is not an index (see ForeignIndexRefusal) is never replaced.
[[nodiscard]] FolderIndexOutcome WriteFolderIndex(const FolderIndexInput& input,
                                                  const LogSink& AddLog,
                                                  const IndexProgress& progress = {});
