// The game's own verifier in a web page (zorbin-verify.js and .wasm): the
// table's page and the game's page hand it a recording and read back what
// zorbin-sim --verify says of it (verify_recording, the same code the score
// server runs), without drawing anything. The page writes the recording
// into the buffer zv_buffer gives, calls zv_verify with its length, and
// reads the answer at zv_answer: the verdict's JSON line when it verifies,
// else the verifier's message.
#include <emscripten/emscripten.h>

#include <cstddef>
#include <exception>
#include <string>
#include <string_view>

#include "sim/verify.h"

namespace {
std::string buffer;  // the recording, as the page wrote it
std::string answer;  // what zorbin-sim --verify would print of it
}  // namespace

extern "C" {

// Room for a recording of n bytes (at most the verifier's limit, past which
// it is refused unread); the address to write it to, or 0 when it is larger.
EMSCRIPTEN_KEEPALIVE char* zv_buffer(std::size_t n) {
  if (n > zorbin::kMaxRecordingBytes) return nullptr;
  buffer.assign(n, '\0');
  return buffer.data();
}

// Verifies the recording of n bytes in the buffer: its status (0 verified,
// 2 a bad line, 3 an expect that does not hold, 4 not a whole recording or
// past a limit, 1 the verifier itself failed).
EMSCRIPTEN_KEEPALIVE int zv_verify(std::size_t n) {
  try {
    const zorbin::Verdict v =
        zorbin::verify_recording(std::string_view(buffer).substr(0, std::min(n, buffer.size())));
    answer = v.status == 0 ? zorbin::verdict_json(v) : v.message;
    std::string().swap(buffer);
    return v.status;
  } catch (const std::exception& e) {
    answer = std::string("the verifier failed: ") + e.what();
  } catch (...) {
    answer = "the verifier failed";
  }
  std::string().swap(buffer);
  return 1;
}

EMSCRIPTEN_KEEPALIVE const char* zv_answer() { return answer.data(); }
EMSCRIPTEN_KEEPALIVE std::size_t zv_answer_length() { return answer.size(); }

}  // extern "C"
