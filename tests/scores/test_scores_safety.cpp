// What keeps the score server up and its table whole: the body limit, the
// rate limit, slow clients that never finish, SIGKILL at any moment, two
// servers on one PostgreSQL, and the secrets in the data folder.
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <atomic>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "scores_test.h"

namespace zorbin::scores::testing {
namespace {

using Safety = ScoresTest;

TEST_F(Safety, ABodyPastFourMebibytesIsRefusedUnread) {
  auto server = start({"--rate", "0"});
  const std::string big((4 << 20) + 1, '#');
  const Answer a = post_as(server->port(), "/api/games?name=Ann", key('a'), big);
  EXPECT_EQ(a.status, 413) << a.body;
  // The same without a length: read on and dropped, then refused.
  std::ostringstream chunk;
  chunk << std::hex << big.size() << "\r\n" << big << "\r\n0\r\n\r\n";
  const Answer c = http(server->port(), "POST", "/api/games?name=Ann", chunk.str(),
                        {"Authorization: Bearer " + key('a'), "Transfer-Encoding: chunked"});
  EXPECT_EQ(c.status, 413) << c.body;
  // Just inside the limit it is read, and refused as no recording.
  std::string fits((4 << 20) - 1, ' ');
  fits[0] = '#';
  const Answer b = post_as(server->port(), "/api/games?name=Ann", key('a'), fits);
  EXPECT_EQ(b.status, 422) << b.body;
  EXPECT_EQ(http(server->port(), "GET", "/api/health").status, 200);
}

TEST_F(Safety, AnAddressThatSendsTooFastIsToldWhenToComeBack) {
  // 20 tokens, one a second; a POST takes 10.
  auto server = start({"--rate", "1", "--burst", "20"});
  EXPECT_EQ(post_as(server->port(), "/api/seeds?name=Ann", key('a')).status, 201);
  EXPECT_EQ(post_as(server->port(), "/api/seeds?name=Ann", key('a')).status, 201);
  const Answer a = post_as(server->port(), "/api/seeds?name=Ann", key('a'));
  EXPECT_EQ(a.status, 429) << a.body;
  ASSERT_TRUE(a.headers.contains("retry-after"));
  const int wait = std::stoi(a.headers.at("retry-after"));
  EXPECT_GE(wait, 1);
  EXPECT_LE(wait, 10);
}

// Behind a reverse proxy every request comes from the proxy's address:
// the bucket is the client's, as the proxy names it.
TEST_F(Safety, BehindAProxyEachClientHasItsOwnBucket) {
  auto server = start({"--rate", "1", "--burst", "10", "--behind-proxy"});
  auto seed_from = [&](const std::string& forwarded) {
    return http(server->port(), "POST", "/api/seeds?name=Ann", "",
                {"Authorization: Bearer " + key('a'), "X-Forwarded-For: " + forwarded})
        .status;
  };
  EXPECT_EQ(seed_from("203.0.113.9, 10.0.0.1"), 201);
  EXPECT_EQ(seed_from("10.0.0.2"), 201);
  EXPECT_EQ(seed_from("203.0.113.9,10.0.0.1"), 429);
  EXPECT_EQ(seed_from("2001:db8::1"), 201);
}

// Connections that send part of their headers and then nothing hold no
// thread: a normal request is answered while all of them are still open.
TEST_F(Safety, SlowClientsDoNotBlockTheService) {
  rlimit lim{};
  getrlimit(RLIMIT_NOFILE, &lim);
  lim.rlim_cur = lim.rlim_max;
  setrlimit(RLIMIT_NOFILE, &lim);
  auto server = start({"--timeout", "300", "--threads", "2", "--rate", "0"});
  std::vector<int> slow;
  for (int k = 0; k < 512; ++k) {
    const int fd = connect_loopback(server->port());
    ASSERT_GE(fd, 0) << k;
    const std::string part = "POST /api/games?name=Slow HTTP/1.1\r\nHost: x\r\nX-Slow: ";
    ASSERT_EQ(send(fd, part.data(), part.size(), MSG_NOSIGNAL), static_cast<ssize_t>(part.size()));
    slow.push_back(fd);
  }
  const Answer a = http(server->port(), "GET", "/api/health");
  EXPECT_EQ(a.status, 200) << a.body;
  const Answer b = post_as(server->port(), "/api/games?name=Ann", key('a'), short_game(5));
  EXPECT_EQ(b.status, 201) << b.body;
  // Every slow connection is still open: the server waited on them all.
  int open = 0;
  for (const int fd : slow) {
    char c;
    const ssize_t n = recv(fd, &c, 1, MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) ++open;
    close(fd);
  }
  EXPECT_EQ(open, 512);
}

// Every entry answered 201 is in the table after a SIGKILL at any moment.
TEST_F(Safety, NothingAnsweredIsLostToSigkill) {
  const std::string base = short_game(31);
  std::mutex mutex;
  std::map<std::int64_t, std::int64_t> answered;  // id -> score
  for (int round = 0; round < 3; ++round) {
    auto server = start({"--rate", "0"});
    const int port = server->port();
    std::atomic<bool> stop{false};
    std::atomic<int> n{0};
    std::vector<std::thread> clients;
    clients.reserve(4);
    for (int c = 0; c < 4; ++c) {
      clients.emplace_back([&, c] {
        for (int k = 0; !stop; ++k) {
          // Each body its own recording: a comment line of its own.
          const std::string body = "# " + std::to_string(round) + "." + std::to_string(c) + "." +
                                   std::to_string(k) + "\n" + base;
          const Answer a = post_as(port, "/api/games?name=K" + std::to_string(c), key('k'), body);
          if (a.status == 201) {
            std::lock_guard lock(mutex);
            answered[*json_int(a.body, "id")] = *json_int(a.body, "score");
            ++n;
          }
        }
      });
    }
    // Kill it in the middle of the flow, after a few answers.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (n < 20 + 7 * round && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(server->stop(SIGKILL), 128 + SIGKILL);
    stop = true;
    for (auto& t : clients) t.join();
  }
  ASSERT_GE(answered.size(), 20U);
  auto server = start({"--rate", "0"});
  for (const auto& [id, score] : answered) {
    const Answer a = http(server->port(), "GET", "/api/games/" + std::to_string(id));
    ASSERT_EQ(a.status, 200) << "entry " << id << " was answered 201 and is gone";
    EXPECT_EQ(json_int(a.body, "score"), score);
    EXPECT_EQ(http(server->port(), "GET", "/api/games/" + std::to_string(id) + "/recording").status,
              200);
  }
}

TEST_F(Safety, TheSecretsAreMadeOnceForTheOwnerOnly) {
  {
    auto server = start();
    EXPECT_EQ(http(server->port(), "GET", "/api/health").status, 200);
  }
  std::string before;
  for (const char* name : {"seed-secret", "admin-token"}) {
    struct stat st {};
    ASSERT_EQ(stat((data_ / name).c_str(), &st), 0) << name;
    EXPECT_EQ(st.st_mode & 0777, 0600U) << name;
    std::ifstream in(data_ / name);
    std::string s;
    in >> s;
    EXPECT_GE(s.size(), 64U);
    before += s;
  }
  // A restart keeps them; a secret others may read stops the server.
  { auto server = start(); }
  std::string after;
  for (const char* name : {"seed-secret", "admin-token"}) {
    std::ifstream in(data_ / name);
    std::string s;
    in >> s;
    after += s;
  }
  EXPECT_EQ(after, before);
  chmod((data_ / "seed-secret").c_str(), 0644);
  const Ran r = run_program(where());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("chmod 600"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find(before.substr(0, 16)), std::string::npos);
}

TEST_F(Safety, TheCommandLineIsChecked) {
  EXPECT_EQ(run_program({"--help"}).status, 0);
  EXPECT_NE(run_program({"--help"}).out.find("--listen ADDRESS:PORT"), std::string::npos);
  for (const std::vector<std::string>& bad : {std::vector<std::string>{"--listen", "nowhere"},
                                              {"--listen", "127.0.0.1:70000"},
                                              {"--bogus"},
                                              {"--threads", "x"},
                                              {"--database", "mysql://x"},
                                              {"extra"}}) {
    const Ran r = run_program(bad);
    EXPECT_EQ(r.status, 2) << bad[0] << ": " << r.err;
    EXPECT_TRUE(r.out.empty());
  }
}

// Two servers on one PostgreSQL serve one table: submissions to either are
// all kept, none twice, and the same recording sent to both is one entry.
TEST_F(Safety, TwoServersOnOnePostgresqlServeOneTable) {
  if (!on_postgresql())
    GTEST_SKIP() << "on PostgreSQL only (./dev test runs it under pg_virtualenv)";
  auto one = start({"--rate", "0"});
  auto two = start({"--rate", "0"});
  const std::string base = short_game(41);
  std::mutex mutex;
  std::set<std::int64_t> ids;
  int created = 0;
  std::vector<std::thread> clients;
  clients.reserve(8);
  for (int c = 0; c < 8; ++c) {
    clients.emplace_back([&, c] {
      const int port = c % 2 == 0 ? one->port() : two->port();
      for (int k = 0; k < 25; ++k) {
        // Every client sends its own 25, and each sends the shared one.
        const std::string body =
            k == 0 ? base : "# " + std::to_string(c) + "." + std::to_string(k) + "\n" + base;
        const Answer a = post_as(port, "/api/games?name=Two", key('t'), body);
        std::lock_guard lock(mutex);
        ASSERT_TRUE(a.status == 201 || a.status == 200) << a.status << " " << a.body;
        created += a.status == 201 ? 1 : 0;
        ids.insert(*json_int(a.body, "id"));
      }
    });
  }
  for (auto& t : clients) t.join();
  EXPECT_EQ(created, 8 * 24 + 1);
  EXPECT_EQ(ids.size(), static_cast<std::size_t>(8 * 24 + 1));
  // Both list the same table.
  std::size_t seen[2] = {0, 0};
  for (int s = 0; s < 2; ++s) {
    std::string target = "/api/scores?table=open&limit=100";
    for (;;) {
      const Answer page = http(s == 0 ? one->port() : two->port(), "GET", target);
      ASSERT_EQ(page.status, 200);
      seen[s] += json_objects(page.body, "entries").size();
      const auto next = json_text(page.body, "next");
      if (!next) break;
      target = "/api/scores?table=open&limit=100&after=" + *next;
    }
  }
  EXPECT_EQ(seen[0], ids.size());
  EXPECT_EQ(seen[1], ids.size());
}

}  // namespace
}  // namespace zorbin::scores::testing
