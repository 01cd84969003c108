// The trace of zorbin-sim: one JSON line for every handler that runs, with
// the whole state record and the control properties the handler changed.
#pragma once

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <iosfwd>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "session/session.h"

namespace zorbin {

// Where a script's run reports: every handler that ran, and `dump` lines.
class Trace {
 public:
  virtual ~Trace() = default;
  virtual void handler(const HandlerRun& run) = 0;
  virtual void dump(std::int64_t t, const Frmzorbin& form) = 0;
};

// A line of text as it is put together: appends with no stream in between.
class LineBuffer {
 public:
  void clear() { size_ = 0; }
  std::size_t size() const { return size_; }
  const char* data() const { return buf_.data(); }
  // Drops what was appended after the first n characters.
  void cut(std::size_t n) { size_ = n; }
  // Makes room for n more characters, so the unchecked appends may follow.
  void room(std::size_t n) {
    if (size_ + n > buf_.size()) buf_.resize(std::max(2 * buf_.size(), size_ + n));
  }

  void put(char c) {
    room(1);
    put_unchecked(c);
  }
  void put(std::string_view s) {
    room(s.size());
    put_unchecked(s);
  }
  void number(long long v) {
    room(kNumberChars);
    number_unchecked(v);
  }
  void boolean(bool b) { put(b ? std::string_view("true") : std::string_view("false")); }

  void put_unchecked(char c) { buf_[size_++] = c; }
  void put_unchecked(std::string_view s) {
    std::memcpy(buf_.data() + size_, s.data(), s.size());
    size_ += s.size();
  }
  void number_unchecked(long long v) {
    char* at = buf_.data() + size_;
    size_ = static_cast<std::size_t>(std::to_chars(at, at + kNumberChars, v).ptr - buf_.data());
  }

  // The most characters a whole number takes.
  static constexpr std::size_t kNumberChars = 20;

 private:
  std::vector<char> buf_;
  std::size_t size_ = 0;
};

class TraceWriter final : public Trace {
 public:
  explicit TraceWriter(std::ostream& out);
  ~TraceWriter() override;
  TraceWriter(const TraceWriter&) = delete;
  TraceWriter& operator=(const TraceWriter&) = delete;

  // The line of a handler that ran: every control on the first line (Load),
  // otherwise the properties that differ from what the last line showed.
  // Only the images and labels on the run's change list are looked at when
  // it has one (Session::report_changes); without one, every control.
  void handler(const HandlerRun& run) override;
  // A dump line: the state and every control as they stand.
  void dump(std::int64_t t, const Frmzorbin& form) override;

 private:
  // An image or a label as the last line left it, with its name as a key.
  struct ShownImage {
    const Image* image;
    std::string key;  // "Imgtaso(12)":
    std::int32_t left, top;
    bool visible;
  };
  struct ShownLabel {
    const Label* label;
    std::string key;
    std::string caption;
    bool visible;
  };
  struct ShownTimer {
    bool enabled;
    std::int32_t interval;
  };

  void begin_line(std::int64_t t, std::string_view event, int key, const Frmzorbin& form);
  void end_line();
  // Takes the controls as they stand as what the last line showed.
  void remember(const Frmzorbin& form);
  void all_controls(const Frmzorbin& form);
  void changed_controls(const Frmzorbin& form, const ChangeList* changes);
  // Starts a control's entry in the controls object.
  void control(bool& any, std::string_view key);

  std::ostream& out_;
  LineBuffer line_;
  // "name": of every field of the record, and the most characters the
  // record's object takes.
  std::vector<std::string> field_keys_;
  std::size_t state_chars_ = 0;

  bool remembered_ = false;
  std::vector<ShownImage> images_;  // drawing order, as the lines list them
  std::vector<ShownLabel> labels_;
  std::array<ShownTimer, 5> timers_{};
  std::array<bool, 5> switches_{};
  // The images and labels by their address, to find them from the change
  // list; and which of them the line at hand looks at.
  std::vector<std::pair<const void*, std::uint32_t>> by_address_;
  std::vector<std::uint32_t> touched_;
};

}  // namespace zorbin
