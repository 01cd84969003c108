// The server's secrets: random bytes from the operating system, SHA-256
// and HMAC, and the files in the data folder that hold a secret (made at
// first start with mode 0600, refused when others may read them).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace zorbin::scores {

// `n` random bytes from the operating system's source (getrandom).
std::string random_bytes(std::size_t n);
// `n` random bytes as 2n lower-case hex digits.
std::string random_hex(std::size_t n);
// A random whole number below 2^53, so that every JSON reader holds it exactly.
std::uint64_t random_below_2_53();

// Bytes as lower-case hex digits, two a byte.
std::string hex(std::string_view bytes);
std::string sha256_hex(std::string_view data);
std::string hmac_sha256(std::string_view key, std::string_view message);  // 32 raw bytes

// Whether two strings are equal, in a time that does not depend on where
// they differ.
bool same_secret(std::string_view a, std::string_view b);

// The secret kept in `file`: read when the file is there (it must be a
// regular file only its owner may read or write), else made of 32 random
// bytes (64 hex digits), written to a new file of mode 0600 and synced
// before it is used; `made` says which. Throws std::runtime_error with the
// reason (never the secret) when it cannot.
std::string load_or_make_secret(const std::filesystem::path& file, bool& made);

}  // namespace zorbin::scores
