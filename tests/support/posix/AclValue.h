#pragma once

#include <QByteArray>
#include <QtEndian>

#include <initializer_list>

// An ACL as the kernel takes it in an extended attribute, written out here so
// that the tests need no ACL tools: a version word, then each entry's tag,
// rights and id, in the order the kernel wants them.
struct AclEntry {
    char kind; // 'u'ser, 'g'roup, 'm'ask, 'o'ther
    int rights;
    int id = -1; // a named user's or group's; -1 for the owner's, the owning group's and so on
};

inline QByteArray aclValue(std::initializer_list<AclEntry> entries)
{
    QByteArray value;
    const auto append = [&value](auto number) {
        char bytes[sizeof number];
        qToLittleEndian(number, bytes);
        value.append(bytes, sizeof bytes);
    };
    append(quint32(2));
    for (const AclEntry& entry : entries) {
        const bool named = entry.id >= 0;
        quint16 tag = 0x20; // other
        if (entry.kind == 'u')
            tag = named ? 0x02 : 0x01;
        else if (entry.kind == 'g')
            tag = named ? 0x08 : 0x04;
        else if (entry.kind == 'm')
            tag = 0x10;
        append(tag);
        append(quint16(entry.rights));
        append(quint32(entry.id));
    }
    return value;
}
