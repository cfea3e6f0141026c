// Security descriptors as values: parsed from the absolute or the self-relative NT form with every
// offset and part checked, and laid out again in the self-relative form in NT's order (SACL, DACL,
// owner, group), so that a descriptor read and written again keeps its bytes.
#pragma once

#include "acl.h"

namespace winplat {

struct DescriptorValue {
    // Control bits other than SE_SELF_RELATIVE and the present bits, which follow the parts.
    WORD control = 0;
    std::optional<Bytes> owner;
    std::optional<Bytes> group;
    bool dacl_present = false;
    std::optional<Bytes> dacl;  // present but absent bytes: a NULL DACL (no access list at all)
    bool sacl_present = false;
    std::optional<Bytes> sacl;
};

constexpr std::size_t kRelativeHeaderSize = 20;

// A self-relative descriptor in `size` bytes; nullopt when anything in it is unsound.
std::optional<DescriptorValue> descriptor_parse(const BYTE* bytes, std::size_t size);
// Either form, as the NT accessors take it; nullopt when unsound.
std::optional<DescriptorValue> descriptor_read(PSECURITY_DESCRIPTOR sd);
Bytes descriptor_serialize(const DescriptorValue& sd);

}  // namespace winplat
