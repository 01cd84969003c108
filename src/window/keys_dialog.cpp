/*
 * Lets the player rebind the game keys on a copy of the key map, which the caller reads back
 * through keys(). A click sets waiting_ through wait(); from then on that button's event() hands
 * key presses to take(), which tries the change on keys_ and puts the outcome in note_. waiting_
 * links the two: it decides which button swallows keys and which label showKeys() leaves alone.
 */
#include "window/keys_dialog.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstddef>

#include "window/key_config.h"

namespace zorbin {

namespace {

QString text(std::string_view s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

}  // namespace

// A game key's button: while it waits, every key pressed is the dialog's
// to take, Tab, Space, Return and Escape too.
class KeysDialog::KeyButton : public QPushButton {
 public:
  KeyButton(KeysDialog& owner, GameKey key) : QPushButton(&owner), owner_(owner), key_(key) {
    connect(this, &QPushButton::clicked, this, [this] { owner_.wait(key_); });
  }

 protected:
  // Overrides event() rather than keyPressEvent(), because QWidget::event() uses Tab to move the
  // focus before keyPressEvent() would see it.
  bool event(QEvent* event) override {
    if (owner_.waiting_ == key_) {
      switch (event->type()) {
        // Accepting this makes Qt send the key on as a plain KeyPress instead of firing a matching
        // shortcut, such as the mnemonic of Defaults.
        case QEvent::ShortcutOverride:
          event->accept();
          return true;
        case QEvent::KeyPress:
          owner_.take(*static_cast<QKeyEvent*>(event));
          return true;
        case QEvent::KeyRelease:
          return true;
        case QEvent::FocusOut:
          owner_.stopWaiting();
          break;
        default:
          break;
      }
    }
    return QPushButton::event(event);
  }

 private:
  KeysDialog& owner_;
  GameKey key_;
};

KeysDialog::KeysDialog(const KeyMap& keys, QWidget* parent) : QDialog(parent), keys_(keys) {
  setWindowTitle(QStringLiteral("Keys"));
  auto* form = new QFormLayout;
  for (const GameKey key : kGameKeys) {
    auto* button = new KeyButton(*this, key);
    button->setAutoDefault(false);
    // The enum's value is the index, so the values in kGameKeys must stay below its size.
    buttons_[static_cast<std::size_t>(key)] = button;
    form->addRow(text(game_key_name(key)) + QLatin1Char(':'), button);
  }
  note_ = new QLabel(QStringLiteral("Click a key's button, then press the new key."));
  note_->setWordWrap(true);
  auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel |
                                   QDialogButtonBox::RestoreDefaults);
  defaults_ = box->button(QDialogButtonBox::RestoreDefaults);
  defaults_->setText(QStringLiteral("&Defaults"));
  connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(defaults_, &QPushButton::clicked, this, [this] {
    stopWaiting();
    keys_ = KeyMap();
    showKeys();
    note_->setText(QStringLiteral("The arrows and Space again."));
  });
  // The form, the note and the button box were made without a parent; adding them to this layout
  // makes the dialog own them.
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(note_);
  layout->addWidget(box);
  showKeys();
}

QPushButton* KeysDialog::keyButton(GameKey key) const {
  return buttons_[static_cast<std::size_t>(key)];
}

// waiting_ is changed before the focus moves: a button losing the focus to this one then finds
// that waiting_ is no longer its own key, and its FocusOut does not cancel the new wait.
void KeysDialog::wait(GameKey key) {
  stopWaiting();
  waiting_ = key;
  KeyButton* button = buttons_[static_cast<std::size_t>(key)];
  button->setText(QStringLiteral("Press a key..."));
  button->setFocus(Qt::OtherFocusReason);
  note_->setText(QStringLiteral("Press the key for %1, or Escape to keep %2.")
                     .arg(text(game_key_name(key)), key_name(keys_.key(key))));
}

void KeysDialog::take(const QKeyEvent& event) {
  // A key held down since before the click only repeats, so it is not taken as the answer.
  if (!waiting_ || event.isAutoRepeat()) return;
  const GameKey key = *waiting_;
  const QString name = text(game_key_name(key));
  if (event.key() == Qt::Key_Escape) {
    stopWaiting();
    note_->setText(QStringLiteral("%1 keeps %2.").arg(name, key_name(keys_.key(key))));
    return;
  }
  const PlayerKey pressed{event.key(), event.modifiers().testFlag(Qt::KeypadModifier)};
  // Read before set() changes the map. If A was on X and B on Y, pressing Y for A reports that A
  // is Y now and B takes X.
  const PlayerKey before = keys_.key(key);
  const KeyMap::Change change = keys_.set(key, pressed);
  stopWaiting();
  if (change.refused) {
    note_->setText(QStringLiteral("Not %1: %2. %3 keeps %4.")
                       .arg(key_name(pressed), text(*change.refused), name, key_name(before)));
  } else if (change.swapped) {
    note_->setText(
        QStringLiteral("%1 is %2 now, and %3 takes %4.")
            .arg(name, key_name(pressed), text(game_key_name(*change.swapped)), key_name(before)));
  } else {
    note_->setText(QStringLiteral("%1 is %2 now.").arg(name, key_name(pressed)));
  }
}

void KeysDialog::stopWaiting() {
  waiting_.reset();
  showKeys();
}

void KeysDialog::showKeys() {
  for (const GameKey key : kGameKeys) {
    // A name with an ampersand shows it, not a shortcut.
    QString name = key_name(keys_.key(key));
    // An empty waiting_ equals no key, so after stopWaiting() every button gets its key's name
    // back.
    if (key != waiting_) buttons_[static_cast<std::size_t>(key)]->setText(name.replace('&', "&&"));
  }
}

}  // namespace zorbin
