# Joins the files of the page's script, in the order given, into one
# closure in strict mode: the script the runtime runs after itself.
#
#   cmake -DOUT=page_script.js "-DPARTS=page.js;screen.js;..." -P page_script.cmake
set(text "// Made when the page is built: the page's script, its parts joined (page.js).\n(function () {\n'use strict';\n")
foreach(part IN LISTS PARTS)
  if(NOT EXISTS "${part}")
    message(FATAL_ERROR "the page's script has no ${part}")
  endif()
  file(READ "${part}" content)
  get_filename_component(name "${part}" NAME)
  # One closure holds every part: a name declared at the top of two parts
  # would quietly be the later one's.
  file(STRINGS "${part}" declarations REGEX "^(async )?(function|const|let|var|class) [A-Za-z_0-9$]+")
  foreach(line IN LISTS declarations)
    string(REGEX REPLACE "^(async )?(function|const|let|var|class) ([A-Za-z_0-9$]+).*" "\\3" declared "${line}")
    if(DEFINED "declared_${declared}")
      message(FATAL_ERROR "the page's script declares ${declared} in both ${declared_${declared}} and ${name}")
    endif()
    set("declared_${declared}" "${name}")
  endforeach()
  string(APPEND text "\n// --- ${name} ---\n\n${content}")
endforeach()
string(APPEND text "})();\n")
file(WRITE "${OUT}.new" "${text}")
file(COPY_FILE "${OUT}.new" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.new")
