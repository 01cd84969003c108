// The Keys dialog: a button for each game key showing the key the player
// plays it with; pressed, the button takes the next key pressed (Escape
// keeps the old one). A key another game key had is swapped with it; a
// key of the window's own (F2, F11, Escape, Alt, P, Pause) is refused, and
// the dialog says why. Defaults brings back the arrows and Space.
#pragma once

#include <QDialog>
#include <array>

#include "window/key_map.h"

class QDialogButtonBox;
class QKeyEvent;
class QLabel;
class QPushButton;

namespace zorbin {

class KeysDialog : public QDialog {
 public:
  KeysDialog(const KeyMap& keys, QWidget* parent);

  const KeyMap& keys() const { return keys_; }

  QPushButton* keyButton(GameKey key) const;
  QPushButton* defaultsButton() const { return defaults_; }
  // What the last key pressed did: set, swapped or refused.
  QLabel* note() const { return note_; }
  // The game key whose button waits for a key, if any.
  std::optional<GameKey> waiting() const { return waiting_; }

 private:
  class KeyButton;

  void wait(GameKey key);
  // A key pressed on the waiting button.
  void take(const QKeyEvent& event);
  void stopWaiting();
  void showKeys();

  KeyMap keys_;
  std::array<KeyButton*, kGameKeys.size()> buttons_{};
  QPushButton* defaults_ = nullptr;
  QLabel* note_ = nullptr;
  std::optional<GameKey> waiting_;
};

}  // namespace zorbin
