// What a new object receives from its parent's DACL, by the NT rules: container-inherit ACEs pass
// to directories, object-inherit ACEs to files; inherit-only is cleared where the ACE applies to
// the child and set where it only passes through (an object-inherit ACE on a directory);
// no-propagate stops the inheritance flags at the child. The copies are plain ACEs, without the
// inherited flag. ACE kinds without a mask and SID are not passed on.
#pragma once

#include "acl.h"

namespace winplat {

AclValue acl_inherit(const AclValue& parent, bool child_is_container);

}  // namespace winplat
