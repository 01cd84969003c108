#include "scores/client.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "scores/secrets.h"
#include "scores/text.h"

namespace zorbin::scores {

namespace {

std::size_t collect(char* data, std::size_t size, std::size_t n, void* out) {
  static_cast<std::string*>(out)->append(data, size * n);
  return size * n;
}

// Writes `text` to `file` whole or not at all: a new file of mode 0600,
// synced, then renamed over the old one.
void write_private(const std::filesystem::path& file, const std::string& text) {
  const std::filesystem::path tmp = file.string() + ".new";
  unlink(tmp.c_str());
  const int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) throw std::runtime_error(tmp.string() + ": " + std::strerror(errno));
  const bool ok =
      write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && fsync(fd) == 0;
  const int why = errno;
  close(fd);
  if (!ok || rename(tmp.c_str(), file.c_str()) != 0) {
    const int err = ok ? errno : why;
    unlink(tmp.c_str());
    throw std::runtime_error(file.string() + ": cannot write it: " + std::strerror(err));
  }
}

}  // namespace

std::filesystem::path key_file() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg != nullptr && *xdg == '/') return std::filesystem::path(xdg) / "zorbin-scores/keys";
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0') throw std::runtime_error("HOME is not set");
  return std::filesystem::path(home) / ".config/zorbin-scores/keys";
}

std::string key_for(const std::filesystem::path& file, const std::string& name) {
  const std::string held = name_key(name);
  std::string text;
  struct stat st {};
  if (lstat(file.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode) || (st.st_mode & 077) != 0) {
      throw std::runtime_error(file.string() +
                               ": must be a regular file that only its owner may read (chmod 600)");
    }
    std::ifstream in(file, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    if (!in && !in.eof()) throw std::runtime_error(file.string() + ": cannot read it");
    text = all.str();
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
      const auto tab = line.find('\t');
      if (tab != std::string::npos && name_key(line.substr(0, tab)) == held) {
        return line.substr(tab + 1);
      }
    }
  } else if (errno != ENOENT) {
    throw std::runtime_error(file.string() + ": " + std::strerror(errno));
  }
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  if (ec) throw std::runtime_error(file.parent_path().string() + ": " + ec.message());
  std::string key = random_hex(24);
  if (!text.empty() && text.back() != '\n') text += '\n';
  write_private(file, text + name + '\t' + key + '\n');
  return key;
}

int submit(const std::string& file, const std::string& name, const std::string& server) {
  if (const auto why = name_problem(name)) {
    std::fprintf(stderr, "zorbin-scores: %s\n", why->c_str());
    return 2;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "zorbin-scores: %s: %s\n", file.c_str(), std::strerror(errno));
    return 1;
  }
  std::ostringstream all;
  all << in.rdbuf();
  const std::string body = all.str();
  const std::string key = key_for(key_file(), name);

  CURL* curl = curl_easy_init();
  if (curl == nullptr) throw std::runtime_error("libcurl could not start");
  char* escaped = curl_easy_escape(curl, name.c_str(), static_cast<int>(name.size()));
  std::string url = server;
  if (url.empty() || url.back() != '/') url += '/';
  url += std::string("api/games?name=") + escaped;
  curl_free(escaped);
  std::string answer;
  curl_slist* headers = nullptr;
  headers = curl_slist_append(headers, "Content-Type: text/plain");
  headers = curl_slist_append(headers, ("Authorization: Bearer " + key).c_str());
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
  curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 120L);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  const CURLcode rc = curl_easy_perform(curl);
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  if (rc != CURLE_OK) {
    std::fprintf(stderr, "zorbin-scores: %s: %s\n", log_escape(url).c_str(),
                 curl_easy_strerror(rc));
    return 1;
  }
  if (status == 200 || status == 201) {
    std::fputs(answer.c_str(), stdout);
    return 0;
  }
  std::fprintf(stderr, "zorbin-scores: the server refused it (%ld): %s", status,
               log_escape(answer, 2000).c_str());
  std::fputc('\n', stderr);
  return 1;
}

}  // namespace zorbin::scores
