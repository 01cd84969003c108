#include "recording/open_recording.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

#include "recording/replay.h"

namespace zorbin {
namespace {

constexpr std::size_t kBlockBytes = std::size_t{64} << 10;

class SharedTextSource final : public ByteSource {
 public:
  explicit SharedTextSource(std::shared_ptr<const std::string> text) : text_(std::move(text)) {}
  std::ptrdiff_t read(char* buf, std::size_t n) override {
    const std::size_t k = std::min(n, text_->size() - at_);
    std::copy_n(text_->data() + at_, k, buf);
    at_ += k;
    return static_cast<std::ptrdiff_t>(k);
  }

 private:
  std::shared_ptr<const std::string> text_;
  std::size_t at_ = 0;
};

// The blocks of a recording as its check read them: each one's size and
// hash, and whether the check read to the end.
struct Block {
  std::size_t size;
  std::size_t hash;
};
struct Blocks {
  std::vector<Block> list;
  bool to_the_end = false;
};

// Hands on a source's bytes a whole block at a time: each block is read
// (up to kBlockBytes, fewer only at the end) and taken before any byte of
// it is handed on.
class BlockSource : public ByteSource {
 public:
  explicit BlockSource(std::unique_ptr<ByteSource> source)
      : source_(std::move(source)), buf_(kBlockBytes) {}

  std::ptrdiff_t read(char* out, std::size_t n) override {
    if (at_ == end_) {
      if (failed_) return -1;
      if (over_) return 0;
      std::size_t got = 0;
      while (got < buf_.size()) {
        const std::ptrdiff_t k = source_->read(buf_.data() + got, buf_.size() - got);
        if (k < 0) {
          failed_ = true;
          why_ = source_->why();
          return -1;
        }
        if (k == 0) break;
        got += static_cast<std::size_t>(k);
      }
      at_ = 0;
      end_ = got;
      if (!take(std::string_view(buf_.data(), got))) {
        failed_ = true;
        at_ = end_ = 0;
        return -1;
      }
      if (got == 0) {
        over_ = true;
        return 0;
      }
    }
    const std::size_t k = std::min(n, end_ - at_);
    std::memcpy(out, buf_.data() + at_, k);
    at_ += k;
    return static_cast<std::ptrdiff_t>(k);
  }
  std::string why() const override { return why_; }

 protected:
  // A block read (empty at the end): whether it may be handed on; when
  // not, why_ says why.
  virtual bool take(std::string_view block) = 0;
  static std::size_t hash_of(std::string_view block) {
    return std::hash<std::string_view>{}(block);
  }

  std::string why_;

 private:
  std::unique_ptr<ByteSource> source_;
  std::vector<char> buf_;
  std::size_t at_ = 0, end_ = 0;
  bool failed_ = false, over_ = false;
};

// The first reading: notes every block, and stops past the limit.
class CheckingSource final : public BlockSource {
 public:
  using BlockSource::BlockSource;
  bool too_large() const { return too_large_; }
  Blocks take_blocks() { return std::move(blocks_); }

 private:
  bool take(std::string_view block) override {
    if (block.empty()) {
      blocks_.to_the_end = true;
      return true;
    }
    total_ += block.size();
    if (total_ > kMaxRecordingBytes) {
      too_large_ = true;
      why_ = kTooLargeMessage;
      return false;
    }
    blocks_.list.push_back({block.size(), hash_of(block)});
    return true;
  }

  Blocks blocks_;
  std::uint64_t total_ = 0;
  bool too_large_ = false;
};

// The second reading: hands on only the blocks the check read, as it read
// them, and the end only where the check found it.
class VerifyingSource final : public BlockSource {
 public:
  VerifyingSource(std::unique_ptr<ByteSource> source, Blocks checked)
      : BlockSource(std::move(source)), checked_(std::move(checked)) {}
  bool changed() const override { return changed_; }

 private:
  bool take(std::string_view block) override {
    const std::size_t k = next_++;
    const bool same = k < checked_.list.size() ? checked_.list[k].size == block.size() &&
                                                     checked_.list[k].hash == hash_of(block)
                                               : block.empty() && checked_.to_the_end;
    if (!same) {
      changed_ = true;
      why_ = "the recording changed while it played";
    }
    return same;
  }

  Blocks checked_;
  std::size_t next_ = 0;
  bool changed_ = false;
};

}  // namespace

std::unique_ptr<ByteSource> RecordingText::bytes() {
  return std::make_unique<SharedTextSource>(text_);
}

OpenedRecording open_recording(RecordingBytes& recording) {
  OpenedRecording opened;
  if (const auto size = recording.size(); size && *size > kMaxRecordingBytes) {
    opened.refused = std::string(kTooLargeMessage);
    return opened;
  }
  auto first = recording.bytes();
  if (!first) {
    opened.refused = "cannot be read";
    return opened;
  }
  CheckingSource checking(std::move(first));
  ScriptReader check_reader(checking);
  const ScriptCheck check = check_script(check_reader);
  if (checking.too_large()) {
    opened.refused = std::string(kTooLargeMessage);
    return opened;
  }
  if (check.error) {
    opened.refused = check.error;
    return opened;
  }
  auto again = recording.bytes();
  if (!again) {
    opened.refused =
        "not a regular file (a replay reads its file twice, to check it and to play it)";
    return opened;
  }
  opened.seed = check.seed;
  opened.note = check.incomplete;
  opened.script = std::make_unique<ScriptReader>(
      std::make_unique<VerifyingSource>(std::move(again), checking.take_blocks()));
  return opened;
}

}  // namespace zorbin
