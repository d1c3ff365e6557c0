/*
 * Wraps one ReplaceCalls object, whose watch begins in the constructor and stops in the
 * destructor.
 */
#include "WriterCheck.h"

#include "FileNames.h"
#include "FileReplace.h"
#include "ReplaceCalls.h"

bool heldOpenForWriting(const QString& folder, const QString& name)
{
    return FileWriterWatch(folder, name).writerWasIn();
}

// Members are initialised in declared order: m_calls needs both names, and m_writerWasIn needs
// m_calls.
FileWriterWatch::FileWriterWatch(const QString& folder, const QString& name)
    : m_folder(folder), m_name(name), m_calls(systemReplaceCalls(m_folder, m_name)),
      m_writerWasIn(m_calls->watchForWriters(composePath(m_folder, m_name)) ==
                    ReplaceError::OpenForWriting)
{}

FileWriterWatch::~FileWriterWatch()
{
    m_calls->stopWatching();
}

bool FileWriterWatch::writerCame()
{
    return m_calls->writerCame();
}
