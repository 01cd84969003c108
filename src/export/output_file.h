// The file an export is written into: a temporary file in the folder of
// OUT, renamed over OUT only once it is whole. Every write is checked; on
// any failure, and on SIGINT, SIGTERM or SIGHUP, the temporary file goes and
// an old OUT is left as it was.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace zorbin {

class OutputFile {
 public:
  // Makes the temporary file beside `path`; nothing and the reason when it
  // cannot be made, or when `path` exists and `force` is not given.
  static std::unique_ptr<OutputFile> create(const std::string& path, bool force,
                                            std::string& error);
  ~OutputFile();  // removes the temporary file unless it was committed
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  bool write(const void* data, std::size_t size, std::string& error);
  // Where the file stands, and a write at an earlier place (for the
  // container's sizes, written once they are known).
  long long position() const { return position_; }
  bool write_at(long long position, const void* data, std::size_t size, std::string& error);
  // Flushes it to the disk and renames it to its path.
  bool commit(std::string& error);

 private:
  OutputFile(std::string path, std::string temporary, int fd);
  std::string path_, temporary_;
  int fd_;
  long long position_ = 0;
  bool committed_ = false;
};

}  // namespace zorbin
