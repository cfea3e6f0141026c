/*
 * Turns a password into a self-describing text record and checks a password against such a record.
 * Hashing draws a random salt, runs PBKDF2 over HMAC over the SHA-256 class here, and writes
 * iteration count, salt and digest as text. Verifying parses those three fields, repeats the
 * derivation with the stored count and salt, and compares digests. The record carries its own
 * parameters, so the two directions share only the text format and the derivation.
 */
#include "password_hash.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "db.h"

namespace machine::detail {

namespace {

// SHA-256 as FIPS 180-4 gives it; kept here so the store needs no crypto library.
class Sha256 {
public:
    Sha256() { reset(); }
    void reset() {
        h_ = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
              0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
        len_ = 0;
        fill_ = 0;
    }
    // Input may arrive in pieces of any size: bytes collect in buf_ and each full 64 is compressed
    // at once, so fill_ is below 64 between calls.
    void update(const void* data, std::size_t n) {
        auto p = static_cast<const std::uint8_t*>(data);
        len_ += n;
        while (n > 0) {
            std::size_t take = std::min(n, sizeof buf_ - fill_);
            std::memcpy(buf_ + fill_, p, take);
            fill_ += take;
            p += take;
            n -= take;
            if (fill_ == sizeof buf_) {
                block(buf_);
                fill_ = 0;
            }
        }
    }
    // Pads and closes the message, which alters the state; call reset() before using the object
    // for another one.
    std::array<std::uint8_t, 32> finish() {
        // Taken before padding, because update() also counts the padding bytes in len_.
        std::uint64_t bits = len_ * 8;
        std::uint8_t pad = 0x80;
        update(&pad, 1);
        // Zeros run until 8 bytes remain in a block for the length. A 3-byte message gets 0x80, 52
        // zeros and the length 24. With 60 bytes buffered, 0x80 and 3 zeros end that block and 56
        // more zeros start the next.
        std::uint8_t zero = 0;
        while (fill_ != 56) update(&zero, 1);
        std::uint8_t lenb[8];
        for (int i = 0; i < 8; ++i) lenb[i] = static_cast<std::uint8_t>(bits >> (56 - 8 * i));
        update(lenb, 8);
        std::array<std::uint8_t, 32> out{};
        for (int i = 0; i < 8; ++i)
            for (int j = 0; j < 4; ++j)
                out[4 * i + j] = static_cast<std::uint8_t>(h_[i] >> (24 - 8 * j));
        return out;
    }

private:
    // n must be 1 to 31; a shift by 32 would be undefined.
    static std::uint32_t rotr(std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }
    // Mixes one 64-byte block into h_. All sums are meant to wrap modulo 2^32, which unsigned
    // arithmetic guarantees.
    void block(const std::uint8_t* p) {
        static constexpr std::uint32_t k[64] = {
            0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4,
            0xab1c5ed5, 0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe,
            0x9bdc06a7, 0xc19bf174, 0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f,
            0x4a7484aa, 0x5cb0a9dc, 0x76f988da, 0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7,
            0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967, 0x27b70a85, 0x2e1b2138, 0x4d2c6dfc,
            0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85, 0xa2bfe8a1, 0xa81a664b,
            0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070, 0x19a4c116,
            0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
            0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7,
            0xc67178f2};
        std::uint32_t w[64];
        // Words are read big-endian byte by byte, so the result does not depend on the host's byte
        // order.
        for (int i = 0; i < 16; ++i)
            w[i] = (std::uint32_t(p[4 * i]) << 24) | (std::uint32_t(p[4 * i + 1]) << 16) |
                   (std::uint32_t(p[4 * i + 2]) << 8) | std::uint32_t(p[4 * i + 3]);
        for (int i = 16; i < 64; ++i) {
            std::uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
            std::uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
            w[i] = w[i - 16] + s0 + w[i - 7] + s1;
        }
        std::uint32_t a = h_[0], b = h_[1], c = h_[2], d = h_[3], e = h_[4], f = h_[5], g = h_[6],
                      h = h_[7];
        for (int i = 0; i < 64; ++i) {
            std::uint32_t t1 = h + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) +
                               k[i] + w[i];
            std::uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
            h = g;
            g = f;
            f = e;
            e = d + t1;
            d = c;
            c = b;
            b = a;
            a = t1 + t2;
        }
        // Adding to the old state, rather than replacing it, chains each block to those before it.
        h_[0] += a; h_[1] += b; h_[2] += c; h_[3] += d;
        h_[4] += e; h_[5] += f; h_[6] += g; h_[7] += h;
    }

