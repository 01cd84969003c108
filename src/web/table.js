// Part of the page's script (page.js says how its parts are joined): the
// score table, only where the page is served by zorbin-scores (its
// /api/health answers as the server does); from any other server or from
// disk nothing of it shows. Play for the table: a seed from the server
// (a live game), on which the program run is made anew, as a recording's
// replay makes it. When a game ends, Submit sends the recording with the
// player's name and key (made once with crypto.getRandomValues, kept in
// localStorage); a recording not yet accepted is kept in localStorage too,
// across a reload, until it is accepted or discarded. /?watch=ID plays a
// listed game at its own pace and re-proves it here with the game's own
// verifier (reprove.js).

const PLAYER = 'zorbin-player';    // {name, key}
const PENDING = 'zorbin-pending';  // {recording, score, table, answer}
const tableSide = {
  server: false,     // the page is served by zorbin-scores
  live: null,        // the seed of a game played for the live table
  playing: false,    // a game is under way (Stop is enabled)
  watching: false,
};
// The links of the table, put into the links bar only where the server is.
const forTable = document.createElement('a');
forTable.id = 'for-table';
forTable.href = '#';
forTable.textContent = 'Play for the table';
const tableLink = document.createElement('a');
tableLink.id = 'table-link';
tableLink.href = '/scores';
tableLink.textContent = 'Score table';
const panel = document.getElementById('table-panel');
const panelWhat = document.getElementById('table-what');
const nameBox = document.getElementById('table-name');
const submitButton = document.getElementById('table-submit');
const seedButton = document.getElementById('table-seed');
const discardButton = document.getElementById('table-discard');
const answerLine = document.getElementById('table-answer');
const watchNote = document.getElementById('watch-note');

const grouped = (v) => Number(v).toLocaleString('en-US');

function kept(name) {
  try {
    return JSON.parse(setting(name) || 'null');
  } catch (e) {
    return null;
  }
}

// The player of this browser: the key is made once, at the first need.
function thePlayer() {
  const p = kept(PLAYER);
  if (p && typeof p.key === 'string' && p.key.length >= 32) {
    return {name: typeof p.name === 'string' ? p.name : '', key: p.key};
  }
  const bytes = new Uint8Array(24);
  crypto.getRandomValues(bytes);
  const made = {name: '', key: Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('')};
  keep(PLAYER, JSON.stringify(made));
  return made;
}

function nameGiven() {
  const name = nameBox.value.trim();
  if (!name) {
    answerLine.textContent = 'Say your name for the table first.';
    nameBox.focus();
    return null;
  }
  const p = thePlayer();
  keep(PLAYER, JSON.stringify({name, key: p.key}));
  return {name, key: p.key};
}

// An answer of the server: its status and JSON, or a TypeError when it
// cannot be reached.
async function ask(method, path, body, p) {
  const headers = {'Content-Type': 'text/plain'};
  if (p) headers.Authorization = 'Bearer ' + p.key;
  const answer = await fetch(path, {method, headers, body, cache: 'no-store'});
  let json = {};
  try {
    json = await answer.json();
  } catch (e) {
    // Not JSON: the status says it.
  }
  return {status: answer.status, json};
}

function showPanel(what, offerSeed) {
  panelWhat.textContent = what;
  nameBox.value = thePlayer().name;
  seedButton.hidden = !offerSeed;
  const pending = kept(PENDING);
  submitButton.hidden = offerSeed || !pending;
  discardButton.hidden = offerSeed || !pending;
  answerLine.textContent = pending && !offerSeed && pending.answer ? pending.answer : '';
  panel.hidden = false;
}

function hidePanel() {
  panel.hidden = true;
  if (!ended) canvas.focus();
}

