/*
 * Answers requests for the page's files out of one flat folder. Site::answer turns the path into a
 * file name, turns away names that are nested, hidden or of an unlisted kind, and asks Site::load
 * for the file. load keeps each file in memory with its gzip form, entity tag and
 * Content-Security-Policy, and builds them again when the size or time on disk differs. The policy
 * of an HTML page is made from the page itself, by hashing its inline blocks and style attributes.
 * Requests may run at once: the map of files is the shared state, under a mutex, and the files in
 * it are not changed once stored.
 */
#include "scores/site.h"

#include <openssl/evp.h>
#include <zlib.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "scores/secrets.h"
#include "scores/text.h"

namespace zorbin::scores {

namespace {

constexpr const char* kWorkerPolicy =
    "default-src 'none'; script-src 'self' 'wasm-unsafe-eval'; connect-src 'self'";

// The largest file the site keeps in memory (the game's code is about 200 KB).
constexpr std::uintmax_t kMaxFile = 64 << 20;

// One row of the table of served kinds. `compress` is false for the image formats that are sent as
// they are.
struct Kind {
  std::string_view ending, type;
  bool compress;
};
constexpr std::array<Kind, 10> kKinds{{
    {".html", "text/html; charset=utf-8", true},
    {".js", "text/javascript; charset=utf-8", true},
    {".wasm", "application/wasm", true},
    {".css", "text/css; charset=utf-8", true},
    {".webmanifest", "application/manifest+json", true},
    {".json", "application/json", true},
    {".svg", "image/svg+xml", true},
    {".txt", "text/plain; charset=utf-8", true},
    {".png", "image/png", false},
    {".ico", "image/x-icon", false},
}};

// The name must be longer than the ending, so a file called just ".js" has no kind. The pointer
// goes into the static table and stays valid; null means the site does not serve the name.
const Kind* kind_of(std::string_view name) {
  for (const Kind& k : kKinds) {
    if (name.size() > k.ending.size() && name.ends_with(k.ending)) return &k;
  }
  return nullptr;
}

std::string gzip(const std::string& data) {
  z_stream z{};
  // 15 + 16: a gzip header and trailer around the deflate stream.
  if (deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("zlib: cannot start compressing");
  }
  // deflateBound gives the most the output can take, so a single deflate call with Z_FINISH can
  // write it all and no loop is needed.
  std::string out(deflateBound(&z, data.size()) + 32, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  // The cast would cut off sizes from 4 GiB up; load refuses files above kMaxFile (64 MiB) before
  // they get here.
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int done = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  // Tested only after deflateEnd, so the stream's memory is freed on the failing path too.
  if (done != Z_STREAM_END) throw std::runtime_error("zlib: cannot compress");
  return out;
}

std::string sha256_base64(std::string_view data) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  EVP_Digest(data.data(), data.size(), digest, &n, EVP_sha256(), nullptr);
  // A SHA-256 digest has 32 bytes, which make 44 base64 characters and a closing NUL: 45 of the
  // 64.
  unsigned char out[64];
  const int m = EVP_EncodeBlock(out, digest, static_cast<int>(n));
  return std::string(reinterpret_cast<char*>(out), static_cast<std::size_t>(m));
}

// The hashes ('sha256-...') of the inline blocks of one element in an HTML
// text: <style>...</style>, or <script> without a src.
std::string inline_hashes(std::string_view html, std::string_view tag) {
  std::string out;
  std::string open("<"), close("</");
  open.append(tag);
  close.append(tag).push_back('>');
  std::size_t at = 0;
  while ((at = html.find(open, at)) != std::string_view::npos) {
    const std::size_t end_of_tag = html.find('>', at);
    if (end_of_tag == std::string_view::npos) break;
    // Within bounds: `open` holds no '>', so the one found stands at or after this character.
    const char after = html[at + open.size()];
    const std::string_view attributes = html.substr(at, end_of_tag - at);
    // Moved on before the tests below, so that a skipped tag is not found again.
    at = end_of_tag + 1;
    if (after != '>' && after != ' ') continue;  // <scripts>, <styled>...
    if (tag == "script" && attributes.find(" src=") != std::string_view::npos) continue;
    const std::size_t stop = html.find(close, at);
    if (stop == std::string_view::npos) break;
    // Hashes the bytes exactly as they stand between the tags, since a browser compares the same
    // text: for <style>a{}</style> that is "a{}". Trimming or reformatting here would make the
    // block stop applying.
    out += " 'sha256-" + sha256_base64(html.substr(at, stop - at)) + "'";
    at = stop + close.size();
  }
  return out;
}

// The hashes of the style attributes (style="...") of an HTML text, with
// 'unsafe-hashes', which lets only those very attributes apply; empty when
// it has none.
std::string attribute_hashes(std::string_view html) {
  std::string out;
  // The leading space keeps out names that merely end in style, such as data-style="...".
  constexpr std::string_view kStyle = " style=\"";
  for (std::size_t at = html.find(kStyle); at != std::string_view::npos;
       at = html.find(kStyle, at)) {
    at += kStyle.size();
    const std::size_t end = html.find('"', at);
    if (end == std::string_view::npos) break;
    out += " 'sha256-" + sha256_base64(html.substr(at, end - at)) + "'";
    at = end;
  }
  return out.empty() ? out : " 'unsafe-hashes'" + out;
}

}  // namespace

std::optional<std::string> site_type(std::string_view name) {
  if (const Kind* k = kind_of(name)) return std::string(k->type);
  return std::nullopt;
}

namespace {

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// The items of a header's comma-separated list, as they stand between the
// commas.
std::vector<std::string_view> list_items(std::string_view header) {
  // The views point into the header, which must outlive them. An empty header gives one empty
  // item, and "a," gives "a" and an empty one.
  std::vector<std::string_view> items;
  std::size_t at = 0;
  while (at <= header.size()) {
    std::size_t comma = header.find(',', at);
    if (comma == std::string_view::npos) comma = header.size();
    items.push_back(header.substr(at, comma - at));
    at = comma + 1;
  }
  return items;
}

}  // namespace

// The first item that names gzip or * decides, and later ones are not read. With "br, gzip;q=0.5"
// the item br is passed over and gzip is taken.
bool accepts_gzip(std::string_view header) {
  for (const std::string_view part : list_items(header)) {
    const std::size_t semi = part.find(';');
    const std::string lower = name_key(trimmed(part.substr(0, semi)));
    if (lower != "gzip" && lower != "*") continue;
    if (semi == std::string_view::npos) return true;
    std::string_view q = part.substr(semi + 1);
    while (!q.empty() && q.front() == ' ') q.remove_prefix(1);
    if (!q.starts_with("q=")) return true;
    q.remove_prefix(2);
    // q=0, q=0.0, q=0.000: refused; any other weight takes it.
    bool zero = !q.empty() && q.front() == '0';
    // Stays zero only while each further character is '0' or '.': "0.000" is refused, while "0.5"
    // stops being zero at the 5 and is taken.
    for (std::size_t k = 1; zero && k < q.size(); ++k) zero = q[k] == '0' || q[k] == '.';
    return !zero;
  }
  return false;
}

// A "W/" is dropped from the header's tags only, so `etag` must come without one, quotes included,
// as answer builds it.
bool etag_matches(std::string_view header, std::string_view etag) {
  for (const std::string_view item : list_items(header)) {
    std::string_view tag = trimmed(item);
    if (tag == "*") return true;
    if (tag.starts_with("W/")) tag.remove_prefix(2);
    if (tag == etag) return true;
  }
  return false;
}

// Each hash comes with a leading space, so the lists are simply appended to 'self'. The text must
// be the very body that is sent, or the hashes fit nothing.
std::string page_policy(std::string_view html) {
  return "default-src 'none'; script-src 'self' 'wasm-unsafe-eval'" +
         inline_hashes(html, "script") + "; style-src 'self'" + inline_hashes(html, "style") +
         attribute_hashes(html) +
         "; img-src 'self'; connect-src 'self'; manifest-src 'self'; worker-src 'self'; "
         "base-uri 'none'; form-action 'none'; frame-ancestors 'none'";
}

Site::Site(std::filesystem::path folder) : folder_(std::move(folder)) {
  std::error_code ec;
  if (!std::filesystem::is_directory(folder_, ec)) {
    throw std::runtime_error("--web: " + folder_.string() +
                             " is not a folder (./dev web builds the page into build/web)");
  }
  // Only a note, not an error: files are looked up at each request, so a page built later is found
  // without a restart.
  if (!std::filesystem::exists(folder_ / "index.html", ec)) {
    std::fprintf(stderr, "zorbin-scores: note: %s has no index.html (./dev web builds it)\n",
                 log_escape(folder_.string()).c_str());
  }
}

// Gives the file from memory or from disk, and null for whatever cannot be served, which answer
// turns into a 404. The name must have passed answer's tests, as it is joined to the folder
// unchecked here.
std::shared_ptr<const Site::File> Site::load(const std::string& name) {
  const std::filesystem::path path = folder_ / name;
  std::error_code ec;
  // symlink_status does not follow links, so a symbolic link in the folder counts as no regular
  // file and is not served.
  const auto status = std::filesystem::symlink_status(path, ec);
  if (ec || !std::filesystem::is_regular_file(status)) return nullptr;
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec || size > kMaxFile) return nullptr;
  const auto changed = std::filesystem::last_write_time(path, ec);
  if (ec) return nullptr;
  {
    // Held only for the lookup, not while reading and compressing, so a slow file does not hold up
    // others. Two requests may then load the same file at once; the later one stored stays.
    std::lock_guard lock(mutex_);
    const auto it = files_.find(name);
    if (it != files_.end() && it->second->size == size && it->second->changed == changed) {
      return it->second;
    }
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) return nullptr;
  std::ostringstream text;
  text << in.rdbuf();
  if (!in && !in.eof()) return nullptr;
  auto file = std::make_shared<File>();
  file->size = size;
  file->changed = changed;
  file->body = std::move(text).str();
  if (file->body.size() != size) return nullptr;  // written while read: the next request
  // Not null, because answer calls load only for names that have a kind.
  const Kind* kind = kind_of(name);
  file->type = std::string(kind->type);
  if (kind->compress) {
    file->gzip = gzip(file->body);
    if (file->gzip.size() >= file->body.size()) file->gzip.clear();  // a tiny file
  }
  // An entity tag includes its quotes; answer relies on the closing one. Made from the content, it
  // stays the same when a file is rewritten with the same bytes.
  file->etag = "\"" + sha256_hex(file->body).substr(0, 20) + "\"";
  // A script's own policy binds it only when it runs as a worker (the
  // service worker): it fetches the page's files.
  file->policy = name.ends_with(".html") ? page_policy(file->body)
                 : name.ends_with(".js") ? kWorkerPolicy
                                         : kNothingPolicy;
  std::lock_guard lock(mutex_);
  // Replaces an outdated file. A request still answering from the old one holds its own shared_ptr
  // to it.
  files_[name] = file;
  return file;
}

