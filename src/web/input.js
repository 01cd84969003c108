// Part of the page's script (page.js says how its parts are joined): the
// keyboard and the touch controls, the host's sources of keys of their
// own.

// Keys with a default action of the browser that would disturb the game:
// scrolling, the browser's own menu bar; and F2. Tab is no key of the
// game: it moves the focus from control to control.
const KEEP_FROM_BROWSER = new Set([KEY.Backspace, KEY.Alt, KEY.Space, KEY.PageUp,
  KEY.PageDown, KEY.End, KEY.Home, KEY.Left, KEY.Up, KEY.Right, KEY.Down, KEY.F2]);
// The keys a control with the focus takes (a link, a button, the box),
// not the game: Enter and Space work it.
const CONTROL_KEYS = new Set([KEY.Enter, KEY.Space]);
// The keys that pause and go on, each press (not its repeats); never keys
// of the game.
const PAUSE_KEYS = new Set([KEY.P, KEY.Pause]);
// Firefox's own codes of a few keys, and the form's codes of those keys.
const SAME_KEY = new Map([[59, KEY.Semicolon], [61, KEY.Equal], [173, KEY.Minus],
  [224, KEY.MetaLeft]]);

// --- Keys and focus ---

// The form's code for a key event: the key's own code through the player's
// keys (keys.js).
function code(e) {
  return playerCode(SAME_KEY.get(e.keyCode) || e.keyCode);
}

// Whether a control other than the playfield has the focus and takes key c.
function controlTakes(c) {
  const at = document.activeElement;
  return CONTROL_KEYS.has(c) && at && at !== canvas && at !== document.body;
}

function releaseKeys() {
  if (ended) return;
  fingers.clear();
  fingersOn.clear();
  touchKeys.forEach((b) => b.classList.remove('held'));
  _zw_focus_lost(host());
  afterEvent();
}

// A press of a pause key of a source: the host pauses or goes on.
function togglePause(source) {
  if (ended) return;
  _zw_toggle_pause(source, host());
  afterEvent();
}

// Out of sight the game pauses, from the source the player plays with, and
// stays paused when seen again: the player goes on.
function pauseUnseen() {
  releaseKeys();
  if (ended) return;
  _zw_pause(touchShown ? SOURCE.touch : SOURCE.keyboard, host());
  afterEvent();
}

function onKeyDown(e) {
  if (touchShown && !touchPinned) showTouch(false, false);
  if (ended) return;
  if (menuOpen) {
    menuKey(e);
    return;
  }
  if (e.altKey && !e.ctrlKey && !e.metaKey && e.keyCode === KEY.F) {
    e.preventDefault();
    openMenu(true);
    return;
  }
  const c = code(e);
  if (!c) return;
  if (e.key === 'Escape' && closeMore()) return;
  if (c === KEY.Tab) {
    // From now until the next click or touch the playfield shows its focus.
    document.documentElement.classList.add('tabbing');
    return;
  }
  if (controlTakes(c)) return;
  if (PAUSE_KEYS.has(c)) {
    // With a modifier it is the browser's (Ctrl+P prints).
    if (e.ctrlKey || e.metaKey || e.altKey) return;
    e.preventDefault();
    if (!e.repeat) togglePause(SOURCE.keyboard);
    return;
  }
  if (KEEP_FROM_BROWSER.has(c)) e.preventDefault();
  // An auto-repeat is another KeyDown; only the release is a KeyUp.
  _zw_key_down(SOURCE.keyboard, c, host());
  afterEvent();
}

function onKeyUp(e) {
  if (ended || menuOpen) return;
  const c = code(e);
  if (!c || PAUSE_KEYS.has(c) || c === KEY.Tab || controlTakes(c)) return;
  if (KEEP_FROM_BROWSER.has(c)) e.preventDefault();
  _zw_key_up(SOURCE.keyboard, c, host());
  afterEvent();
}

// --- Touch controls: the touch screen's source of keys ---
//
// A direction pad and Jump press the keys of the game through the host's
// touch source, which repeats a held button as a held key repeats; Start
// and Stop are the menu's, Pause the touch screen's pause key. Every
// finger is followed on its own, so right and Jump can be held together.
// They stand beside the playfield, never over it: below it in portrait, at
// its sides in landscape.

// Each control is a square of a seventh of the viewport's shorter side,
// at least 48 CSS pixels and at most 88, and stands this far from the edges
// and from the playfield.
const TOUCH_MIN = 48;
const TOUCH_MAX = 88;
const TOUCH_MARGIN = 8;
const touch = document.getElementById('touch');
const pad = document.getElementById('pad');
const actions = document.getElementById('actions');
const touchToggle = document.getElementById('touch-toggle');
const touchKeys = Array.from(touch.querySelectorAll('[data-key]'));
const touchCommands = Array.from(touch.querySelectorAll('[data-menu]'));
const pauseButton = document.getElementById('pause');
let touchShown = false;
let touchPinned = false;  // shown by the user's toggle: a key leaves them
const fingers = new Map();  // pointerId -> {code, button}: the key a finger holds
const fingersOn = new Map();  // code -> how many fingers hold it

function showTouch(on, pinned) {
  touchPinned = on && pinned;
  if (on === touchShown) return;
  touchShown = on;
  touch.hidden = !on;
  touchToggle.setAttribute('aria-pressed', String(on));
  document.documentElement.classList.toggle('touching', on);
  if (!on) releaseFingers();
  resized(null);
}

