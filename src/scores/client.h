// `zorbin-scores submit`: sends a recording to a score server under a
// name, with the name's key from the user's config folder (made there,
// mode 0600, the first time the name is used), through the client library
// (net/score_client.h) that the window's --live uses too.
#pragma once

#include <string>

namespace zorbin::scores {

// Sends FILE as NAME to the server at `server`; prints the entry (or the
// server's reason) and gives the exit status.
int submit(const std::string& file, const std::string& name, const std::string& server);

}  // namespace zorbin::scores
