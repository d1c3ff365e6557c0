#pragma once

#include "CharsetPrescan.h"
#include "CompanionClaims.h"
#include "FilingRefusal.h"
#include "PageFiling.h"
#include "SavesCompared.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>

// What a batch would do with one listed page, told before anything is touched.
struct PlannedPage {
    QString savedName;
    QString number;      // the digital name; empty when the page has none or was not read
    QString newName;     // the name it is filed under; empty when it keeps its saved name
    QString destination; // the folder it goes to; empty when it stays in its own
    QStringList folders; // the companion folders that go with it, by name
    QString reason;      // why it stays, or what of its filing does not happen
};

// Plans the pages of one batch in the order of the list, as the batch would
// file them: by the same decisions (see FilingRefusal), and with the names
// that earlier pages of the batch take. Reads the pages and the folders and
// writes nothing, logs nothing.
class FilingPlanner {
public:
    explicit FilingPlanner(const PageFiling& filing);

    [[nodiscard]] PlannedPage plan(const QString& itemName);

private:
    void planMove(PlannedPage& page, const QByteArray& text, PageCharset charset);
    void planRename(PlannedPage& page);
    // Why a name an earlier page takes keeps this one out; empty when none does.
    bool stays(PlannedPage& page, const std::optional<QString>& refused) const;
    QString takenEarlier(const QString& name) const;
    void take(const QString& name, const QString& page);

    const PageFiling& m_filing;
    std::shared_ptr<CompanionClaims> m_claims;
    QHash<QString, QString> m_taken; // by the name's key, the page that takes it
};
