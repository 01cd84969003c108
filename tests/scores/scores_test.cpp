#include "scores_test.h"

#include <fcntl.h>
#include <poll.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <pqxx/pqxx>
#include <sstream>

#include "host/host.h"
#include "playfield/key_codes.h"

namespace zorbin::scores::testing {

namespace {

using Clock = std::chrono::steady_clock;

// Reads all of `fd` to its end, until the deadline.
bool read_all(int fd, std::string& out, Clock::time_point deadline) {
  char buf[65536];
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    const int r = poll(&p, 1, ms_left(deadline));
    if (r == 0) return false;
    if (r < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n == 0;
    out.append(buf, static_cast<std::size_t>(n));
  }
}

}  // namespace

std::optional<std::int64_t> json_int(const std::string& json, const std::string& field) {
  const std::string at = "\"" + field + "\":";
  const auto p = json.find(at);
  if (p == std::string::npos) return std::nullopt;
  const char* s = json.c_str() + p + at.size();
  if (*s != '-' && (*s < '0' || *s > '9')) return std::nullopt;
  return std::strtoll(s, nullptr, 10);
}

std::optional<std::string> json_text(const std::string& json, const std::string& field) {
  const std::string at = "\"" + field + "\":\"";
  const auto p = json.find(at);
  if (p == std::string::npos) return std::nullopt;
  std::string out;
  for (std::size_t k = p + at.size(); k < json.size(); ++k) {
    const char c = json[k];
    if (c == '"') return out;
    if (c == '\\' && k + 1 < json.size()) {
      const char e = json[++k];
      if (e == 'n') {
        out += '\n';
      } else if (e == 'u' && k + 4 < json.size()) {
        out += static_cast<char>(std::stoi(json.substr(k + 1, 4), nullptr, 16));
        k += 4;
      } else {
        out += e;
      }
    } else {
      out += c;
    }
  }
  return std::nullopt;
}

std::vector<std::string> json_objects(const std::string& json, const std::string& field) {
  std::vector<std::string> out;
  const std::string at = "\"" + field + "\":[";
  auto p = json.find(at);
  if (p == std::string::npos) return out;
  int depth = 0;
  bool in_string = false;
  std::size_t begin = 0;
  for (std::size_t k = p + at.size(); k < json.size(); ++k) {
    const char c = json[k];
    if (in_string) {
      if (c == '\\')
        ++k;
      else if (c == '"')
        in_string = false;
      continue;
    }
    if (c == '"')
      in_string = true;
    else if (c == '{' && depth++ == 0)
      begin = k;
    else if (c == '}' && --depth == 0)
      out.push_back(json.substr(begin, k - begin + 1));
    else if (c == ']' && depth == 0)
      break;
  }
  return out;
}

std::string record(std::uint64_t seed, const std::vector<Step>& steps, std::int64_t close_ms) {
  std::string text;
  Host host(seed, [&](std::string_view line) {
    text.append(line);
    text += '\n';
    return true;
  });
  auto run_to = [&](std::int64_t t) {
    while (const auto wake = host.next_wake()) {
      if (*wake > t) break;
      host.advance_to(*wake);
    }
    host.advance_to(t);
  };
  for (const Step& s : steps) {
    run_to(s.at);
    switch (s.kind) {
      case Step::Start:
        host.menu(MenuCommand::Start, s.at);
        break;
      case Step::Stop:
        host.menu(MenuCommand::Stop, s.at);
        break;
      case Step::Exit:
        host.menu(MenuCommand::Exit, s.at);
        break;
      case Step::Down:
        host.key_down(InputSource::Keyboard, s.code, s.at);
        break;
      case Step::Up:
        host.key_up(InputSource::Keyboard, s.code, s.at);
        break;
    }
  }
  if (!host.ended()) {
    run_to(close_ms);
    host.close(close_ms);
  }
  return text;
}

std::string short_game(std::uint64_t seed, std::int64_t walk_ms) {
  return record(seed,
                {{100, Step::Start},
                 {200, Step::Down, kKeyA},
                 {210, Step::Up, kKeyA},
                 {300, Step::Down, kKeyRight},
                 {300 + walk_ms, Step::Up, kKeyRight},
                 {400 + walk_ms, Step::Stop}},
                600 + walk_ms);
}

std::string edit_lines(const std::string& recording,
                       const std::function<std::optional<std::string>(const std::string&)>& edit) {
  std::istringstream in(recording);
  std::string line, out;
  while (std::getline(in, line)) {
    const auto e = edit(line);
    if (!e) {
      out += line + '\n';
    } else if (*e != "\x01") {
      out += *e + '\n';
    }
  }
  return out;
}

bool on_postgresql() {
  const char* v = std::getenv("ZORBIN_SCORES_POSTGRESQL");
  return v != nullptr && std::string(v) == "1";
}

Server::Server(const std::filesystem::path& data, const std::string& database,
               std::vector<std::string> extra) {
  std::vector<std::string> args = {ZORBIN_SCORES_PATH, "--listen", "127.0.0.1:0", "--data",
                                   data.string()};
  if (!database.empty()) {
    args.emplace_back("--database");
    args.push_back(database);
  }
  args.insert(args.end(), extra.begin(), extra.end());
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  const int rc = posix_spawn(&pid_, argv[0], &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  close(out[1]);
  if (rc != 0) {
    close(out[0]);
    throw std::runtime_error("cannot start zorbin-scores");
  }
  // The first line: "listening on http://127.0.0.1:PORT/".
  const auto deadline = Clock::now() + std::chrono::seconds(120);
  std::string got;
  while (got.find('\n') == std::string::npos) {
    pollfd p{out[0], POLLIN, 0};
    if (poll(&p, 1, ms_left(deadline)) <= 0) break;
    char buf[256];
    const ssize_t n = read(out[0], buf, sizeof buf);
    if (n <= 0) break;
    got.append(buf, static_cast<std::size_t>(n));
  }
  close(out[0]);
  first_line_ = got.substr(0, got.find('\n'));
  const auto colon = first_line_.rfind(':');
  if (first_line_.rfind("listening on http://127.0.0.1:", 0) != 0 || colon == std::string::npos) {
    stop(SIGKILL);
    throw std::runtime_error("zorbin-scores did not start: '" + first_line_ + "'");
  }
  port_ = std::atoi(first_line_.c_str() + colon + 1);
}

Server::~Server() {
  if (pid_ > 0) stop(SIGTERM);
}

int Server::stop(int sig) {
  if (pid_ <= 0) return -1;
  kill(pid_, sig);
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

Ran run_program(const std::vector<std::string>& args, const std::vector<std::string>& env) {
  std::vector<std::string> all = {ZORBIN_SCORES_PATH};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  argv.reserve(all.size() + 1);
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> envs;
  for (char** e = environ; *e != nullptr; ++e) envs.emplace_back(*e);
  envs.insert(envs.end(), env.begin(), env.end());
  std::vector<char*> envp;
  envp.reserve(envs.size() + 1);
  for (std::string& e : envs) envp.push_back(e.data());
  envp.push_back(nullptr);
  int out[2], err[2];
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  posix_spawn_file_actions_adddup2(&fa, err[1], 2);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  close(out[1]);
  close(err[1]);
  Ran r{-1, "", ""};
  if (rc == 0) {
    const auto deadline = Clock::now() + std::chrono::seconds(300);
    read_all(out[0], r.out, deadline);
    read_all(err[0], r.err, deadline);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  close(out[0]);
  close(err[0]);
  return r;
}

ScoresTest::ScoresTest() {
  std::string tmpl =
      (std::filesystem::temp_directory_path() / "zorbin-scores-test-XXXXXX").string();
  if (mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp");
  data_ = tmpl;
  if (on_postgresql()) {
    static std::atomic<int> count{0};
    const std::string name = "zs_" + std::to_string(getpid()) + "_" + std::to_string(++count);
    pqxx::connection c("");
    pqxx::nontransaction w(c);
    w.exec("CREATE DATABASE " + name);
    database_ = "postgresql:///" + name;
  }
}

ScoresTest::~ScoresTest() {
  std::error_code ec;
  std::filesystem::remove_all(data_, ec);
}

std::unique_ptr<Server> ScoresTest::start(std::vector<std::string> extra) {
  return std::make_unique<Server>(data_, database_, std::move(extra));
}

std::vector<std::string> ScoresTest::where() const {
  std::vector<std::string> w = {"--data", data_.string()};
  if (!database_.empty()) {
    w.emplace_back("--database");
    w.push_back(database_);
  }
  return w;
}

}  // namespace zorbin::scores::testing
