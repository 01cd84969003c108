/*
 * Turns the key map into an INI file and back through QSettings. A key travels as one int, its Qt
 * code joined with the keypad bit, which key_name() writes as text and key_from_name() checks and
 * splits again. Loading starts from the default map and lays the readable entries over it.
 */
#include "window/key_config.h"

#include <QKeySequence>
#include <QSettings>
#include <QStandardPaths>

namespace zorbin {

namespace {

QString setting(GameKey key) {
  const std::string_view name = game_key_name(key);
  return QStringLiteral("keys/") +
         QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())).toLower();
}

int combined(const PlayerKey& key) {
  return key.qt_key | (key.keypad ? static_cast<int>(Qt::KeypadModifier) : 0);
}

}  // namespace

QString key_config_path() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         QStringLiteral("/zorbin-remake/keys.conf");
}

QString key_name(const PlayerKey& key) {
  QString name = QKeySequence(combined(key)).toString(QKeySequence::PortableText);
  // The toolkit's name is used only if it reads back as the very same key and keypad bit;
  // otherwise the number stands in for it.
  const QKeySequence back = QKeySequence::fromString(name, QKeySequence::PortableText);
  if (!name.isEmpty() && back.count() == 1 && back[0].toCombined() == combined(key)) return name;
  return QStringLiteral("#") + QString::number(combined(key));
}

std::optional<PlayerKey> key_from_name(const QString& name) {
  int value = 0;
  if (name.startsWith(QLatin1Char('#'))) {
    bool ok = false;
    value = name.mid(1).toInt(&ok);
    if (!ok) return std::nullopt;
  } else {
    const QKeySequence sequence = QKeySequence::fromString(name, QKeySequence::PortableText);
    // A sequence can hold several presses, as "A, B" does, and unreadable text may give none.
    if (sequence.count() != 1) return std::nullopt;
    value = sequence[0].toCombined();
  }
  // A key alone, at most on the keypad: no other modifier with it.
  const int modifiers = value & static_cast<int>(Qt::KeyboardModifierMask);
  if (modifiers != 0 && modifiers != static_cast<int>(Qt::KeypadModifier)) return std::nullopt;
  const int qt_key = value & ~static_cast<int>(Qt::KeyboardModifierMask);
  if (qt_key == 0 || qt_key == Qt::Key_unknown) return std::nullopt;
  return PlayerKey{qt_key, modifiers != 0};
}

KeyMap load_keys() {
  KeyMap keys;
  const QSettings settings(key_config_path(), QSettings::IniFormat);
  if (settings.status() != QSettings::NoError) return keys;
  for (const GameKey game_key : kGameKeys) {
    const QString name = settings.value(setting(game_key)).toString();
    if (name.isEmpty()) continue;
    // set() can still refuse the key, or swap: on the default map, Right read for the left key
    // gives the left arrow to the right key until that key's own line is read.
    if (const auto key = key_from_name(name)) keys.set(game_key, *key);
  }
  return keys;
}

std::optional<std::string> save_keys(const KeyMap& keys) {
  const QString path = key_config_path();
  QSettings settings(path, QSettings::IniFormat);
  settings.clear();
  for (const GameKey game_key : kGameKeys) {
    settings.setValue(setting(game_key), key_name(keys.key(game_key)));
  }
  // setValue() changes only memory; the file is written here, so the status means nothing about
  // the write before this.
  settings.sync();
  if (settings.status() == QSettings::NoError) return std::nullopt;
  return "the keys could not be written to " + path.toStdString();
}

}  // namespace zorbin
