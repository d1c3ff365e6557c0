/*
 * Works out how a page would be filed: plan() reads its text, takes the number from it, checks the
 * forum marker, then lets the kind of move choose planMove(), planRename() or just a reason. Both
 * ask the refusal functions first and m_taken second, and call take() for a page they accept. A
 * result thus depends on the pages planned before it, so one planner serves one batch, in the
 * batch's order.
 */
#include "FilingPlan.h"

#include "CharsetPrescan.h"
#include "CompanionFolder.h"
#include "CompanionMove.h"
#include "DigitalName.h"
#include "FilingRefusal.h"
#include "NameForLog.h"
#include "platform/FileNames.h"
#include "platform/FolderNames.h"
#include "platform/PageTextStream.h"
#include "platform/PlatformError.h"

// Keeps a reference to filing, which must outlive the planner. Claims the filing already carries
// are shared; only without them does the planner make its own.
FilingPlanner::FilingPlanner(const PageFiling& filing)
    : m_filing(filing),
      m_claims(filing.companionClaims
                   ? filing.companionClaims
                   : std::make_shared<CompanionClaims>(filing.sourceFolder, filing.bodyCapacity))
{}

PlannedPage FilingPlanner::plan(const QString& itemName)
{
    PlannedPage page{itemName, {}, {}, {}, {}, {}};
    QByteArray text;
    try {
        text = readPageText(composePath(m_filing.sourceFolder, itemName), m_filing.bodyCapacity);
    } catch (const PlatformError& error) {
        page.reason = error.message();
        return page;
    }
    const PageCharset charset = prescanCharset(text);
    // Stored before the marker is checked, so that a page of another forum still shows its number.
    page.number = decodeDigitalName(FindDigitalName(text, charset, [](const QString&) {}), charset);
    if (!m_filing.forumMarker || text.indexOf(*m_filing.forumMarker) < 0) {
        page.reason = QStringLiteral("тема другого форума");
        return page;
    }
    switch (m_filing.move) {
    case PageMove::IntoAMissingFolder:
        page.reason = QStringLiteral("нет каталога архива");
        break;
    case PageMove::NoFolderChosen:
        page.reason = QStringLiteral("не выбран каталог архива");
        break;
    case PageMove::IntoTheDestination:
        planMove(page, text, charset);
        break;
    case PageMove::None:
    case PageMove::IntoTheSource:
        if (!m_filing.renames && m_filing.move == PageMove::None)
            page.reason = QStringLiteral("не выбрано ни переименование, ни перенос");
        else
            planRename(page);
        // planRename() leaves the reason empty when it accepts the page or renames are off; only
        // then is this one added, so a rename's refusal is not overwritten.
        if (m_filing.move == PageMove::IntoTheSource && page.reason.isEmpty())
            page.reason = QStringLiteral("каталог архива — тот же, что исходный");
        break;
    }
    return page;
}

void FilingPlanner::planMove(PlannedPage& page, const QByteArray& text, PageCharset charset)
{
    const QStringList companions =
        companionFolders(page.savedName, text, charset, m_claims->foldersBeside());
    PageToFile toFile{composePath(m_filing.sourceFolder, page.savedName), page.number, companions,
                      sharedCompanionRefusal(*m_claims, companions, page.savedName)};
    // Two saves of the page are weighed as the batch weighs them; whether
    // the trash takes the older one only trying it tells.
    const std::optional<SavesCompared> saves =
        toFile.sharedFolder ? std::nullopt : savesToWeigh(m_filing, toFile);
    // A page bound for the trash returns before take(), so it claims no name against later pages.
    if (saves && saves->verdict == SavesVerdict::SourceOlder) {
        page.reason = QStringLiteral("в корзину: в архиве более новое сохранение");
        return;
    }
    if (saves && saves->verdict == SavesVerdict::SameSave) {
        page.reason = QStringLiteral("в корзину: в архиве тот же файл");
        return;
    }
    const bool archiveOlder = saves && saves->verdict == SavesVerdict::ArchiveOlder;
    // The older save still stands in the archive at this point; listing its number and folders
    // keeps moveRefusal() from counting them as in the way.
    if (archiveOlder)
        toFile.leavingArchive = QStringList{page.number} + saves->archiveFolders;
    if (stays(page, moveRefusal(m_filing, toFile)))
        return;
    take(page.number, page.savedName);
    page.newName = page.number;
    page.destination = m_filing.destinationFolder;
    page.folders = companions;
    // Set last, because stays() overwrites the reason. A reason beside a filled newName does not
    // mean that the page stays.
    if (archiveOlder)
        page.reason = QStringLiteral("старое сохранение из архива — в корзину");
}

void FilingPlanner::planRename(PlannedPage& page)
{
    if (!m_filing.renames)
        return;
    if (page.number.isEmpty()) {
        page.reason = QStringLiteral("нет цифрового имени");
        return;
    }
    // For a page already under its number, renameRefusal() would find the page itself at the
    // target, so the check is skipped; the name is still taken.
    if (page.number != page.savedName) {
        const PageToFile toFile{
            composePath(m_filing.sourceFolder, page.savedName), page.number, {}, std::nullopt};
        if (stays(page, renameRefusal(m_filing, toFile)))
            return;
    }
    take(page.number, page.savedName);
    page.newName = page.number;
}

// The page stays where the batch would refuse it, or where an earlier page
// of the batch takes its name; the row then says why.
bool FilingPlanner::stays(PlannedPage& page, const std::optional<QString>& refused) const
{
    // A refusal goes before a clash within the batch. If A and then B have the number N and
    // nothing refuses either, A takes N and B's reason names A.
    page.reason = refused ? *refused : takenEarlier(page.number);
    return !page.reason.isEmpty();
}

QString FilingPlanner::takenEarlier(const QString& name) const
{
    const auto first = m_taken.constFind(fileNameKey(name));
    if (first == m_taken.cend())
        return {};
    return QStringLiteral("имя ") + NameForLog(name) + QStringLiteral(" займёт страница ") +
           NameForLog(*first);
}

void FilingPlanner::take(const QString& name, const QString& page)
{
    m_taken.insert(fileNameKey(name), page);
}
