#include "FileAttributes.h"

#include "WindowsPrimitives.h"

namespace {

std::error_code copyStream(HANDLE from, HANDLE to, const QString& name)
{
    UniqueHandle source;
    UniqueHandle copy;
    if (const std::error_code error =
            win::openStream(from, name, GENERIC_READ, win::StreamOpening::Existing, source))
        return error;
    if (const std::error_code error =
            win::openStream(to, name, GENERIC_WRITE, win::StreamOpening::New, copy))
        return error;
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        qsizetype count = 0;
        if (const std::error_code error = win::read(source.get(), buffer, count))
            return error;
        if (count == 0)
            return copy.close() ? std::error_code() : lastWindowsError();
        if (const std::error_code error =
                win::writeEverything(copy.get(), QByteArrayView(buffer.data(), count)))
            return error;
    }
}

} // namespace

std::vector<AttributeNotKept> copyFileStreams(HANDLE from, HANDLE to)
{
    std::vector<AttributeNotKept> notKept;
    std::vector<QString> names;
    if (const std::error_code error = win::streamsOf(from, names))
        notKept.push_back({QString(), error});
    for (const QString& name : names)
        if (const std::error_code error = copyStream(from, to, name))
            notKept.push_back({name, error});
    return notKept;
}
