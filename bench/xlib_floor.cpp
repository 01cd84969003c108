// The floor of drawing on X: a plain Xlib window of the playfield's size
// that puts two small images every few milliseconds, as the game changes
// two small places at each of its timer events, and reads the same key
// presses. Nothing between it and the X server: no toolkit, no painting.
//
//   xlib_floor [--repaint MS]
//
// Without --repaint it only waits for its events. It ends when its window
// is closed or on SIGTERM.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int kWidth = 650, kHeight = 505, kSide = 40;
constexpr std::size_t kPixels = std::size_t{kSide} * kSide;

using Clock = std::chrono::steady_clock;

}  // namespace

int main(int argc, char** argv) {
  const int repaint_ms =
      argc == 3 && std::strcmp(argv[1], "--repaint") == 0 ? std::atoi(argv[2]) : 0;
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "xlib_floor: cannot open the display\n");
    return 1;
  }
  const int screen = DefaultScreen(display);
  Visual* visual = DefaultVisual(display, screen);
  const int depth = DefaultDepth(display, screen);
  if (depth != 24 && depth != 32) {
    std::fprintf(stderr, "xlib_floor: needs a 24-bit screen, this one has %d bits\n", depth);
    return 1;
  }
  const Window window =
      XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, kWidth, kHeight, 0,
                          BlackPixel(display, screen), BlackPixel(display, screen));
  XStoreName(display, window, "Xlib floor");
  // The process id, by which the harness finds the window.
  const long pid = static_cast<long>(getpid());
  XChangeProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(&pid), 1);
  Atom close = XInternAtom(display, "WM_DELETE_WINDOW", False);
  XSetWMProtocols(display, window, &close, 1);
  XSelectInput(display, window, KeyPressMask | KeyReleaseMask | ExposureMask | FocusChangeMask);
  XMapWindow(display, window);
  const GC gc = XCreateGC(display, window, 0, nullptr);

  // Two images, one red and one blue, swapped every frame.
  std::vector<std::uint32_t> red(kPixels, 0xffff0000u), blue(kPixels, 0xff0000ffu);
  auto image = [&](std::vector<std::uint32_t>& pixels) {
    return XCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, 0,
                        reinterpret_cast<char*>(pixels.data()), kSide, kSide, 32, 0);
  };
  XImage* images[2] = {image(red), image(blue)};
  XFlush(display);

  int frame = 0;
  auto next = Clock::now() + std::chrono::milliseconds(repaint_ms);
  pollfd fd{ConnectionNumber(display), POLLIN, 0};
  for (;;) {
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == ClientMessage && static_cast<Atom>(event.xclient.data.l[0]) == close) {
        XCloseDisplay(display);
        return 0;
      }
    }
    int timeout = -1;
    if (repaint_ms > 0) {
      // Rounded up: a timeout cut down to 0 would spin until the frame is due.
      const auto left =
          std::chrono::duration_cast<std::chrono::microseconds>(next - Clock::now()).count();
      timeout = left > 0 ? static_cast<int>((left + 999) / 1000) : 0;
    }
    if (poll(&fd, 1, timeout) < 0) continue;
    if (repaint_ms > 0 && Clock::now() >= next) {
      ++frame;
      const int x = (frame * 17) % 600;
      XPutImage(display, window, gc, images[frame % 2], 0, 0, x, 200, kSide, kSide);
      XPutImage(display, window, gc, images[(frame + 1) % 2], 0, 0, (x + 300) % 600, 400, kSide,
                kSide);
      XFlush(display);
      next += std::chrono::milliseconds(repaint_ms);
    }
  }
}
