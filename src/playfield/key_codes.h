// The key codes the form's key target takes in KeyDown and KeyUp: the usual
// virtual-key codes of the desktop. This table is the one place they are
// written: the game's rules, the window's key map and the host name them
// from here, and the web page gets them as a script generated from this
// table when it is built (tools/key_codes_js.cpp).
#pragma once

#include <cstddef>
#include <string_view>

namespace zorbin {

// A key, or a run of keys whose codes follow each other: A to Z are 65 to
// 90 (the letter counts up), F1 to F24 are 112 to 135 (the number counts up).
struct KeyCodeName {
  std::string_view name;  // as the page's script names it: KEY.Left, KEY.F1
  int code;
  int run = 1;
};

inline constexpr KeyCodeName kKeyCodes[] = {
    {"Backspace", 8},
    {"Tab", 9},
    {"Clear", 12},
    {"Enter", 13},
    {"Shift", 16},
    {"Control", 17},
    {"Alt", 18},
    {"Pause", 19},
    {"CapsLock", 20},
    {"Escape", 27},
    {"Space", 32},
    {"PageUp", 33},
    {"PageDown", 34},
    {"End", 35},
    {"Home", 36},
    {"Left", 37},
    {"Up", 38},
    {"Right", 39},
    {"Down", 40},
    {"PrintScreen", 44},
    {"Insert", 45},
    {"Delete", 46},
    {"Digit0", 48, 10},
    {"A", 65, 26},
    {"MetaLeft", 91},
    {"MetaRight", 92},
    {"ContextMenu", 93},
    {"Numpad0", 96, 10},
    {"NumpadMultiply", 106},
    {"NumpadAdd", 107},
    {"NumpadSubtract", 109},
    {"NumpadDecimal", 110},
    {"NumpadDivide", 111},
    {"F1", 112, 24},
    {"NumLock", 144},
    {"ScrollLock", 145},
    {"Semicolon", 186},
    {"Equal", 187},
    {"Comma", 188},
    {"Minus", 189},
    {"Period", 190},
    {"Slash", 191},
    {"Backquote", 192},
    {"BracketLeft", 219},
    {"Backslash", 220},
    {"BracketRight", 221},
    {"Quote", 222},
    // What a key with no code of its own gives where its own bits would
    // read as one of the game's keys.
    {"Other", 255},
};

// The place of `name` in the row's run (0 for the row's own name), or -1.
constexpr int place_in_run(const KeyCodeName& row, std::string_view name) {
  if (name == row.name) return 0;
  if (row.run == 1 || name.empty()) return -1;
  if (row.name.size() == 1) {
    const int k = name.size() == 1 ? name[0] - row.name[0] : -1;
    return k >= 0 && k < row.run ? k : -1;
  }
  // A name and a number: the number counts up.
  const auto digits = [](std::string_view s) {
    std::size_t n = s.size();
    while (n > 0 && s[n - 1] >= '0' && s[n - 1] <= '9') --n;
    return n;
  };
  const std::size_t stem = digits(row.name);
  if (digits(name) != stem || name.substr(0, stem) != row.name.substr(0, stem) ||
      name.size() == stem || (name.size() > stem + 1 && name[stem] == '0')) {
    return -1;
  }
  const auto number = [](std::string_view s) {
    int n = 0;
    for (char c : s) n = n * 10 + (c - '0');
    return n;
  };
  const int k = number(name.substr(stem)) - number(row.name.substr(stem));
  return k >= 0 && k < row.run ? k : -1;
}

// The code of a named key; a name not in the table does not compile.
consteval int key_code_named(std::string_view name) {
  for (const KeyCodeName& row : kKeyCodes) {
    if (const int k = place_in_run(row, name); k >= 0) return row.code + k;
  }
  throw "no key of that name";
}

inline constexpr int kKeyBackspace = key_code_named("Backspace");
inline constexpr int kKeyTab = key_code_named("Tab");
inline constexpr int kKeyClear = key_code_named("Clear");
inline constexpr int kKeyEnter = key_code_named("Enter");
inline constexpr int kKeyShift = key_code_named("Shift");
inline constexpr int kKeyControl = key_code_named("Control");
inline constexpr int kKeyAlt = key_code_named("Alt");
inline constexpr int kKeyPause = key_code_named("Pause");
inline constexpr int kKeyCapsLock = key_code_named("CapsLock");
inline constexpr int kKeyEscape = key_code_named("Escape");
inline constexpr int kKeySpace = key_code_named("Space");
inline constexpr int kKeyPageUp = key_code_named("PageUp");
inline constexpr int kKeyPageDown = key_code_named("PageDown");
inline constexpr int kKeyEnd = key_code_named("End");
inline constexpr int kKeyHome = key_code_named("Home");
inline constexpr int kKeyLeft = key_code_named("Left");
inline constexpr int kKeyUp = key_code_named("Up");
inline constexpr int kKeyRight = key_code_named("Right");
inline constexpr int kKeyDown = key_code_named("Down");
inline constexpr int kKeyPrintScreen = key_code_named("PrintScreen");
inline constexpr int kKeyInsert = key_code_named("Insert");
inline constexpr int kKeyDelete = key_code_named("Delete");
inline constexpr int kKeyDigit0 = key_code_named("Digit0");
inline constexpr int kKeyA = key_code_named("A");
inline constexpr int kKeyMetaLeft = key_code_named("MetaLeft");
inline constexpr int kKeyMetaRight = key_code_named("MetaRight");
inline constexpr int kKeyContextMenu = key_code_named("ContextMenu");
inline constexpr int kKeyNumpad0 = key_code_named("Numpad0");
inline constexpr int kKeyNumpadMultiply = key_code_named("NumpadMultiply");
inline constexpr int kKeyNumpadAdd = key_code_named("NumpadAdd");
inline constexpr int kKeyNumpadSubtract = key_code_named("NumpadSubtract");
inline constexpr int kKeyNumpadDecimal = key_code_named("NumpadDecimal");
inline constexpr int kKeyNumpadDivide = key_code_named("NumpadDivide");
inline constexpr int kKeyF1 = key_code_named("F1");
inline constexpr int kKeyF2 = key_code_named("F2");
inline constexpr int kKeyNumLock = key_code_named("NumLock");
inline constexpr int kKeyScrollLock = key_code_named("ScrollLock");
inline constexpr int kKeySemicolon = key_code_named("Semicolon");
inline constexpr int kKeyEqual = key_code_named("Equal");
inline constexpr int kKeyComma = key_code_named("Comma");
inline constexpr int kKeyMinus = key_code_named("Minus");
inline constexpr int kKeyPeriod = key_code_named("Period");
inline constexpr int kKeySlash = key_code_named("Slash");
inline constexpr int kKeyBackquote = key_code_named("Backquote");
inline constexpr int kKeyBracketLeft = key_code_named("BracketLeft");
inline constexpr int kKeyBackslash = key_code_named("Backslash");
inline constexpr int kKeyBracketRight = key_code_named("BracketRight");
inline constexpr int kKeyQuote = key_code_named("Quote");
inline constexpr int kKeyOther = key_code_named("Other");
inline constexpr int kKeyZ = key_code_named("Z");
inline constexpr int kKeyDigit9 = key_code_named("Digit9");
inline constexpr int kKeyF24 = key_code_named("F24");

// The runs reach as far as the keys' own codes do.
static_assert(kKeyZ == 'Z' && kKeyDigit9 == '9' && kKeyF24 == 135 &&
              key_code_named("Numpad9") == 105 && key_code_named("F12") == 123);

}  // namespace zorbin