// The room the controls take for a viewport of vw x vh CSS pixels, sized
// for it: the band below the playfield in portrait, the direction pad's
// side (left) and the actions' (right) in landscape.
function touchRoom(vw, vh) {
  const u = Math.round(Math.min(TOUCH_MAX, Math.max(TOUCH_MIN, Math.min(vw, vh) / 7)));
  touch.style.setProperty('--u', u + 'px');
  return {band: Math.max(pad.offsetHeight, actions.offsetHeight) + 2 * TOUCH_MARGIN,
          left: pad.offsetWidth + 2 * TOUCH_MARGIN, right: actions.offsetWidth + 2 * TOUCH_MARGIN};
}

// The direction pad at the left, the actions at the right: below the
// playfield in portrait, beside it in landscape, each in the middle of its
// room between the bars.
function placeTouch(dpr, portrait, top, bottom) {
  if (!touchShown) return;
  const fx = view.x / dpr;
  const fy = view.y / dpr;
  const fw = view.w / dpr;
  const fh = view.h / dpr;
  const vw = view.dw / dpr;
  const pw = pad.offsetWidth;
  const ph = pad.offsetHeight;
  const aw = actions.offsetWidth;
  const ah = actions.offsetHeight;
  let padAt;
  let actionsAt;
  if (portrait) {
    const bandTop = fy + fh;
    const bandHeight = bottom - bandTop;
    padAt = [TOUCH_MARGIN, bandTop + Math.max(0, (bandHeight - ph) / 2)];
    actionsAt = [vw - aw - TOUCH_MARGIN, bandTop + Math.max(0, (bandHeight - ah) / 2)];
  } else {
    const middle = (h) => top + Math.max(0, (bottom - top - h) / 2);
    padAt = [Math.max(0, (fx - pw) / 2), middle(ph)];
    const right = fx + fw;
    actionsAt = [right + Math.max(0, (vw - right - aw) / 2), middle(ah)];
  }
  pad.style.left = padAt[0] + 'px';
  pad.style.top = padAt[1] + 'px';
  actions.style.left = actionsAt[0] + 'px';
  actions.style.top = actionsAt[1] + 'px';
}

// A finger on a key's button holds its key; the key goes down with the
// first finger on it.
function hold(id, button) {
  const c = KEY[button.dataset.key];
  fingers.set(id, {code: c, button});
  button.classList.add('held');
  const n = fingersOn.get(c) || 0;
  fingersOn.set(c, n + 1);
  if (n === 0) {
    _zw_key_down(SOURCE.touch, c, host());
    afterEvent();
  }
}

// A finger lifted or moved off its key: the key goes up with the last.
function lift(id) {
  const f = fingers.get(id);
  if (!f) return;
  fingers.delete(id);
  const n = fingersOn.get(f.code) - 1;
  if (n > 0) {
    fingersOn.set(f.code, n);
    return;
  }
  fingersOn.delete(f.code);
  touchKeys.forEach((b) => {
    if (KEY[b.dataset.key] === f.code) b.classList.remove('held');
  });
  if (ended) return;
  _zw_key_up(SOURCE.touch, f.code, host());
  afterEvent();
}

function fingerDown(e) {
  const button = e.target.closest('button');
  if (!button || !touch.contains(button)) return;
  e.preventDefault();
  if (ended) return;
  if (button.dataset.menu !== undefined) {
    if (!button.disabled) command(Number(button.dataset.command));
    return;
  }
  if (button === pauseButton) {
    togglePause(SOURCE.touch);
    return;
  }
  if (button.dataset.key === undefined || fingers.has(e.pointerId)) return;
  hold(e.pointerId, button);
}

// A finger sliding from one key's button onto another's lets go of the
// first and holds the second (a thumb rolled from Left onto Right walks
// right); between the buttons it keeps what it holds.
function fingerMove(e) {
  const f = fingers.get(e.pointerId);
  if (!f || ended) return;
  const under = document.elementFromPoint(e.clientX, e.clientY);
  const button = under && under.closest('button[data-key]');
  if (!button || button === f.button || !touch.contains(button)) return;
  lift(e.pointerId);
  hold(e.pointerId, button);
}

function fingerUp(e) {
  lift(e.pointerId);
}

function releaseFingers() {
  for (const id of Array.from(fingers.keys())) lift(id);
}

// Start and Stop as the menu has them, Pause pressed while paused.
function showTouchCommands(status) {
  touchCommands.forEach((b) => {
    b.disabled = !enabled(status, b);
  });
  pauseButton.setAttribute('aria-pressed', String((status & STATUS.paused) !== 0));
}

function setUpKeys() {
  addEventListener('keydown', onKeyDown);
  addEventListener('keyup', onKeyUp);
  addEventListener('blur', releaseKeys);
  document.addEventListener('visibilitychange', () => {
    if (document.hidden) pauseUnseen();
  });
}

function setUpTouch() {
  touch.addEventListener('pointerdown', fingerDown);
  touch.addEventListener('pointermove', fingerMove);
  // Start, Stop and Pause from the keyboard (Tab, then Enter or Space): a
  // click with no pointer.
  for (const b of touchCommands.concat([pauseButton])) {
    b.addEventListener('click', (e) => {
      if (e.detail !== 0 || ended) return;
      if (b === pauseButton) togglePause(SOURCE.keyboard);
      else if (!b.disabled) command(Number(b.dataset.command));
    });
  }
  for (const type of ['pointerup', 'pointercancel']) touch.addEventListener(type, fingerUp);
  touch.addEventListener('contextmenu', (e) => e.preventDefault());
  addEventListener('pointerdown', () => document.documentElement.classList.remove('tabbing'),
                   true);
  // The first touch anywhere shows the controls, the first key hides them.
  addEventListener('pointerdown', (e) => {
    if (e.pointerType === 'touch' && !touchShown) showTouch(true, false);
  }, true);
  touchToggle.addEventListener('click', (e) => {
    e.preventDefault();
    showTouch(!touchShown, true);
    if (!ended) canvas.focus();
  });
  if (coarse.matches) showTouch(true, false);
}
