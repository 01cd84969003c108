// A plain HTTP/1.1 client for the score server on loopback, for its tests
// and its load benchmark alike: one request on a connection of its own, the
// answer read to the server's close, within a deadline.
#pragma once

#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace zorbin::scores::testing {

// Milliseconds from now to `deadline`, 0 once it has passed: a poll's
// timeout.
int ms_left(std::chrono::steady_clock::time_point deadline);

struct Answer {
  int status = 0;                              // 0: no answer (the connection failed or timed out)
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;
};

// A TCP connection to 127.0.0.1:port with Nagle's delay off (a request
// goes out whole at once), or -1.
int connect_loopback(int port);

// One request on a connection of its own (with a Content-Length, unless a
// Transfer-Encoding header is given: then `body` is sent as it is), with a
// deadline for the whole exchange (a generous one: a busy machine is slow,
// never this slow). What the server answers before it has taken the whole
// body (a 413) is read as it comes.
Answer http(int port, const std::string& method, const std::string& target,
            const std::string& body = "", const std::vector<std::string>& headers = {},
            int deadline_s = 60);

// A request as a player sends it: the key as a bearer token.
Answer post_as(int port, const std::string& target, const std::string& key,
               const std::string& body = "");

}  // namespace zorbin::scores::testing
