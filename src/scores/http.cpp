/*
 * Serves HTTP by handing libmicrohttpd a listening socket and a set of callbacks. For each request
 * on_request is called several times: with the headers, then with the pieces of the body, then
 * once more at its end, and an Exchange carries the state between those calls until on_completed
 * frees it. The size limit and the gate can answer from the headers alone; otherwise the handler
 * gets the whole request, and send() puts out each answer and logs it. The callbacks run on the
 * pool's threads, so the gate, the handler and the log must bear being called at the same time.
 */
#include "scores/http.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>

#include "scores/text.h"

namespace zorbin::scores {

// One request's state, kept behind the con_cls pointer that MHD gives back on each call.
// on_request makes it on the first call and on_completed deletes it, so nothing else may own or
// free it.
struct HttpServer::Exchange {
  Request request;
  std::chrono::steady_clock::time_point began = std::chrono::steady_clock::now();
  bool answered = false;  // a gate's answer went out before the body
  bool bad_query = false;
  bool too_large = false;
  std::size_t received = 0;  // bytes of the body so far
};

namespace {

// Takes one query argument from MHD. The sizes are compared with strlen because a decoded %00
// makes the C string end early. A bad argument only sets a flag, which on_request turns into a 400
// once the walk is over. A repeated name keeps its last value: a=1&a=2 leaves "2". A name without
// a value is stored as an empty string.
MHD_Result add_arg(void* cls, MHD_ValueKind, const char* key, size_t key_size, const char* value,
                   size_t value_size) {
  auto* ex = static_cast<HttpServer::Exchange*>(cls);
  if (key == nullptr || std::strlen(key) != key_size ||
      (value != nullptr && std::strlen(value) != value_size)) {
    ex->bad_query = true;
    return MHD_YES;
  }
  ex->request.query[std::string(key, key_size)] =
      value == nullptr ? std::string() : std::string(value, value_size);
  return MHD_YES;
}

// Copies the value, since MHD's pointer belongs to the connection. An absent header gives nullopt,
// which keeps it apart from an empty one.
std::optional<std::string> header(MHD_Connection* c, const char* name) {
  const char* v = MHD_lookup_connection_value(c, MHD_HEADER_KIND, name);
  if (v == nullptr) return std::nullopt;
  return std::string(v);
}

// The peer of the socket as text, or "?" when MHD has no address or the family is neither IPv4 nor
// IPv6.
std::string client_address(MHD_Connection* c) {
  const MHD_ConnectionInfo* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
  if (info == nullptr || info->client_addr == nullptr) return "?";
  char buf[INET6_ADDRSTRLEN] = "?";
  const sockaddr* sa = info->client_addr;
  if (sa->sa_family == AF_INET) {
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(sa)->sin_addr, buf, sizeof buf);
  } else if (sa->sa_family == AF_INET6) {
    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(sa)->sin6_addr, buf, sizeof buf);
  }
  return buf;
}

// Queues an answer and logs it. MHD copies the body, so `r` may be a temporary that dies when this
// returns.
MHD_Result send(HttpServer& server, MHD_Connection* c, HttpServer::Exchange& ex,
                const Response& r) {
  MHD_Response* resp = MHD_create_response_from_buffer(
      r.body.size(), const_cast<char*>(r.body.data()), MHD_RESPMEM_MUST_COPY);
  if (resp == nullptr) return MHD_NO;
  if (!r.content_type.empty()) {
    MHD_add_response_header(resp, "Content-Type", r.content_type.c_str());
  }
  MHD_add_response_header(resp, "X-Content-Type-Options", "nosniff");
  bool cache = false, policy = false;
  for (const auto& [name, value] : r.headers) {
    MHD_add_response_header(resp, name.c_str(), value.c_str());
    cache = cache || name == "Cache-Control";
    policy = policy || name == "Content-Security-Policy";
  }
  // The defaults go in only when the answer brought no header of that exact spelling, so that the
  // two never stand side by side.
  if (!cache) MHD_add_response_header(resp, "Cache-Control", "no-store");
  if (!policy) MHD_add_response_header(resp, "Content-Security-Policy", kNothingPolicy);
  const MHD_Result ok = MHD_queue_response(c, static_cast<unsigned>(r.status), resp);
  // This drops only our own reference; the queued answer holds another until it has been sent.
  MHD_destroy_response(resp);
  ex.answered = true;
  if (server.log()) {
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - ex.began)
            .count();
    server.log()(ex.request, r.status, r.body.size(), ms);
  }
  return ok;
}

