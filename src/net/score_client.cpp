/*
 * Keeps a secret key for each player name in a private file, and uses it to ask a score server for
 * seeds and to hand in recorded games over libcurl. A caller gets the key from key_for(), builds a
 * Request with seed_request() or game_request(), passes it to send(), and gives the Reply to the
 * matching read function. Trouble with the key file is thrown as std::runtime_error, while trouble
 * with the network or the server comes back as text in the Reply or the answer. The key file and
 * the flag for libcurl's one-time start are the only state that outlasts a call.
 */
#include "net/score_client.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

namespace zorbin::net {

namespace {

constexpr char kHex[] = "0123456789abcdef";

// Names are held without regard to case, as the table holds them (ASCII
// letters only: a name has no other).
std::string folded(std::string_view name) {
  std::string out(name);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Gives 48 hex digits from 24 bytes of the kernel's random source. getrandom may return fewer
// bytes than asked or be interrupted by a signal, so the loop goes on until the buffer is full.
std::string random_key() {
  unsigned char bytes[24];
  std::size_t got = 0;
  while (got < sizeof bytes) {
    const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error(std::string("no random bytes for a key: ") + std::strerror(errno));
    }
    got += static_cast<std::size_t>(n);
  }
  std::string key;
  for (const unsigned char b : bytes) {
    key += kHex[b >> 4];
    key += kHex[b & 15];
  }
  return key;
}

// Writes `text` to `file` whole or not at all: a new file of mode 0600,
// synced, then renamed over the old one.
void write_private(const std::filesystem::path& file, const std::string& text) {
  const std::filesystem::path tmp = file.string() + ".new";
  // A leftover from an interrupted run would make O_EXCL fail, so it is removed first. The new
  // file stands in the same directory as the old one, which keeps the rename within one file
  // system.
  unlink(tmp.c_str());
  const int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) throw std::runtime_error(tmp.string() + ": " + std::strerror(errno));
  const bool ok =
      write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && fsync(fd) == 0;
  // Saved here because close() may overwrite errno before the message is made.
  const int why = errno;
  close(fd);
  if (!ok || rename(tmp.c_str(), file.c_str()) != 0) {
    const int err = ok ? errno : why;
    unlink(tmp.c_str());
    throw std::runtime_error(file.string() + ": cannot write it: " + std::strerror(err));
  }
}

// The key file's lines, or nothing when there is no file.
std::optional<std::string> read_key_file(const std::filesystem::path& file) {
  // lstat does not follow a symbolic link, so a link at this path is refused below as not regular.
  // The mask 077 covers every right of group and others: mode 0640 leaves 040 and is refused, 0600
  // leaves 0 and passes.
  struct stat st {};
  if (lstat(file.c_str(), &st) != 0) {
    if (errno == ENOENT) return std::nullopt;
    throw std::runtime_error(file.string() + ": " + std::strerror(errno));
  }
  if (!S_ISREG(st.st_mode) || (st.st_mode & 077) != 0) {
    throw std::runtime_error(file.string() +
                             ": must be a regular file that only its owner may read (chmod 600)");
  }
  std::ifstream in(file, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  if (!in && !in.eof()) throw std::runtime_error(file.string() + ": cannot read it");
  return all.str();
}

struct KeyLine {
  std::string name, key;
};

// Splits each line at its first tab into name and key. A line without a tab is passed over here,
// but key_for() keeps it in the file, as it appends to the whole text.
std::vector<KeyLine> key_lines(const std::string& text) {
  std::vector<KeyLine> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    const auto tab = line.find('\t');
    if (tab != std::string::npos) lines.push_back({line.substr(0, tab), line.substr(tab + 1)});
  }
  return lines;
}

struct UrlDeleter {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};

struct UrlParts {
  std::string scheme, host;
  bool has_query = false;
};

// The scheme and host of `url` as libcurl reads them, or nothing.
std::optional<UrlParts> url_parts(const std::string& url) {
  std::unique_ptr<CURLU, UrlDeleter> u(curl_url());
  // With no flags set libcurl guesses no scheme, so an address without one gives nothing.
  if (!u || curl_url_set(u.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return std::nullopt;
  UrlParts parts;
  for (auto [part, out] :
       {std::pair{CURLUPART_SCHEME, &parts.scheme}, {CURLUPART_HOST, &parts.host}}) {
    char* text = nullptr;
    if (curl_url_get(u.get(), part, &text, 0) != CURLUE_OK || text == nullptr) return std::nullopt;
    *out = folded(text);
    curl_free(text);
  }
  // Either part sets has_query, a fragment as well as a query; libcurl returns an error for a part
  // the URL lacks.
  for (const auto part : {CURLUPART_QUERY, CURLUPART_FRAGMENT}) {
    char* text = nullptr;
    if (curl_url_get(u.get(), part, &text, 0) == CURLUE_OK) {
      parts.has_query = true;
      curl_free(text);
    }
  }
  return parts;
}

bool loopback(const std::string& host) {
  if (host == "localhost" || host == "[::1]") return true;
  in_addr a{};
  return inet_pton(AF_INET, host.c_str(), &a) == 1 && (ntohl(a.s_addr) >> 24) == 127;
}

// Why a request may not go to `url`: the rule of server_problem.
std::optional<std::string> transport_problem(const std::optional<UrlParts>& parts) {
  if (!parts) return "not a URL";
  if (parts->scheme == "https") return std::nullopt;
  if (parts->scheme != "http") return "only https:// (or http:// to this machine) is spoken";
  if (loopback(parts->host)) return std::nullopt;
  return "plain http:// goes only to this machine (127.0.0.1, localhost, [::1]): use https://";
}

std::once_flag curl_started;

// libcurl hands over the body in pieces. Returning fewer bytes than were given makes it stop with
// CURLE_WRITE_ERROR, which send() reports as an answer that is too long; the check comes before
// the append, so the body stays within 1 MiB.
std::size_t collect(char* data, std::size_t size, std::size_t n, void* out) {
  auto* body = static_cast<std::string*>(out);
  constexpr std::size_t kMaxAnswer = std::size_t{1} << 20;
  if (body->size() + size * n > kMaxAnswer) return 0;  // no answer of the table is this long
  body->append(data, size * n);
  return size * n;
}

// Called for each header line, which is not null-terminated, hence the view with a length. The
// full size must be returned for the other headers too, or libcurl would end the transfer.
// "Retry-After: 30" with its line end is stored as "30".
std::size_t header_line(char* data, std::size_t size, std::size_t n, void* out) {
  const std::string_view line(data, size * n);
  constexpr std::string_view kRetry = "retry-after:";
  if (line.size() > kRetry.size() && folded(line.substr(0, kRetry.size())) == kRetry) {
    std::string value(line.substr(kRetry.size()));
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.erase(0, 1);
    while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' '))
      value.pop_back();
    *static_cast<std::optional<std::string>*>(out) = shown_text(value, 20);
  }
  return size * n;
}

// A value other than 0 makes libcurl abort the transfer with CURLE_ABORTED_BY_CALLBACK. The flag
// is atomic, so another thread may set it while send() is waiting.
int progress(void* cancel, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<const std::atomic<bool>*>(cancel)->load() ? 1 : 0;
}

// The server's reason in an error answer, else what the status says.
std::string reason(const Reply& reply) {
  // With exceptions turned off a malformed body parses to a discarded value, which is no object,
  // and so ends in the message made from the status.
  const auto json = nlohmann::json::parse(reply.body, nullptr, false);
  std::string why;
  if (json.is_object() && json.contains("error") && json["error"].is_string()) {
    why = shown_text(json["error"].get<std::string>());
  } else {
    why = "the server answered " + std::to_string(reply.status) + " without a reason";
  }
  if (reply.status == 429 && reply.retry_after)
    why += " (try again in " + *reply.retry_after + " s)";
  return why;
}

template <typename T>
std::optional<T> field(const nlohmann::json& json, const char* name) {
  // Must come before the lookup: operator[] on a const json has undefined behaviour for a missing
  // key. A value of the wrong type is treated like a missing one.
  if (!json.contains(name)) return std::nullopt;
  const auto& v = json[name];
  if constexpr (std::is_same_v<T, std::string>) {
    if (v.is_string()) return v.get<std::string>();
  } else {
    if (v.is_number_integer()) return v.get<T>();
  }
  return std::nullopt;
}

}  // namespace

