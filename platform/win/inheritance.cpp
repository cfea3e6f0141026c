/*
 * Derives a child's ACL by walking the parent's ACEs in order, working out new flags for those
 * that apply and appending copies with only the flags byte changed. Type, mask and SID stay as
 * they were, and so does the order, on which access checks depend. The parent is not modified, and
 * the result has no ACEs when none apply.
 */
#include "inheritance.h"

namespace winplat {

AclValue acl_inherit(const AclValue& parent, bool child_is_container) {
    constexpr BYTE kInheritBits =
        OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE | NO_PROPAGATE_INHERIT_ACE | INHERIT_ONLY_ACE;
    AclValue child;
    child.revision = parent.revision;
    for (const Bytes& ace : parent.aces) {
        if (!ace_type_has_sid(ace_type(ace.data()))) continue;
        BYTE flags = ace_flags(ace.data());
        bool object = (flags & OBJECT_INHERIT_ACE) != 0;
        bool container = (flags & CONTAINER_INHERIT_ACE) != 0;
        bool stop = (flags & NO_PROPAGATE_INHERIT_ACE) != 0;
        BYTE kept = static_cast<BYTE>(flags & ~(kInheritBits | INHERITED_ACE));
        BYTE child_flags;
        if (child_is_container) {
            if (container) {
                // Object plus container inherit (0x03) gives a subdirectory 0x03 again; with
                // no-propagate added (0x07) it gets 0.
                child_flags = stop ? kept
                                   : static_cast<BYTE>(kept | (flags & (OBJECT_INHERIT_ACE |
                                                                        CONTAINER_INHERIT_ACE)));
            } else if (object && !stop) {
                // Not for the directory itself, only for the files that will be made in it.
                child_flags = static_cast<BYTE>(kept | OBJECT_INHERIT_ACE | INHERIT_ONLY_ACE);
            } else {
                continue;
            }
        } else {
            if (!object) continue;
            child_flags = kept;
        }
        Bytes copy = ace;
        // Byte 0 of an ACE header is the type, byte 1 the flags.
        copy[1] = child_flags;
        child.aces.push_back(std::move(copy));
    }
    return child;
}

}  // namespace winplat
