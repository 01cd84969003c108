// Lines written into a stream another program reads (a FIFO, a pipe, a
// terminal) without ever waiting for it: they are queued, up to a bound,
// and a thread of its own writes them as the reader takes them. A reader
// that takes nothing for a while, or lets the queue pass its bound, has
// stopped: the stream fails and nothing more is written.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace zorbin {

class StreamWriter {
 public:
  using Clock = std::chrono::steady_clock;

  // Writes into `fd` (the caller's, non-blocking, closed by the caller after
  // finish()). A reader that takes no byte for `stall` while bytes wait, or
  // that leaves more than `max_waiting` bytes waiting, has stopped.
  StreamWriter(int fd, std::chrono::milliseconds stall, std::size_t max_waiting);
  ~StreamWriter();
  StreamWriter(const StreamWriter&) = delete;
  StreamWriter& operator=(const StreamWriter&) = delete;

  // Queues whole lines (each with its line end) and returns at once: false
  // when the stream has failed, or fails now because the queue would pass
  // its bound. The reader of a pipe only ever gets whole lines of them.
  bool put(std::string_view lines);

  // A descriptor that becomes readable once the stream has failed, for a
  // front end's event loop to hear of it: a failure is mostly found by the
  // writer's own thread.
  int failure_fd() const { return failure_pipe_[0]; }

  // The end: every byte queued is written, the reader given at most `stall`
  // from now (less when it stopped taking bytes before) to take them; then
  // the thread ends. Whether it all went.
  bool finish();

  bool failed() const;
  // Why it failed: "the reader stopped", "Broken pipe", ...
  std::string error() const;

 private:
  void run();
  // Writes the queued lines taken by run(); nothing, or why it cannot.
  std::optional<std::string> write_out(const std::string& lines);
  // Fails with `why`, the lock held.
  void fail(std::string why);

  const int fd_;
  const std::chrono::milliseconds stall_;
  const std::size_t max_waiting_;

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::string waiting_;        // queued, not yet taken by the thread
  std::size_t in_flight_ = 0;  // taken by the thread, not yet all written
  bool closing_ = false;
  Clock::time_point end_by_{};  // once closing: when the reader's time is up
  bool failed_ = false;
  std::string error_;
  int failure_pipe_[2] = {-1, -1};
  std::thread thread_;
};

}  // namespace zorbin
