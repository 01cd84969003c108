// Gamepads through SDL's game controller API (input only, no SDL video):
// their d-pads, left sticks, bottom face buttons and Start buttons are read
// into a PadState for a sink, which hands it to the host (Host::pad, which
// makes them keys). Nothing polls while no pad is
// connected: a watch on /dev/input wakes the event loop when a device comes
// or goes, and only then is SDL asked what is attached. While a pad is
// connected a timer reads the pads kReadIntervalMs apart.
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

#include "host/gamepad.h"

namespace zorbin {

class Gamepads : public QObject {
 public:
  using Sink = std::function<void(const PadState& state)>;
  static constexpr int kReadIntervalMs = 16;

  explicit Gamepads(Sink sink);
  ~Gamepads() override;
  Gamepads(const Gamepads&) = delete;
  Gamepads& operator=(const Gamepads&) = delete;

  // False when SDL's game controller subsystem could not start: no pads.
  bool available() const { return available_; }
  int connected() const { return static_cast<int>(pads_.size()); }
  // True while a timer reads the pads (only while one is connected).
  bool reading() const { return read_.isActive(); }

  // Opens the pads that came and drops those gone, what a device's coming
  // or going on /dev/input makes it do.
  void rescan();
  // Reads the connected pads into the sink.
  void read();

 private:
  void deviceEvent();
  // Adds the watch on /dev/input; false while there is none.
  bool watchInput();

  Sink sink_;
  bool available_ = false;
  std::vector<void*> pads_;  // SDL_GameController*, kept out of this header
  QTimer read_;
  int watch_fd_ = -1;
  bool watching_input_ = false;
  std::unique_ptr<QSocketNotifier> watch_;
  QTimer settle_;  // a second look shortly after a device event
};

}  // namespace zorbin
