/*
 * Writes an export into a hidden temporary file beside its destination and renames it into place
 * at the end. create makes the file and sets up the signal handler; write appends at position_
 * through write_at; commit syncs, closes and renames. Destroying the object without a commit
 * removes the file. The handler sees only g_temporary and g_armed, which hold a single name, so
 * one OutputFile may be pending at a time.
 */
#include "export/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

namespace zorbin {

namespace {

// The temporary file's name for the signal handler: it removes the file
// and ends the program by the signal.
std::array<char, 4096> g_temporary{};
// Set only once g_temporary holds the full name.
volatile std::sig_atomic_t g_armed = 0;

extern "C" void remove_and_die(int sig) {
  if (g_armed) unlink(g_temporary.data());
  // The signal is blocked while its handler runs, so the raised one takes effect on return.
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

constexpr std::array kSignals = {SIGINT, SIGTERM, SIGHUP};

void block_signals(bool block) {
  sigset_t set;
  sigemptyset(&set);
  for (int s : kSignals) sigaddset(&set, s);
  sigprocmask(block ? SIG_BLOCK : SIG_UNBLOCK, &set, nullptr);
}

std::string reason(const std::string& what) { return what + ": " + std::strerror(errno); }

}  // namespace

std::unique_ptr<OutputFile> OutputFile::create(const std::string& path, bool force,
                                               std::string& error) {
  struct stat st {};
  // lstat also finds a symbolic link whose target is gone.
  if (!force && lstat(path.c_str(), &st) == 0) {
    error = path + ": the file exists (--force writes over it)";
    return nullptr;
  }
  if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    error = path + ": is a folder";
    return nullptr;
  }
  const std::size_t slash = path.rfind('/');
  // "a/b.webm" becomes "a/.b.webm.XXXXXX": in the same folder, so the rename stays within one file
  // system.
  const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string temporary = folder + "." + name + ".XXXXXX";
  if (temporary.size() >= g_temporary.size()) {
    error = path + ": the name is too long";
    return nullptr;
  }
  std::vector<char> buffer(temporary.begin(), temporary.end());
  buffer.push_back('\0');
  // A signal between mkstemp and arming the handler would leave the file behind.
  block_signals(true);
  const int fd = mkstemp(buffer.data());
  if (fd < 0) {
    block_signals(false);
    error = reason(path);
    return nullptr;
  }
  temporary.assign(buffer.data());
  std::memcpy(g_temporary.data(), temporary.c_str(), temporary.size() + 1);
  g_armed = 1;
  struct sigaction action {};
  action.sa_handler = remove_and_die;
  sigemptyset(&action.sa_mask);
  for (int s : kSignals) {
    struct sigaction old {};
    sigaction(s, nullptr, &old);
    // A signal ignored from the start, as SIGHUP is under nohup, stays ignored.
    if (old.sa_handler != SIG_IGN) sigaction(s, &action, nullptr);
  }
  block_signals(false);
  // As a file made by open(2) would be: its mode by the umask.
  const mode_t mask = umask(0);
  // The umask can only be read by setting it, so it is put back at once; 022 gives mode 0644.
  umask(mask);
  if (fchmod(fd, 0666 & ~mask) != 0) {
    error = reason(path);
    // Its destructor closes and removes the file and disarms the handler.
    OutputFile gone(path, temporary, fd);
    return nullptr;
  }
  return std::unique_ptr<OutputFile>(new OutputFile(path, std::move(temporary), fd));
}

OutputFile::OutputFile(std::string path, std::string temporary, int fd)
    : path_(std::move(path)), temporary_(std::move(temporary)), fd_(fd) {}

OutputFile::~OutputFile() {
  if (committed_) return;
  block_signals(true);
  if (fd_ >= 0) close(fd_);
  unlink(temporary_.c_str());
  g_armed = 0;
  block_signals(false);
}

bool OutputFile::write(const void* data, std::size_t size, std::string& error) {
  if (!write_at(position_, data, size, error)) return false;
  position_ += static_cast<long long>(size);
  return true;
}

bool OutputFile::write_at(long long position, const void* data, std::size_t size,
                          std::string& error) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  while (size > 0) {
    const ssize_t n = pwrite(fd_, bytes, size, static_cast<off_t>(position));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write of zero bytes sets no errno, and reason() needs one.
      if (n == 0) errno = EIO;
      error = reason(path_);
      return false;
    }
    bytes += n;
    size -= static_cast<std::size_t>(n);
    position += n;
  }
  return true;
}

bool OutputFile::commit(std::string& error) {
  if (fsync(fd_) != 0) {
    error = reason(path_);
    return false;
  }
  // Cleared before closing, so the destructor cannot close the descriptor again if close fails.
  const int fd = std::exchange(fd_, -1);
  if (close(fd) != 0) {
    error = reason(path_);
    return false;
  }
  block_signals(true);
  if (std::rename(temporary_.c_str(), path_.c_str()) != 0) {
    error = reason(path_);
    block_signals(false);
    return false;
  }
  committed_ = true;
  g_armed = 0;
  block_signals(false);
  return true;
}

}  // namespace zorbin