Response error(int status, const std::string& message) {
  return {status, "{\"error\":" + json_string(message) + "}\n", "application/json", {}};
}

// A null *con_cls marks the first call for a request. On later calls a non-zero *upload_data_size
// means a piece of the body, and zero means that the body has ended.
MHD_Result on_request(void* cls, MHD_Connection* c, const char* url, const char* method,
                      const char*, const char* upload_data, size_t* upload_data_size,
                      void** con_cls) {
  auto& server = *static_cast<HttpServer*>(cls);
  auto* ex = static_cast<HttpServer::Exchange*>(*con_cls);
  if (ex == nullptr) {
    // The headers are in: look at them before reading any of the body.
    ex = new HttpServer::Exchange;
    *con_cls = ex;
    Request& r = ex->request;
    r.method = method;
    r.path = url;
    r.address = client_address(c);
    if (server.options().behind_proxy) {
      // Each proxy appends the address it saw, so only the last entry comes from our own proxy;
      // the earlier ones may be the client's invention. "A, B" gives "B", and without a comma
      // rfind's npos + 1 is 0, which takes the whole value. Text that is no address leaves the
      // socket's address in place.
      if (const auto fwd = header(c, "X-Forwarded-For")) {
        std::string last = fwd->substr(fwd->rfind(',') + 1);
        while (!last.empty() && last.front() == ' ') last.erase(0, 1);
        while (!last.empty() && last.back() == ' ') last.pop_back();
        unsigned char buf[sizeof(in6_addr)];
        if (inet_pton(AF_INET, last.c_str(), buf) == 1 ||
            inet_pton(AF_INET6, last.c_str(), buf) == 1) {
          r.address = last;
        }
      }
    }
    r.authorization = header(c, MHD_HTTP_HEADER_AUTHORIZATION);
    r.content_type = header(c, MHD_HTTP_HEADER_CONTENT_TYPE);
    r.accept_encoding = header(c, MHD_HTTP_HEADER_ACCEPT_ENCODING);
    r.if_none_match = header(c, MHD_HTTP_HEADER_IF_NONE_MATCH);
    // A length that does not parse leaves content_length empty; the count of received bytes below
    // then holds the limit alone.
    if (const auto len = header(c, MHD_HTTP_HEADER_CONTENT_LENGTH)) {
      if (const auto v = parse_int(*len, 0, INT64_MAX)) r.content_length = *v;
    }
    MHD_get_connection_values_n(c, MHD_GET_ARGUMENT_KIND, add_arg, ex);
    if (ex->bad_query) return send(server, c, *ex, error(400, "a query argument holds a NUL"));
    // A body of just max_body bytes passes: with the default of 4 MiB, 4194304 is let in and
    // 4194305 gets the 413. This comes before the gate, which therefore never sees such a request.
    if (r.content_length && *r.content_length > server.options().max_body) {
      return send(server, c, *ex,
                  error(413, "the body is larger than the " +
                                 std::to_string(server.options().max_body >> 20) +
                                 " MiB a request may have"));
    }
    if (server.gate()) {
      if (auto answer = server.gate()(r)) return send(server, c, *ex, *answer);
    }
    // Returning MHD_YES with no answer queued tells MHD to go on and read the body.
    return MHD_YES;
  }
  if (*upload_data_size != 0) {
    // A body without a Content-Length that grows past the limit is read on
    // and dropped up to twice the limit, so that the 413 can be answered
    // once it ends (an answer cannot go out in the middle of a body);
    // beyond that the connection is closed.
    const std::size_t n = *upload_data_size;
    *upload_data_size = 0;
    if (ex->answered) return MHD_YES;  // a gate's answer: the rest is not kept
    ex->received += n;
    if (ex->received > server.options().max_body) {
      if (!ex->too_large) {
        ex->too_large = true;
        // Frees what was gathered so far, so that a body being dropped holds no memory while the
        // rest of it arrives.
        ex->request.body.clear();
        ex->request.body.shrink_to_fit();
      }
      if (ex->received > 2 * server.options().max_body) {
        // No answer goes out here, so send() does not log the request and this line does. MHD_NO
        // makes MHD close the connection.
        if (server.log()) server.log()(ex->request, 413, 0, 0);
        return MHD_NO;
      }
      return MHD_YES;
    }
    ex->request.body.append(upload_data, n);
    return MHD_YES;
  }
  if (ex->too_large) {
    return send(server, c, *ex,
                error(413, "the body is larger than the " +
                               std::to_string(server.options().max_body >> 20) +
                               " MiB a request may have"));
  }
  // An answer is already queued for this request, and the handler must not run for it.
  if (ex->answered) return MHD_YES;
  Response r;
  // An exception must not unwind through MHD's C code. The client gets a fixed text, while the
  // exception's own message goes to stderr only.
  try {
    r = server.handler()(ex->request);
  } catch (const std::exception& e) {
    if (server.log()) server.log()(ex->request, 500, 0, 0);
    std::fprintf(stderr, "zorbin-scores: internal error: %s\n", log_escape(e.what(), 400).c_str());
    r = error(500, "internal error; the server's log says more");
  }
  return send(server, c, *ex, r);
}

