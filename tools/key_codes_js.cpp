// Writes the web page's half of the interface to the game's wasm, from the
// tables and records the game itself uses, as a script the page loads
// before its own: the form's key codes and the host's sources of keys by
// name, the labels' families, the frame's size, the status word's bits, the menu's commands, the
// replay's states, the largest recording the page takes and what one past
// it is told, and where each field of the records the wasm lays out in its
// memory stands (web/page_interface.h):
//
//   zorbin-key-codes-js FILE
#include <cstddef>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "host/frame.h"
#include "host/input.h"
#include "playfield/key_codes.h"
#include "recording/open_recording.h"
#include "web/page_interface.h"

namespace {

// The name of the k-th key of a row's run: the letter, or the number, counted up.
std::string run_name(const zorbin::KeyCodeName& row, int k) {
  std::string name(row.name);
  if (k == 0) return name;
  if (name.size() == 1) return std::string(1, static_cast<char>(name[0] + k));
  std::size_t stem = name.size();
  while (stem > 0 && name[stem - 1] >= '0' && name[stem - 1] <= '9') --stem;
  return name.substr(0, stem) + std::to_string(std::stoi(name.substr(stem)) + k);
}

using Entry = std::pair<std::string_view, long long>;

// `var NAME = Object.freeze({a: 1, b: 2});`
std::string object(std::string_view name, std::initializer_list<Entry> entries) {
  std::string out = "var " + std::string(name) + " = Object.freeze({";
  const char* comma = "";
  for (const auto& [key, value] : entries) {
    out += comma + std::string(key) + ": " + std::to_string(value);
    comma = ", ";
  }
  return out + "});\n";
}

// `'text'`, with what a JavaScript string cannot hold as it is escaped.
std::string js_string(std::string_view text) {
  std::string out = "'";
  for (const char c : text) {
    if (c == '\'' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned>(c));
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "'";
}

template <typename Word>
constexpr long long word(std::size_t offset) {
  return static_cast<long long>(offset / sizeof(Word));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: zorbin-key-codes-js FILE\n");
    return 2;
  }
  using zorbin::page::DamageOut;
  using zorbin::page::LabelOut;
  using zorbin::page::PlaceOut;
  std::string out =
      "// Made by zorbin-key-codes-js from the game's tables when the page is built.\n"
      "// The form's key codes by name, the host's sources of keys, and the rest of\n"
      "// what the page and the wasm read of each other.\n"
      "var ZorbinKeys = Object.freeze({";
  const char* comma = "";
  for (const zorbin::KeyCodeName& row : zorbin::kKeyCodes) {
    for (int k = 0; k < row.run; ++k) {
      out += comma + run_name(row, k) + ": " + std::to_string(row.code + k);
      comma = ", ";
    }
  }
  out += "});\nvar ZorbinSources = Object.freeze({";
  comma = "";
  for (std::size_t s = 0; s < zorbin::kInputSources.size(); ++s) {
    out += comma + std::string(zorbin::kInputSources[s].name) + ": " + std::to_string(s);
    comma = ", ";
  }
  out += "});\n";

  // The frame of the pictures, RGBA.
  out += object("ZorbinFrame", {{"width", zorbin::Frame::kWidth},
                                {"height", zorbin::Frame::kHeight},
                                {"bytes", static_cast<long long>(zorbin::Frame::kBytesPerLine) *
                                              zorbin::Frame::kHeight}});
  // zw_status: each item of the menu is `menu << ZorbinMenu.x`.
  out += object("ZorbinStatus", {{"ended", zorbin::page::kStatusEnded},
                                 {"file", zorbin::page::kStatusFile},
                                 {"menu", zorbin::page::kStatusMenu},
                                 {"replayShift", zorbin::page::kStatusReplayShift},
                                 {"replayMask", zorbin::page::kStatusReplayMask},
                                 {"paused", zorbin::page::kStatusPaused}});
  out += "var ZorbinMenu = Object.freeze({";
  comma = "";
  for (const auto& m : zorbin::page::kMenuNames) {
    out += comma + std::string(m.name) + ": " + std::to_string(static_cast<int>(m.command));
    comma = ", ";
  }
  out += "});\nvar ZorbinReplay = Object.freeze({";
  comma = "";
  for (const auto& r : zorbin::page::kReplayNames) {
    out += comma + std::string(r.name) + ": " + std::to_string(static_cast<int>(r.state));
    comma = ", ";
  }
  out += "});\n";

  // The largest recording the page plays, refused before it is read, with
  // the words its replay would refuse it with.
  out += "var ZorbinRecording = Object.freeze({maxBytes: " +
         std::to_string(zorbin::kMaxRecordingBytes) +
         ", tooLarge: " + js_string(zorbin::kTooLargeMessage) + "});\n";

  // The labels' families, in the order they are looked for.
  out += "var ZorbinLabelFamilies = Object.freeze([";
  comma = "";
  for (std::string_view family : zorbin::kLabelFamilies) {
    out += comma + js_string(family);
    comma = ", ";
  }
  out += "]);\n";

  // The records: how many words each takes, and at which word each field is.
  using W = std::int32_t;
  out += object("ZorbinLabel", {{"words", sizeof(LabelOut) / sizeof(W)},
                                {"x", word<W>(offsetof(LabelOut, x))},
                                {"y", word<W>(offsetof(LabelOut, y))},
                                {"width", word<W>(offsetof(LabelOut, width))},
                                {"height", word<W>(offsetof(LabelOut, height))},
                                {"rgb", word<W>(offsetof(LabelOut, rgb))},
                                {"fontPixels", word<float>(offsetof(LabelOut, font_pixels))},
                                {"weight", word<W>(offsetof(LabelOut, weight))},
                                {"italic", word<W>(offsetof(LabelOut, italic))},
                                {"caption", word<W>(offsetof(LabelOut, caption))},
                                {"captionLength", word<W>(offsetof(LabelOut, caption_length))}});
  out += object("ZorbinDamage", {{"words", sizeof(DamageOut) / sizeof(W)},
                                 {"x", word<W>(offsetof(DamageOut, x))},
                                 {"y", word<W>(offsetof(DamageOut, y))},
                                 {"width", word<W>(offsetof(DamageOut, width))},
                                 {"height", word<W>(offsetof(DamageOut, height))}});
  using D = double;
  out += object("ZorbinPlace", {{"words", sizeof(PlaceOut) / sizeof(D)},
                                {"x", word<D>(offsetof(PlaceOut, x))},
                                {"y", word<D>(offsetof(PlaceOut, y))},
                                {"width", word<D>(offsetof(PlaceOut, width))},
                                {"height", word<D>(offsetof(PlaceOut, height))},
                                {"whole", word<D>(offsetof(PlaceOut, whole))},
                                {"upscale", word<D>(offsetof(PlaceOut, upscale))},
                                {"scale", word<D>(offsetof(PlaceOut, scale))}});

  std::FILE* f = std::fopen(argv[1], "w");
  if (!f) {
    std::perror(argv[1]);
    return 1;
  }
  const bool written = std::fwrite(out.data(), 1, out.size(), f) == out.size();
  if (std::fclose(f) != 0 || !written) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
