#pragma once

#include <QByteArrayView>
#include <QString>

#include <functional>
#include <system_error>

// Whether what stood at a name may be replaced, judged at path, where it
// has been moved aside so that nothing can replace it meanwhile.
using ReplaceCheck = std::function<bool(const QString& path)>;

// Why a replace left the name as it was, beside the system's reasons.
enum class ReplaceError {
    NotReplaceable = 1, // the check said no
    OpenForWriting,     // another program has what stands at the name open for writing
};
[[nodiscard]] std::error_code make_error_code(ReplaceError error);

template <> struct std::is_error_code_enum<ReplaceError> : std::true_type {};

// Puts bytes at folder/name in one piece: they are written to a hidden draft
// beside it (a hidden name, see HiddenName.h) and made durable. Where
// nothing stands at the name the draft takes it without replacing anything.
// Otherwise the draft and what stands there trade places in one step, so that
// no other program's file can be lost in between, and mayReplace judges what
// was displaced: if it may go it is removed, if not it trades places back and
// ReplaceError::NotReplaceable is handed back. A file another program saves
// at the name while this happens stays there. Without a check anything may
// go; a link at the name is replaced, never followed. What was displaced
// is watched for writers while it is judged and removed: one that has it open
// for writing, or opens it meanwhile, keeps it, and ReplaceError::
// OpenForWriting is handed back. On failure, whose reason it hands back, the
// name is as it was and no draft is left. What was displaced is removed only
// once the bytes took the name and still hold it, or else it is back at the name; where neither
// happened (it could not come back, or another program saved at the name
// meanwhile), it stays under a hidden name, which keptAside gets where
// given. The file gets the permissions of
// any new file.
[[nodiscard]] std::error_code replaceFile(const QString& folder, const QString& name,
                                          QByteArrayView bytes, const ReplaceCheck& mayReplace = {},
                                          QString* keptAside = nullptr);
