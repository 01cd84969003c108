// fuzz_submit --write-seeds DIR SCRIPT: the fuzzer's seed inputs, made from
// a script of tests/data (begun at seed 0) played through the host and its
// recorder.
#pragma once

#include <filesystem>
#include <string>

void write_submit_seeds(const std::filesystem::path& dir, const std::string& script_file);
