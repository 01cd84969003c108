// The page around the game: a canvas, an HTML menu, the browser's keys and
// one timeout at the host's next wake. It keeps no game state of its own;
// every rule, F2 as Start and the replay's deafness among them, runs in the
// wasm (web_game.cpp) in the host.
//
// The host clock is performance.now() in whole milliseconds since the game
// loaded. The host keeps the pictures in a frame of the playfield; here it is
// copied, where it changed, onto a canvas of the screen's own pixels, placed
// and scaled by the host's rule, and the labels are drawn over it at the
// screen's resolution. Keys come from the keyboard, the touch controls and
// gamepads, each the host's source of its own.
//
// The script is made of files of one job each, joined when the page is
// built (page_script.cmake) into one closure, in this order: this one, the
// program run, its clock and its set-up; screen.js, the drawing; input.js,
// the keyboard and the touch controls; keys.js, the player's own keys;
// gamepads.js; recordings.js; menu.js; animation.js, the game saved as an
// animation; games.js, the games kept in the browser; table.js, the score table where zorbin-scores serves the page;
// start.js, the start-up.
//
// ZorbinKeys (the form's key codes by name), ZorbinSources (the host's
// sources of keys) and the rest of what the page reads of the wasm (the
// labels' families, the frame's size, the status bits, the menu's commands,
// the replay's states and the layout of the records in its memory:
// ZorbinLabelFamilies, ZorbinFrame, ZorbinStatus, ZorbinMenu, ZorbinReplay,
// ZorbinLabel, ZorbinDamage, ZorbinPlace) come from the game's own tables,
// in a script made when the page is built.

function setting(name) {
  try {
    return localStorage.getItem(name);
  } catch (e) {
    return null;
  }
}

function keep(name, value) {
  try {
    localStorage.setItem(name, value);
  } catch (e) {
    // A browser that keeps nothing: the setting lasts as long as the page.
  }
}

const W = ZorbinFrame.width;
const H = ZorbinFrame.height;
const STATUS = ZorbinStatus;
const MENU = ZorbinMenu;
const REPLAY = ZorbinReplay;

const KEY = ZorbinKeys;
const SOURCE = ZorbinSources;
const canvas = document.getElementById('playfield');
const endedPanel = document.getElementById('ended');
const decoder = new TextDecoder();

let t0 = 0;           // performance.now() when the form loaded
let ended = true;
let wake = 0;         // the pending timeout, or 0
let wakeDue = -1;     // its due time on the host clock
// What tests and curious people may read: how often the page woke and drew.
const stats = {wakes: 0, paints: 0, firstFrame: null};

function host() {
  return Math.floor(performance.now() - t0);
}

// --- The program run ---

// A new program run: from a fresh seed, or playing a recording.
function start() {
  const seed = new Uint32Array(2);
  crypto.getRandomValues(seed);
  t0 = performance.now();
  _zw_start(seed[0], seed[1]);
  begin();
}

function begin() {
  disarm();
  frame = null;
  frameView();
  ended = false;
  endedPanel.hidden = true;
  canvas.hidden = false;
  document.title = textOut(_zw_title());
  measure(null);
  afterEvent();
  canvas.focus();
}

function endProgram() {
  ended = true;
  disarm();
  closeMenu();
  fileButton.disabled = true;
  canvas.hidden = true;
  endedPanel.hidden = false;
  document.getElementById('again').focus();
}

// After anything reached the session: the menu, the screen, the next wake.
function afterEvent() {
  keepFinished();
  const status = _zw_status();
  if (status & STATUS.ended) {
    endProgram();
    return;
  }
  fileButton.disabled = !(status & STATUS.file);
  items.forEach((item) => {
    const on = enabled(status, item);
    item.classList.toggle('disabled', !on);
    item.setAttribute('aria-disabled', String(!on));
  });
  if (fileButton.disabled) closeMenu();
  showTouchCommands(status);
  showReplay((status >> STATUS.replayShift) & STATUS.replayMask);
  tableAfterEvent(status);
  paintChanges();
  rearm();
}

// --- Time: one timeout at the next wake, none while nothing is due ---

function disarm() {
  if (wake) clearTimeout(wake);
  wake = 0;
  wakeDue = -1;
}

function rearm() {
  const due = _zw_next_wake();
  if (wake && due === wakeDue) return;
  disarm();
  if (due < 0) return;
  wakeDue = due;
  wake = setTimeout(onWake, Math.max(0, Math.ceil(due - (performance.now() - t0))));
}

function onWake() {
  wake = 0;
  wakeDue = -1;
  stats.wakes++;
  _zw_advance(host());
  afterEvent();
}

// Every part's listeners, then the first program run.
function setUp() {
  setUpKeys();
  setUpMenu();
  document.getElementById('again').addEventListener('click', start);
  setUpRecordings();
  setUpTouch();
  setUpScreen();
  setUpPads();
  setUpKeysPanel();
  setUpGames();
  setUpAnimation();
  window.zorbinPage = {
    stats,
    wakeArmed: () => wake !== 0,
    wakeDue: () => wakeDue,
    ended: () => ended,
    touchShown: () => touchShown,
    paused: () => !ended && (_zw_status() & STATUS.paused) !== 0,
    recording,
    // Draws the whole screen afresh, as after a resize.
    repaint: () => present(null),
    // The playfield's place in CSS pixels of the viewport, and its scale
    // in device pixels.
    playfield: () => {
      const r = canvas.getBoundingClientRect();
      const dpr = window.devicePixelRatio || 1;
      return {x: r.left + view.x / dpr, y: r.top + view.y / dpr, width: view.w / dpr,
              height: view.h / dpr, scale: view.scale, whole: view.whole,
              upscale: view.upscale, dpr};
    },
  };
  start();
  setUpTable();
}
