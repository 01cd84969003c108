// zorbin-scores: the score server and its commands (reverify, admin,
// submit), as one function for the one-line main in tools/.
#pragma once

#include <cstddef>
#include <string>

namespace zorbin::scores {

struct Request;

int scores_main(int argc, char** argv);

// The access log's line for one answer, its newline included: the client's
// address, the method and the path escaped (log_escape), so that nothing a
// client sends can start a line of its own or hide one.
std::string access_log_line(const Request& r, int status, std::size_t bytes, double ms);

}  // namespace zorbin::scores
