// Opening a recording to replay: the one way the window's --replay and the
// page do it, so the same file gets the same answer in both. The recording
// is read once to check it whole (check_script, and at most
// kMaxRecordingBytes of it), then once more as it plays, a line at a time;
// what the second reading gives is compared, block by block before it is
// played, with what the first one checked, so a file cut short or written
// over while it plays is said to have changed, never played as garbage.
// The front end then makes its host at the recording's seed and plays the
// script on it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "recording/reader.h"

namespace zorbin {

// The most a recording may have, as the page and the checker of recordings
// take them.
inline constexpr std::uint64_t kMaxRecordingBytes = std::uint64_t{16} << 20;
// What a recording past that limit is told.
inline constexpr std::string_view kTooLargeMessage = "longer than the 16 MiB a recording may have";
static_assert(kMaxRecordingBytes == std::uint64_t{16} << 20, "the message names the limit");

// Where a recording's bytes come from: a file (the window's, ReplayFile)
// or text in memory (the page's).
class RecordingBytes {
 public:
  virtual ~RecordingBytes() = default;
  // Its size when it is known before reading it (not for a device).
  virtual std::optional<std::uint64_t> size() const = 0;
  // Its bytes from the start; nothing when it cannot be read from its start
  // again (a device, after the first time).
  virtual std::unique_ptr<ByteSource> bytes() = 0;
};

// A recording held in memory, as the page hands it over.
class RecordingText final : public RecordingBytes {
 public:
  explicit RecordingText(std::string text)
      : text_(std::make_shared<const std::string>(std::move(text))) {}
  std::optional<std::uint64_t> size() const override { return text_->size(); }
  std::unique_ptr<ByteSource> bytes() override;

 private:
  std::shared_ptr<const std::string> text_;
};

struct OpenedRecording {
  // Why it is no recording to replay ("line N: ...", "the file is empty",
  // "longer than the 16 MiB a recording may have"); nothing when it is one.
  std::optional<std::string> refused;
  // When it is one: its seed, which the host is made at, and the script to
  // play on that host, from its start.
  std::uint64_t seed = 0;
  std::unique_ptr<ScriptReader> script;
  // "line N: incomplete last line, not run": it plays up to that line.
  std::optional<std::string> note;
};

OpenedRecording open_recording(RecordingBytes& recording);

}  // namespace zorbin
