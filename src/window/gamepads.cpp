#include "window/gamepads.h"

#include <SDL.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace zorbin {

namespace {

SDL_GameController* pad(void* p) { return static_cast<SDL_GameController*>(p); }

// SDL's axes run from -32768 to 32767, so full left gives about -1.00003 before the clamp makes it
// -1.
double axis(SDL_GameController* c, SDL_GameControllerAxis a) {
  return std::clamp(SDL_GameControllerGetAxis(c, a) / 32767.0, -1.0, 1.0);
}

}  // namespace

Gamepads::Gamepads(Sink sink, std::string input_dir)
    : sink_(std::move(sink)), input_dir_(std::move(input_dir)) {
  const std::size_t slash = input_dir_.find_last_of('/');
  parent_dir_ = slash == std::string::npos ? "." : slash == 0 ? "/" : input_dir_.substr(0, slash);
  input_name_ = slash == std::string::npos ? input_dir_ : input_dir_.substr(slash + 1);

  // SDL leaves the program's signals alone and starts no thread of its own:
  // the HID drivers would.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_JOYSTICK_HIDAPI, "0");
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
    std::fprintf(stderr, "zorbin-remake: no gamepads: %s\n", SDL_GetError());
    return;
  }
  available_ = true;
  // The pads' state is read, not their events: none pile up unread.
  SDL_GameControllerEventState(SDL_IGNORE);
  SDL_JoystickEventState(SDL_IGNORE);

  read_.setTimerType(Qt::PreciseTimer);
  read_.setInterval(kReadIntervalMs);
  connect(&read_, &QTimer::timeout, this, [this] { read(); });
  settle_.setSingleShot(true);
  connect(&settle_, &QTimer::timeout, this, [this] { rescan(); });

  watch_fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (watch_fd_ >= 0 && (watchInput() || parent_watch_ >= 0)) {
    watch_ = std::make_unique<QSocketNotifier>(watch_fd_, QSocketNotifier::Read);
    connect(watch_.get(), &QSocketNotifier::activated, this, [this] { deviceEvent(); });
  } else if (watch_fd_ >= 0) {
    close(watch_fd_);
    watch_fd_ = -1;
  }
  rescan();
}

Gamepads::~Gamepads() {
  // The notifier goes before its descriptor is closed, and the pads are closed while SDL still
  // runs.
  watch_.reset();
  if (watch_fd_ >= 0) close(watch_fd_);
  if (!available_) return;
  for (void* p : pads_) SDL_GameControllerClose(pad(p));
  SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

bool Gamepads::watchInput() {
  if (input_watch_ < 0) {
    input_watch_ = inotify_add_watch(watch_fd_, input_dir_.c_str(),
                                     IN_CREATE | IN_DELETE | IN_ATTRIB | IN_MOVED_TO |
                                         IN_MOVED_FROM | IN_DELETE_SELF | IN_MOVE_SELF);
  }
  if (input_watch_ >= 0) {
    // The folder is here: its parent's many other events wake nobody.
    if (parent_watch_ >= 0) inotify_rm_watch(watch_fd_, parent_watch_);
    parent_watch_ = -1;
    return true;
  }
  // The folder is missing: its parent is watched until it comes. It may
  // have come between the two looks: one more.
  if (parent_watch_ < 0) {
    parent_watch_ = inotify_add_watch(watch_fd_, parent_dir_.c_str(), IN_CREATE | IN_MOVED_TO);
    if (parent_watch_ >= 0) return watchInput();
  }
  return false;
}

void Gamepads::deviceEvent() {
  alignas(inotify_event) std::array<char, 4096> buffer{};
  bool changed = false;
  ssize_t n = 0;
  while ((n = ::read(watch_fd_, buffer.data(), buffer.size())) > 0) {
    for (ssize_t at = 0; at < n;) {
      inotify_event e{};
      std::memcpy(&e, buffer.data() + at, sizeof e);
      const char* name_at = buffer.data() + at + sizeof e;
      const std::string_view name(name_at, e.len ? strnlen(name_at, e.len) : 0);
      at += static_cast<ssize_t>(sizeof e + e.len);
      if (input_watch_ >= 0 && e.wd == input_watch_) {
        changed = true;
        // The folder removed or moved away: the kernel drops its watch
        // (IN_IGNORED), or it would follow the folder elsewhere.
        if (e.mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF)) {
          if (!(e.mask & IN_IGNORED)) inotify_rm_watch(watch_fd_, input_watch_);
          input_watch_ = -1;
        }
      } else if (parent_watch_ >= 0 && e.wd == parent_watch_ && name == input_name_) {
        changed = true;  // the folder is back
      }
    }
  }
  if (input_watch_ < 0) watchInput();
  if (!changed) return;
  ++device_changes_;
  rescan();
  // The device's permissions and SDL's own view of it may follow a little
  // after the node appears.
  settle_.start(500);
}

void Gamepads::rescan() {
  if (!available_) return;
  SDL_GameControllerUpdate();
  // The pads gone.
  const auto gone = std::remove_if(pads_.begin(), pads_.end(), [](void* p) {
    if (SDL_GameControllerGetAttached(pad(p))) return false;
    SDL_GameControllerClose(pad(p));
    return true;
  });
  pads_.erase(gone, pads_.end());
  // The pads come.
  for (int k = 0; k < SDL_NumJoysticks(); ++k) {
    if (!SDL_IsGameController(k)) continue;
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(k);
    const bool open = std::any_of(pads_.begin(), pads_.end(), [id](void* p) {
      return SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad(p))) == id;
    });
    if (open) continue;
    if (SDL_GameController* c = SDL_GameControllerOpen(k)) pads_.push_back(c);
  }
  if (pads_.empty()) {
    read_.stop();
    sink_(PadState{});
  } else {
    if (!read_.isActive()) read_.start();
    read();
  }
}

void Gamepads::read() {
  if (!available_) return;
  SDL_GameControllerUpdate();
  PadState s;
  bool lost = false;
  for (void* p : pads_) {
    SDL_GameController* c = pad(p);
    if (!SDL_GameControllerGetAttached(c)) {
      lost = true;
      continue;
    }
    const auto button = [c](SDL_GameControllerButton b) {
      return SDL_GameControllerGetButton(c, b) != 0;
    };
    s.up = s.up || button(SDL_CONTROLLER_BUTTON_DPAD_UP);
    s.down = s.down || button(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    s.left = s.left || button(SDL_CONTROLLER_BUTTON_DPAD_LEFT);
    s.right = s.right || button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    s.south = s.south || button(SDL_CONTROLLER_BUTTON_A);
    s.start = s.start || button(SDL_CONTROLLER_BUTTON_START);
    s.back = s.back || button(SDL_CONTROLLER_BUTTON_BACK);
    // Of several pads, the stick leaning furthest.
    const double x = axis(c, SDL_CONTROLLER_AXIS_LEFTX);
    const double y = axis(c, SDL_CONTROLLER_AXIS_LEFTY);
    if (std::abs(x) > std::abs(s.stick_x)) s.stick_x = x;
    if (std::abs(y) > std::abs(s.stick_y)) s.stick_y = y;
  }
  sink_(s);
  if (lost) rescan();
}

}  // namespace zorbin
