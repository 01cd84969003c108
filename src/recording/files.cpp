#include "recording/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>

#include "recording/stream_writer.h"

namespace zorbin {
namespace {

std::string record_error(const std::string& path, const std::string& why) {
  return "cannot record into '" + quote_name(path) + "': " + why;
}

std::string folder_of(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string base_of(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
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

int open_in(int folder, const char* name, int flags, mode_t mode) {
  for (;;) {
    const int fd = ::openat(folder, name, flags, mode);
    if (fd >= 0 || errno != EINTR) return fd;
  }
}

// A new file (mode 0600) in `folder` beside `base`, to be renamed over it,
// its name as long as the folder allows whatever the length of `base`; -1
// and errno set when none can be made.
int temporary_beside(int folder, const std::string& base, std::string& name) {
  static constexpr std::size_t kAround = 16;  // ".", ".NNNNNNNNN", ".part"
  const long name_max = fpathconf(folder, _PC_NAME_MAX);
  const std::size_t longest = name_max > 0 ? static_cast<std::size_t>(name_max) : 255;
  std::size_t keep = std::min(base.size(), longest > kAround ? longest - kAround : 0);
  // Not in the middle of a UTF-8 character.
  while (keep > 0 && keep < base.size() &&
         (static_cast<unsigned char>(base[keep]) & 0xC0) == 0x80) {
    --keep;
  }
  std::random_device device;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string number = std::to_string(device() % 1000000000U);
    name.assign(1, '.');
    name.append(base.data(), keep);
    name.push_back('.');
    name.append(number);
    name.append(".part", 5);
    const int fd = open_in(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// What a name that is not recorded into stands for, for a message.
const char* kind_of(const struct stat& st) {
  if (S_ISREG(st.st_mode)) return "a regular file";
  if (S_ISDIR(st.st_mode)) return "a directory";
  if (S_ISCHR(st.st_mode)) return "a character device that is not a terminal";
  if (S_ISBLK(st.st_mode)) return "a block device";
  if (S_ISSOCK(st.st_mode)) return "a socket";
  if (S_ISFIFO(st.st_mode)) return "a FIFO";
  return "not a file";
}

// Whether a character device is a terminal: "" or why it cannot be recorded into.
std::string terminal_or_why(const std::string& path, const struct stat& st) {
  const int fd = open_retrying(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::strerror(errno);
  const bool terminal = isatty(fd) == 1;
  close(fd);
  return terminal ? "" : kind_of(st);
}

enum class Kind { New, Replace, Stream };

// What recording into `path` does, or why it cannot ("" when it can);
// `st` is what the name holds (for a new name: nothing).
std::string classify(const std::string& path, bool force, Kind& kind, struct stat& st) {
  if (lstat(path.c_str(), &st) != 0) {
    if (errno != ENOENT) return std::strerror(errno);
    kind = Kind::New;
    return folder_takes_files(path);
  }
  if (S_ISDIR(st.st_mode)) return std::strerror(EISDIR);
  if (S_ISREG(st.st_mode)) {
    if (!force) return std::string(std::strerror(EEXIST)) + " (--force overwrites it)";
    kind = Kind::Replace;
    return folder_takes_files(path);
  }
  std::string link;  // "" or how the name reached what it stands for
  if (S_ISLNK(st.st_mode)) {
    // Only a stream is reached through a link (/dev/stdout): a file is
    // never written or replaced past the name given, nor a link replaced.
    if (stat(path.c_str(), &st) != 0) {
      return "a symbolic link that cannot be followed: " + std::string(std::strerror(errno));
    }
    link = "a symbolic link to ";
  }
  std::string why;
  if (S_ISFIFO(st.st_mode)) {
    if (access(path.c_str(), W_OK) != 0) why = std::strerror(errno);
  } else if (S_ISCHR(st.st_mode)) {
    why = terminal_or_why(path, st);
  } else {
    why = kind_of(st);
  }
  if (why.empty()) {
    kind = Kind::Stream;
    return "";
  }
  if (link.empty()) return why;
  if (why == kind_of(st)) {
    return link + why + " (a link is followed only to a FIFO, a pipe or a terminal)";
  }
  return link + kind_of(st) + ": " + why;
}

}  // namespace

std::optional<std::string> RecordFile::check(const std::string& path, bool force) {
  Kind kind{};
  struct stat st {};
  const std::string why = classify(path, force, kind, st);
  if (!why.empty()) return record_error(path, why);
  return std::nullopt;
}

std::unique_ptr<RecordFile> RecordFile::open(const std::string& path, bool force,
                                             std::string& error) {
  Kind kind{};
  struct stat st {};
  if (const std::string why = classify(path, force, kind, st); !why.empty()) {
    error = record_error(path, why);
    return nullptr;
  }
  std::unique_ptr<RecordFile> file(new RecordFile);
  file->shown_name_ = quote_name(path);
  const auto refuse = [&](const std::string& why) {
    error = record_error(path, why);
    return nullptr;
  };
  if (kind == Kind::New) {
    // O_EXCL makes no file through a symbolic link that appeared meanwhile.
    file->fd_ =
        open_retrying(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
    if (file->fd_ < 0) return refuse(std::strerror(errno));
    file->folder_ = open_retrying(folder_of(path).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    return file;
  }
  if (kind == Kind::Replace) {
    // The old recording stays whole until the new file, its first line in
    // it, takes its name in one rename.
    file->folder_ = open_retrying(folder_of(path).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (file->folder_ < 0) return refuse(std::strerror(errno));
    file->base_ = base_of(path);
    file->fd_ = temporary_beside(file->folder_, file->base_, file->temporary_);
    if (file->fd_ < 0) {
      file->temporary_.clear();
      return refuse(std::strerror(errno));
    }
    // Its owner where the user may give it, and its permissions.
    if (st.st_uid != geteuid() || st.st_gid != getegid()) {
      if (fchown(file->fd_, st.st_uid, st.st_gid) != 0) {
        // Kept by the user who records.
      }
    }
    if (fchmod(file->fd_, st.st_mode & 0777) != 0) {
      const int e = errno;
      unlinkat(file->folder_, file->temporary_.c_str(), 0);
      file->temporary_.clear();
      return refuse(std::string("cannot give the new file the old one's permissions: ") +
                    std::strerror(e));
    }
    return file;
  }
  // A stream, opened as it stands: nothing created or truncated. Without a
  // reader a FIFO is refused, not waited on.
  file->fd_ = open_retrying(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (file->fd_ < 0) {
    return refuse(errno == ENXIO && S_ISFIFO(st.st_mode) ? "a FIFO that no program reads"
                                                         : std::strerror(errno));
  }
  struct stat opened {};
  if (fstat(file->fd_, &opened) != 0) return refuse(std::strerror(errno));
  if (!S_ISFIFO(opened.st_mode) && isatty(file->fd_) != 1) return refuse(kind_of(opened));
  file->stream_ = std::make_unique<StreamWriter>(file->fd_, kReaderStall, kMaxWaiting);
  return file;
}

RecordFile::~RecordFile() { finish(); }

bool RecordFile::failed() const { return failed_ || (stream_ && stream_->failed()); }

std::string RecordFile::error() const {
  if (failed_) return error_;
  return stream_ ? stream_->error() : "";
}

std::string RecordFile::message() const {
  return "cannot write the recording into '" + shown_name_ + "': " + error() +
         (kept_old_ ? "; the old file is left as it was"
                    : "; it holds the game up to its last whole line");
}

void RecordFile::fail(std::string why) {
  if (failed_) return;
  failed_ = true;
  error_ = std::move(why);
}

int RecordFile::failure_fd() const { return stream_ ? stream_->failure_fd() : -1; }

bool RecordFile::write_line(std::string_view line) {
  if (failed_ || finished_) return false;
  buf_.assign(line);
  buf_.push_back('\n');
  if (stream_) return stream_->put(buf_);
  return write_file();
}

bool RecordFile::write_file() {
  std::size_t done = 0;
  while (done < buf_.size()) {
    const ssize_t n = ::write(fd_, buf_.data() + done, buf_.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    fail(std::strerror(n < 0 ? errno : ENOSPC));
    if (!temporary_.empty()) {
      // The new file never took the name: the old one is left as it was.
      unlinkat(folder_, temporary_.c_str(), 0);
      temporary_.clear();
      kept_old_ = true;
    } else if (done > 0 && ftruncate(fd_, whole_) != 0) {
      // A line cut short would replay as another command: the file ends at
      // its last whole line.
      error_ += std::string("; the last line could not be cut off: ") + std::strerror(errno);
    }
    return false;
  }
  whole_ += static_cast<long long>(buf_.size());
  return temporary_.empty() || put_in_place();
}

bool RecordFile::put_in_place() {
  // The first line on the disk before the old recording goes.
  const char* step = "flushing it to the disk";
  bool ok = fdatasync(fd_) == 0 || errno == EINVAL || errno == EROFS;
  if (ok) {
    step = "putting it in place of the old file";
    ok = renameat(folder_, temporary_.c_str(), folder_, base_.c_str()) == 0;
  }
  if (!ok) {
    fail(std::string(std::strerror(errno)) + " (" + step + ")");
    unlinkat(folder_, temporary_.c_str(), 0);
    kept_old_ = true;
  }
  temporary_.clear();
  return ok;
}

bool RecordFile::finish() {
  if (finished_) return !failed();
  finished_ = true;
  if (stream_) {
    if (!stream_->finish()) fail(stream_->error());
  } else if (!temporary_.empty()) {
    // No line was written: the old recording stays.
    unlinkat(folder_, temporary_.c_str(), 0);
    temporary_.clear();
  } else if (fd_ >= 0 && fsync(fd_) != 0 && errno != EINVAL && errno != EROFS) {
    fail(std::string(std::strerror(errno)) + " (flushing it to the disk)");
  }
  if (fd_ >= 0 && close(fd_) != 0 && errno != EINTR) {
    fail(std::string(std::strerror(errno)) + " (closing it)");
  }
  fd_ = -1;
  if (folder_ >= 0) {
    // The file's name on the disk too.
    if (!stream_ && !kept_old_) {
      const int folder = open_in(folder_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
      if (folder >= 0) {
        if (fsync(folder) != 0 && errno != EINVAL && errno != EROFS) {
          fail(std::string(std::strerror(errno)) + " (flushing its folder to the disk)");
        }
        close(folder);
      }
    }
    close(folder_);
    folder_ = -1;
  }
  return !failed();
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
