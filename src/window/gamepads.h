// Gamepads through SDL's game controller API (input only, no SDL video):
// their d-pads, left sticks, bottom face buttons and Start buttons are read
// into a PadState for a sink, which hands it to the host (Host::pad, which
// makes them keys). Nothing polls while no pad is connected: a watch on
// /dev/input wakes the event loop when a device comes or goes, and only
// then is SDL asked what is attached. While /dev/input is missing (none
// yet, or removed: the kernel then drops its watch) /dev is watched for its
// return, and /dev/input is watched again once it is back. While a pad is
// connected a timer reads the pads kReadIntervalMs apart.
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/gamepad.h"

namespace zorbin {

class Gamepads : public QObject {
 public:
  using Sink = std::function<void(const PadState& state)>;
  static constexpr int kReadIntervalMs = 16;

  // `input_dir` is where the input devices are (another folder for tests);
  // its parent folder is watched while it is missing.
  explicit Gamepads(Sink sink, std::string input_dir = "/dev/input");
  ~Gamepads() override;
  Gamepads(const Gamepads&) = delete;
  Gamepads& operator=(const Gamepads&) = delete;

  // False when SDL's game controller subsystem could not start: no pads.
  bool available() const { return available_; }
  int connected() const { return static_cast<int>(pads_.size()); }
  // True while a timer reads the pads (only while one is connected).
  bool reading() const { return read_.isActive(); }
  // True while the input devices' folder itself is watched (not its parent).
  bool watchingInput() const { return input_watch_ >= 0; }
  // How many times a device or the folder came or went.
  int deviceChanges() const { return device_changes_; }

  // Opens the pads that came and drops those gone, what a device's coming
  // or going on /dev/input makes it do.
  void rescan();
  // Reads the connected pads into the sink.
  void read();

 private:
  void deviceEvent();
  // Adds the watch on the input devices' folder, and while there is none
  // the one on its parent; false while the folder is missing.
  bool watchInput();

  Sink sink_;
  bool available_ = false;
  std::vector<void*> pads_;  // SDL_GameController*, kept out of this header
  QTimer read_;
  std::string input_dir_, parent_dir_, input_name_;
  int watch_fd_ = -1;
  int input_watch_ = -1;   // the watch on input_dir_, or -1
  int parent_watch_ = -1;  // the watch on parent_dir_ while input_dir_ is missing, or -1
  int device_changes_ = 0;
  std::unique_ptr<QSocketNotifier> watch_;
  QTimer settle_;  // a second look shortly after a device event
};

}  // namespace zorbin
