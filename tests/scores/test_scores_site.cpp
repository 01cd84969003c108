// The page's files served beside the API (--web): each with its type, gzip
// only where the client takes it (and the same bytes once unpacked), a tag
// answered with 304, a policy that lets a page load only its own origin's
// files and its own inline blocks, nothing outside the folder, and a file
// rebuilt on disk served anew.
#include <zlib.h>

#include <fstream>

#include "scores/site.h"
#include "scores_test.h"

namespace zorbin::scores::testing {
namespace {

// Unpacks in one inflate call into a fixed 1 MiB buffer, so a packed body that unpacks to more
// never reaches Z_STREAM_END. Failures come back as a marker text instead of an exception; the
// comparison with the plain body then fails and shows the marker.
std::string gunzip(const std::string& packed) {
  z_stream z{};
  // 15 is the largest window and adding 16 makes zlib accept the gzip wrapper alone: a zlib or raw
  // deflate stream sent under the name gzip fails here.
  if (inflateInit2(&z, 15 + 16) != Z_OK) return "(no zlib)";
  std::string out(1 << 20, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
  z.avail_in = static_cast<uInt>(packed.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int done = inflate(&z, Z_FINISH);
  // Cuts off the unused zero bytes, which would otherwise make every comparison of the result
  // fail.
  out.resize(z.total_out);
  inflateEnd(&z);
  return done == Z_STREAM_END ? out : "(not gzip)";
}

// Replaces a file that is already there, which the rebuild test relies on. ASSERT_TRUE needs a
// void function and returns from this helper alone, so the caller runs on after a failed write.
void write(const std::filesystem::path& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary);
  out << text;
  ASSERT_TRUE(out.flush()) << file;
}

// Builds a web folder next to the data folder and named after it. The server is not started here:
// each test passes web_ to it with --web.
class Site : public ScoresTest {
 protected:
  Site() {
    web_ = data_.parent_path() / (data_.filename().string() + "-web");
    std::filesystem::create_directories(web_);
    write(web_ / "index.html", kPage);
    // The run of spaces, like the repeated letters below, guarantees that gzip makes the body
    // smaller, as the size check expects.
    write(web_ / "scores.html", "<!DOCTYPE html><title>table</title>" + std::string(500, ' '));
    write(web_ / "zorbin.js", std::string(4000, 'x'));
    // The length 4 keeps the leading zero byte; without it the literal would end there and add
    // nothing.
    write(web_ / "zorbin.wasm", std::string("\0asm", 4) + std::string(3000, 'w'));
    write(web_ / "icon-192.png", "\x89PNG....");
    write(web_ / "notes.md", "not a kind the site serves");
    // One level above web_, so a path that climbs out with ".." would find a real file, and the
    // word "outside" in an answer would give it away.
    write(data_.parent_path() / "secret.txt", "outside the folder");
  }
  ~Site() override { std::filesystem::remove_all(web_); }

  // Has one inline style block and one script with a source, so its policy needs a style hash but
  // no script hash. The repeated words let gzip shorten even this small page.
  static constexpr const char* kPage =
      "<!DOCTYPE html><style>body{color:red}</style><p>game</p><script src=\"zorbin.js\">"
      "</script><p>the game, the game, the game, the game, the game, the game, the game</p>";
  std::filesystem::path web_;
};

TEST_F(Site, EachFileWithItsTypeCompressedOnlyWhereTakenAndItsTagAnsweredWith304) {
  auto server = start({"--web", web_.string()});
  const int port = server->port();
  struct Case {
    const char* path;
    const char* type;
    bool compressed;
  };
  for (const Case& c : {Case{"/", "text/html; charset=utf-8", true},
                        Case{"/scores", "text/html; charset=utf-8", true},
                        Case{"/zorbin.js", "text/javascript; charset=utf-8", true},
                        Case{"/zorbin.wasm", "application/wasm", true},
                        Case{"/icon-192.png", "image/png", false}}) {
    SCOPED_TRACE(c.path);
    Answer plain = http(port, "GET", c.path);
    ASSERT_EQ(plain.status, 200) << plain.body;
    EXPECT_EQ(plain.headers["content-type"], c.type);
    EXPECT_EQ(plain.headers.count("content-encoding"), 0U);
    EXPECT_EQ(plain.headers["cache-control"], "no-cache");
    // gzip comes second and with a weight of 0.5: any weight above zero counts as taking it, even
    // after a coding listed first.
    Answer packed = http(port, "GET", c.path, "", {"Accept-Encoding: br, gzip;q=0.5"});
    ASSERT_EQ(packed.status, 200);
    if (c.compressed) {
      EXPECT_EQ(packed.headers["content-encoding"], "gzip");
      EXPECT_EQ(gunzip(packed.body), plain.body);
      EXPECT_LT(packed.body.size(), plain.body.size());
      EXPECT_EQ(packed.headers["vary"], "Accept-Encoding");
      // The two forms differ in bytes, so they need different tags; a cache could otherwise
      // confirm one form with the tag of the other.
      EXPECT_NE(packed.headers["etag"], plain.headers["etag"]);
    } else {
      EXPECT_EQ(packed.body, plain.body);
    }
    // gzip;q=0 is a refusal.
    Answer refused = http(port, "GET", c.path, "", {"Accept-Encoding: gzip;q=0"});
    EXPECT_EQ(refused.body, plain.body);
    // The tag of each form brings 304 with no body; another tag the file.
    for (const Answer* form : {&plain, &packed}) {
      const std::string enc = form == &packed ? "gzip" : "identity";
      // The matching tag comes second in the list and with the weak prefix W/, so the server has
      // to search the whole list and ignore the prefix when comparing.
      Answer again = http(
          port, "GET", c.path, "",
          {"Accept-Encoding: " + enc, "If-None-Match: \"other\", W/" + form->headers.at("etag")});
      EXPECT_EQ(again.status, 304);
      EXPECT_EQ(again.body, "");
      EXPECT_EQ(again.headers["etag"], form->headers.at("etag"));
    }
    EXPECT_EQ(http(port, "GET", c.path, "", {"If-None-Match: \"other\""}).status, 200);
  }
  EXPECT_EQ(http(port, "HEAD", "/zorbin.js").status, 200);
  EXPECT_EQ(http(port, "POST", "/zorbin.js").status, 405);
  // The API is where it was.
  EXPECT_EQ(http(port, "GET", "/api/health").status, 200);
  EXPECT_EQ(http(port, "GET", "/api/nothing").status, 404);
}

TEST_F(Site, NothingOutsideTheFolderNorOfAnotherKind) {
  auto server = start({"--web", web_.string()});
  // secret.txt, notes.md and zorbin.js do exist, so their 404s come from the path rules and not
  // from a missing file. The ".." is tried plain, with encoded dots and with an encoded slash.
  for (const char* path :
       {"/../secret.txt", "/%2e%2e/secret.txt", "/..%2fsecret.txt", "/notes.md", "/.hidden.js",
        "/missing.js", "/sub/zorbin.js", "/zorbin.js/", "//etc/passwd"}) {
    SCOPED_TRACE(path);
    Answer a = http(server->port(), "GET", path);
    EXPECT_EQ(a.status, 404) << a.body;
    EXPECT_EQ(a.body.find("outside"), std::string::npos);
  }
}

TEST_F(Site, APageMayLoadOnlyItsOwnFilesAndItsOwnInlineStyle) {
  auto server = start({"--web", web_.string()});
  Answer page = http(server->port(), "GET", "/");
  const std::string policy = page.headers["content-security-policy"];
  // The hash of the page's one style block, and no way to run another.
  EXPECT_EQ(policy, page_policy(kPage));
  EXPECT_NE(policy.find("default-src 'none'"), std::string::npos) << policy;
  EXPECT_NE(policy.find("script-src 'self' 'wasm-unsafe-eval';"), std::string::npos) << policy;
  EXPECT_NE(policy.find("style-src 'self' 'sha256-"), std::string::npos) << policy;
  EXPECT_EQ(policy.find("unsafe-inline"), std::string::npos) << policy;
  EXPECT_NE(policy.find("frame-ancestors 'none'"), std::string::npos) << policy;
  // The API's answers allow nothing at all.
  Answer api = http(server->port(), "GET", "/api/health");
  EXPECT_EQ(api.headers["content-security-policy"], kNothingPolicy);
  EXPECT_EQ(api.headers["cache-control"], "no-store");
  // An inline script (none in the page) is named by its hash alone; one
  // with a source is not inline.
  const std::string two = page_policy("<script>a()</script><script src=x></script>");
  EXPECT_NE(two.find("script-src 'self' 'wasm-unsafe-eval' 'sha256-"), std::string::npos) << two;
  // The second search starts one character past the first hash, so finding nothing proves that
  // there is exactly one: the script with a source added none.
  EXPECT_EQ(two.find("'sha256-", two.find("'sha256-") + 1), std::string::npos) << two;
  EXPECT_EQ(two.find("unsafe-hashes"), std::string::npos) << two;
  // A style attribute (the page's text for a browser without scripts) is
  // allowed by its hash alone.
  const std::string attribute = page_policy("<noscript><p style=\"color:#fff\">no</p></noscript>");
  EXPECT_NE(attribute.find("style-src 'self' 'unsafe-hashes' 'sha256-"), std::string::npos)
      << attribute;
  EXPECT_NE(attribute.find(page_policy("<p style=\"color:#fff\">").substr(0, 80)),
            std::string::npos);
  EXPECT_NE(page_policy("<p style=\"color:#000\">"), attribute);
}

TEST_F(Site, AFileBuiltAgainIsServedAnew) {
  auto server = start({"--web", web_.string()});
  Answer first = http(server->port(), "GET", "/zorbin.js");
  // 30 bytes replace 4000 while the server keeps running, so the two builds differ in size even if
  // both writes get the same file time.
  write(web_ / "zorbin.js", "the new build, of another size");
  // Sends the tag of the old build, which must no longer bring a 304.
  Answer second =
      http(server->port(), "GET", "/zorbin.js", "", {"If-None-Match: " + first.headers.at("etag")});
  EXPECT_EQ(second.status, 200);
  EXPECT_EQ(second.body, "the new build, of another size");
}

// Covers letter case, the wildcard, a zero weight written with a space and decimals, and a longer
// name that merely contains gzip.
TEST(SiteParts, GzipTakenAsClientsSayIt) {
  for (const auto& [header, takes] :
       std::vector<std::pair<std::string, bool>>{{"gzip", true},
                                                 {"deflate, gzip", true},
                                                 {"GZIP", true},
                                                 {"*", true},
                                                 {"gzip;q=0", false},
                                                 {"gzip; q=0.000", false},
                                                 {"gzip;q=0.1", true},
                                                 {"br", false},
                                                 {"", false},
                                                 {"xgzip", false}}) {
    EXPECT_EQ(accepts_gzip(header), takes) << header;
  }
}

TEST_F(Site, AFolderThatIsNoneIsSaid) {
  // The folder "missing" is never created, so the program is expected to end by itself with status
  // 1 and a message on its error output. Port 0 lets the system choose a free port.
  const Ran r = run_program(
      {"--listen", "127.0.0.1:0", "--data", data_.string(), "--web", (web_ / "missing").string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("is not a folder"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace zorbin::scores::testing
