// Part of the page's script (page.js says how its parts are joined): the
// keys of the player's own. Each game key (Left, Right, Up, Down, Jump) has
// one key of the keyboard, set in the Keys panel by pressing it and kept in
// localStorage. The game sees that key as the game key's own code, so a
// recording holds the game's own codes whatever keys played it; a key that
// is the game's by default but no game key's now (an arrow whose game key
// moved) reaches the game as a key of no meaning to it; every other key as
// its own code.
//
// (No destructuring in a for-of's variable here: the build's minifier of
// the page's script drops it.)

const GAME_KEYS = [['Left', KEY.Left], ['Right', KEY.Right], ['Up', KEY.Up],
  ['Down', KEY.Down], ['Jump', KEY.Space]];
const GAME_CODES = new Set(GAME_KEYS.map((k) => k[1]));
const KEYS_SETTING = 'zorbin-keys';
const keysPanel = document.getElementById('keys-panel');
const keysMessage = document.getElementById('keys-message');
const keysHelp = document.getElementById('keys');
const keysHelpText = keysHelp.textContent;

// Each game key's key: the form's code of the key and its name as shown.
function defaultKeys() {
  return new Map([['Left', {code: KEY.Left, name: 'Left'}],
    ['Right', {code: KEY.Right, name: 'Right'}], ['Up', {code: KEY.Up, name: 'Up'}],
    ['Down', {code: KEY.Down, name: 'Down'}], ['Jump', {code: KEY.Space, name: 'Space'}]]);
}
let playerKeys = defaultKeys();
let keyWanted = null;  // the game key whose new key the panel waits for

// The form's code for a key the keyboard gave as its own code c.
function playerCode(c) {
  if (!c) return 0;
  for (const k of GAME_KEYS) {
    if (playerKeys.get(k[0]).code === c) return k[1];
  }
  return GAME_CODES.has(c) ? KEY.Other : c;
}

// Why a key of the form's code c cannot be a game key, or null.
function keyRefusal(c) {
  if (!c) return 'that is no key';
  if (c === KEY.F2) return 'F2 starts the game';
  if (c === KEY.F11) return 'F11 switches full screen';
  if (c === KEY.Escape) return 'Escape leaves full screen';
  if (c === KEY.Alt) return 'Alt opens the menus';
  if (PAUSE_KEYS.has(c)) return 'P and Pause pause the game';
  if (c === KEY.Tab) return 'Tab moves between the page\u2019s controls';
  if (c === KEY.Other) return 'the game cannot tell that key from others';
  return null;
}

// Sets a game key's key; a game key that had it takes the one this had.
// Returns the refusal, or null and the game key swapped, if any.
function setKey(name, key) {
  const refused = keyRefusal(key.code);
  if (refused) return {refused};
  const mine = playerKeys.get(name);
  let swapped = null;
  for (const other of Array.from(playerKeys.keys())) {
    if (other !== name && playerKeys.get(other).code === key.code) {
      playerKeys.set(other, mine);
      swapped = other;
    }
  }
  playerKeys.set(name, {code: key.code, name: key.name});
  return {refused: null, swapped};
}

// The keys kept: the defaults, then each kept key that may be a game key.
function loadKeys() {
  playerKeys = defaultKeys();
  let kept = null;
  try {
    kept = JSON.parse(setting(KEYS_SETTING) || 'null');
  } catch (e) {
    kept = null;
  }
  if (!kept || typeof kept !== 'object') return;
  for (const g of GAME_KEYS) {
    const name = g[0];
    const k = kept[name];
    if (k && Number.isInteger(k.code) && typeof k.name === 'string') setKey(name, k);
  }
}

// Keeps the keys; says so when the browser will not.
function saveKeys() {
  const out = {};
  playerKeys.forEach((k, name) => {
    out[name] = k;
  });
  try {
    localStorage.setItem(KEYS_SETTING, JSON.stringify(out));
    return true;
  } catch (e) {
    keysMessage.textContent = 'The keys could not be kept in this browser (' +
        (e && e.name ? e.name : e) + '): they last until the page is closed.';
    return false;
  }
}

// A key's name as the panel shows it: "A", "Space", "Left", "Shift".
function keyName(e) {
  if (e.key === ' ') return 'Space';
  if (e.key.startsWith('Arrow')) return e.key.slice(5);
  if (e.key.length === 1) return e.key.toUpperCase();
  if (e.key && e.key !== 'Unidentified') return e.key;
  return e.code || '#' + e.keyCode;
}

function showKeys() {
  for (const b of keysPanel.querySelectorAll('[data-game-key]')) {
    const name = b.dataset.gameKey;
    b.textContent = keyWanted === name ? 'Press a key\u2026' : playerKeys.get(name).name;
    b.setAttribute('aria-pressed', String(keyWanted === name));
  }
  const own = GAME_KEYS.every((g) => playerKeys.get(g[0]).code === g[1]);
  const k = (name) => playerKeys.get(name).name;
  keysHelp.textContent = own ? keysHelpText :
    'F2 starts \u00b7 ' + [k('Left'), k('Right'), k('Up'), k('Down')].join(' ') +
    ' walk and climb \u00b7 ' + k('Jump') + ' jumps \u00b7 P pauses';
}

function openKeys() {
  if (!keysPanel.hidden) return;
  // The game pauses while its keys change: the player goes on with P.
  pauseUnseen();
  keyWanted = null;
  keysMessage.textContent = '';
  keysPanel.hidden = false;
  showKeys();
  keysPanel.querySelector('[data-game-key]').focus();
}

function closeKeys() {
  if (keysPanel.hidden) return;
  keyWanted = null;
  keysPanel.hidden = true;
  if (!ended) canvas.focus();
}

// The keys while the panel is open are the panel's, never the game's.
function keysPanelKey(e) {
  if (keysPanel.hidden) return;
  e.stopPropagation();
  if (e.type !== 'keydown') return;
  if (keyWanted === null) {
    if (e.key === 'Escape') {
      e.preventDefault();
      closeKeys();
    }
    return;
  }
  e.preventDefault();
  if (e.repeat) return;
  const name = keyWanted;
  const r = setKey(name, {code: SAME_KEY.get(e.keyCode) || e.keyCode, name: keyName(e)});
  if (r.refused) {
    keysMessage.textContent = keyName(e) + ' cannot be ' + name + ': ' + r.refused + '.';
    return;
  }
  keyWanted = null;
  keysMessage.textContent = r.swapped ? name + ' is ' + playerKeys.get(name).name + ' now; ' +
      r.swapped + ' has ' + playerKeys.get(r.swapped).name + ', which ' + name + ' had.' : '';
  saveKeys();
  showKeys();
  keysPanel.querySelector('[data-game-key="' + name + '"]').focus();
}

function setUpKeysPanel() {
  loadKeys();
  showKeys();
  addEventListener('keydown', keysPanelKey, true);
  addEventListener('keyup', keysPanelKey, true);
  document.getElementById('keys-open').addEventListener('click', (e) => {
    e.preventDefault();
    closeMore();
    openKeys();
  });
  for (const b of keysPanel.querySelectorAll('[data-game-key]')) {
    b.addEventListener('click', () => {
      keyWanted = b.dataset.gameKey;
      keysMessage.textContent = 'Press the key for ' + keyWanted + '.';
      showKeys();
    });
  }
  document.getElementById('keys-defaults').addEventListener('click', () => {
    playerKeys = defaultKeys();
    keyWanted = null;
    if (saveKeys()) keysMessage.textContent = 'The game\u2019s own keys again.';
    showKeys();
  });
  document.getElementById('keys-close').addEventListener('click', closeKeys);
}
