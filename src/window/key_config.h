// The player's keys kept between runs: keys.conf in zorbin-remake under the
// user's config folder ($XDG_CONFIG_HOME, else ~/.config), a [keys] group
// with a line for each game key, as `left=A`.
#pragma once

#include <QString>
#include <optional>
#include <string>

#include "window/key_map.h"

namespace zorbin {

QString key_config_path();

// The keys kept there: the game's own where there is no file, and for each
// line that cannot be read or names a key no game key may have.
KeyMap load_keys();

// Keeps the keys. The reason when they could not be written: the file then
// stays as it was.
std::optional<std::string> save_keys(const KeyMap& keys);

// A key's name, as the file and the dialog show it: "Left", "A", "Num+5",
// "Control"; a key the toolkit has no name for as "#" and its number.
QString key_name(const PlayerKey& key);
std::optional<PlayerKey> key_from_name(const QString& name);

}  // namespace zorbin
