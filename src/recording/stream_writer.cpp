#include "recording/stream_writer.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace zorbin {
namespace {

// The bytes of `lines` from `at` to write in one go: whole lines of at most
// PIPE_BUF bytes in all, which a pipe takes whole or not at all; a single
// longer line whole, which it may take in parts.
std::size_t next_piece(const std::string& lines, std::size_t at) {
  const std::size_t left = lines.size() - at;
  if (left <= PIPE_BUF) return left;
  const auto end = lines.rfind('\n', at + PIPE_BUF - 1);
  if (end != std::string::npos && end >= at) return end + 1 - at;
  const auto line_end = lines.find('\n', at);
  return line_end == std::string::npos ? left : line_end + 1 - at;
}

}  // namespace

StreamWriter::StreamWriter(int fd, std::chrono::milliseconds stall, std::size_t max_waiting)
    : fd_(fd), stall_(stall), max_waiting_(max_waiting) {
  if (pipe2(failure_pipe_, O_CLOEXEC | O_NONBLOCK) != 0) failure_pipe_[0] = failure_pipe_[1] = -1;
  // The thread takes no signal: an end signal reaches the program's own
  // threads, and a reader gone is EPIPE here, never SIGPIPE.
  sigset_t all, old;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &old);
  thread_ = std::thread([this] { run(); });
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

StreamWriter::~StreamWriter() {
  finish();
  for (const int end : failure_pipe_) {
    if (end >= 0) close(end);
  }
}

bool StreamWriter::put(std::string_view lines) {
  const std::lock_guard lock(mutex_);
  if (failed_ || closing_) return false;
  if (waiting_.size() + in_flight_ + lines.size() > max_waiting_) {
    fail("the reader stopped");
    return false;
  }
  waiting_.append(lines);
  wake_.notify_one();
  return true;
}

bool StreamWriter::finish() {
  {
    const std::lock_guard lock(mutex_);
    if (!closing_) {
      closing_ = true;
      end_by_ = Clock::now() + stall_;
      wake_.notify_one();
    }
  }
  if (thread_.joinable()) thread_.join();
  return !failed();
}

bool StreamWriter::failed() const {
  const std::lock_guard lock(mutex_);
  return failed_;
}

std::string StreamWriter::error() const {
  const std::lock_guard lock(mutex_);
  return error_;
}

void StreamWriter::fail(std::string why) {
  if (failed_) return;
  failed_ = true;
  error_ = std::move(why);
  waiting_.clear();
  waiting_.shrink_to_fit();
  const char byte = 1;
  if (failure_pipe_[1] >= 0 && write(failure_pipe_[1], &byte, 1) != 1) {
    // The pipe holds a byte already.
  }
}

void StreamWriter::run() {
  std::string lines;
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return failed_ || closing_ || !waiting_.empty(); });
    if (failed_ || waiting_.empty()) return;
    lines.swap(waiting_);
    in_flight_ = lines.size();
    lock.unlock();
    const auto why = write_out(lines);
    lines.clear();
    lock.lock();
    in_flight_ = 0;
    if (why) {
      fail(*why);
      return;
    }
  }
}

std::optional<std::string> StreamWriter::write_out(const std::string& lines) {
  std::size_t at = 0;
  std::optional<Clock::time_point> stalled_since;  // since when the reader takes nothing
  while (at < lines.size()) {
    const std::size_t piece = next_piece(lines, at);
    const ssize_t n = ::write(fd_, lines.data() + at, piece);
    if (n > 0) {
      at += static_cast<std::size_t>(n);
      stalled_since.reset();
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!stalled_since) stalled_since = Clock::now();
    } else {
      return std::string(std::strerror(n < 0 ? errno : EIO));
    }
    // The reader's time: `stall` without a byte taken, and at the end no
    // more than `stall` in all.
    const auto now = Clock::now();
    auto until = stalled_since ? *stalled_since + stall_ : Clock::time_point::max();
    {
      const std::lock_guard lock(mutex_);
      if (failed_) return error_;  // the queue passed its bound meanwhile
      if (closing_) until = std::min(until, end_by_);
    }
    if (now >= until) return std::string("the reader stopped");
    if (!stalled_since) continue;
    // Until the reader takes bytes, its time is up, or the stream fails
    // meanwhile (the failure's byte wakes it).
    pollfd p[2] = {{fd_, POLLOUT, 0}, {failure_pipe_[0], POLLIN, 0}};
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(until - now).count();
    ::poll(p, failure_pipe_[0] >= 0 ? 2 : 1, static_cast<int>(std::min<long long>(ms, 60000)));
  }
  return std::nullopt;
}

}  // namespace zorbin
