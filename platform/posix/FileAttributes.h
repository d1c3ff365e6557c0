#pragma once

#include <QByteArray>

#include <sys/types.h>
#include <system_error>
#include <vector>

// An extended attribute a copy goes without, and why.
struct AttributeNotKept {
    QByteArray name; // empty when the source's attributes cannot even be listed
    std::error_code error;
};

// What a copy was given of everything its source carries beside its bytes,
// owner, mode and times.
struct CopiedAttributes {
    std::vector<AttributeNotKept> notKept;
    // While a file has an ACL, its mode's group bits are the ACL's mask, an
    // upper bound for the named users and groups, not the owning group's own
    // rights. A copy that goes without the ACL gets the owning group's own.
    mode_t groupBitsAllowed = 070;
    // Whether the copy's access ACL was set or taken away: its mode may then
    // no longer be the one it was made with. No other attribute touches it.
    bool aclChanged = false;

    // The mode a copy is given in place of the source's own.
    [[nodiscard]] mode_t modeFor(mode_t sourceMode) const
    {
        return sourceMode & (~mode_t(070) | groupBitsAllowed);
    }
};

// Copies what another program may read back from a file, from one open file
// to another: the ACLs (the default ACL too, for a folder), the user's own
// attributes (a browser notes a saved page's address in one), and the
// security and trusted ones where the process may set them; an ACL the
// target inherited from its folder and the source does not have goes. Names
// of the system's own ("system." but for the ACLs) belong to the file system
// they are on and stay behind. What the target refuses is handed back, each
// with its reason; the rest goes on, as mv does.
//
// Call it before the copy is given its mode, which then comes from modeFor().
enum class AttributesOf { File, Folder };
[[nodiscard]] CopiedAttributes copyFileAttributes(int from, int to, AttributesOf kind);
