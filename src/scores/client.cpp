/*
 * Sends one recording to a score server and turns the outcome into an exit status: 2 when the name
 * or the server is not acceptable, 1 when the file cannot be opened, the exchange fails or the
 * server refuses, 0 when the entry is taken. Both arguments are checked before the file is opened
 * or a key looked up.
 */
#include "scores/client.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "net/score_client.h"
#include "scores/text.h"

namespace zorbin::scores {

int submit(const std::string& file, const std::string& name, const std::string& server) {
  if (const auto why = name_problem(name)) {
    std::fprintf(stderr, "zorbin-scores: %s\n", why->c_str());
    return 2;
  }
  if (const auto why = net::server_problem(server)) {
    std::fprintf(stderr, "zorbin-scores: %s\n", log_escape(*why).c_str());
    return 2;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "zorbin-scores: %s: %s\n", file.c_str(), std::strerror(errno));
    return 1;
  }
  std::ostringstream all;
  all << in.rdbuf();
  const std::string key = net::key_for(net::key_file(), name);
  // A recording of hours takes a while to prove on a busy server.
  const net::Reply reply = net::send(net::game_request(server, name, key, all.str()),
                                     {.total = std::chrono::seconds(120)});
  if (reply.failure) {
    std::fprintf(stderr, "zorbin-scores: %s: %s\n", log_escape(server).c_str(),
                 reply.failure->c_str());
    return 1;
  }
  // Both statuses count as success and the body goes to stdout as it came; a refusal's body goes
  // to stderr, escaped.
  if (reply.status == 200 || reply.status == 201) {
    std::fputs(reply.body.c_str(), stdout);
    return 0;
  }
  std::fprintf(stderr, "zorbin-scores: the server refused it (%ld): %s\n", reply.status,
               log_escape(reply.body, 2000).c_str());
  return 1;
}

}  // namespace zorbin::scores
