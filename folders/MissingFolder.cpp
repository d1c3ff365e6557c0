#include "MissingFolder.h"

#include "pages/FilingFailure.h"
#include "pages/Trim.h"
#include "platform/FolderNames.h"

#include <QDir>
#include <QFileInfo>

namespace {

QString missingFolderText()
{
    return QStringLiteral("Для начала работы укажите каталог с файлами");
}

QString quoted(const QString& folder)
{
    return QStringLiteral("«") + QDir::toNativeSeparators(folder) + QStringLiteral("»");
}

} // namespace

std::optional<QString> MissingFolderRefusal(const QString& folderText)
{
    if (!Trim(folderText).isEmpty())
        return std::nullopt;
    return missingFolderText();
}

std::optional<DestinationRefusal> DestinationRefusalOf(const PageFiling& filing)
{
    using Remedy = DestinationRefusal::Remedy;
    switch (filing.move) {
    case PageMove::NoFolderChosen:
        return DestinationRefusal{
            Remedy::ChooseFolder,
            QStringLiteral("Не выбран каталог, куда складывать файлы. Выбрать его сейчас?")};
    case PageMove::IntoAMissingFolder:
        if (QFileInfo::exists(filing.destinationFolder))
            return DestinationRefusal{Remedy::None,
                                      quoted(filing.destinationFolder) +
                                          QStringLiteral(" — не каталог. Укажите каталог, куда "
                                                         "складывать файлы")};
        // A relative path would be made wherever the program happens to run.
        if (QDir::isRelativePath(filing.destinationFolder))
            return DestinationRefusal{
                Remedy::None, QStringLiteral("Каталога ") + quoted(filing.destinationFolder) +
                                  QStringLiteral(" нет. Укажите полный путь к каталогу, куда "
                                                 "складывать файлы")};
        return DestinationRefusal{Remedy::MakeFolder, QStringLiteral("Каталога ") +
                                                          quoted(filing.destinationFolder) +
                                                          QStringLiteral(" нет. Создать его?")};
    case PageMove::None:
    case PageMove::IntoTheSource:
    case PageMove::IntoTheDestination:
        break;
    }
    return std::nullopt;
}

std::optional<QString> MakeDestinationFolder(const QString& folderText)
{
    const std::error_code error = makeFolders(folderText);
    if (!error)
        return std::nullopt;
    return QStringLiteral("Не удалось создать каталог ") + quoted(folderText) +
           QStringLiteral(": ") + FilingFailureReason(FilingStep::Move, QString(), error);
}

std::optional<QString> DestinationLogLine(const PageFiling& filing)
{
    if (filing.move != PageMove::IntoTheDestination)
        return std::nullopt;
    return QStringLiteral("Каталог архива: ") + filing.destinationFolder;
}
