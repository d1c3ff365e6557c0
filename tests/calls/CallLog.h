#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

// One file call as the recorder (CallRecorder.c) logged it.
struct RecordedCall {
    QByteArray call; // "openat", "renameat2", ...: open64 and the like as open
    qint64 result = -1;
    int error = 0;        // errno where the call failed
    QByteArray path;      // whole, as the kernel named it
    QByteArray otherPath; // a rename's or a link's target, a copy's source
    qint64 number = 0;    // the call's flags, or the count it was asked for
    qsizetype at = 0;     // its place in the log, from 0

    [[nodiscard]] bool succeeded() const { return result >= 0; }
    [[nodiscard]] bool isOneOf(std::initializer_list<const char*> calls) const;
    [[nodiscard]] QString text() const; // as the log has it, for messages
};

using CallMatch = std::function<bool(const RecordedCall&)>;

// The calls logged since the log was last cleared, in order.
class CallTrail {
public:
    explicit CallTrail(QList<RecordedCall> calls) : m_calls(std::move(calls)) {}

    [[nodiscard]] const QList<RecordedCall>& calls() const { return m_calls; }
    [[nodiscard]] QList<RecordedCall> all(const CallMatch& match) const;
    [[nodiscard]] std::optional<RecordedCall> first(const CallMatch& match) const;
    // The calls whose paths lie under one of the folders, for messages.
    [[nodiscard]] QString under(const QList<QByteArray>& folders) const;

private:
    QList<RecordedCall> m_calls;
};

// The log the recorder writes to, named by PAGES_CALL_LOG.
class CallLog {
public:
    // None where the test program runs without the recorder.
    [[nodiscard]] static std::optional<CallLog> ofThisProgram();

    void clear() const;
    [[nodiscard]] CallTrail trail() const;

private:
    explicit CallLog(const QString& path) : m_path(path) {}
    QString m_path;
};
