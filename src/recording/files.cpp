#include "recording/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

namespace zorbin {
namespace {

std::string record_error(const std::string& path, const std::string& why) {
  return "cannot record into '" + path + "': " + why;
}

std::string folder_of(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Whether a new file can be made in the folder of `path`: "" or why not.
std::string folder_takes_files(const std::string& path) {
  const std::string folder = folder_of(path);
  struct stat st {};
  if (stat(folder.c_str(), &st) != 0) return std::strerror(errno);
  if (!S_ISDIR(st.st_mode)) return std::strerror(ENOTDIR);
  if (access(folder.c_str(), W_OK | X_OK) != 0) return std::strerror(errno);
  return "";
}

int open_retrying(const char* path, int flags, mode_t mode = 0) {
  for (;;) {
    const int fd = ::open(path, flags, mode);
    if (fd >= 0 || errno != EINTR) return fd;
  }
}

// A new file beside `path`, to be renamed over it; -1 and errno set when
// none can be made.
int temporary_beside(const std::string& path, std::string& name) {
  const std::string folder = folder_of(path);
  const auto slash = path.rfind('/');
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  std::random_device device;
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = folder;
    name += "/.";
    name += base;
    name += '.';
    name += std::to_string(device() % 1000000000U);
    name += ".part";
    const int fd = open_retrying(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

}  // namespace

std::optional<std::string> RecordFile::check(const std::string& path, bool force) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) {
    if (errno != ENOENT) return record_error(path, std::strerror(errno));
    // A new name (a symbolic link, dangling or not, is an existing one).
    const std::string why = folder_takes_files(path);
    if (!why.empty()) return record_error(path, why);
    return std::nullopt;
  }
  if (S_ISDIR(st.st_mode)) return record_error(path, std::strerror(EISDIR));
  if (!force) {
    return record_error(path, std::string(std::strerror(EEXIST)) + " (--force overwrites it)");
  }
  if (S_ISSOCK(st.st_mode)) return record_error(path, "a socket, not a file");
  if (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) {
    const std::string why = folder_takes_files(path);
    if (!why.empty()) return record_error(path, why);
    return std::nullopt;
  }
  // A device or a FIFO is written as it stands.
  if (access(path.c_str(), W_OK) != 0) return record_error(path, std::strerror(errno));
  return std::nullopt;
}

std::unique_ptr<RecordFile> RecordFile::open(const std::string& path, bool force,
                                             std::string& error) {
  if (const auto why = check(path, force)) {
    error = *why;
    return nullptr;
  }
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) {
    // O_EXCL makes no file through a symbolic link that appeared meanwhile.
    const int fd = open_retrying(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      error = record_error(path, std::strerror(errno));
      return nullptr;
    }
    return std::unique_ptr<RecordFile>(new RecordFile(fd, true));
  }
  if (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) {
    // The old recording (or the link) stays whole until the new file takes
    // its name, in one rename, which replaces a link and not its target.
    std::string temporary;
    const int fd = temporary_beside(path, temporary);
    if (fd < 0) {
      error = record_error(path, std::strerror(errno));
      return nullptr;
    }
    if (rename(temporary.c_str(), path.c_str()) != 0) {
      error = record_error(path, std::strerror(errno));
      unlink(temporary.c_str());
      close(fd);
      return nullptr;
    }
    return std::unique_ptr<RecordFile>(new RecordFile(fd, true));
  }
  // A device or a FIFO. Without a reader a FIFO is refused, not waited on.
  const int fd = open_retrying(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error =
        record_error(path, errno == ENXIO && S_ISFIFO(st.st_mode) ? "a FIFO that no program reads"
                                                                  : std::strerror(errno));
    return nullptr;
  }
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return std::unique_ptr<RecordFile>(new RecordFile(fd, false));
}

RecordFile::~RecordFile() { close(fd_); }

bool RecordFile::write_line(std::string_view line) {
  if (failed_) return false;
  buf_.assign(line);
  buf_.push_back('\n');
  std::size_t done = 0;
  while (done < buf_.size()) {
    const ssize_t n = ::write(fd_, buf_.data() + done, buf_.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    const int e = n < 0 ? errno : ENOSPC;
    failed_ = true;
    error_ = std::strerror(e);
    // A line cut short would replay as another command: the file ends at
    // its last whole line.
    if (done > 0 && regular_ && ftruncate(fd_, whole_) != 0) {
      error_ += std::string("; the last line could not be cut off: ") + std::strerror(errno);
    }
    return false;
  }
  whole_ += static_cast<long long>(buf_.size());
  return true;
}

std::unique_ptr<ReplayFile> ReplayFile::open(const std::string& path, std::string& error) {
  const int fd = open_retrying(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = "cannot read '" + path + "': " + std::strerror(errno);
    return nullptr;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    error = "cannot read '" + path + "': " + std::strerror(errno);
    close(fd);
    return nullptr;
  }
  const char* refused = S_ISDIR(st.st_mode)    ? "a directory"
                        : S_ISFIFO(st.st_mode) ? "a FIFO"
                        : S_ISSOCK(st.st_mode) ? "a socket"
                                               : nullptr;
  if (refused) {
    error = "cannot replay '" + path + "': " + refused +
            ", not a regular file (a replay reads its file twice, to check it and to play it)";
    close(fd);
    return nullptr;
  }
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  const bool regular = S_ISREG(st.st_mode);
  return std::unique_ptr<ReplayFile>(new ReplayFile(
      fd, regular, regular ? std::optional<std::uint64_t>(st.st_size) : std::nullopt));
}

ReplayFile::~ReplayFile() { close(fd_); }

std::unique_ptr<ByteSource> ReplayFile::bytes() {
  if (read_once_ && (!regular_ || lseek(fd_, 0, SEEK_SET) != 0)) return nullptr;
  read_once_ = true;
  return std::make_unique<FdSource>(fd_);
}

}  // namespace zorbin
