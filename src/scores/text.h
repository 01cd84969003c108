// Text that crosses the server's edge: JSON strings, log lines, player
// names and keys. Nothing a client sends reaches a log line or a JSON
// answer but through these.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zorbin::scores {

// A JSON string literal, quotes included. Control characters, quotes and
// backslashes are escaped, and so is every byte past ASCII (as \u00XX), so
// the answer is valid JSON whatever the bytes were.
std::string json_string(std::string_view s);

// Bytes for a log line: printable ASCII stays, a backslash or a quote and
// every other byte becomes \xHH, so a client cannot start a line of its own
// or hide one. At most `max` bytes of `s` are shown, then "...".
std::string log_escape(std::string_view s, std::size_t max = 200);

// Why `name` cannot be a player's name, or nothing when it can: 1 to 24
// characters of ASCII letters, digits, spaces and -_., neither beginning
// nor ending with a space, no two spaces in a row. ASCII only: no
// invisible, control or look-alike character can reach the table.
std::optional<std::string> name_problem(std::string_view name);

// The name as it is held: letters folded to lower case, so "Ann" and "ann"
// are one name.
std::string name_key(std::string_view name);

// Why `key` cannot be a player's key, or nothing when it can: 16 to 256
// visible ASCII characters (a random secret the client makes).
std::optional<std::string> key_problem(std::string_view key);

// The key of an `Authorization: Bearer KEY` header, or nothing.
std::optional<std::string_view> bearer(std::string_view header);

// A whole number in [min, max] written in decimal, or nothing.
std::optional<std::int64_t> parse_int(std::string_view s, std::int64_t min, std::int64_t max);

// Milliseconds since 1970 as "2027-01-04T10:00:00.000Z".
std::string iso_time(std::int64_t ms);

}  // namespace zorbin::scores
