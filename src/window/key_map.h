// The key codes the form sees for Qt's keys, and the keys the player has
// chosen for the game's own.
#pragma once

#include <Qt>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zorbin {

// The key code the form sees for a Qt key: 37 to 40 for the arrows, 32 for
// space, letters and digits as upper-case ASCII, other keys as the usual
// Windows virtual-key code where there is an obvious one. Returns 0 for an
// event that carries no key.
int key_code(int qt_key, Qt::KeyboardModifiers modifiers);

// P and the Pause key pause the game and go on: keys of the window, never
// of the game.
constexpr bool is_pause_key(int qt_key) { return qt_key == Qt::Key_P || qt_key == Qt::Key_Pause; }

// The game's keys a player may set, each known to the game by its own code.
enum class GameKey : std::uint8_t { Left, Right, Up, Down, Jump };
inline constexpr std::array kGameKeys = {GameKey::Left, GameKey::Right, GameKey::Up, GameKey::Down,
                                         GameKey::Jump};
// The form's code of the game key: what the game and its recording get.
int game_code(GameKey key);
// "Left", "Right", "Up", "Down", "Jump".
std::string_view game_key_name(GameKey key);

// A key of the keyboard: its Qt key, and whether it is on the keypad.
struct PlayerKey {
  int qt_key = 0;
  bool keypad = false;
  friend bool operator==(const PlayerKey&, const PlayerKey&) = default;
};

// Why the key cannot be a game key, or nothing: F2 (Start), F11, Escape
// and Alt (full screen, the menus), P and Pause (the pause), and a key the
// form cannot tell from others.
std::optional<std::string> refusal(const PlayerKey& key);

// The keys the player plays with. Each game key has one key of its own;
// the form sees that key as the game key's code, so a recording holds the
// game's own codes whatever keys played it. A key that is the game's by
// default but no game key's now (an arrow whose game key moved) reaches the
// form as a key of no meaning to the game (kKeyOther); every other key as
// its own code.
class KeyMap {
 public:
  // The game's own keys: the arrows and Space.
  KeyMap();

  // The form's code for a press or release of this Qt key.
  int code(int qt_key, Qt::KeyboardModifiers modifiers) const;

  const PlayerKey& key(GameKey game_key) const;

  // The result of setting a key: refused (and why), or set, and the game
  // key that had that key before and now has the one `game_key` had.
  struct Change {
    std::optional<std::string> refused;
    std::optional<GameKey> swapped;
  };
  Change set(GameKey game_key, const PlayerKey& key);

  friend bool operator==(const KeyMap&, const KeyMap&) = default;

 private:
  std::array<PlayerKey, kGameKeys.size()> keys_;
};

}  // namespace zorbin
