#include "FileReplace.h"

#include "FileNames.h"
#include "HiddenName.h"
#include "MoveSteps.h"
#include "RenameFlags.h"
#include "ReplaceCalls.h"

#include <optional>
#include <string>

namespace {

class ReplaceErrorCategory : public std::error_category {
public:
    const char* name() const noexcept override { return "replace"; }
    std::string message(int code) const override
    {
        switch (static_cast<ReplaceError>(code)) {
        case ReplaceError::NotReplaceable:
            return "what stands at the name may not be replaced";
        case ReplaceError::OpenForWriting:
            return "another program has the file open for writing";
        }
        return "unknown replace error";
    }
};

// A step of the replace, after what the seam says about it.
template <typename Call> std::error_code step(MoveStep replaceStep, const Call& call)
{
    if (const std::error_code injected = MoveStepFaults::before(replaceStep))
        return injected;
    return call();
}

// What was displaced, watched for writers while it lives.
class WriterWatch {
public:
    WriterWatch(ReplaceCalls& calls, const QString& path)
        : m_calls(calls), m_writerIsIn(calls.watchForWriters(path) == ReplaceError::OpenForWriting)
    {}
    WriterWatch(const WriterWatch&) = delete;
    WriterWatch& operator=(const WriterWatch&) = delete;
    ~WriterWatch() { m_calls.stopWatching(); }

    // Whether a program had it open for writing when the watch began.
    [[nodiscard]] bool writerIsIn() const { return m_writerIsIn; }

private:
    ReplaceCalls& m_calls;
    const bool m_writerIsIn;
};

// Puts the draft at the name, judging what stood there, or hands back why
// not. While the draft's name holds another file, displaced from the name,
// that file is never removed by accident.
class Placing {
public:
    Placing(ReplaceCalls& calls, QByteArrayView bytes, const QString& folder, const QString& name,
            const ReplaceCheck& mayReplace)
        : m_calls(calls), m_bytes(bytes), m_folder(folder), m_name(name),
          m_target(composePath(folder, name)), m_mayReplace(mayReplace)
    {}
    Placing(const Placing&) = delete;
    Placing& operator=(const Placing&) = delete;

    // What was displaced and could go neither back to the name nor away.
    [[nodiscard]] const QString& keptAside() const { return m_keptAside; }
    ~Placing()
    {
        if (m_holdsDraft)
            static_cast<void>(m_calls.remove(m_calls.draftPath()));
    }

    std::error_code place()
    {
        if (const std::error_code written = m_calls.writeDraft(m_bytes))
            return written;
        m_holdsDraft = true;
        // Round again when what stood at the name goes between the two tries.
        for (int round = 0; round < 100; ++round) {
            const std::error_code published = step(MoveStep::PublishDraft, [&] {
                return m_calls.renameNoReplace(m_calls.draftPath(), m_target);
            });
            if (!published) {
                m_holdsDraft = false;
                return {};
            }
            if (renameFlagRefused(published))
                return placeBySettingAside();
            if (published != std::errc::file_exists)
                return published;
            const std::error_code exchanged = step(MoveStep::ExchangeDraft, [&] {
                return m_calls.exchange(m_calls.draftPath(), m_target);
            });
            if (exchanged == std::errc::no_such_file_or_directory)
                continue;
            if (renameFlagRefused(exchanged))
                return placeBySettingAside();
            if (exchanged)
                return exchanged;
            m_holdsDraft = false;
            return judgeExchanged();
        }
        return std::make_error_code(std::errc::device_or_resource_busy);
    }

private:
    // What stood at the name is at the draft's name now, the draft at the name.
    std::error_code judgeExchanged()
    {
        const QString& displaced = m_calls.draftPath();
        const WriterWatch watch(m_calls, displaced);
        if (watch.writerIsIn())
            return tradeBack(ReplaceError::OpenForWriting);
        if (!mayGo(displaced))
            return tradeBack(ReplaceError::NotReplaceable);
        // A writer that came while it was judged wrote into what would go.
        if (m_calls.writerCame())
            return tradeBack(ReplaceError::OpenForWriting);
        if (const std::error_code removed =
                step(MoveStep::RemoveDisplaced, [&] { return removeUnlessWritten(displaced); }))
            return tradeBack(removed);
        return {};
    }

    // Puts what stood at the name back and hands back why.
    std::error_code tradeBack(std::error_code why)
    {
        const QString& draft = m_calls.draftPath();
        std::unique_ptr<HeldFile> older = m_calls.hold(draft);
        if (const std::error_code back = step(MoveStep::PutBackDisplaced,
                                              [&] { return m_calls.exchange(draft, m_target); })) {
            m_keptAside = draft; // what stood at the name
            return back;
        }
        m_holdsDraft = m_calls.isDraftAt(draft, m_bytes);
        // Otherwise another program saved its file at the name meanwhile,
        // over the draft or into it. That file is newer than what went back
        // to the name, so the two trade again, and the older one, coming
        // back, goes, as it would have without us. Anything else coming back
        // was saved later still, and trades in turn. Whatever cannot be told
        // apart is kept under the draft's name.
        for (int round = 0; !m_holdsDraft && round < 100; ++round) {
            std::unique_ptr<HeldFile> newer = m_calls.hold(draft);
            if (!older || !newer ||
                step(MoveStep::PutBackDisplaced, [&] { return m_calls.exchange(draft, m_target); }))
                break;
            if (older->isAt(draft)) {
                const std::error_code removed = m_calls.remove(draft);
                if (!removed)
                    return why;
                break;
            }
            older = std::move(newer);
        }
        if (!m_holdsDraft && m_calls.hold(draft))
            m_keptAside = draft;
        return why;
    }