std::filesystem::path key_file() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME is ignored, as the XDG base directory rules ask, and HOME is used
  // instead.
  if (xdg != nullptr && *xdg == '/') return std::filesystem::path(xdg) / "zorbin-scores/keys";
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0') throw std::runtime_error("HOME is not set");
  return std::filesystem::path(home) / ".config/zorbin-scores/keys";
}

// Looks the name up without regard to case, the first match winning, so "Ann" and "ANN" share one
// key. For a new name the key is returned only after it has been written, so a caller does not get
// a key that failed to be stored.
std::string key_for(const std::filesystem::path& file, const std::string& name) {
  const std::string held = folded(name);
  std::string text = read_key_file(file).value_or(std::string());
  for (const KeyLine& line : key_lines(text)) {
    if (folded(line.name) == held) return line.key;
  }
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  if (ec) throw std::runtime_error(file.parent_path().string() + ": " + ec.message());
  std::string key = random_key();
  // Without this a last line lacking its line end would swallow the new entry: "ann", a tab and
  // "ab12" followed by "bob" would read as the key "ab12bob" and more.
  if (!text.empty() && text.back() != '\n') text += '\n';
  write_private(file, text + name + '\t' + key + '\n');
  return key;
}

std::vector<std::string> kept_names(const std::filesystem::path& file) {
  std::vector<std::string> names;
  if (const auto text = read_key_file(file)) {
    for (KeyLine& line : key_lines(*text)) names.push_back(std::move(line.name));
  }
  return names;
}

