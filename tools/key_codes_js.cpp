// Writes the web page's names of the form's key codes and of the host's
// sources of keys, from the tables the game itself uses, as a script the
// page loads before its own:
//
//   zorbin-key-codes-js FILE
#include <cstdio>
#include <string>

#include "host/input.h"
#include "playfield/key_codes.h"

namespace {

// The name of the k-th key of a row's run: the letter, or the number, counted up.
std::string run_name(const zorbin::KeyCodeName& row, int k) {
  std::string name(row.name);
  if (k == 0) return name;
  if (name.size() == 1) return std::string(1, static_cast<char>(name[0] + k));
  std::size_t stem = name.size();
  while (stem > 0 && name[stem - 1] >= '0' && name[stem - 1] <= '9') --stem;
  return name.substr(0, stem) + std::to_string(std::stoi(name.substr(stem)) + k);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: zorbin-key-codes-js FILE\n");
    return 2;
  }
  std::string out =
      "// Made by zorbin-key-codes-js from the game's tables when the page is built.\n"
      "// The form's key codes by name, and the host's sources of keys.\n"
      "var ZorbinKeys = Object.freeze({";
  const char* comma = "";
  for (const zorbin::KeyCodeName& row : zorbin::kKeyCodes) {
    for (int k = 0; k < row.run; ++k) {
      out += comma + run_name(row, k) + ": " + std::to_string(row.code + k);
      comma = ", ";
    }
  }
  out += "});\nvar ZorbinSources = Object.freeze({";
  comma = "";
  for (std::size_t s = 0; s < zorbin::kInputSources.size(); ++s) {
    out += comma + std::string(zorbin::kInputSources[s].name) + ": " + std::to_string(s);
    comma = ", ";
  }
  out += "});\n";

  std::FILE* f = std::fopen(argv[1], "w");
  if (!f) {
    std::perror(argv[1]);
    return 1;
  }
  const bool written = std::fwrite(out.data(), 1, out.size(), f) == out.size();
  if (std::fclose(f) != 0 || !written) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
