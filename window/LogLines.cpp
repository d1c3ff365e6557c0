#include "LogLines.h"

#include <QStringConverter>

#include <algorithm>

LogLines::LogLines()
{
    m_lines.append(Line{0, 0, 0});
}

QString LogLines::line(qsizetype index) const
{
    const Line& at = m_lines[index];
    return QString::fromUtf8(m_bytes.constData() + at.start, at.bytes);
}

LogLines::Line LogLines::store(QStringView text)
{
    const qsizetype start = m_bytes.size();
    // Converting straight into the buffer spares a temporary per line.
    m_bytes.resize(start + text.size() * 3);
    QStringEncoder encoder(QStringEncoder::Utf8);
    char* const end = encoder.appendToBuffer(m_bytes.data() + start, text);
    m_bytes.resize(end - m_bytes.constData());
    m_characters += text.size();
    return {start, qint32(m_bytes.size() - start), qint32(text.size())};
}

void LogLines::append(QStringView lines)
{
    bool first = true;
    for (qsizetype start = 0; start <= lines.size();) {
        qsizetype end = lines.indexOf(u'\n', start);
        if (end < 0)
            end = lines.size();
        const Line stored = store(lines.mid(start, end - start));
        if (first && isEmpty())
            m_lines[0] = stored;
        else
            m_lines.append(stored);
        first = false;
        start = end + 1;
    }
}

LogPosition LogLines::replace(LogPosition from, LogPosition to, QStringView text)
{
    from = bounded(from);
    to = bounded(to);
    if (to < from)
        std::swap(from, to);
    const QString before = line(from.line).left(from.column);
    const QString after = line(to.line).mid(to.column);
    for (qsizetype index = from.line; index <= to.line; ++index)
        m_characters -= length(index);

    QString joined = before;
    joined += text;
    joined += after;
    QList<Line> made;
    for (qsizetype start = 0; start <= joined.size();) {
        qsizetype end = joined.indexOf(u'\n', start);
        if (end < 0)
            end = joined.size();
        made.append(store(QStringView(joined).mid(start, end - start)));
        start = end + 1;
    }
    m_lines.remove(from.line, to.line - from.line + 1);
    m_lines.insert(from.line, made.size(), Line{});
    std::copy(made.cbegin(), made.cend(), m_lines.begin() + from.line);

    const qsizetype lastLine = from.line + made.size() - 1;
    return {lastLine, length(lastLine) - after.size()};
}

void LogLines::clear()
{
    m_bytes.clear();
    m_bytes.squeeze();
    m_lines = {Line{0, 0, 0}};
    m_characters = 0;
}

QString LogLines::text(LogPosition from, LogPosition to) const
{
    from = bounded(from);
    to = bounded(to);
    if (to < from)
        std::swap(from, to);
    if (from.line == to.line)
        return line(from.line).mid(from.column, to.column - from.column);
    QString text;
    text.reserve(offsetOf(to) - offsetOf(from));
    text += QStringView(line(from.line)).mid(from.column);
    for (qsizetype index = from.line + 1; index < to.line; ++index) {
        text += u'\n';
        text += line(index);
    }
    text += u'\n';
    text += QStringView(line(to.line)).left(to.column);
    return text;
}

LogPosition LogLines::bounded(LogPosition at) const
{
    at.line = std::clamp<qsizetype>(at.line, 0, count() - 1);
    at.column = std::clamp<qsizetype>(at.column, 0, length(at.line));
    return at;
}

qsizetype LogLines::offsetOf(LogPosition at) const
{
    at = bounded(at);
    qsizetype offset = at.column;
    for (qsizetype index = 0; index < at.line; ++index)
        offset += length(index) + 1;
    return offset;
}

LogPosition LogLines::positionOf(qsizetype offset) const
{
    for (qsizetype index = 0; index < count(); ++index) {
        if (offset <= length(index))
            return {index, offset};
        offset -= length(index) + 1;
    }
    return end();
}

qsizetype LogLines::bytesHeld() const
{
    return m_bytes.capacity() + m_lines.capacity() * qsizetype(sizeof(Line));
}
