/*
 * Sends one HTTP/1.1 request over a fresh loopback socket and turns the bytes that come back into
 * an Answer. The request is built as one string, then a single poll loop both sends it and
 * collects the reply until the peer closes, and only then is the whole reply parsed. Each pass of
 * the loop takes its timeout from the same fixed deadline, so slow progress does not extend it. A
 * failed connection, a timeout and an unparsable reply all give status 0.
 */
#include "loopback_http.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <sstream>

namespace zorbin::scores::testing {

using Clock = std::chrono::steady_clock;

int ms_left(Clock::time_point deadline) {
  // The cast drops fractions, so 0.9 ms left gives 0. Negative values are clamped because poll
  // takes a negative timeout as waiting without end.
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

namespace {

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The status, headers and body of a whole answer; status 0 when it is none.
Answer parse(const std::string& raw) {
  Answer a;
  const auto head_end = raw.find("\r\n\r\n");
  if (head_end == std::string::npos || raw.compare(0, 9, "HTTP/1.1 ") != 0) return a;
  // The prefix checked above is 9 characters long, so for "HTTP/1.1 413 X" atoi starts at the 4
  // and stops at the space, giving 413.
  a.status = std::atoi(raw.c_str() + 9);
  std::istringstream head(raw.substr(0, head_end));
  std::string line;
  std::getline(head, line);
  while (std::getline(head, line)) {
    // getline splits at the line feed and leaves the carriage return, except on the last header,
    // whose line end was cut off with the blank line.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string value = line.substr(colon + 1);
    while (!value.empty() && value.front() == ' ') value.erase(0, 1);
    // A header that comes twice keeps its last value.
    a.headers[lower(line.substr(0, colon))] = value;
  }
  a.body = raw.substr(head_end + 4);
  return a;
}

}  // namespace

int connect_loopback(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  const int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(static_cast<std::uint16_t>(port));
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

Answer http(int port, const std::string& method, const std::string& target, const std::string& body,
            const std::vector<std::string>& headers, int deadline_s) {
  const auto deadline = Clock::now() + std::chrono::seconds(deadline_s);
  const int fd = connect_loopback(port);
  if (fd < 0) return {};
  std::string req = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
  for (const std::string& h : headers) req += h + "\r\n";
  bool chunked = false;
  for (const std::string& h : headers) chunked = chunked || h.starts_with("Transfer-Encoding:");
  // An empty POST still states a length of 0.
  if (!chunked && (!body.empty() || method == "POST")) {
    req += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  }
  req += "\r\n";
  req += body;
  // Send while reading: a server may answer (413) before it takes the body.
  std::size_t sent = 0;
  std::string raw;
  bool eof = false;
  // A blocking send of a large body could stall here while the server's answer waits unread.
  fcntl(fd, F_SETFL, O_NONBLOCK);
  while (!eof) {
    // POLLOUT is asked for only while bytes remain; an idle socket is nearly always writable, and
    // the loop would spin.
    pollfd p{fd, static_cast<short>(POLLIN | (sent < req.size() ? POLLOUT : 0)), 0};
    const int r = poll(&p, 1, ms_left(deadline));
    if (r <= 0) {
      if (r < 0 && errno == EINTR) continue;
      close(fd);
      return {};  // the deadline
    }
    if ((p.revents & POLLOUT) != 0) {
      // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE that
      // would end the process.
      const ssize_t n = send(fd, req.data() + sent, req.size() - sent, MSG_NOSIGNAL);
      if (n > 0) {
        sent += static_cast<std::size_t>(n);
      } else if (n < 0 && errno != EAGAIN) {
        sent = req.size();  // the server closed its side; read what it said
      }
    }
    if ((p.revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
      char buf[65536];
      const ssize_t n = recv(fd, buf, sizeof buf, 0);
      if (n > 0) {
        raw.append(buf, static_cast<std::size_t>(n));
      } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
        // A reset ends the reading like a close does, and what had arrived is still parsed.
        eof = true;
      }
    }
  }
  close(fd);
  return parse(raw);
}

Answer post_as(int port, const std::string& target, const std::string& key,
               const std::string& body) {
  return http(port, "POST", target, body,
              {"Authorization: Bearer " + key, "Content-Type: text/plain"});
}

}  // namespace zorbin::scores::testing
