#include "pages/CompanionFolder.h"
#include "platform/Cp1251.h"
#include "platform/FolderNames.h"

#include <QTest>

namespace {

// Whether the system compares names without case; the platform's tests pin
// that for each system, these check that the rules follow it.
bool namesIgnoreCase()
{
    return sameFileName(u"Тема_files", u"тЕМА_FILES");
}

QByteArray cp1251(const QString& text)
{
    return encodeCp1251Exactly(text).value_or(QByteArray());
}

} // namespace

class TestCompanionFolder : public QObject {
    Q_OBJECT

private slots:
    void findsTheFolderBesideThePage_data();
    void findsTheFolderBesideThePage();
    void readsTheLinksAsABrowserWould_data();
    void readsTheLinksAsABrowserWould();
    void boundsTheWorkOnAHostilePage();
};

void TestCompanionFolder::findsTheFolderBesideThePage_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("beside");
    QTest::addColumn<QStringList>("found");

    const QByteArray noLinks("<html><body>no pictures</body></html>");
    const QStringList none;
    QTest::newRow("browser's _files")
        << QStringLiteral("Тема.htm") << noLinks << QStringList{QStringLiteral("Тема_files")}
        << QStringList{QStringLiteral("Тема_files")};
    QTest::newRow(".files") << QStringLiteral("Тема.html") << noLinks
                            << QStringList{QStringLiteral("Тема.files")}
                            << QStringList{QStringLiteral("Тема.files")};
    for (const char* suffix :
         {"-files", "-Dateien", "_fichiers", "_archivos", "-bestanden", "_bestanden", "_tiedostot"})
        QTest::newRow(suffix) << QStringLiteral("Тема.htm") << noLinks
                              << QStringList{QStringLiteral("Тема") + QLatin1String(suffix)}
                              << QStringList{QStringLiteral("Тема") + QLatin1String(suffix)};
    QTest::newRow("only the page's own stem")
        << QStringLiteral("Тема.htm") << noLinks
        << QStringList{QStringLiteral("Тема2_files"), QStringLiteral("Тем_files"),
                       QStringLiteral("Тема.htm_files"), QStringLiteral("_files")}
        << none;
    QTest::newRow("stem up to the last dot")
        << QStringLiteral("v1.2.htm") << noLinks
        << QStringList{QStringLiteral("v1_files"), QStringLiteral("v1.2_files")}
        << QStringList{QStringLiteral("v1.2_files")};
    // A name that is all extension has no stem, and no folder is named
    // by an ending alone.
    QTest::newRow("a page with no stem takes no bare ending")
        << QStringLiteral(".htm") << noLinks << QStringList{QStringLiteral("_files")} << none;
    QTest::newRow("a page with no stem, nor by a link to a bare ending")
        << QStringLiteral(".htm") << QByteArray("<img src=\"_files/a.png\">")
        << QStringList{QStringLiteral("_files")} << none;
    QTest::newRow("an ending that is no suffix")
        << QStringLiteral("Тема.htm") << noLinks << QStringList{QStringLiteral("Тема_pictures")}
        << none;
    // The folder keeps its name when the page is renamed to its number.
    QTest::newRow("renamed page, found by its links")
        << QStringLiteral("12345.htm") << QByteArray("<img src=\"./Тема_files/a.png\">")
        << QStringList{QStringLiteral("Тема_files"), QStringLiteral("Другая_files")}
        << QStringList{QStringLiteral("Тема_files")};
    QTest::newRow("linked folder must stand beside the page")
        << QStringLiteral("12345.htm") << QByteArray("<img src=\"Тема_files/a.png\">") << none
        << none;
    QTest::newRow("linked folder without a suffix is not taken")
        << QStringLiteral("12345.htm") << QByteArray("<img src=\"images/a.png\">")
        << QStringList{QStringLiteral("images")} << none;
    QTest::newRow("links and name, each once")
        << QStringLiteral("Тема.htm")
        << QByteArray("<img src=Старая_files/a.png><link href='Тема_files/s.css'>")
        << QStringList{QStringLiteral("Тема_files"), QStringLiteral("Старая_files")}
        << QStringList{QStringLiteral("Старая_files"), QStringLiteral("Тема_files")};

    const QStringList inOtherCase{QStringLiteral("тема_FILES")};
    QTest::newRow("name in another case, as the system compares")
        << QStringLiteral("Тема.htm") << noLinks << inOtherCase
        << (namesIgnoreCase() ? inOtherCase : none);
    QTest::newRow("link in another case, by the folder's own name")
        << QStringLiteral("1.htm") << QByteArray("<img src=\"Тема_Files/a.png\">") << inOtherCase
        << (namesIgnoreCase() ? inOtherCase : none);
}

void TestCompanionFolder::findsTheFolderBesideThePage()
{
    QFETCH(QString, page);
    QFETCH(QByteArray, text);
    QFETCH(QStringList, beside);
    QFETCH(QStringList, found);
    QCOMPARE(companionFolders(page, text, PageCharset::Utf8, beside), found);
}

