#include "FileAttributes.h"

#include "PosixFiles.h"

#include <QList>
#include <QtEndian>

#include <cerrno>
#include <cstring>
#include <optional>
#include <sys/stat.h>
#include <sys/xattr.h>

namespace {

constexpr char accessAcl[] = "system.posix_acl_access";
constexpr char defaultAcl[] = "system.posix_acl_default";

bool isUnsupported(int error)
{
    return error == ENOTSUP || error == EOPNOTSUPP;
}

// The names of a file's extended attributes; none where its file system has
// no such thing.
std::error_code namesOf(int fd, QList<QByteArray>& names)
{
    QByteArray list;
    for (;;) {
        const ssize_t size = ::flistxattr(fd, nullptr, 0);
        if (size < 0)
            return isUnsupported(errno) ? std::error_code() : lastSystemError();
        if (size == 0)
            return {};
        list.resize(size);
        const ssize_t listed = ::flistxattr(fd, list.data(), size_t(list.size()));
        if (listed >= 0) {
            list.resize(listed);
            break;
        }
        if (errno != ERANGE) // grew meanwhile: ask again
            return lastSystemError();
    }
    names = list.split('\0');
    names.removeAll(QByteArray());
    return {};
}

// One attribute's value; ENODATA when it went meanwhile.
std::error_code valueOf(int fd, const QByteArray& name, QByteArray& value)
{
    for (;;) {
        const ssize_t size = ::fgetxattr(fd, name.constData(), nullptr, 0);
        if (size < 0)
            return lastSystemError();
        value.resize(size);
        const ssize_t read = ::fgetxattr(fd, name.constData(), value.data(), size_t(value.size()));
        if (read >= 0) {
            value.resize(read);
            return {};
        }
        if (errno != ERANGE)
            return lastSystemError();
    }
}

// The owning group's own rights in an ACL as the kernel hands it over: a
// little-endian version word, then entries of a tag, the rights and an id.
std::optional<mode_t> owningGroupRightsIn(const QByteArray& acl)
{
    constexpr qsizetype header = 4;
    constexpr qsizetype entry = 8;
    constexpr quint16 groupObject = 0x04;
    for (qsizetype at = header; at + entry <= acl.size(); at += entry) {
        const auto* const bytes = reinterpret_cast<const uchar*>(acl.constData() + at);
        if (qFromLittleEndian<quint16>(bytes) == groupObject)
            return mode_t(qFromLittleEndian<quint16>(bytes + 2) & 07);
    }
    return std::nullopt;
}

bool isCopied(const QByteArray& name)
{
    return name == accessAcl || name == defaultAcl || name.startsWith("user.") ||
           name.startsWith("security.") || name.startsWith("trusted.");
}

// A file made in a folder with a default ACL is given an ACL from it; one
// the source lacks would grant the copy's readers what the page never did.
// Looked for first: removing one that is not there still writes the inode.
void dropInherited(int to, const char* name, const QList<QByteArray>& sourceNames,
                   CopiedAttributes& copied)
{
    if (sourceNames.contains(QByteArray(name)))
        return;
    if (::fgetxattr(to, name, nullptr, 0) < 0 && (errno == ENODATA || isUnsupported(errno)))
        return;
    if (::fremovexattr(to, name) == 0) {
        copied.aclChanged = copied.aclChanged || QByteArrayView(name) == accessAcl;
        return;
    }
    if (errno == ENODATA || isUnsupported(errno))
        return;
    copied.notKept.push_back({QByteArray(name), lastSystemError()});
}

} // namespace

CopiedAttributes copyFileAttributes(int from, int to, AttributesOf kind)
{
    CopiedAttributes copied;
    // Where the source's ACL cannot even be read, the owning group's rights
    // are not known: the copy's group gets none rather than the mask's.
    QList<QByteArray> names;
    if (const std::error_code error = namesOf(from, names)) {
        copied.notKept.push_back({QByteArray(), error});
        copied.groupBitsAllowed = 0;
    }
    QByteArray value;
    for (const QByteArray& name : std::as_const(names)) {
        if (!isCopied(name))
            continue;
        if (const std::error_code error = valueOf(from, name, value)) {
            if (error == std::errc::no_message_available) // ENODATA: gone meanwhile
                continue;
            copied.notKept.push_back({name, error});
            if (name == accessAcl)
                copied.groupBitsAllowed = 0;
            continue;
        }
        if (::fsetxattr(to, name.constData(), value.constData(), size_t(value.size()), 0) == 0) {
            copied.aclChanged = copied.aclChanged || name == accessAcl;
            continue;
        }
        copied.notKept.push_back({name, lastSystemError()});
        if (name == accessAcl)
            copied.groupBitsAllowed = owningGroupRightsIn(value).value_or(0) << 3;
    }
    dropInherited(to, accessAcl, names, copied);
    if (kind == AttributesOf::Folder)
        dropInherited(to, defaultAcl, names, copied);
    return copied;
}
