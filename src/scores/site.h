// The game's page and the table's page from the same origin as the API: the
// files of the page's build folder (./dev web), each with its type, gzip
// where the client takes it, an ETag answered with 304, and a
// Content-Security-Policy that lets a page load only its own folder's files
// and compile its own WebAssembly.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "scores/http.h"

namespace zorbin::scores {

class Site {
 public:
  // Serves the files of `folder` (a flat folder: no file below it is
  // served). Throws std::runtime_error when it is not a folder.
  explicit Site(std::filesystem::path folder);

  // The answer to a GET or HEAD of a path outside /api/: a file of the
  // folder ("/" is index.html, "/scores" scores.html), else 404. A file
  // changed on disk (a new build) is read again at its next request.
  Response answer(const Request& r);

  const std::filesystem::path& folder() const { return folder_; }

 private:
  struct File {
    std::uintmax_t size = 0;
    std::filesystem::file_time_type changed;
    std::string body, gzip;  // gzip empty: not worth compressing
    std::string type, etag, policy;
  };
  std::shared_ptr<const File> load(const std::string& name);

  std::filesystem::path folder_;
  std::mutex mutex_;
  std::map<std::string, std::shared_ptr<const File>, std::less<>> files_;
};

// The type a file of the site is sent with, by its name's ending; nothing
// for a kind the site does not serve.
std::optional<std::string> site_type(std::string_view name);

// Whether an Accept-Encoding header takes gzip (not "gzip;q=0").
bool accepts_gzip(std::string_view header);

// Whether an If-None-Match header names the entity tag (weakly compared,
// "*" names every one).
bool etag_matches(std::string_view header, std::string_view etag);

// The Content-Security-Policy of an HTML page: its scripts and styles only
// from its own origin or inline blocks and style attributes of its own (by
// their SHA-256),
// WebAssembly compiled from what it fetched, fetches, images, the manifest
// and the service worker from its own origin, and nothing else.
std::string page_policy(std::string_view html);

}  // namespace zorbin::scores