    // Where the file system cannot exchange: what stands at the name is
    // moved aside whole, judged there, and then either the draft or it takes
    // the name by a rename that replaces nothing. The name is empty
    // meanwhile, but a file another program saves there is never lost, and
    // what was set aside goes only once the draft has taken the name.
    std::error_code placeBySettingAside()
    {
        const QString aside = composePath(m_folder, hiddenNameFor(m_name));
        const std::error_code set =
            step(MoveStep::SetAside, [&] { return m_calls.setAside(m_target, aside); });
        if (set && set != std::errc::no_such_file_or_directory)
            return set;
        if (set) // nothing stood at the name
            return publishDraft();
        const WriterWatch watch(m_calls, aside);
        std::optional<std::error_code> why;
        if (watch.writerIsIn())
            why = ReplaceError::OpenForWriting;
        else if (!mayGo(aside))
            why = ReplaceError::NotReplaceable;
        else if (m_calls.writerCame())
            why = ReplaceError::OpenForWriting;
        if (why)
            return putAsideBack(aside, *why);
        const std::error_code published = publishDraft();
        if (published && published != ReplaceError::NotReplaceable)
            return putAsideBack(aside, published);
        // Whatever took the name, what was set aside stays where it is unless
        // the draft holds the name and no writer came to it: a program that
        // saved there once the draft took it may have saved what it read
        // from the old index, which is then all that is left of that.
        std::error_code outcome =
            published ? published
                      : (m_calls.writerCame() ? ReplaceError::OpenForWriting : std::error_code());
        if (outcome) {
            m_keptAside = aside;
            return outcome;
        }
        const std::error_code removed = step(MoveStep::RemoveDisplaced, [&] {
            return m_calls.isDraftAt(m_target, m_bytes)
                       ? removeUnlessWritten(aside)
                       : std::error_code(ReplaceError::NotReplaceable);
        });
        if (removed)
            m_keptAside = aside;
        return removed == ReplaceError::OpenForWriting ? removed : std::error_code();
    }

    // The last look for a writer, as close to the removal as it can be: one
    // that opened the file since waits on the lease, and would write into a
    // file that is gone once it is let in.
    std::error_code removeUnlessWritten(const QString& path)
    {
        if (m_calls.writerCame())
            return ReplaceError::OpenForWriting;
        return m_calls.remove(path);
    }

    // The draft to the name, which nothing may hold.
    std::error_code publishDraft()
    {
        const std::error_code published = step(MoveStep::PublishDraft, [&] {
            return m_calls.renameNoReplace(m_calls.draftPath(), m_target);
        });
        if (!published)
            m_holdsDraft = false;
        return published == std::errc::file_exists ? ReplaceError::NotReplaceable : published;
    }

    // What was set aside returns to the name, or else stays aside, named.
    std::error_code putAsideBack(const QString& aside, std::error_code why)
    {
        const MoveStep putBack =
            why == ReplaceError::NotReplaceable || why == ReplaceError::OpenForWriting
                ? MoveStep::PutBackDisplaced
                : MoveStep::RestoreSetAside;
        const std::error_code back =
            step(putBack, [&] { return m_calls.renameNoReplace(aside, m_target); });
        if (!back)
            return why;
        m_keptAside = aside;
        // Another program saved its file at the name meanwhile.
        if (back == std::errc::file_exists)
            return ReplaceError::NotReplaceable;
        return putBack == MoveStep::RestoreSetAside ? why : back;
    }

    bool mayGo(const QString& displaced) const
    {
        // A failing check says no.
        return !MoveStepFaults::before(MoveStep::CheckDisplaced) &&
               (!m_mayReplace || m_mayReplace(displaced));
    }

    ReplaceCalls& m_calls;
    const QByteArrayView m_bytes;
    const QString& m_folder;
    const QString& m_name;
    const QString m_target;
    const ReplaceCheck& m_mayReplace;
    bool m_holdsDraft = false; // whether the draft's name holds the draft
    QString m_keptAside;
};

} // namespace

std::error_code make_error_code(ReplaceError error)
{
    static const ReplaceErrorCategory category;
    return {static_cast<int>(error), category};
}

std::error_code replaceFile(const QString& folder, const QString& name, QByteArrayView bytes,
                            const ReplaceCheck& mayReplace, QString* keptAside)
{
    const std::unique_ptr<ReplaceCalls> calls = systemReplaceCalls(folder, name);
    Placing placing(*calls, bytes, folder, name, mayReplace);
    const std::error_code placed = placing.place();
    if (keptAside)
        *keptAside = placing.keptAside();
    if (placed)
        return placed;
    // By now the file is in place, whatever the sync says.
    calls->syncFolder(folder);
    return {};
}