// Play for the table: a live seed for the player's name, and the program
// run made anew at it.
async function playForTable() {
  const p = nameGiven();
  if (!p) return;
  answerLine.textContent = 'Asking the server for a seed\u2026';
  let a;
  try {
    a = await ask('POST', '/api/seeds?name=' + encodeURIComponent(p.name), '', p);
  } catch (e) {
    answerLine.textContent = 'The server cannot be reached: try again.';
    return;
  }
  if (a.status !== 201 || typeof a.json.seed !== 'number') {
    answerLine.textContent = 'No seed: ' + (a.json.error || 'the server answered ' + a.status);
    return;
  }
  const seed = a.json.seed;
  tableSide.live = {seed, name: p.name};
  t0 = performance.now();
  _zw_start(seed % 0x100000000, Math.floor(seed / 0x100000000));
  begin();
  hidePanel();
  watchNote.textContent = 'A game for the live table, ' + p.name + ': F2 starts it.';
  watchNote.hidden = false;
}

// A game ended: its recording is kept until it is submitted or discarded.
function gameEnded() {
  const script = recording();
  const scores = script.match(/^expect score (\d+)$/gm);
  const score = scores ? Number(scores[scores.length - 1].split(' ')[2]) : 0;
  const live = tableSide.live !== null;
  const before = kept(PENDING);
  if (before && before.table === 'live' && !live) {
    // A live game not yet accepted is not pushed out by another game.
    showPanel('Your game for the live table is kept, not yet submitted.', false);
    return;
  }
  keep(PENDING, JSON.stringify({recording: script, score, table: live ? 'live' : 'open',
                                answer: ''}));
  tableSide.live = null;
  watchNote.hidden = true;
  showPanel((live ? 'Your game for the live table' : 'Your game') + ' ended with ' +
            grouped(score) + '. Submit it' + (live ? '' : ' to the open table') + '?', false);
  submitButton.focus();
}

async function submitKept() {
  const pending = kept(PENDING);
  if (!pending) return;
  const p = nameGiven();
  if (!p) return;
  answerLine.textContent = 'Sending\u2026';
  submitButton.disabled = true;
  // A live game goes to the live table where every live rule holds, else
  // to the open one with the reason; any other game to the open table.
  const table = pending.table === 'live' ? '' : '&table=open';
  let a = null;
  try {
    a = await ask('POST', '/api/games?name=' + encodeURIComponent(p.name) + table,
                  pending.recording, p);
  } catch (e) {
    a = null;
  }
  submitButton.disabled = false;
  let text;
  if (!a) {
    text = 'The server cannot be reached: the recording is kept, try again.';
  } else if (a.status === 201 || a.status === 200) {
    const e = a.json;
    const place = e.rank === null ? 'listed' : 'place ' + grouped(e.rank);
    answerLine.textContent = grouped(e.score) + ' on the ' + e.table + ' table: ' + place + '. ';
    if (e.not_live) answerLine.append('(Not live: ' + e.not_live + '.) ');
    const row = document.createElement('a');
    row.href = '/scores?at=' + encodeURIComponent(e.id);
    row.textContent = 'See it in the table';
    answerLine.append(row);
    try {
      localStorage.removeItem(PENDING);
    } catch (err) {
      // Nothing kept: nothing to drop.
    }
    submitButton.hidden = true;
    discardButton.hidden = true;
    return;
  } else if (a.status === 422) {
    text = 'Refused by the verifier: ' + (a.json.error || 'no reason given');
  } else {
    text = 'Refused (' + a.status + '): ' + (a.json.error || 'no reason given');
  }
  answerLine.textContent = text;
  pending.answer = text;
  keep(PENDING, JSON.stringify(pending));
}

function discardKept() {
  try {
    localStorage.removeItem(PENDING);
  } catch (e) {
    // Nothing kept.
  }
  hidePanel();
}

