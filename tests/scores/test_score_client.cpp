// The client's side of the score table, as `zorbin-scores submit` and the
// window's --live use it: the key file, which addresses a key may be sent
// to, the requests as a server receives them, the answers read, and a
// server that never answers.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "net/score_client.h"
#include "temp_folder.h"

namespace zorbin::net {
namespace {

using namespace std::chrono_literals;
using Outcome = GameAnswer::Outcome;

Reply answer(long status, std::string body, std::optional<std::string> retry_after = {}) {
  Reply r;
  r.status = status;
  r.body = std::move(body);
  r.retry_after = std::move(retry_after);
  return r;
}

Reply no_answer(std::string failure) {
  Reply r;
  r.failure = std::move(failure);
  return r;
}

class KeyFile : public TempFolderTest {
 protected:
  std::filesystem::path file() const { return dir / "zorbin-scores" / "keys"; }
};

TEST_F(KeyFile, AKeyIsMadeOnceForANameAndKeptForItsOwnerAlone) {
  const std::string key = key_for(file(), "Ann Lee");
  EXPECT_EQ(key.size(), 48U);
  EXPECT_EQ(key.find_first_not_of("0123456789abcdef"), std::string::npos) << key;
  struct stat st {};
  ASSERT_EQ(stat(file().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600U);
  // The same name in another case is the same name; another name gets its own.
  EXPECT_EQ(key_for(file(), "ann lee"), key);
  const std::string bob = key_for(file(), "Bob");
  EXPECT_NE(bob, key);
  EXPECT_EQ(key_for(file(), "Ann Lee"), key);
  EXPECT_EQ(kept_names(file()), (std::vector<std::string>{"Ann Lee", "Bob"}));
  EXPECT_EQ(contents(file().string()), "Ann Lee\t" + key + "\nBob\t" + bob + "\n");
  EXPECT_FALSE(std::filesystem::exists(file().string() + ".new"));
}

TEST_F(KeyFile, AFileWrittenByHandIsReadAndAddedTo) {
  std::filesystem::create_directories(file().parent_path());
  // Its last line without a line end, and a line that is no key's.
  put(file().string(), "# mine\nAnn\tfirst-key-of-ann-0123\nCarl\tcarls-key-0123456789");
  ASSERT_EQ(chmod(file().c_str(), 0600), 0);
  EXPECT_EQ(key_for(file(), "CARL"), "carls-key-0123456789");
  const std::string dan = key_for(file(), "Dan");
  EXPECT_EQ(kept_names(file()), (std::vector<std::string>{"Ann", "Carl", "Dan"}));
  EXPECT_EQ(key_for(file(), "Ann"), "first-key-of-ann-0123");
  EXPECT_EQ(key_for(file(), "Dan"), dan);
}

TEST_F(KeyFile, AFileOthersMayReadIsRefusedAndLeftAlone) {
  std::filesystem::create_directories(file().parent_path());
  put(file().string(), "Ann\tfirst-key-of-ann-0123\n");
  ASSERT_EQ(chmod(file().c_str(), 0644), 0);
  EXPECT_THROW(key_for(file(), "Bob"), std::runtime_error);
  EXPECT_THROW(kept_names(file()), std::runtime_error);
  EXPECT_EQ(contents(file().string()), "Ann\tfirst-key-of-ann-0123\n");
  // Nor is a link followed to a file elsewhere.
  ASSERT_EQ(chmod(file().c_str(), 0600), 0);
  const std::filesystem::path link = dir / "link";
  std::filesystem::create_symlink(file(), link);
  try {
    key_for(link, "Ann");
    ADD_FAILURE() << "a key was read through a symbolic link";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("regular file"), std::string::npos) << e.what();
  }
  EXPECT_TRUE(kept_names(dir / "none").empty());
}

TEST(ServerAddress, AKeyGoesInPlainTextOnlyToThisMachine) {
  struct Case {
    const char* url;
    bool good;
  };
  const Case cases[] = {
      {"https://scores.example/", true},
      {"https://scores.example:8443/zorbin", true},
      {"http://127.0.0.1:8080/", true},
      {"http://127.5.6.7", true},
      {"http://localhost:9000/", true},
      {"HTTP://LocalHost/", true},
      {"http://[::1]:8080/", true},
      {"http://scores.example/", false},
      {"http://10.0.0.1/", false},
      {"http://128.0.0.1/", false},
      {"http://127.0.0.1.scores.example/", false},
      {"http://127.0.0.1@scores.example/", false},
      {"http://localhost.scores.example/", false},
      {"http://[::2]/", false},
      {"ftp://127.0.0.1/", false},
      {"file:///tmp/x", false},
      {"scores.example", false},
      {"", false},
      {"https://scores.example/?table=open", false},
      {"https://scores.example/#top", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(!server_problem(c.url), c.good) << server_problem(c.url).value_or("");
    // send() holds to the same rule, whoever made the request.
    if (!c.good && std::string_view(c.url).starts_with("http://")) {
      Request health;
      health.url = std::string(c.url) + "api/health";
      const Reply r = send(health, {1s, 2s});
      EXPECT_TRUE(r.failure);
    }
  }
}

TEST(Requests, TheNameIsEscapedAndTheKeyGoesOnlyInItsHeader) {
  const Request seed = seed_request("https://s.example/table", "Ann Lee-2", "k3y");
  EXPECT_EQ(seed.url, "https://s.example/table/api/seeds?name=Ann%20Lee-2");
  EXPECT_EQ(seed.headers, (std::vector<std::string>{"Authorization: Bearer k3y"}));
  EXPECT_EQ(seed.body, "");
  const Request game = game_request("http://127.0.0.1:1/", "a&b=c", "k3y", "seed 1\n");
  EXPECT_EQ(game.url, "http://127.0.0.1:1/api/games?name=a%26b%3Dc");
  EXPECT_EQ(game.headers,
            (std::vector<std::string>{"Authorization: Bearer k3y", "Content-Type: text/plain"}));
  EXPECT_EQ(game.body, "seed 1\n");
  EXPECT_EQ(entry_page("https://s.example", 17), "https://s.example/scores?at=17");
}

TEST(Answers, AGameListedRefusedOrNotReached) {
  struct Case {
    const char* what;
    Reply reply;
    Outcome outcome;
    std::string problem;  // a part of it
  };
  const std::string entry =
      R"({"id":17,"name":"Ann","score":12340,"section":3,"game_ms":5,"table":"live","rank":5})";
  const Case cases[] = {
      {"a verifier's refusal",
       answer(422, R"({"error":"line 7: 'set' is not part of a recording","status":4})"),
       Outcome::Refused, "refused it (422): line 7: 'set' is not part of a recording"},
      {"a name held", answer(403, R"({"error":"the name 'Ann' belongs to another key"})"),
       Outcome::Refused, "(403): the name 'Ann' belongs to another key"},
      {"too fast", answer(429, R"({"error":"too many requests"})", "12"), Outcome::Unreached,
       "now (429): too many requests (try again in 12 s)"},
      {"a server failing", answer(503, "<html>busy</html>"), Outcome::Unreached,
       "(503): the server answered 503 without a reason"},
      {"a page not the table's", answer(200, "<html>hello</html>"), Outcome::Unreached,
       "not a score table's"},
      {"no answer", no_answer("Failed to connect to 127.0.0.1 port 9"), Outcome::Unreached,
       "cannot be reached: Failed to connect"},
      {"markup and control bytes", answer(400, "{\"error\":\"<b>x</b>\\u001b[31m\"}"),
       Outcome::Refused, "<b>x</b>\\x1b[31m"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const GameAnswer a = read_game_answer(c.reply);
    EXPECT_EQ(a.outcome, c.outcome);
    EXPECT_NE(a.problem.find(c.problem), std::string::npos) << a.problem;
  }

  const GameAnswer listed = read_game_answer(answer(201, entry));
  EXPECT_EQ(listed.outcome, Outcome::Listed);
  EXPECT_FALSE(listed.before);
  EXPECT_EQ(listed.id, 17);
  EXPECT_EQ(listed.score, 12340);
  EXPECT_EQ(listed.section, 3);
  EXPECT_EQ(listed.table, "live");
  EXPECT_EQ(listed.rank, 5);
  EXPECT_EQ(listed.not_live, std::nullopt);
  const GameAnswer again = read_game_answer(answer(200, entry));
  EXPECT_EQ(again.outcome, Outcome::Listed);
  EXPECT_TRUE(again.before);
  const GameAnswer open = read_game_answer(answer(
      201,
      R"({"id":2,"score":0,"section":1,"table":"open","rank":null,"not_live":"seed 9 is used already"})"));
  EXPECT_EQ(open.outcome, Outcome::Listed);
  EXPECT_EQ(open.table, "open");
  EXPECT_EQ(open.rank, std::nullopt);
  EXPECT_EQ(open.not_live, "seed 9 is used already");
}

TEST(Answers, ASeedIsReadExactlyOrWhyNot) {
  const SeedAnswer seed = read_seed_answer(answer(
      201, R"({"seed":9007199254740991,"name":"Ann","expires":"2027-01-05T10:00:00.000Z"})"));
  EXPECT_EQ(seed.seed, 9007199254740991ULL);
  EXPECT_EQ(seed.expires, "2027-01-05T10:00:00.000Z");
  struct Case {
    Reply reply;
    std::string problem;
  };
  const Case cases[] = {
      {answer(400, R"({"error":"a name is 1 to 24 characters"})"),
       "refused (400): a name is 1 to 24"},
      {answer(201, R"({"seed":-4})"), "gives no seed"},
      {answer(201, R"({"seed":"12"})"), "gives no seed"},
      {answer(201, "not json"), "gives no seed"},
      {no_answer("Connection refused"), "cannot be reached: Connection refused"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply.body);
    const SeedAnswer a = read_seed_answer(c.reply);
    EXPECT_EQ(a.seed, std::nullopt);
    EXPECT_NE(a.problem.find(c.problem), std::string::npos) << a.problem;
  }
}

// A server on a loopback port of the test's own, answering each
// connection with `answer` (none: it reads and never answers).
class LoopbackServer {
 public:
  explicit LoopbackServer(std::optional<std::string> answer) : answer_(std::move(answer)) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (bind(fd_, reinterpret_cast<sockaddr*>(&a), len) != 0 || listen(fd_, 4) != 0 ||
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
      ADD_FAILURE() << "no loopback port";
    }
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~LoopbackServer() {
    shutdown(fd_, SHUT_RDWR);
    close(fd_);
    thread_.join();
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
  // The request as it came, once it has.
  std::string received() {
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!done_ && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
    return request_;
  }

 private:
  void serve() {
    const int c = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (c < 0) return;
    std::string got;
    char buf[4096];
    // The headers, then as much body as they say.
    for (;;) {
      const auto end = got.find("\r\n\r\n");
      if (end != std::string::npos) {
        const auto at = got.find("Content-Length: ");
        const std::size_t length = at == std::string::npos ? 0 : std::stoul(got.substr(at + 16));
        if (got.size() >= end + 4 + length) break;
      }
      const ssize_t n = read(c, buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, static_cast<std::size_t>(n));
    }
    request_ = got;
    done_ = true;
    if (answer_) {
      const std::string& reply = *answer_;
      [[maybe_unused]] const auto n = write(c, reply.data(), reply.size());
    } else {
      // Never an answer: the client's own limit must end it.
      while (read(c, buf, sizeof buf) > 0) {
      }
    }
    close(c);
  }

  std::optional<std::string> answer_;
  int fd_ = -1;
  int port_ = 0;
  std::thread thread_;
  std::atomic<bool> done_{false};
  std::string request_;
};

TEST(Send, TheRequestReachesTheServerAsFormedAndItsAnswerComesBack) {
  LoopbackServer server(
      "HTTP/1.1 429 Too Many Requests\r\nContent-Type: application/json\r\nRetry-After: 7\r\n"
      "Content-Length: 20\r\nConnection: close\r\n\r\n{\"error\":\"slow on\"}\n");
  const std::string recording = "# zorbin-remake 1.0.3\nseed 5\nmenu start\nwait 10\n";
  const Reply reply =
      send(game_request(server.url(), "Ann Lee", "secret-key-0123456789", recording));
  ASSERT_FALSE(reply.failure) << *reply.failure;
  EXPECT_EQ(reply.status, 429);
  EXPECT_EQ(reply.body, "{\"error\":\"slow on\"}\n");
  EXPECT_EQ(reply.retry_after, "7");
  const std::string got = server.received();
  EXPECT_EQ(got.rfind("POST /api/games?name=Ann%20Lee HTTP/1.1\r\n", 0), 0U) << got;
  EXPECT_NE(got.find("\r\nAuthorization: Bearer secret-key-0123456789\r\n"), std::string::npos);
  EXPECT_NE(got.find("\r\nContent-Type: text/plain\r\n"), std::string::npos) << got;
  EXPECT_EQ(got.find("Expect:"), std::string::npos) << got;
  EXPECT_EQ(got.substr(got.size() - recording.size()), recording);
}

TEST(Send, AServerThatNeverAnswersIsGivenUpAtTheLimitOrWhenCancelled) {
  {
    LoopbackServer silent(std::nullopt);
    const auto start = std::chrono::steady_clock::now();
    const Reply reply = send(seed_request(silent.url(), "Ann", "secret-key-0123456789"), {5s, 1s});
    EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
    ASSERT_TRUE(reply.failure);
    EXPECT_NE(reply.failure->find("timed out"), std::string::npos) << *reply.failure;
    EXPECT_FALSE(reply.cancelled);
    EXPECT_EQ(read_seed_answer(reply).seed, std::nullopt);
  }
  LoopbackServer silent(std::nullopt);
  std::atomic<bool> cancel{false};
  std::thread canceller([&] {
    silent.received();
    cancel = true;
  });
  const auto start = std::chrono::steady_clock::now();
  const Reply reply =
      send(game_request(silent.url(), "Ann", "secret-key-0123456789", "x\n"), {5s, 600s}, &cancel);
  canceller.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 60s);
  ASSERT_TRUE(reply.failure);
  EXPECT_EQ(*reply.failure, "given up before the server answered");
  EXPECT_TRUE(reply.cancelled);
}

}  // namespace
}  // namespace zorbin::net
