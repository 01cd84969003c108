// Recordings on disk, for a program with a file system (the window): the
// file a game is recorded into and the file a replay is read from. Names
// are the bytes the user gave, never re-encoded. A recording is a user's
// data: every write is checked, a failed one leaves the file at its last
// whole line, and nothing is created, truncated or replaced before the
// program says the game can run (open()).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "recording/open_recording.h"
#include "recording/reader.h"

namespace zorbin {

class RecordFile {
 public:
  // Whether `path` can be recorded into, changing nothing on disk: an error
  // text when it cannot ("File exists (--force overwrites it)", ...).
  static std::optional<std::string> check(const std::string& path, bool force);

  // Creates the file. A new name is created as it is; with `force` an
  // existing file (or a symbolic link: the link itself, never what it
  // points to) is replaced by a new file in one rename, so a failure
  // before this moment leaves it whole; a device or a FIFO is written as it
  // stands. Nothing and an error text when it cannot.
  static std::unique_ptr<RecordFile> open(const std::string& path, bool force, std::string& error);

  ~RecordFile();
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;

  // Writes the line and its line end in one write, at once. When that
  // fails (a full disk, a broken pipe), the file is cut back to its last
  // whole line, nothing more is written and this returns false; error()
  // says why.
  bool write_line(std::string_view line);
  bool failed() const { return failed_; }
  const std::string& error() const { return error_; }

 private:
  explicit RecordFile(int fd, bool regular) : fd_(fd), regular_(regular) {}

  int fd_;
  bool regular_;
  bool failed_ = false;
  long long whole_ = 0;  // the bytes of the whole lines written
  std::string buf_;
  std::string error_;
};

// A recording to replay, opened: a regular file, read once to check it and
// once more to play it (a line at a time, whatever its size), through
// open_recording.
class ReplayFile final : public RecordingBytes {
 public:
  // Opens `path` without waiting on it (a FIFO with no writer does not
  // hang the program). A directory, a FIFO or a socket is refused with the
  // reason: a replay reads its file twice. Nothing and an error text when it
  // cannot be opened.
  static std::unique_ptr<ReplayFile> open(const std::string& path, std::string& error);

  ~ReplayFile() override;
  ReplayFile(const ReplayFile&) = delete;
  ReplayFile& operator=(const ReplayFile&) = delete;

  // Whether it is a regular file, which alone can be read twice; another
  // (a device) is only checked, to say what is wrong with it.
  bool regular() const { return regular_; }
  // A regular file's size as it was opened.
  std::optional<std::uint64_t> size() const override { return size_; }
  // Its bytes from the file's start; nothing when the file cannot go back
  // to its start. They stay readable while the ReplayFile is.
  std::unique_ptr<ByteSource> bytes() override;

 private:
  ReplayFile(int fd, bool regular, std::optional<std::uint64_t> size)
      : fd_(fd), regular_(regular), size_(size) {}

  int fd_;
  bool regular_;
  std::optional<std::uint64_t> size_;
  bool read_once_ = false;
};

}  // namespace zorbin
