# Writes the page's service worker (sw.js) from its template: the list of
# the page's files and, as its cache's name, a hash of them all, so that a
# new build is a new service worker.
#
#   cmake -DWEB_DIR=... -DTEMPLATE=sw.js.in "-DFILES=index.html;zorbin.js;..." -P service_worker.cmake
set(hashes "")
set(names "")
foreach(file IN LISTS FILES)
  if(NOT EXISTS "${WEB_DIR}/${file}")
    message(FATAL_ERROR "the page has no ${file}")
  endif()
  file(SHA256 "${WEB_DIR}/${file}" hash)
  string(APPEND hashes "${file} ${hash}\n")
  list(APPEND names "'${file}'")
endforeach()
string(SHA256 all "${hashes}")
string(SUBSTRING "${all}" 0 16 ZORBIN_WEB_VERSION)
list(JOIN names ", " ZORBIN_WEB_FILES)
configure_file("${TEMPLATE}" "${WEB_DIR}/sw.js" @ONLY)
