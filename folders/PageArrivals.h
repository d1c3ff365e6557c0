#pragma once

#include <QString>
#include <QStringList>

#include <chrono>
#include <map>
#include <optional>

// What a watched folder's pages look like at one moment: each page's own
// size and time and those of the folders named after it, so that a page
// counts as still only once its pictures are still too.
struct ArrivalStamp {
    qint64 size = -1;
    qint64 modified = 0;    // milliseconds since the epoch
    qint64 folderFiles = 0; // in the folders named after the page, all the way down
    qint64 folderBytes = 0;
    qint64 folderNewest = 0;
    friend bool operator==(const ArrivalStamp&, const ArrivalStamp&) = default;
};
using ArrivalStamps = std::map<QString, ArrivalStamp>;

// The stamps of the page files a folder lists now (as the file list would
// show them); empty for a folder that is not there.
[[nodiscard]] ArrivalStamps stampPages(const QString& folder);
// The stamp of one page as it stands now; none when it is gone.
[[nodiscard]] std::optional<ArrivalStamp> stampPage(const QString& folder, const QString& name);

// Whether a page can be opened for reading now: one another program still
// holds shut (as Windows lets a writer do) is waited for.
[[nodiscard]] bool pageOpens(const QString& path);

// The folders named after a page that it has beside it now, by name.
[[nodiscard]] QStringList namedCompanionFolders(const QString& folder, const QString& pageName);

// Which pages of a watched folder have arrived and settled. A page settles
// once it and its folders have looked the same for settleTime; it is handed
// out once per look of it, and again only after it changes. The pages the
// folder held when the watch began are left alone until they change.
class PageArrivals {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds settleTime{2000};

    explicit PageArrivals(const ArrivalStamps& present);

    // How many pages were there when the watch began, left to the batch.
    [[nodiscard]] qsizetype waitingAtStart() const { return m_waitingAtStart; }

    // What the folder holds now: a page new or changed since the last look
    // starts to settle from this moment.
    void look(const ArrivalStamps& now, Clock::time_point at);
    // The same for one page that a notice named: none when it is gone.
    void lookAt(const QString& name, const std::optional<ArrivalStamp>& now, Clock::time_point at);
    // The pages settled by then, each handed out once; they wait for their
    // next change.
    [[nodiscard]] QStringList takeSettled(Clock::time_point at);
    // Pages put where they are by the program itself, as the undo puts them
    // back: they are no arrivals, and wait for their next change.
    void leaveAlone(const ArrivalStamps& now, const QStringList& names);
    // A page handed out that could not be read yet settles again from then.
    void settleAgain(const QString& name, Clock::time_point at);
    // When the next settling page may be still long enough; none while none
    // settles, so that an idle watch sets no timer.
    [[nodiscard]] std::optional<Clock::time_point> nextDeadline() const;
    // The pages settling now, by name.
    [[nodiscard]] QStringList settling() const;

private:
    struct Page {
        ArrivalStamp stamp;
        std::optional<Clock::time_point> changed; // while it settles
    };
    std::map<QString, Page> m_pages;
    qsizetype m_waitingAtStart = 0;
};
