/*
 * Checks, escapes and converts short texts byte by byte, with the ASCII ranges written out, so no
 * locale plays a part. No state passes between calls; the two escapers share just the constant hex
 * table. The checkers return a sentence on refusal and nothing on success, while the parsers
 * return a value on success and nothing on refusal. name_key folds whatever it is given, so
 * checking a name with name_problem is a separate call.
 */
#include "scores/text.h"

#include <charconv>
#include <cstdio>
#include <ctime>

namespace zorbin::scores {

namespace {
constexpr char kHex[] = "0123456789abcdef";
}

std::string json_string(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 2);
  out += '"';
  for (const char ch : s) {
    // A plain char may be signed: 0xC3 would then be negative, and c >> 4 would index before kHex.
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c < 0x20 || c >= 0x7f) {
      out += "\\u00";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += ch;
    }
  }
  out += '"';
  return out;
}

std::string log_escape(std::string_view s, std::size_t max) {
  std::string out;
  // Noted before s is shortened, since the size no longer tells afterwards.
  const bool cut = s.size() > max;
  if (cut) s = s.substr(0, max);
  for (const char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    // The backslash is escaped too, so text that already reads \x0a comes out as \x5cx0a, unlike a
    // real newline.
    if (c >= 0x20 && c < 0x7f && c != '\\' && c != '"') {
      out += ch;
    } else {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  if (cut) out += "...";
  return out;
}

std::optional<std::string> name_problem(std::string_view name) {
  if (name.empty()) return "a name has 1 to 24 characters; this one is empty";
  if (name.size() > 24) return "a name has 1 to 24 characters; this one has more";
  for (const char ch : name) {
    const auto c = static_cast<unsigned char>(ch);
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == ' ' || c == '-' || c == '_' || c == '.';
    if (!ok) return "a name has only letters A to Z, digits, spaces and -_.";
  }
  if (name.front() == ' ' || name.back() == ' ')
    return "a name neither begins nor ends with a space";
  if (name.find("  ") != std::string_view::npos) return "a name has no two spaces in a row";
  return std::nullopt;
}

std::string name_key(std::string_view name) {
  std::string out(name);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::optional<std::string> key_problem(std::string_view key) {
  if (key.size() < 16 || key.size() > 256) return "a key has 16 to 256 characters";
  for (const char ch : key) {
    const auto c = static_cast<unsigned char>(ch);
    if (c <= 0x20 || c >= 0x7f) return "a key has only visible ASCII characters";
  }
  return std::nullopt;
}

std::optional<std::string_view> bearer(std::string_view header) {
  constexpr std::string_view kScheme = "Bearer ";
  // At least one byte must follow the scheme, which also keeps header[k] in range below.
  if (header.size() <= kScheme.size()) return std::nullopt;
  for (std::size_t k = 0; k < kScheme.size(); ++k) {
    const char a = header[k], b = kScheme[k];
    if (a != b && !(a >= 'a' && a <= 'z' && a - 'a' + 'A' == b) &&
        !(a >= 'A' && a <= 'Z' && a - 'A' + 'a' == b)) {
      return std::nullopt;
    }
  }
  // The result is a view into the header's bytes and lives no longer than they do.
  std::string_view key = header.substr(kScheme.size());
  while (!key.empty() && key.front() == ' ') key.remove_prefix(1);
  while (!key.empty() && key.back() == ' ') key.remove_suffix(1);
  if (key.empty()) return std::nullopt;
  return key;
}

std::optional<std::int64_t> parse_int(std::string_view s, std::int64_t min, std::int64_t max) {
  // Twenty characters fit the longest 64-bit value, -9223372036854775808.
  if (s.empty() || s.size() > 20) return std::nullopt;
  std::int64_t v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // The end test refuses trailing text such as 12x; overflow shows in ec.
  if (ec != std::errc() || end != s.data() + s.size() || v < min || v > max) return std::nullopt;
  return v;
}

std::string iso_time(std::int64_t ms) {
  const std::time_t secs = static_cast<std::time_t>(ms / 1000);
  std::tm tm{};
  gmtime_r(&secs, &tm);
  char buf[96];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900,
                tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                static_cast<int>(ms % 1000));
  return buf;
}

}  // namespace zorbin::scores
