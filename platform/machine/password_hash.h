// Internal: salted password hashes (PBKDF2-HMAC-SHA256). Only the hash text is ever stored.
#pragma once

#include <string>
#include <string_view>

namespace machine::detail {

// "pbkdf2-sha256$ITERATIONS$SALT$HASH" (hex), with a fresh random salt.
std::string HashPassword(std::string_view password);
bool VerifyPassword(std::string_view password, std::string_view stored);

}  // namespace machine::detail