std::optional<std::string> server_problem(const std::string& url) {
  const auto parts = url_parts(url);
  // An address that could not be parsed returns here, so parts holds a value on the next line. A
  // query or fragment is refused because api_url() appends its path at the end, where it would
  // become part of them.
  if (const auto why = transport_problem(parts)) return url + ": " + *why;
  if (parts->has_query) return url + ": the server's address takes no ?query or #fragment";
  return std::nullopt;
}

std::string query_escape(std::string_view text) {
  std::string out;
  for (const char ch : text) {
    // Unsigned, because a negative char would index outside the digits below. A space becomes %20,
    // and a character of several UTF-8 bytes becomes one escape for each byte.
    const auto c = static_cast<unsigned char>(ch);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '.' || c == '_' || c == '~') {
      out += ch;
    } else {
      out += '%';
      out += "0123456789ABCDEF"[c >> 4];
      out += "0123456789ABCDEF"[c & 15];
    }
  }
  return out;
}

std::string api_url(std::string_view server, std::string_view path_and_query) {
  std::string url(server);
  if (url.empty() || url.back() != '/') url += '/';
  return url.append(path_and_query);
}

// The name goes into the URL, the key only into a header. The body stays empty, and send() posts
// it with length 0.
Request seed_request(std::string_view server, std::string_view name, std::string_view key) {
  Request r;
  r.url = api_url(server, "api/seeds?name=" + query_escape(name));
  r.headers = {"Authorization: Bearer " + std::string(key)};
  return r;
}

Request game_request(std::string_view server, std::string_view name, std::string_view key,
                     std::string recording) {
  Request r;
  r.url = api_url(server, "api/games?name=" + query_escape(name));
  // The content type is set because libcurl would otherwise label a posted body as form data.
  r.headers = {"Authorization: Bearer " + std::string(key), "Content-Type: text/plain"};
  r.body = std::move(recording);
  return r;
}

Reply send(const Request& request, const Limits& limits, const std::atomic<bool>* cancel) {
  Reply reply;
  // Checked again here, so the rule holds even for a caller that skipped server_problem().
  const auto parts = url_parts(request.url);
  if (const auto why = transport_problem(parts)) {
    reply.failure = *why;
    return reply;
  }
  // The global start must happen once, before the first handle is made, even when several threads
  // send at the same time.
  std::call_once(curl_started, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  CURL* curl = curl_easy_init();
  if (curl == nullptr) {
    reply.failure = "libcurl could not start";
    return reply;
  }
  curl_slist* headers = nullptr;
  for (const std::string& h : request.headers) headers = curl_slist_append(headers, h.c_str());
  // The body goes at once, without waiting for the server to ask for it.
  headers = curl_slist_append(headers, "Expect:");
  char error[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
  // Only the scheme just checked is allowed and redirects are not followed, so the key goes to no
  // URL but the one examined. A 3xx answer comes back as an ordinary status.
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, parts->scheme.c_str());
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  // Plain text to this machine never goes by way of a proxy.
  if (parts->scheme == "http") curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
  // Keeps libcurl from using signals for its timeouts, which matters in a program with threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_USERAGENT, "zorbin-remake");
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_POST, 1L);
  // libcurl does not copy the body; it reads it from the request, which must stay alive until the
  // transfer ends. The size is given because libcurl would otherwise stop at the first zero byte.
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
  curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.body);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, header_line);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &reply.retry_after);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connect.count()));
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.total.count()));
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
  if (cancel != nullptr) {
    // libcurl calls the progress function only when NOPROGRESS is 0. The const_cast is there for
    // the option's void pointer; progress() only reads the flag.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(cancel));
  }
  const CURLcode rc = curl_easy_perform(curl);
  // The status must be read before the handle is cleaned up, and the header list may be freed only
  // after the transfer, as libcurl does not copy it.
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  if (rc == CURLE_ABORTED_BY_CALLBACK) {
    reply.failure = "given up before the server answered";
    reply.cancelled = true;
  } else if (rc == CURLE_WRITE_ERROR) {
    reply.failure = "the answer is far longer than any the score table gives";
  } else if (rc != CURLE_OK) {
    reply.failure = *error != '\0' ? shown_text(error) : std::string(curl_easy_strerror(rc));
  }
  // A transfer can fail after a 201 and half a body have arrived; clearing both keeps that from
  // being read as an answer.
  if (reply.failure) {
    reply.status = 0;
    reply.body.clear();
  }
  return reply;
}

