# Writes the page's service worker (sw.js) from its template: the page's
# files, each with its size and SHA-256, which the worker checks before it
# keeps a file, and, as its cache's name, a hash of them all and of the
# template, so that a new build or a new worker is a new cache.
#
#   cmake -DWEB_DIR=... -DTEMPLATE=sw.js.in "-DFILES=index.html;zorbin.js;..." -P service_worker.cmake
file(SHA256 "${TEMPLATE}" template_hash)
set(hashes "sw.js.in ${template_hash}\n")
set(entries "")
foreach(file IN LISTS FILES)
  if(NOT EXISTS "${WEB_DIR}/${file}")
    message(FATAL_ERROR "the page has no ${file}")
  endif()
  file(SHA256 "${WEB_DIR}/${file}" hash)
  file(SIZE "${WEB_DIR}/${file}" size)
  string(APPEND hashes "${file} ${hash}\n")
  list(APPEND entries "\n  {name: '${file}', size: ${size}, sha256: '${hash}'}")
endforeach()
string(SHA256 all "${hashes}")
string(SUBSTRING "${all}" 0 16 ZORBIN_WEB_VERSION)
list(JOIN entries "," ZORBIN_WEB_FILES)
string(APPEND ZORBIN_WEB_FILES "\n")
configure_file("${TEMPLATE}" "${WEB_DIR}/sw.js" @ONLY)
