#include "recording/reader.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <istream>
#include <string_view>

namespace zorbin {
namespace {

constexpr std::size_t kBufferBytes = std::size_t{64} << 10;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

std::ptrdiff_t FdSource::read(char* buf, std::size_t n) {
  for (;;) {
    const ssize_t got = ::read(fd_, buf, n);
    if (got >= 0) return got;
    if (errno == EINTR) continue;
    error_ = errno;
    return -1;
  }
}

std::string FdSource::why() const { return error_ ? std::strerror(error_) : ""; }

std::ptrdiff_t StreamSource::read(char* buf, std::size_t n) {
  if (in_.bad()) return -1;
  if (in_.eof()) return 0;
  std::streambuf* sb = in_.rdbuf();
  if (!sb || n == 0) return 0;
  try {
    // What the buffer holds, without asking its source for more: a source
    // that fails then loses none of the bytes before the failure.
    std::streamsize avail = sb->in_avail();
    if (avail <= 0) {
      const int c = sb->sbumpc();
      if (c == std::char_traits<char>::eof()) {
        in_.setstate(std::ios::eofbit);
        return 0;
      }
      buf[0] = static_cast<char>(c);
      avail = std::max<std::streamsize>(sb->in_avail(), 0);
      return 1 + sb->sgetn(buf + 1, std::min(avail, static_cast<std::streamsize>(n - 1)));
    }
    return sb->sgetn(buf, std::min(avail, static_cast<std::streamsize>(n)));
  } catch (const std::exception& e) {
    // A buffer that reports a failing disk or pipe by an exception.
    why_ = e.what();
    in_.setstate(std::ios::badbit);
    return -1;
  } catch (...) {
    in_.setstate(std::ios::badbit);
    return -1;
  }
}

std::ptrdiff_t TextSource::read(char* buf, std::size_t n) {
  const std::size_t k = std::min(n, text_.size() - at_);
  std::memcpy(buf, text_.data() + at_, k);
  at_ += k;
  return static_cast<std::ptrdiff_t>(k);
}

// own_ is declared before source_, so it already holds the source when source_ binds to it.
ScriptReader::ScriptReader(std::unique_ptr<ByteSource> source)
    : own_(std::move(source)), source_(*own_), buf_(kBufferBytes) {}

ScriptReader::ScriptReader(ByteSource& source) : source_(source), buf_(kBufferBytes) {}

// True at a plain end as well: next() has to look at over_ afterwards to tell the end from fresh
// bytes.
bool ScriptReader::fill() {
  const std::ptrdiff_t got = source_.read(buf_.data(), buf_.size());
  if (got <= 0) {
    over_ = true;
    at_ = end_ = 0;
    return got == 0;
  }
  at_ = 0;
  end_ = static_cast<std::size_t>(got);
  return true;
}

ScriptReader::Got ScriptReader::line_read(bool terminated) {
  ++line_no_;
  // A file's one line is whole with or without its line end: the first
  // line is the only one with no line end before it.
  terminated_ = terminated || line_no_ == 1;
  if (line_no_ == 1 && line_.starts_with(kByteOrderMark)) line_.erase(0, kByteOrderMark.size());
  any_text_ = any_text_ || !line_.empty() || !terminated;
  return Got::Line;
}

ScriptReader::Got ScriptReader::next() {
  line_.clear();
  terminated_ = true;
  if (over_) return Got::End;
  for (;;) {
    if (at_ == end_ && !fill()) return Got::Error;
    if (over_) {
      if (line_.empty()) return Got::End;
      return line_read(false);
    }
    const char* from = buf_.data() + at_;
    const char* nl = static_cast<const char*>(std::memchr(from, '\n', end_ - at_));
    const std::size_t take = nl ? static_cast<std::size_t>(nl - from) : end_ - at_;
    if (line_.size() + take > kMaxLine) {
      ++line_no_;
      over_ = true;
      line_.clear();
      return Got::TooLong;
    }
    line_.append(from, take);
    at_ += take;
    if (nl) {
      ++at_;
      return line_read(true);
    }
  }
}

std::string quote_word(std::string_view word) {
  std::size_t keep = std::min(word.size(), kQuoteBytes);
  // Not in the middle of a UTF-8 character.
  if (keep < word.size()) {
    while (keep > 0 && (static_cast<unsigned char>(word[keep]) & 0xC0) == 0x80) --keep;
  }
  std::string out;
  out.reserve(keep + 8);
  const std::string_view kept = word.substr(0, keep);
  for (std::size_t k = 0; k < kept.size(); ++k) {
    const char c = kept[k];
    const auto b = static_cast<unsigned char>(c);
    if (kept.substr(k).starts_with(kByteOrderMark)) {
      out += "\\xef\\xbb\\xbf";
      k += kByteOrderMark.size() - 1;
    } else if (c == '\\') {
      out += "\\\\";
    } else if (b < 0x20 || b == 0x7F) {
      static constexpr char kHex[] = "0123456789abcdef";
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 0xF];
    } else {
      out += c;
    }
  }
  if (keep < word.size()) out += "...";
  return out;
}

std::string quote_name(std::string_view name) {
  // The bad words' quoting, a piece at a time: every byte, none cut off.
  std::string out;
  for (std::size_t at = 0; at < name.size(); at += kQuoteBytes) {
    out += quote_word(name.substr(at, kQuoteBytes));
  }
  return out;
}

}  // namespace zorbin