SeedAnswer read_seed_answer(const Reply& reply) {
  SeedAnswer answer;
  if (reply.failure) {
    answer.problem = "the server cannot be reached: " + *reply.failure;
    return answer;
  }
  if (reply.status != 201) {
    answer.problem = "the server refused (" + std::to_string(reply.status) + "): " + reason(reply);
    return answer;
  }
  const auto json = nlohmann::json::parse(reply.body, nullptr, false);
  // A negative number, a fraction or a string is not taken as a seed. The expiry is optional and
  // stays empty when it is missing.
  if (json.is_object() && json.contains("seed") && json["seed"].is_number_unsigned()) {
    answer.seed = json["seed"].get<std::uint64_t>();
    answer.expires = field<std::string>(json, "expires").value_or(std::string());
  } else {
    answer.problem = "the answer is not a score table's: it gives no seed";
  }
  return answer;
}

GameAnswer read_game_answer(const Reply& reply) {
  using Outcome = GameAnswer::Outcome;
  GameAnswer answer;
  if (reply.failure) {
    answer.problem = "the server cannot be reached: " + *reply.failure;
    return answer;
  }
  const std::string status = std::to_string(reply.status);
  if (reply.status == 200 || reply.status == 201) {
    const auto json = nlohmann::json::parse(reply.body, nullptr, false);
    const auto id = json.is_object() ? field<std::int64_t>(json, "id") : std::nullopt;
    const auto score = json.is_object() ? field<std::int64_t>(json, "score") : std::nullopt;
    // Only the id and the score are required; the other fields fall back to 0, an empty text or
    // nothing.
    if (!id || !score) {
      answer.problem = "the answer (" + status + ") is not a score table's: it lists no entry";
      return answer;
    }
    answer.outcome = Outcome::Listed;
    // 200 marks a game that was already listed, 201 one that is new.
    answer.before = reply.status == 200;
    answer.id = *id;
    answer.score = *score;
    answer.section = field<std::int64_t>(json, "section").value_or(0);
    answer.table = shown_text(field<std::string>(json, "table").value_or(std::string()), 20);
    answer.rank = field<std::int64_t>(json, "rank");
    if (const auto why = field<std::string>(json, "not_live")) answer.not_live = shown_text(*why);
    return answer;
  }
  // Too many requests, or the server failing: it may take it later.
  const bool later = reply.status == 429 || reply.status >= 500;
  // So 503 gives Unreached and 404 gives Refused.
  answer.outcome = later ? Outcome::Unreached : Outcome::Refused;
  answer.problem = (later ? "the server cannot take it now (" : "the server refused it (") +
                   status + "): " + reason(reply);
  return answer;
}

std::string entry_page(std::string_view server, std::int64_t id) {
  return api_url(server, "scores?at=" + std::to_string(id));
}

// Makes text from outside fit to print: bytes other than printable ASCII become escapes, a line
// feed "\x0a". The backslash is escaped too, so each one in the result begins an escape. The limit
// counts bytes of the input, so the result can be up to four times as long, plus the dots.
std::string shown_text(std::string_view text, std::size_t max) {
  std::string out;
  for (std::size_t k = 0; k < text.size() && k < max; ++k) {
    const auto c = static_cast<unsigned char>(text[k]);
    if (c >= 0x20 && c < 0x7f && c != '\\') {
      out += static_cast<char>(c);
    } else {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  if (text.size() > max) out += "...";
  return out;
}

}  // namespace zorbin::net
