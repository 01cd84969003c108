/*
 * Translates Qt keys into the form's codes and lays the player's choice of keys over them.
 * key_code() is the fixed translation; KeyMap::code() runs a key through it, then compares the
 * result with the codes of the five chosen keys. Comparing codes instead of Qt keys makes
 * different events of one key count as the same, in lookup, in refusal() and in set(). set() keeps
 * the five codes distinct, which the lookup relies on.
 */
#include "window/key_map.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

#include "playfield/key_codes.h"

namespace zorbin {

namespace {

constexpr std::size_t index(GameKey key) { return static_cast<std::size_t>(key); }

// The code of the key itself, whatever game key it is set for.
int own_code(const PlayerKey& key) {
  return key_code(key.qt_key, key.keypad ? Qt::KeypadModifier : Qt::NoModifier);
}

}  // namespace

int key_code(int qt_key, Qt::KeyboardModifiers modifiers) {
  if (qt_key == 0) return 0;
  // Letters, digits and F keys each run without gaps in Qt, so the distance from the first carries
  // over: Key_C is 2 past Key_A and gives kKeyA + 2.
  if (qt_key >= Qt::Key_A && qt_key <= Qt::Key_Z) return kKeyA + (qt_key - Qt::Key_A);
  const bool keypad = modifiers.testFlag(Qt::KeypadModifier);
  if (qt_key >= Qt::Key_0 && qt_key <= Qt::Key_9) {
    return (keypad ? kKeyNumpad0 : kKeyDigit0) + (qt_key - Qt::Key_0);
  }
  if (qt_key >= Qt::Key_F1 && qt_key <= Qt::Key_F24) return kKeyF1 + (qt_key - Qt::Key_F1);
  // Has to come before the main switch, which would read the keypad's plus as the equals key and
  // its asterisk as the digit 8. Keypad keys not listed here, such as Enter and the arrows, fall
  // through and share the code of their counterpart.
  if (keypad) {
    switch (qt_key) {
      case Qt::Key_Asterisk:
        return kKeyNumpadMultiply;
      case Qt::Key_Plus:
        return kKeyNumpadAdd;
      case Qt::Key_Minus:
        return kKeyNumpadSubtract;
      case Qt::Key_Period:
      case Qt::Key_Comma:
        return kKeyNumpadDecimal;
      case Qt::Key_Slash:
        return kKeyNumpadDivide;
      default:
        break;
    }
  }
  switch (qt_key) {
    case Qt::Key_Left:
      return kKeyLeft;
    case Qt::Key_Up:
      return kKeyUp;
    case Qt::Key_Right:
      return kKeyRight;
    case Qt::Key_Down:
      return kKeyDown;
    case Qt::Key_Space:
      return kKeySpace;

    case Qt::Key_Backspace:
      return kKeyBackspace;
    case Qt::Key_Tab:
    // Tab pressed with Shift arrives as Backtab.
    case Qt::Key_Backtab:
      return kKeyTab;
    case Qt::Key_Clear:
      return kKeyClear;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return kKeyEnter;
    case Qt::Key_Shift:
      return kKeyShift;
    case Qt::Key_Control:
      return kKeyControl;
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
      return kKeyAlt;
    case Qt::Key_Pause:
      return kKeyPause;
    case Qt::Key_CapsLock:
      return kKeyCapsLock;
    case Qt::Key_Escape:
      return kKeyEscape;
    case Qt::Key_PageUp:
      return kKeyPageUp;
    case Qt::Key_PageDown:
      return kKeyPageDown;
    case Qt::Key_End:
      return kKeyEnd;
    case Qt::Key_Home:
      return kKeyHome;
    case Qt::Key_Print:
      return kKeyPrintScreen;
    case Qt::Key_Insert:
      return kKeyInsert;
    case Qt::Key_Delete:
      return kKeyDelete;
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
      return kKeyMetaLeft;
    case Qt::Key_Super_R:
      return kKeyMetaRight;
    case Qt::Key_Menu:
      return kKeyContextMenu;
    case Qt::Key_NumLock:
      return kKeyNumLock;
    case Qt::Key_ScrollLock:
      return kKeyScrollLock;

    // Shifted digits arrive as their symbols; the key is the digit's.
    case Qt::Key_ParenRight:
      return kKeyDigit0;
    case Qt::Key_Exclam:
      return kKeyDigit0 + 1;
    case Qt::Key_At:
      return kKeyDigit0 + 2;
    case Qt::Key_NumberSign:
      return kKeyDigit0 + 3;
    case Qt::Key_Dollar:
      return kKeyDigit0 + 4;
    case Qt::Key_Percent:
      return kKeyDigit0 + 5;
    case Qt::Key_AsciiCircum:
      return kKeyDigit0 + 6;
    case Qt::Key_Ampersand:
      return kKeyDigit0 + 7;
    case Qt::Key_Asterisk:
      return kKeyDigit0 + 8;
    case Qt::Key_ParenLeft:
      return kKeyDigit0 + 9;

    // Punctuation keys of the US layout, plain and shifted.
    case Qt::Key_Semicolon:
    case Qt::Key_Colon:
      return kKeySemicolon;
    case Qt::Key_Equal:
    case Qt::Key_Plus:
      return kKeyEqual;
    case Qt::Key_Comma:
    case Qt::Key_Less:
      return kKeyComma;
    case Qt::Key_Minus:
    case Qt::Key_Underscore:
      return kKeyMinus;
    case Qt::Key_Period:
    case Qt::Key_Greater:
      return kKeyPeriod;
    case Qt::Key_Slash:
    case Qt::Key_Question:
      return kKeySlash;
    case Qt::Key_QuoteLeft:
    case Qt::Key_AsciiTilde:
      return kKeyBackquote;
    case Qt::Key_BracketLeft:
    case Qt::Key_BraceLeft:
      return kKeyBracketLeft;
    case Qt::Key_Backslash:
    case Qt::Key_Bar:
      return kKeyBackslash;
    case Qt::Key_BracketRight:
    case Qt::Key_BraceRight:
      return kKeyBracketRight;
    case Qt::Key_Apostrophe:
    case Qt::Key_QuoteDbl:
      return kKeyQuote;
    default:
      break;
  }
  // Any other key keeps the low 16 bits of its Qt code, unless those would
  // read as an arrow or the space bar.
  const int code = qt_key & 0xFFFF;
  // A Qt code of 0x01000027, say, leaves 0x27, which is 39 and inside the arrows' 37 to 40, so it
  // becomes kKeyOther and cannot steer.
  if (code == kKeySpace || (code >= kKeyLeft && code <= kKeyDown)) return kKeyOther;
  return code;
}

int game_code(GameKey key) {
  constexpr int kCodes[] = {kKeyLeft, kKeyRight, kKeyUp, kKeyDown, kKeySpace};
  // The table is indexed by GameKey, so it follows the order of the enum; the assertion catches a
  // wrong count, not a wrong order.
  static_assert(std::size(kCodes) == kGameKeys.size());
  return kCodes[index(key)];
}

// The settings file's entries are named after these in lower case, so a changed name leaves the
// player's saved line unread.
std::string_view game_key_name(GameKey key) {
  constexpr std::string_view kNames[] = {"Left", "Right", "Up", "Down", "Jump"};
  static_assert(std::size(kNames) == kGameKeys.size());
  return kNames[index(key)];
}

std::optional<std::string> refusal(const PlayerKey& key) {
  // Working on the code refuses each form of a key at once: AltGr shares kKeyAlt and is turned
  // down with Alt.
  const int code = own_code(key);
  if (code == 0) return "that is no key";
  if (code == kKeyF2) return "F2 starts the game";
  if (code == kKeyF1 + 10) return "F11 switches full screen";
  if (code == kKeyEscape) return "Escape leaves full screen";
  if (code == kKeyAlt) return "Alt opens the menus";
  if (is_pause_key(key.qt_key)) return "P and Pause pause the game";
  if (code == kKeyOther) return "the game cannot tell that key from others";
  return std::nullopt;
}

KeyMap::KeyMap()
    : keys_{{{Qt::Key_Left}, {Qt::Key_Right}, {Qt::Key_Up}, {Qt::Key_Down}, {Qt::Key_Space}}} {}

int KeyMap::code(int qt_key, Qt::KeyboardModifiers modifiers) const {
  const int own = key_code(qt_key, modifiers);
  if (own == 0) return 0;
  for (const GameKey game_key : kGameKeys) {
    // With the digit 1 set for Jump, Shift and 1 arrives as an exclamation mark, has the same
    // code, and still jumps.
    if (own_code(keys_[index(game_key)]) == own) return game_code(game_key);
  }
  // Reached when no game key has this key now. With Left moved to A, the left arrow's own code is
  // still kKeyLeft and would go on steering, so it is passed on as kKeyOther.
  const bool a_game_code = std::any_of(kGameKeys.begin(), kGameKeys.end(),
                                       [own](GameKey k) { return game_code(k) == own; });
  return a_game_code ? kKeyOther : own;
}

const PlayerKey& KeyMap::key(GameKey game_key) const { return keys_[index(game_key)]; }

KeyMap::Change KeyMap::set(GameKey game_key, const PlayerKey& key) {
  Change change;
  // A refused key leaves the map untouched.
  if ((change.refused = refusal(key))) return change;
  PlayerKey& mine = keys_[index(game_key)];
  // The same key, also as another event of it (a shifted digit, say).
  const int code = own_code(key);
  for (const GameKey other : kGameKeys) {
    PlayerKey& theirs = keys_[index(other)];
    // The other game key takes the one given up here, so none is left without a key: on the
    // default map, setting Up to Space gives Jump the up arrow and reports Jump as swapped. At
    // most one other can match, as the codes are distinct.
    if (other != game_key && own_code(theirs) == code) {
      theirs = mine;
      change.swapped = other;
    }
  }
  // Comes after the loop, because the swap needs the old key still in mine. The key is stored even
  // if its code is unchanged, so it may replace another form of the same key.
  mine = key;
  return change;
}

}  // namespace zorbin
