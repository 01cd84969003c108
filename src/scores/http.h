// The HTTP side of the score server, on libmicrohttpd: a pool of threads,
// each polling its many connections (epoll), so connections that are slow
// to send their headers or body wait without holding a thread; each
// connection has an idle timeout for reading and writing, a memory limit
// for its headers, and the body a limit of its own.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct MHD_Daemon;

namespace zorbin::scores {

struct Request {
  std::string method;                                     // "GET", "POST", ...
  std::string path;                                       // decoded, without the query
  std::map<std::string, std::string, std::less<>> query;  // decoded; a NUL in one is refused
  std::string address;                                    // the client's address, without its port
  std::optional<std::string> authorization, content_type, accept_encoding, if_none_match;
  std::optional<std::uint64_t> content_length;
  std::string body;

  const std::string* arg(const std::string& name) const {
    const auto it = query.find(name);
    return it == query.end() ? nullptr : &it->second;
  }
};

// The policy every answer of the server carries unless it says another:
// nothing may be loaded, nothing may frame it.
inline constexpr const char* kNothingPolicy =
    "default-src 'none'; frame-ancestors 'none'; base-uri 'none'; form-action 'none'";

// Every answer goes out with X-Content-Type-Options: nosniff, and with
// Cache-Control: no-store and a Content-Security-Policy that allows nothing
// unless its own headers give them.
struct Response {
  int status = 200;
  std::string body;
  std::string content_type = "application/json";
  std::vector<std::pair<std::string, std::string>> headers;
};

struct HttpOptions {
  std::string host = "127.0.0.1";  // an IPv4 or IPv6 address
  int port = 8080;                 // 0: a free one
  unsigned threads = 4;
  unsigned timeout_s = 10;  // a connection idle this long, reading or writing, is closed
  unsigned max_connections = 4096;
  unsigned per_address = 0;  // connections from one address; 0: no limit
  std::size_t max_body = 4 << 20;
  // Behind a reverse proxy: the client's address is the last one of the
  // X-Forwarded-For header the proxy adds (when it is an address).
  bool behind_proxy = false;
};

class HttpServer {
 public:
  // Called once the headers are in, before any of the body is read: an
  // answer here is sent at once and the body never read (a limit, a rate).
  using Gate = std::function<std::optional<Response>(const Request& headers_only)>;
  // Called with the whole request.
  using Handler = std::function<Response(const Request&)>;
  // Called after every answer, for the access log.
  using Log = std::function<void(const Request&, int status, std::size_t bytes, double ms)>;

  HttpServer(HttpOptions options, Gate gate, Handler handler, Log log);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Listens and serves on the pool's threads; throws std::runtime_error
  // with the reason when it cannot.
  void start();
  // Stops listening and closes every connection.
  void stop();

  // The address and port it listens on ("127.0.0.1", 41234).
  const std::string& host() const { return options_.host; }
  int port() const { return port_; }
  // "http://127.0.0.1:41234/", with brackets around an IPv6 address.
  std::string url() const;

  // Internal: the request of one connection.
  struct Exchange;
  const HttpOptions& options() const { return options_; }
  const Gate& gate() const { return gate_; }
  const Handler& handler() const { return handler_; }
  const Log& log() const { return log_; }

 private:
  HttpOptions options_;
  Gate gate_;
  Handler handler_;
  Log log_;
  MHD_Daemon* daemon_ = nullptr;
  int port_ = 0;
};

// Splits "ADDRESS:PORT" ("127.0.0.1:8080", "[::1]:0", "localhost:80").
// Throws std::runtime_error naming what is wrong.
std::pair<std::string, int> parse_listen(const std::string& text);

}  // namespace zorbin::scores
