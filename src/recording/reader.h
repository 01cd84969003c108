// Reading a script: the one reader of zorbin-sim, of the window's --replay
// and of the web page. It streams, one line at a time, so a file of any size
// takes at most a line of memory (and a line is at most kMaxLine bytes), and
// it counts lines in 64 bits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zorbin {

// A script line longer than this is a bad line, not a reason to run out of memory.
inline constexpr std::size_t kMaxLine = std::size_t{1} << 20;
// The longest `wait` a script line may hold, in milliseconds.
inline constexpr std::int64_t kMaxWaitMs = 1000000000;

// Where a script's bytes come from.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Up to n bytes into buf: how many, 0 at the end, -1 on a read error.
  virtual std::ptrdiff_t read(char* buf, std::size_t n) = 0;
  // Why a read failed, in words ("Input/output error"); "" when the source
  // cannot say.
  virtual std::string why() const { return {}; }
  // Whether a read failed because the bytes are no longer those read before
  // (a recording changed while it played).
  virtual bool changed() const { return false; }
};

// A file descriptor the caller owns (read(2), retried when a signal cuts it short).
class FdSource final : public ByteSource {
 public:
  explicit FdSource(int fd) : fd_(fd) {}
  std::ptrdiff_t read(char* buf, std::size_t n) override;
  std::string why() const override;
  // The errno of the read error, once there was one.
  int error() const { return error_; }

 private:
  int fd_;
  int error_ = 0;
};

// A standard stream (a read error is its badbit or an exception of its buffer).
class StreamSource final : public ByteSource {
 public:
  explicit StreamSource(std::istream& in) : in_(in) {}
  std::ptrdiff_t read(char* buf, std::size_t n) override;
  std::string why() const override { return why_; }

 private:
  std::istream& in_;
  std::string why_;
};

// Text held in memory (a recording handed over by the web page).
class TextSource final : public ByteSource {
 public:
  explicit TextSource(std::string text) : text_(std::move(text)) {}
  std::ptrdiff_t read(char* buf, std::size_t n) override;

 private:
  std::string text_;
  std::size_t at_ = 0;
};

class ScriptReader {
 public:
  enum class Got {
    Line,     // text() is the next line
    End,      // the script is over
    TooLong,  // the next line is longer than kMaxLine; nothing after it is read
    Error,    // the source failed; a line it cut short is not given
  };

  explicit ScriptReader(std::unique_ptr<ByteSource> source);
  explicit ScriptReader(ByteSource& source);

  Got next();
  // The line read, without its line end (and the first without a UTF-8
  // byte-order mark before it, as an editor may write one).
  std::string_view text() const { return line_; }
  // Whether that line is whole: it ended with a line end, or it is the one
  // line of a file that has none. Only a last line after whole lines can
  // have been cut short by a program killed while writing it; a file of one
  // line without a line end is read as any other line, so a file that is
  // not a script at all is a bad line, not a cut.
  bool terminated() const { return terminated_; }
  // The number of the line read last (counting from 1), or of the line that
  // was too long.
  std::int64_t line_number() const { return line_no_; }
  // Whether any line read so far held a byte.
  bool any_text() const { return any_text_; }
  // After Error: why the source failed, and whether it found its bytes
  // changed.
  std::string error() const { return source_.why(); }
  bool changed() const { return source_.changed(); }

 private:
  bool fill();
  Got line_read(bool terminated);

  std::unique_ptr<ByteSource> own_;
  ByteSource& source_;
  std::vector<char> buf_;
  std::size_t at_ = 0, end_ = 0;
  std::string line_;
  bool terminated_ = true;
  bool over_ = false;
  bool any_text_ = false;
  std::int64_t line_no_ = 0;
};

// A word of a script for a message: at most kQuoteBytes of it and "..." when
// it is longer, with control bytes (NUL too), backslashes and the invisible
// byte-order mark escaped, so a message never cuts at a NUL, hides a byte
// nor echoes a whole line of junk.
inline constexpr std::size_t kQuoteBytes = 40;
std::string quote_word(std::string_view word);

// A file name for a message: every byte of it, with control bytes and
// backslashes escaped as a script's bad words are, so that no escape
// sequence in a name reaches the terminal.
std::string quote_name(std::string_view name);

}  // namespace zorbin
