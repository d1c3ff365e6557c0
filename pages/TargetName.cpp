#include "TargetName.h"

#include "platform/HiddenName.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace {

class TargetNameCategory final : public std::error_category {
public:
    const char* name() const noexcept override { return "veltrani.names"; }
    std::string message(int error) const override
    {
        switch (static_cast<TargetNameError>(error)) {
        case TargetNameError::NoName:
            return "no digital name";
        case TargetNameError::NotAFileName:
            return "not a file name";
        case TargetNameError::KeptForTheIndex:
            return "the name of the folder's index";
        case TargetNameError::KeptForWorkingFiles:
            return "a name of the program's working files";
        }
        return "unknown";
    }
};

// What the masks of the working files' hidden names find: each is a
// prefix and a star.
bool isAWorkingFileName(const QString& name)
{
    for (const QString& mask : {hiddenNameMask, earlierIndexDraftMask})
        if (name.startsWith(mask.chopped(1), Qt::CaseInsensitive))
            return true;
    return false;
}

// Windows reads these characters as wildcards, redirections or a stream's
// name (on NTFS "1.htm:x" is a stream of 1.htm), and the control characters
// cannot be typed into a name at all.
bool holdsACharacterWindowsRefuses(const QString& name)
{
    constexpr std::u16string_view refused = u"<>:\"/\\|?*";
    return std::ranges::any_of(name, [refused](QChar c) {
        return c.unicode() < 0x20 || refused.find(c.unicode()) != refused.npos;
    });
}

// Windows drops a trailing dot or blank from a name, so such a file would be
// saved under another name than the one checked here.
bool endsInWhatWindowsDrops(const QString& name)
{
    return name.endsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char(' '));
}

// The devices' names stand for the device in every folder, whatever
// extension follows; blanks before the first dot do not count, as Windows
// drops them. A port's digit runs from 0 to 9, and Windows reads the
// superscripts 1, 2 and 3 as port digits too. CONIN$ and CONOUT$ are the
// console's two halves.
bool namesADevice(const QString& name)
{
    QStringView stem = QStringView(name).left(name.indexOf(QLatin1Char('.')));
    while (stem.endsWith(QLatin1Char(' ')))
        stem.chop(1);
    const auto is = [](QStringView text, QStringView device) {
        return text.compare(device, Qt::CaseInsensitive) == 0;
    };
    for (const QStringView device : {u"CON", u"PRN", u"AUX", u"NUL", u"CONIN$", u"CONOUT$"})
        if (is(stem, device))
            return true;
    if (stem.size() != 4 || !(is(stem.left(3), u"COM") || is(stem.left(3), u"LPT")))
        return false;
    const char16_t digit = stem[3].unicode();
    return (digit >= u'0' && digit <= u'9') || digit == u'\u00B9' || digit == u'\u00B2' ||
           digit == u'\u00B3';
}

} // namespace

std::error_code make_error_code(TargetNameError error)
{
    static const TargetNameCategory category;
    return {static_cast<int>(error), category};
}

std::error_code checkTargetName(const QString& name)
{
    if (name.isEmpty())
        return TargetNameError::NoName;
    // The separators of both systems are among the refused characters, and
    // "." and ".." end in a dot.
    if (holdsACharacterWindowsRefuses(name) || endsInWhatWindowsDrops(name) || namesADevice(name))
        return TargetNameError::NotAFileName;
    // Names ignore case on Windows, where an archive may be read too.
    if (name.compare(QStringLiteral("index.html"), Qt::CaseInsensitive) == 0)
        return TargetNameError::KeptForTheIndex;
    if (isAWorkingFileName(name))
        return TargetNameError::KeptForWorkingFiles;
    return {};
}
