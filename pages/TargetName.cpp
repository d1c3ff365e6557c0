#include "TargetName.h"

#include <string>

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
        }
        return "unknown";
    }
};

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
    // Both separators: a name with a backslash would reach a sub-folder on
    // Windows, and an archive moves between the two systems.
    if (name == QStringLiteral(".") || name == QStringLiteral("..") ||
        name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name.contains(QChar(u'\0')))
        return TargetNameError::NotAFileName;
    // Names ignore case on Windows, where an archive may be read too.
    if (name.compare(QStringLiteral("index.html"), Qt::CaseInsensitive) == 0)
        return TargetNameError::KeptForTheIndex;
    return {};
}
