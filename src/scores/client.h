// `zorbin-scores submit`: sends a recording to a score server under a
// name, with the name's key from the user's config folder (made there,
// mode 0600, the first time the name is used).
#pragma once

#include <filesystem>
#include <string>

namespace zorbin::scores {

// The key kept for `name` in `file` (lines "NAME<TAB>KEY"), made and
// added when there is none. Throws std::runtime_error with the reason.
std::string key_for(const std::filesystem::path& file, const std::string& name);

// The user's key file: $XDG_CONFIG_HOME/zorbin-scores/keys, else
// ~/.config/zorbin-scores/keys.
std::filesystem::path key_file();

// Sends FILE as NAME to the server at `server`; prints the entry (or the
// server's reason) and gives the exit status.
int submit(const std::string& file, const std::string& name, const std::string& server);

}  // namespace zorbin::scores
