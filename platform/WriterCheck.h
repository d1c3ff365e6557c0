#pragma once

#include <QString>

#include <memory>

class ReplaceCalls;

// Whether another program has the file at folder/name open for writing now,
// as the index's replace sees a writer (a lease on Linux, the share mode on
// Windows). False where none can be seen.
[[nodiscard]] bool heldOpenForWriting(const QString& folder, const QString& name);

// Watches the file at folder/name for programs that write into it, from now
// until the watch goes, wherever the file is renamed to within its file
// system meanwhile: a lease on Linux, where the system grants one (on
// Windows the file is held without write sharing, so none can come).
class FileWriterWatch {
public:
    FileWriterWatch(const QString& folder, const QString& name);
    FileWriterWatch(const FileWriterWatch&) = delete;
    FileWriterWatch& operator=(const FileWriterWatch&) = delete;
    ~FileWriterWatch();

    // Whether another program had it open for writing as the watch began.
    [[nodiscard]] bool writerWasIn() const { return m_writerWasIn; }
    // Whether one opened it for writing since.
    [[nodiscard]] bool writerCame();

private:
    // Kept here: the system's calls hold on to them.
    const QString m_folder;
    const QString m_name;
    std::unique_ptr<ReplaceCalls> m_calls;
    bool m_writerWasIn = false;
};
