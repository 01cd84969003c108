// Part of the page's script (page.js says how its parts are joined): the
// gamepads.

// The pads of the standard mapping are read as they are, the d-pad
// (buttons 12 to 15), the bottom face button (0), Start (9), Back or
// Select (8) and the left stick, and handed to the host, whose rule makes
// them keys and the pause. Pads are
// read once a frame, and only while one is connected.
let padFrame = 0;

function connectedPads() {
  const pads = navigator.getGamepads ? Array.from(navigator.getGamepads()) : [];
  return pads.filter((g) => g && g.connected);
}

function readPads() {
  padFrame = 0;
  const pads = connectedPads();
  if (!ended && !menuOpen) {
    // up, down, left, right, south, start, back
    const held = [false, false, false, false, false, false, false];
    let x = 0;
    let y = 0;
    for (const g of pads) {
      [12, 13, 14, 15, 0, 9, 8].forEach((b, k) => {
        if (g.buttons[b] && g.buttons[b].pressed) held[k] = true;
      });
      // Of several pads, the stick leaning furthest.
      const ax = g.axes[0] || 0;
      const ay = g.axes[1] || 0;
      if (Math.abs(ax) > Math.abs(x)) x = ax;
      if (Math.abs(ay) > Math.abs(y)) y = ay;
    }
    if (_zw_pad(...held, x, y, host())) afterEvent();
  }
  if (pads.length) padFrame = requestAnimationFrame(readPads);
}

function watchPads() {
  if (!padFrame) padFrame = requestAnimationFrame(readPads);
}

// A browser listening for pads polls for them all the time, a page at
// rest included: the page listens only once it has the user's attention
// (a key, a touch, a click), and then looks for a pad already plugged in.
const ATTENTION = ['keydown', 'pointerdown', 'mousedown', 'touchstart'];
function listenForPads() {
  for (const type of ATTENTION) removeEventListener(type, listenForPads, true);
  addEventListener('gamepadconnected', watchPads);
  addEventListener('gamepaddisconnected', watchPads);
  watchPads();
}

function setUpPads() {
  for (const type of ATTENTION) addEventListener(type, listenForPads, true);
}
