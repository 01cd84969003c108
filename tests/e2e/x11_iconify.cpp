// The part of a window manager that minimises windows, for an X server
// that has none: a client's request to be iconified (the WM_CHANGE_STATE
// message that `xdotool windowminimize` sends) makes its WM_STATE Iconic
// and unmaps it; such a window mapped again (`xdotool windowmap`) is made
// Normal. It prints "ready" once it listens and runs until the X server
// goes. Usage: x11_iconify
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <set>

namespace {

void set_state(Display* display, Window window, Atom wm_state, long state) {
  const long data[2] = {state, None};
  XChangeProperty(display, window, wm_state, wm_state, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(data), 2);
}

}  // namespace

int main() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "x11_iconify: cannot open the display\n");
    return 1;
  }
  const Window root = DefaultRootWindow(display);
  const Atom change_state = XInternAtom(display, "WM_CHANGE_STATE", False);
  const Atom wm_state = XInternAtom(display, "WM_STATE", False);
  // The request is sent to the root window for its substructure's
  // listeners; the maps of its children come the same way.
  XSelectInput(display, root, SubstructureNotifyMask);
  XSync(display, False);
  std::puts("ready");
  std::fflush(stdout);

  std::set<Window> iconified;
  for (;;) {
    XEvent event{};
    XNextEvent(display, &event);  // the X server's end ends the program
    if (event.type == ClientMessage && event.xclient.message_type == change_state &&
        event.xclient.data.l[0] == IconicState) {
      const Window window = event.xclient.window;
      set_state(display, window, wm_state, IconicState);
      XUnmapWindow(display, window);
      iconified.insert(window);
    } else if (event.type == MapNotify && iconified.erase(event.xmap.window) != 0) {
      set_state(display, event.xmap.window, wm_state, NormalState);
    }
    XFlush(display);
  }
}