// MHD calls this when a request ends, also when it was broken off halfway. Deleting a null pointer
// does nothing, so a request without an Exchange is fine.
void on_completed(void*, MHD_Connection*, void** con_cls, MHD_RequestTerminationCode) {
  delete static_cast<HttpServer::Exchange*>(*con_cls);
  *con_cls = nullptr;
}

// MHD's own messages. Text beyond the buffer is cut off, and trailing line ends are removed
// because the fprintf adds one.
void on_log(void*, const char* fmt, va_list ap) {
  char buf[512];
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  std::string s(buf);
  while (!s.empty() && s.back() == '\n') s.pop_back();
  std::fprintf(stderr, "zorbin-scores: http: %s\n", log_escape(s, 400).c_str());
}

}  // namespace

HttpServer::HttpServer(HttpOptions options, Gate gate, Handler handler, Log log)
    : options_(std::move(options)),
      gate_(std::move(gate)),
      handler_(std::move(handler)),
      log_(std::move(log)) {}

// The threads use the gate, the handler and the log through `this`, so they must have ended before
// the members are destroyed.
HttpServer::~HttpServer() { stop(); }

void HttpServer::start() {
  sockaddr_storage ss{};
  socklen_t len = 0;
  auto* v4 = reinterpret_cast<sockaddr_in*>(&ss);
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&ss);
  std::string host = options_.host;
  // inet_pton reads numeric addresses and resolves no names, so this one name is translated by
  // hand.
  if (host == "localhost") host = "127.0.0.1";
  if (inet_pton(AF_INET, host.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    v4->sin_port = htons(static_cast<std::uint16_t>(options_.port));
    len = sizeof *v4;
  } else if (inet_pton(AF_INET6, host.c_str(), &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(static_cast<std::uint16_t>(options_.port));
    len = sizeof *v6;
  } else {
    throw std::runtime_error("--listen: '" + log_escape(options_.host) +
                             "' is not an IPv4 or IPv6 address");
  }
  options_.host = host;
  const int fd = socket(ss.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error(std::string("socket: ") + std::strerror(errno));
  const int one = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  // Keeps an IPv6 socket to IPv6, so listening on "::" does not take IPv4 connections as well.
  if (ss.ss_family == AF_INET6) setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &one, sizeof one);
  if (bind(fd, reinterpret_cast<sockaddr*>(&ss), len) != 0 || listen(fd, 1024) != 0) {
    // The reason is read before close(), which may change errno.
    const std::string why = std::strerror(errno);
    close(fd);
    throw std::runtime_error("cannot listen on " + host + ":" + std::to_string(options_.port) +
                             ": " + why);
  }
  // Port 0 lets the system pick one, so the real port is asked for after bind. getsockname reads
  // `len` as the room it has, hence the reset to the full size.
  len = sizeof ss;
  getsockname(fd, reinterpret_cast<sockaddr*>(&ss), &len);
  port_ = ntohs(ss.ss_family == AF_INET ? v4->sin_port : v6->sin6_port);

  const unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_USE_ERROR_LOG;
  // The options are variadic: each value must have the very type MHD reads, which is why the
  // memory limit is cast to size_t, and MHD_OPTION_END must close the list. The logger comes first
  // so that it also gets complaints about the options after it.
  daemon_ = MHD_start_daemon(
      flags, 0, nullptr, nullptr, &on_request, this, MHD_OPTION_EXTERNAL_LOGGER, &on_log, nullptr,
      MHD_OPTION_LISTEN_SOCKET, fd, MHD_OPTION_THREAD_POOL_SIZE, options_.threads,
      MHD_OPTION_CONNECTION_TIMEOUT, options_.timeout_s, MHD_OPTION_CONNECTION_LIMIT,
      options_.max_connections, MHD_OPTION_PER_IP_CONNECTION_LIMIT, options_.per_address,
      MHD_OPTION_CONNECTION_MEMORY_LIMIT, static_cast<size_t>(64 * 1024),
      MHD_OPTION_NOTIFY_COMPLETED, &on_completed, nullptr, MHD_OPTION_END);
  if (daemon_ == nullptr) {
    close(fd);
    throw std::runtime_error("the HTTP server could not start on " + url());
  }
}

// May be called again, or without a start(): a null daemon_ means there is nothing to stop. It
// waits for the pool's threads, so it must not be called from a callback running on one of them.
void HttpServer::stop() {
  if (daemon_ == nullptr) return;
  // The listening socket goes with the daemon.
  MHD_stop_daemon(daemon_);
  daemon_ = nullptr;
}

std::string HttpServer::url() const {
  // Only an IPv6 address holds a colon, and start() has stored the host in numeric form. The port
  // is known once start() has bound the socket.
  const bool v6 = options_.host.find(':') != std::string::npos;
  return "http://" + (v6 ? "[" + options_.host + "]" : options_.host) + ":" +
         std::to_string(port_) + "/";
}

// Splits the text only; whether the host is an address is found out in start(). "[::1]:0" has its
// "]:" at 4, so the host is the 3 characters from 1, "::1", and the port is what follows from 6,
// "0".
std::pair<std::string, int> parse_listen(const std::string& text) {
  std::string host, port;
  if (!text.empty() && text.front() == '[') {
    const auto close = text.find("]:");
    if (close == std::string::npos) {
      throw std::runtime_error("--listen: '" + log_escape(text) + "' is not [ADDRESS]:PORT");
    }
    host = text.substr(1, close - 1);
    port = text.substr(close + 2);
  } else {
    const auto colon = text.rfind(':');
    // A second colon means an IPv6 address without brackets, where the port could not be told from
    // the address's last group.
    if (colon == std::string::npos || text.find(':') != colon) {
      throw std::runtime_error("--listen: '" + log_escape(text) + "' is not ADDRESS:PORT");
    }
    host = text.substr(0, colon);
    port = text.substr(colon + 1);
  }
  const auto p = parse_int(port, 0, 65535);
  if (!p || host.empty()) {
    throw std::runtime_error("--listen: '" + log_escape(text) +
                             "' is not ADDRESS:PORT (0 to 65535)");
  }
  return {host, static_cast<int>(*p)};
}

}  // namespace zorbin::scores
