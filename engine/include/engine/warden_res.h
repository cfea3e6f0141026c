// WardenRes: the names and node kinds of the two access-type headers that stand under a directory
// in the item tree, in the same order.
#pragma once

#include <cstdint>

inline constexpr const char* AccessTypeNames[2] = {"Directory Access", "File Access"};
inline constexpr std::int32_t AccessTypeKinds[2] = {8, 9};