// Watch: a listed game played at its own pace, and re-proved here.
async function watchGame(id) {
  tableSide.watching = true;
  watchNote.hidden = false;
  watchNote.textContent = 'Fetching game ' + id + '\u2026';
  let entry, script;
  try {
    const e = await fetch('/api/games/' + encodeURIComponent(id));
    entry = await e.json();
    if (!e.ok) throw new Error(entry.error || String(e.status));
    const r = await fetch('/api/games/' + encodeURIComponent(id) + '/recording');
    if (!r.ok) throw new Error('no recording (' + r.status + ')');
    script = await r.text();
  } catch (err) {
    watchNote.textContent = 'Game ' + id + ' cannot be watched: ' +
        (err instanceof TypeError ? 'the server cannot be reached' : err.message);
    return;
  }
  const at = _zw_text(new TextEncoder().encode(script).length);
  HEAPU8.set(new TextEncoder().encode(script), at);
  const then = performance.now();
  if (!_zw_replay()) {
    watchNote.textContent = 'Game ' + id + ' cannot be played: ' + textOut(_zw_text_length());
    return;
  }
  t0 = then;
  replayShown = -1;
  begin();
  const said = entry.name + '\u2019s game: ' + grouped(entry.score) + ' on the ' + entry.table +
      ' table';
  watchNote.textContent = said + ' \u00b7 re-proving here\u2026';
  try {
    const result = await reprover().then(() => window.zorbinReprove(script));
    watchNote.textContent = said + ' \u00b7 ' + window.zorbinJudge(result, entry)[1];
  } catch (err) {
    watchNote.textContent = said + ' \u00b7 not re-proved here: ' + err.message;
  }
}

let reproverLoad = null;
function reprover() {
  if (!reproverLoad) {
    reproverLoad = new Promise((resolve, reject) => {
      const s = document.createElement('script');
      s.src = '/reprove.js';
      s.onload = resolve;
      s.onerror = () => reject(new Error('the verifier could not be loaded'));
      document.head.appendChild(s);
    });
  }
  return reproverLoad;
}

// After every event: a game that ends is offered for the table.
function tableAfterEvent(status) {
  if (!tableSide.server || tableSide.watching) return;
  const playing = (status & (STATUS.menu << MENU.stop)) !== 0;
  const over = tableSide.playing && !playing;
  tableSide.playing = playing;
  if (over) gameEnded();
}

async function setUpTable() {
  if (!location.protocol.startsWith('http')) return;
  const pending = kept(PENDING);
  let server = false;
  try {
    const a = await fetch('/api/health', {cache: 'no-store'});
    const json = a.ok ? await a.json() : null;
    server = !!json && json.ok === true && typeof json.version === 'string';
  } catch (e) {
    // No server: a kept recording says so below.
  }
  for (const box of [nameBox, submitButton, seedButton, discardButton]) {
    // The name box takes its keys from the game; the buttons' Enter too.
    box.addEventListener('keydown', (e) => e.stopPropagation());
    box.addEventListener('keyup', (e) => e.stopPropagation());
  }
  submitButton.addEventListener('click', submitKept);
  discardButton.addEventListener('click', discardKept);
  seedButton.addEventListener('click', playForTable);
  document.getElementById('table-close').addEventListener('click', hidePanel);
  if (!server) {
    if (pending) {
      tableSide.server = true;
      showPanel('A game of yours (' + grouped(pending.score) + ') is kept here, not yet ' +
                'submitted.', false);
      answerLine.textContent = 'The server cannot be reached: the recording is kept, try again.';
    }
    return;
  }
  tableSide.server = true;
  linkItems.prepend(forTable, tableLink);
  fitLinks();
  forTable.addEventListener('click', (e) => {
    e.preventDefault();
    showPanel('Play for the live table: the server draws the seed, your game starts on it.',
              true);
    nameBox.focus();
  });
  const watch = new URLSearchParams(location.search).get('watch');
  if (watch && /^[0-9]{1,18}$/.test(watch)) {
    watchGame(watch);
  } else if (pending) {
    showPanel('A game of yours (' + grouped(pending.score) + ') is kept here, not yet ' +
              'submitted.', false);
  }
}