Response Site::answer(const Request& r) {
  if (r.method != "GET" && r.method != "HEAD") {
    Response no{
        405, "{\"error\":\"the page's files are only read (GET)\"}\n", "application/json", {}};
    no.headers.emplace_back("Allow", "GET, HEAD");
    return no;
  }
  // The path must start with a character to drop, the slash: on an empty path substr would throw.
  std::string name = r.path.substr(1);
  if (name.empty()) name = "index.html";
  if (name == "scores") name = "scores.html";
  // Without separators and a leading dot, a name can reach neither a subfolder nor "..". front()
  // is valid as an empty name has become index.html above.
  const bool plain = name.find_first_of("/\\") == std::string::npos && name.front() != '.' &&
                     kind_of(name) != nullptr;
  const auto file = plain ? load(name) : nullptr;
  if (!file) {
    Response none{404,
                  "No such page here. The game is at /, the table at /scores.\n",
                  "text/plain; charset=utf-8",
                  {}};
    return none;
  }
  const bool packed = !file->gzip.empty() && r.accept_encoding && accepts_gzip(*r.accept_encoding);
  // The two forms of a file are two bodies: each has its own tag.
  std::string etag = file->etag;
  if (packed) {
    // Puts the suffix inside the quotes: "abc" becomes "abc-gzip".
    etag.pop_back();
    etag.append("-gzip\"");
  }
  Response out;
  out.content_type = file->type;
  // A browser asks again each time (a new build has the same names) and
  // gets 304 and no body where it holds the file.
  out.headers.emplace_back("Cache-Control", "no-cache");
  out.headers.emplace_back("ETag", etag);
  // Sent with the plain form too: a shared cache must know that the answer depends on
  // Accept-Encoding, whichever form it stored.
  if (!file->gzip.empty()) out.headers.emplace_back("Vary", "Accept-Encoding");
  out.headers.emplace_back("Content-Security-Policy", file->policy);
  out.headers.emplace_back("Referrer-Policy", "same-origin");
  // Compared with the tag of the form this request would get, so a client holding the plain file
  // but now taking gzip is sent the body again. The headers above go out with the 304 as well.
  if (r.if_none_match && etag_matches(*r.if_none_match, etag)) {
    out.status = 304;
    out.content_type.clear();
    return out;
  }
  if (packed) out.headers.emplace_back("Content-Encoding", "gzip");
  out.body = packed ? file->gzip : file->body;
  return out;
}

}  // namespace zorbin::scores
