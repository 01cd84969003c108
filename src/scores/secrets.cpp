/*
 * Draws random values, hashes and compares secrets, and keeps a secret in a file across runs. The
 * random helpers build on random_bytes, and both hex digests and new secrets go through hex.
 * Failures of the system or of OpenSSL become std::runtime_error, so a caller never gets a partly
 * filled value.
 */
#include "scores/secrets.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace zorbin::scores {

namespace {

// The message is built from errno as it stands at the call, which is why the write path below
// saves it around its cleanup.
[[noreturn]] void fail(const std::filesystem::path& file, const char* what) {
  throw std::runtime_error(file.string() + ": " + what + ": " + std::strerror(errno));
}

}  // namespace

std::string hex(std::string_view bytes) {
  constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const char ch : bytes) {
    // char may be signed; without the cast a byte such as 0xAB could give a negative index. Here
    // it gives "ab".
    const auto c = static_cast<unsigned char>(ch);
    out += kHex[c >> 4];
    out += kHex[c & 15];
  }
  return out;
}

std::string random_bytes(std::size_t n) {
  std::string out(n, '\0');
  std::size_t got = 0;
  while (got < n) {
    // getrandom may return fewer bytes than asked or be interrupted by a signal, so the loop goes
    // on from `got`.
    const ssize_t r = getrandom(out.data() + got, n - got, 0);
    if (r < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error(std::string("the random source failed: ") + std::strerror(errno));
    }
    got += static_cast<std::size_t>(r);
  }
  return out;
}

std::string random_hex(std::size_t n) { return hex(random_bytes(n)); }

std::uint64_t random_below_2_53() {
  const std::string b = random_bytes(8);
  std::uint64_t v = 0;
  std::memcpy(&v, b.data(), sizeof v);
  // Dropping 11 of 64 bits leaves 53.
  return v >> 11;
}

std::string sha256_hex(std::string_view data) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (EVP_Digest(data.data(), data.size(), md, &len, EVP_sha256(), nullptr) != 1) {
    throw std::runtime_error("SHA-256 failed");
  }
  return hex(std::string_view(reinterpret_cast<const char*>(md), len));
}

std::string hmac_sha256(std::string_view key, std::string_view message) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
           reinterpret_cast<const unsigned char*>(message.data()), message.size(), md,
           &len) == nullptr) {
    throw std::runtime_error("HMAC-SHA-256 failed");
  }
  return std::string(reinterpret_cast<const char*>(md), len);
}

bool same_secret(std::string_view a, std::string_view b) {
  // The sizes must match first, since CRYPTO_memcmp reads the same number of bytes from both.
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string load_or_make_secret(const std::filesystem::path& file, bool& made) {
  made = false;
  // O_NOFOLLOW makes a symbolic link an error. Only ENOENT leads on to making a new secret, so a
  // file that cannot be opened is not replaced.
  int fd = open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0 && errno != ENOENT) fail(file, "cannot open it");
  if (fd >= 0) {
    struct stat st {};
    if (fstat(fd, &st) != 0) {
      close(fd);
      fail(file, "cannot look at it");
    }
    // Any permission bit for group or others refuses the file: 0640 & 077 is 040, while 0600 & 077
    // is 0.
    if (!S_ISREG(st.st_mode) || (st.st_mode & 077) != 0) {
      close(fd);
      throw std::runtime_error(file.string() +
                               ": must be a regular file that only its owner may read (chmod 600)");
    }
    char buf[256];
    const ssize_t n = read(fd, buf, sizeof buf);
    close(fd);
    if (n < 0) fail(file, "cannot read it");
    std::string s(buf, static_cast<std::size_t>(n));
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    if (s.size() < 32) throw std::runtime_error(file.string() + ": too short to be a secret");
    return s;
  }
  // A new secret, in a file of its own that is whole before it has its name.
  std::string secret = random_hex(32);
  const std::filesystem::path tmp = file.string() + ".new";
  // A leftover from an interrupted start would make O_EXCL fail below.
  unlink(tmp.c_str());
  fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) fail(tmp, "cannot create it");
  const std::string text = secret + "\n";
  // A short write counts as a failure, and the data is synced before link() gives the file its
  // final name.
  const bool ok =
      write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && fsync(fd) == 0;
  const int saved = errno;
  close(fd);
  if (!ok) {
    unlink(tmp.c_str());
    errno = saved;
    fail(tmp, "cannot write it");
  }
  // link() fails when another process made the file meanwhile: theirs stays.
  if (link(tmp.c_str(), file.c_str()) != 0) {
    const int why = errno;
    unlink(tmp.c_str());
    // The second call reads the other process's file and leaves `made` false.
    if (why == EEXIST) return load_or_make_secret(file, made);
    errno = why;
    fail(file, "cannot create it");
  }
  unlink(tmp.c_str());
  // Syncing the folder makes the new name itself durable. This is best effort: a folder that
  // cannot be opened is passed over.
  const int dir = open(file.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
  made = true;
  return secret;
}

}  // namespace zorbin::scores