void TestCompanionFolder::readsTheLinksAsABrowserWould_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("utf8");
    QTest::addColumn<QStringList>("folders");

    const QStringList topic{QStringLiteral("Тема_files")};
    const QStringList none;
    QTest::newRow("plain, UTF-8") << QByteArray("<img src=\"Тема_files/a.png\">") << true << topic;
    QTest::newRow("Windows-1251 bytes")
        << ("<img src=\"" + cp1251(QStringLiteral("Тема")) + "_files/a.png\">") << false << topic;
    QTest::newRow("percent-encoded UTF-8 in a Windows-1251 page")
        << QByteArray("<img src=\"%D0%A2%D0%B5%D0%BC%D0%B0_files/a.png\">") << false << topic;
    QTest::newRow("percent-encoded Windows-1251")
        << QByteArray("<img src=\"%D2%E5%EC%E0_files/a.png\">") << false << topic;
    QTest::newRow("dot slash, backslashes")
        << QByteArray("<img src='././Тема_files\\a.png'>") << true << topic;
    QTest::newRow("backslash only")
        << QByteArray("<img src=\"Тема_files\\a.png\">") << true << topic;
    QTest::newRow("unquoted, blanks about =, upper case")
        << QByteArray("<IMG SRC = Тема_files/a.png>") << true << topic;
    QTest::newRow("href") << QByteArray("<link rel=stylesheet href=\"Тема_files/s.css\">") << true
                          << topic;
    QTest::newRow("blank in a name, escaped")
        << QByteArray("<img src=\"My%20Topic_files/a.png\">") << true
        << QStringList{QStringLiteral("My Topic_files")};
    QTest::newRow("absolute, scheme, drive, parent, query")
        << QByteArray("<img src=\"/Тема_files/a.png\"><img src=\"http://x/Тема_files/a\">"
                      "<img src=\"C:\\Тема_files\\a.png\"><img src=\"../Тема_files/a\">"
                      "<a href=\"?q=Тема_files/a\"><a href=\"#Тема_files/a\">")
        << true << none;
    QTest::newRow("a link to the folder's file only, no folder")
        << QByteArray("<a href=\"Тема_files\">") << true << none;
    QTest::newRow("other attributes do not count")
        << QByteArray("<img alt=\"Тема_files/a.png\" data-src=\"Тема_files/b.png\">") << true
        << none;
    QTest::newRow("an ending alone names no page's folder")
        << QByteArray("<img src=\"_files/a.png\"><img src=\".files/b.png\">") << true << none;
    QTest::newRow("each folder once")
        << QByteArray("<img src=\"Тема_files/a\"><img src=\"Тема_files/b\">"
                      "<img src=\"Ещё_files/c\">")
        << true << QStringList{QStringLiteral("Тема_files"), QStringLiteral("Ещё_files")};
}

void TestCompanionFolder::readsTheLinksAsABrowserWould()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, utf8);
    QFETCH(QStringList, folders);
    QCOMPARE(linkedCompanionNames(text, utf8 ? PageCharset::Utf8 : PageCharset::Windows1251),
             folders);
}

void TestCompanionFolder::boundsTheWorkOnAHostilePage()
{
    // A link after 8 MiB of text is found: the whole page is read once.
    QByteArray huge(8 << 20, 'x');
    huge += "<img src=\"Тема_files/a.png\">";
    QCOMPARE(linkedCompanionNames(huge, PageCharset::Utf8),
             QStringList{QStringLiteral("Тема_files")});

    // Links into many folders: no more than the bound are kept.
    QByteArray many;
    for (int i = 0; i < 10000; ++i)
        many += "<img src=\"f" + QByteArray::number(i) + "_files/a.png\">";
    const QStringList kept = linkedCompanionNames(many, PageCharset::Utf8);
    QCOMPARE(kept.size(), maxLinkedFolders);
    QCOMPARE(kept.first(), QStringLiteral("f0_files"));

    // A value whose quote never closes is looked at only up to its bound,
    // so it does not swallow the links after it.
    const QByteArray unclosed = "<img src=\"broken " + QByteArray(2 * maxLinkValue, 'x') +
                                " <img src=\"Тема_files/a.png\">";
    QCOMPARE(linkedCompanionNames(unclosed, PageCharset::Utf8),
             QStringList{QStringLiteral("Тема_files")});
    // Nor does a run of "=" signs or blanks make the work grow beyond one pass.
    QByteArray equals(4 << 20, '=');
    equals += " src=\"Тема_files/a\"";
    QCOMPARE(linkedCompanionNames(equals, PageCharset::Utf8),
             QStringList{QStringLiteral("Тема_files")});
}

QTEST_APPLESS_MAIN(TestCompanionFolder)
#include "tst_companionfolder.moc"