    std::array<std::uint32_t, 8> h_{};
    std::uint64_t len_ = 0;
    std::uint8_t buf_[64]{};
    std::size_t fill_ = 0;
};

using Digest = std::array<std::uint8_t, 32>;

// A key over 64 bytes is replaced by its 32-byte digest; a shorter one is filled up with zeros.
// The inner hash covers ipad and message, the outer one opad and the inner digest.
Digest Hmac(std::string_view key, const std::uint8_t* msg, std::size_t n) {
    std::uint8_t k[64] = {};
    if (key.size() > 64) {
        Sha256 h;
        h.update(key.data(), key.size());
        auto d = h.finish();
        std::memcpy(k, d.data(), d.size());
    } else {
        std::memcpy(k, key.data(), key.size());
    }
    std::uint8_t ipad[64], opad[64];
    for (int i = 0; i < 64; ++i) {
        ipad[i] = k[i] ^ 0x36;
        opad[i] = k[i] ^ 0x5c;
    }
    Sha256 inner;
    inner.update(ipad, 64);
    inner.update(msg, n);
    auto d = inner.finish();
    Sha256 outer;
    outer.update(opad, 64);
    outer.update(d.data(), d.size());
    return outer.finish();
}

// Computes a single output block, which is enough because the wanted 32 bytes equal one HMAC
// digest.
Digest Pbkdf2(std::string_view password, const std::vector<std::uint8_t>& salt, unsigned iterations) {
    std::vector<std::uint8_t> msg(salt);
    // The block number 1 as four big-endian bytes, which PBKDF2 appends to the salt in the first
    // round only.
    msg.insert(msg.end(), {0, 0, 0, 1});
    Digest u = Hmac(password, msg.data(), msg.size());
    Digest t = u;
    for (unsigned i = 1; i < iterations; ++i) {
        u = Hmac(password, u.data(), u.size());
        // Every round's digest is folded into the result, while the next round is fed u, not t.
        for (std::size_t j = 0; j < t.size(); ++j) t[j] ^= u[j];
    }
    return t;
}

std::string Hex(const std::uint8_t* p, std::size_t n) {
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (std::size_t i = 0; i < n; ++i) {
        s.push_back(digits[p[i] >> 4]);
        s.push_back(digits[p[i] & 15]);
    }
    return s;
}

// Takes lower-case digits only, as Hex writes them. Bytes are appended to out, which may hold part
// of the result after a failure; an empty string succeeds and adds nothing.
bool Unhex(std::string_view s, std::vector<std::uint8_t>& out) {
    if (s.size() % 2) return false;
    auto val = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    for (std::size_t i = 0; i < s.size(); i += 2) {
        int hi = val(s[i]), lo = val(s[i + 1]);
        if (hi < 0 || lo < 0) return false;
        out.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
    }
    return true;
}

// Applies to new hashes only. Verification uses the count in the record, so changing this leaves
// existing records usable.
constexpr unsigned kIterations = 20000;

}  // namespace

// A fresh salt each time makes two hashes of the same password differ, so records cannot be
// compared as text; use VerifyPassword.
std::string HashPassword(std::string_view password) {
    std::vector<std::uint8_t> salt(16);
    RandomBytes(salt.data(), salt.size());
    Digest d = Pbkdf2(password, salt, kIterations);
    return "pbkdf2-sha256$" + std::to_string(kIterations) + "$" + Hex(salt.data(), salt.size()) +
           "$" + Hex(d.data(), d.size());
}

bool VerifyPassword(std::string_view password, std::string_view stored) {
    constexpr std::string_view prefix = "pbkdf2-sha256$";
    if (stored.substr(0, prefix.size()) != prefix) return false;
    stored.remove_prefix(prefix.size());
    auto a = stored.find('$');
    if (a == std::string_view::npos) return false;
    auto b = stored.find('$', a + 1);
    if (b == std::string_view::npos) return false;
    unsigned iterations = 0;
    for (char c : stored.substr(0, a)) {
        // The bound is tested before each digit is added, so the count peaks at 10000000 * 10 + 9
        // = 100000009, which fits in 32 bits. An empty field leaves 0, refused below.
        if (c < '0' || c > '9' || iterations > 10000000) return false;
        iterations = iterations * 10 + static_cast<unsigned>(c - '0');
    }
    std::vector<std::uint8_t> salt, want;
    // The digest must be exactly 32 bytes because the comparison indexes want up to the length of
    // d.
    if (iterations == 0 || !Unhex(stored.substr(a + 1, b - a - 1), salt) ||
        !Unhex(stored.substr(b + 1), want) || want.size() != 32)
        return false;
    Digest d = Pbkdf2(password, salt, iterations);
    // Differences are gathered over all bytes instead of stopping at the first, so the time taken
    // does not tell how many leading bytes matched.
    std::uint8_t diff = 0;
    for (std::size_t i = 0; i < d.size(); ++i) diff |= d[i] ^ want[i];
    return diff == 0;
}

}  // namespace machine::detail
