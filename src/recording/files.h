// Recordings on disk, for a program with a file system (the window): the
// file a game is recorded into and the file a replay is read from. Names
// are the bytes the user gave, never re-encoded. A recording is a user's
// data: every write is checked, a failed one leaves the file at its last
// whole line, and nothing is created, truncated or replaced before the
// program says the game can run (open()).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "recording/open_recording.h"
#include "recording/reader.h"

namespace zorbin {

class StreamWriter;

// What --record writes into. A new name becomes a new file. With `force` an
// existing regular file is replaced, its permissions and owner kept, by a
// new file made beside it, which takes the name (in one rename) only once
// its first line is written; other hard links to the old file keep the old
// recording. A FIFO, a pipe or a terminal, named or reached through a
// symbolic link (/dev/stdout, /dev/fd/N), is written into as a stream, with
// or without `force`, and never makes the game wait. Anything else (a
// directory, another device, a socket, a symbolic link to anything but a
// stream) is refused with what it is.
class RecordFile {
 public:
  // A stream's reader that takes no byte for this long while lines wait,
  // or leaves more than kMaxWaiting bytes waiting, has stopped.
  static constexpr std::chrono::milliseconds kReaderStall{2000};
  static constexpr std::size_t kMaxWaiting = std::size_t{1} << 20;

  // Whether `path` can be recorded into, changing nothing on disk: an error
  // text when it cannot ("cannot record into 'X': File exists (--force
  // overwrites it)", ...).
  static std::optional<std::string> check(const std::string& path, bool force);

  // Opens the file (see the class). Nothing and an error text when it cannot.
  static std::unique_ptr<RecordFile> open(const std::string& path, bool force, std::string& error);

  // finish(), when it was not called.
  ~RecordFile();
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;

  // Writes the line and its line end in one write: into a file at once,
  // into a stream through its queue, never waiting for the reader. When
  // that fails (a full disk, a reader that stopped or went), a file is cut
  // back to its last whole line, nothing more is written and this returns
  // false (that time or, for a stream, the next); error() says why.
  bool write_line(std::string_view line);

  // For a stream, a descriptor that becomes readable once it has failed
  // after write_line() said yes (its reader stopped or went), for the
  // program's event loop to say so at once; -1 for a file, whose failures
  // write_line() gives.
  int failure_fd() const;

  // The end of the recording: a stream's queue written (its reader given
  // kReaderStall at most), a file and its folder flushed to the disk
  // (fsync), the file closed; false when any of it fails, error() saying
  // why. Nothing is written after it.
  bool finish();

  bool failed() const;
  // Why it failed, in short ("No space left on device", "the reader stopped").
  std::string error() const;
  // The whole story for the user: "cannot write the recording into 'NAME':
  // WHY; it holds the game up to its last whole line" (or "the old file is
  // left as it was"), the name quoted.
  std::string message() const;

 private:
  RecordFile() = default;
  bool write_file();
  bool put_in_place();
  void fail(std::string why);

  std::string shown_name_;
  int fd_ = -1;
  int folder_ = -1;        // a file's folder (O_PATH), for the rename and its fsync
  std::string base_;       // the file's name in its folder
  std::string temporary_;  // the new file's name there while it waits to replace the old
  std::unique_ptr<StreamWriter> stream_;
  bool failed_ = false;
  bool kept_old_ = false;  // the new file never took the name
  bool finished_ = false;
  long long whole_ = 0;  // the bytes of the whole lines written into a file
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
