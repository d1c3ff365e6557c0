/*
 * Reads a log of recorded calls back and lets tests search it. CallLog takes the log's path from
 * PAGES_CALL_LOG, clear() empties the file, and trail() parses it into a CallTrail. That trail is
 * a snapshot: calls logged later need a new one, and its queries keep the log's order.
 */
#include "CallLog.h"

#include "TestFolder.h"

#include <QFile>

#include <cstdlib>

bool RecordedCall::isOneOf(std::initializer_list<const char*> calls) const
{
    for (const char* one : calls)
        if (call == one)
            return true;
    return false;
}

QString RecordedCall::text() const
{
    // A failed call reads like "#3 rename = -1 (errno 17) /a -> /b [0]"; the errno and the second
    // path are left out where there is none.
    return QStringLiteral("#%1 %2 = %3%4 %5%6 [%7]")
        .arg(at)
        .arg(QString::fromLatin1(call))
        .arg(result)
        .arg(error != 0 ? QStringLiteral(" (errno %1)").arg(error) : QString())
        .arg(QString::fromLocal8Bit(path))
        .arg(otherPath.isEmpty() ? QString()
                                 : QStringLiteral(" -> ") + QString::fromLocal8Bit(otherPath))
        .arg(number);
}

QList<RecordedCall> CallTrail::all(const CallMatch& match) const
{
    QList<RecordedCall> matching;
    for (const RecordedCall& call : m_calls)
        if (match(call))
            matching.append(call);
    return matching;
}

std::optional<RecordedCall> CallTrail::first(const CallMatch& match) const
{
    for (const RecordedCall& call : m_calls)
        if (match(call))
            return call;
    return std::nullopt;
}

QString CallTrail::under(const QList<QByteArray>& folders) const
{
    const auto isUnder = [&](const QByteArray& path) {
        // The added "/" keeps out neighbours: for /tmp/a, /tmp/a/b counts and /tmp/ab does not.
        for (const QByteArray& folder : folders)
            if (path == folder || path.startsWith(folder + '/'))
                return true;
        return false;
    };
    QString text;
    for (const RecordedCall& call : m_calls)
        if (isUnder(call.path) || isUnder(call.otherPath))
            text += call.text() + QLatin1Char('\n');
    return text;
}

std::optional<CallLog> CallLog::ofThisProgram()
{
    const QString path = qEnvironmentVariable("PAGES_CALL_LOG");
    if (path.isEmpty())
        return std::nullopt;
    return CallLog(path);
}

void CallLog::clear() const
{
    // Resizing also fails where no log exists yet; that is already clear, so only a file that
    // stands is an error.
    if (!QFile::resize(m_path, 0) && QFile::exists(m_path))
        throw TestSetupError(QStringLiteral("cannot clear the call log ") + m_path);
}

CallTrail CallLog::trail() const
{
    QFile file(m_path);
    QList<RecordedCall> calls;
    if (!file.open(QIODevice::ReadOnly))
        return CallTrail(calls);
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        // Skips the empty piece that split leaves after the last line break, and any line without
        // exactly six fields.
        if (fields.size() != 6)
            continue;
        RecordedCall call;
        call.call = fields[0];
        call.result = fields[1].toLongLong();
        call.error = fields[2].toInt();
        call.path = fields[3];
        call.otherPath = fields[4];
        call.number = fields[5].toLongLong();
        // Counts accepted calls from 0, so skipped lines leave no gap.
        call.at = calls.size();
        calls.append(call);
    }
    return CallTrail(calls);
}
