#pragma once

#include "TestFolder.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QList>
#include <QMap>
#include <QStringList>

#include <algorithm>

// Every file under some folders, hidden ones and those in sub-folders too,
// named "label/relative path", with the SHA-256 of its bytes. Two censuses
// with the same contents() hold the same files' bytes, wherever they stand:
// nothing was lost, cut short, doubled or joined by a stray file.
class FileCensus {
public:
    FileCensus& add(const QString& label, const QString& folder)
    {
        QDirIterator entries(folder, QDir::Files | QDir::Hidden | QDir::System,
                             QDirIterator::Subdirectories);
        const QDir base(folder);
        while (entries.hasNext()) {
            const QString path = entries.next();
            m_files.insert(label + QLatin1Char('/') + base.relativeFilePath(path),
                           hashOf(TestFolder::read(path)));
        }
        return *this;
    }

    static QByteArray hashOf(const QByteArray& bytes)
    {
        return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
    }

    qsizetype count() const { return m_files.size(); }
    // The SHA-256 of the file under a name, or empty when there is none.
    QByteArray hashAt(const QString& name) const { return m_files.value(name); }
    QStringList names() const { return m_files.keys(); }

    QList<QByteArray> contents() const
    {
        QList<QByteArray> hashes = m_files.values();
        std::sort(hashes.begin(), hashes.end());
        return hashes;
    }

    // Where files with exactly these bytes stand.
    QStringList placesOf(const QByteArray& bytes) const
    {
        const QByteArray hash = hashOf(bytes);
        QStringList places;
        for (auto file = m_files.cbegin(); file != m_files.cend(); ++file) {
            if (file.value() == hash)
                places << file.key();
        }
        return places;
    }

private:
    QMap<QString, QByteArray> m_files;
};
