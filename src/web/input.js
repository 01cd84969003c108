// Part of the page's script (page.js says how its parts are joined): the
// keyboard and the touch controls, the host's sources of keys of their
// own.

// Keys with a default action of the browser that would disturb the game:
// scrolling, moving the focus, the browser's own menu bar; and F2.
const KEEP_FROM_BROWSER = new Set([KEY.Backspace, KEY.Tab, KEY.Alt, KEY.Space, KEY.PageUp,
  KEY.PageDown, KEY.End, KEY.Home, KEY.Left, KEY.Up, KEY.Right, KEY.Down, KEY.F2]);
// The keys that pause and go on, each press (not its repeats); never keys
// of the game.
const PAUSE_KEYS = new Set([KEY.P, KEY.Pause]);
// Firefox's own codes of a few keys, and the form's codes of those keys.
const SAME_KEY = new Map([[59, KEY.Semicolon], [61, KEY.Equal], [173, KEY.Minus],
  [224, KEY.MetaLeft]]);

// --- Keys and focus ---

function code(e) {
  return SAME_KEY.get(e.keyCode) || e.keyCode;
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
  if (!c || PAUSE_KEYS.has(c)) return;
  if (KEEP_FROM_BROWSER.has(c)) e.preventDefault();
  _zw_key_up(SOURCE.keyboard, c, host());
  afterEvent();
}

// --- Touch controls: the touch screen's source of keys ---
//
// A direction pad and Jump press the keys of the game through the host's
// touch source, which repeats a held button as a held key repeats; Start
// and Stop are the menu's, Pause the touch screen's pause key. Every finger is followed on its own, so right
// and Jump can be held together. They stand beside the playfield, never
// over it: below it in portrait, at its sides in landscape.

// The room they take, in CSS pixels: the band below the playfield in
// portrait, each side in landscape.
const TOUCH_BAND = 200;
const TOUCH_SIDE = 170;
const touch = document.getElementById('touch');
const pad = document.getElementById('pad');
const actions = document.getElementById('actions');
const touchToggle = document.getElementById('touch-toggle');
const touchKeys = Array.from(touch.querySelectorAll('[data-key]'));
const touchCommands = Array.from(touch.querySelectorAll('[data-menu]'));
const pauseButton = document.getElementById('pause');
let touchShown = false;
let touchPinned = false;  // shown by the user's toggle: a key leaves them
const fingers = new Map();  // pointerId -> the code its button presses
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

function placeTouch(dpr, portrait) {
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
    const bandHeight = links.getBoundingClientRect().top - bandTop;
    padAt = [8, bandTop + Math.max(0, (bandHeight - ph) / 2)];
    actionsAt = [vw - aw - 8, bandTop + Math.max(0, (bandHeight - ah) / 2)];
  } else {
    padAt = [Math.max(0, (fx - pw) / 2), fy + Math.max(0, (fh - ph) / 2)];
    const right = fx + fw;
    actionsAt = [right + Math.max(0, (vw - right - aw) / 2), fy + Math.max(0, (fh - ah) / 2)];
  }
  pad.style.left = padAt[0] + 'px';
  pad.style.top = padAt[1] + 'px';
  actions.style.left = actionsAt[0] + 'px';
  actions.style.top = actionsAt[1] + 'px';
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
  const c = KEY[button.dataset.key];
  fingers.set(e.pointerId, c);
  button.classList.add('held');
  const n = fingersOn.get(c) || 0;
  fingersOn.set(c, n + 1);
  if (n === 0) {
    _zw_key_down(SOURCE.touch, c, host());
    afterEvent();
  }
}

function fingerUp(e) {
  const c = fingers.get(e.pointerId);
  if (c === undefined) return;
  fingers.delete(e.pointerId);
  const n = fingersOn.get(c) - 1;
  if (n > 0) {
    fingersOn.set(c, n);
    return;
  }
  fingersOn.delete(c);
  touchKeys.forEach((b) => {
    if (KEY[b.dataset.key] === c) b.classList.remove('held');
  });
  if (ended) return;
  _zw_key_up(SOURCE.touch, c, host());
  afterEvent();
}

function releaseFingers() {
  for (const id of Array.from(fingers.keys())) fingerUp({pointerId: id});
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
  for (const type of ['pointerup', 'pointercancel']) touch.addEventListener(type, fingerUp);
  touch.addEventListener('contextmenu', (e) => e.preventDefault());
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
