// Part of the page's script (page.js says how its parts are joined): every
// game played kept in the browser, and the Games list of them, which is
// also the table of high scores that outlives the page.
//
// The wasm hands over each game played live at its end (game over, Stop,
// Exit, the page closed in play; never a watched replay): the run's
// recording up to that game's end with its closing lines, and its date,
// score, section and length from the game itself. Each is one entry of
// localStorage whose name is what the list shows of it,
//
//   zorbin-game/<ended ms>/<score>/<section>/<length ms>/<random tag>
//
// and whose value is the recording: the names are the index, so no index
// can be damaged or lost. A game that cannot be stored (the browser's
// storage is full) is said plainly, and every game kept before stays; only
// once a game is stored are the games past the newest 50 and the best 20
// removed.

const GAME_PREFIX = 'zorbin-game/';
const KEEP_NEWEST = 50;
const KEEP_BEST = 20;
const gamesPanel = document.getElementById('games-panel');
const gamesList = document.getElementById('games-list');
const gamesMessage = document.getElementById('games-message');
const gamesOrder = document.getElementById('games-order');

// The game an entry's name tells of, or null for any other entry.
function gameOf(id) {
  if (!id.startsWith(GAME_PREFIX)) return null;
  const f = id.slice(GAME_PREFIX.length).split('/');
  if (f.length !== 5 || !f.slice(0, 4).every((x) => /^-?\d+$/.test(x))) return null;
  return {id, ended: Number(f[0]), score: Number(f[1]), section: Number(f[2]),
          length: Number(f[3])};
}

function storedGames() {
  const games = [];
  try {
    for (let k = 0; k < localStorage.length; ++k) {
      const g = gameOf(localStorage.key(k));
      if (g) games.push(g);
    }
  } catch (e) {
    // A browser that keeps nothing has no games.
  }
  return games;
}

// Best: the highest score first, of equal scores the one that ended first.
function sortGames(games, order) {
  return games.sort(order === 'best' ?
    (a, b) => b.score - a.score || a.ended - b.ended || (a.id < b.id ? -1 : 1) :
    (a, b) => b.ended - a.ended || (a.id < b.id ? -1 : 1));
}

// Removes the games past the newest 50 and the best 20 (never `kept`).
function pruneGames(kept) {
  const games = storedGames();
  const keep = new Set([kept]);
  sortGames(games, 'newest').slice(0, KEEP_NEWEST).forEach((g) => keep.add(g.id));
  sortGames(games, 'best').slice(0, KEEP_BEST).forEach((g) => keep.add(g.id));
  for (const g of games) {
    if (!keep.has(g.id)) localStorage.removeItem(g.id);
  }
}

function gamesSay(message) {
  gamesMessage.textContent = message;
  if (message) say(message);
}

// Keeps one finished game; says why when it cannot.
function keepGame(summary, script) {
  const tag = new Uint32Array(2);
  crypto.getRandomValues(tag);
  const id = GAME_PREFIX + [summary.ended, summary.score, summary.section, summary.length,
    tag[0].toString(16).padStart(8, '0') + tag[1].toString(16).padStart(8, '0')].join('/');
  try {
    localStorage.setItem(id, script);
  } catch (e) {
    const full = e && (e.name === 'QuotaExceededError' || e.name === 'NS_ERROR_DOM_QUOTA_REACHED');
    const why = full ? 'the browser\u2019s storage for this page is full' : String(e && e.name || e);
    gamesSay('The game that just ended (score ' + summary.score + ') could not be kept: ' + why +
             '. Every game kept before is still there; Delete some in Games, or download ' +
             'the recording now.');
    return;
  }
  try {
    pruneGames(id);
  } catch (e) {
    // The game is kept; the old ones go next time.
  }
  if (!gamesPanel.hidden) showGames();
}

// Takes every game the wasm has finished and keeps it.
function keepFinished() {
  while (_zw_finished_count() > 0) {
    const n = _zw_finished_take();
    if (n < 0) {
      gamesSay('The game that just ended is not kept: ' + textOut(_zw_text_length()));
      continue;
    }
    const script = textOut(n);
    keepGame({ended: Math.round(_zw_finished_ended()), score: _zw_finished_score(),
              section: _zw_finished_section(), length: Math.round(_zw_finished_length())}, script);
  }
}

function two(n) {
  return String(n).padStart(2, '0');
}

function dateText(ms) {
  const d = new Date(ms);
  return d.getFullYear() + '-' + two(d.getMonth() + 1) + '-' + two(d.getDate()) + ' ' +
      two(d.getHours()) + ':' + two(d.getMinutes());
}

function lengthText(ms) {
  const s = Math.floor(ms / 1000);
  return Math.floor(s / 60) + ':' + two(s % 60);
}

function gameScript(g) {
  try {
    return localStorage.getItem(g.id);
  } catch (e) {
    return null;
  }
}

// The name of a kept game's files: its recording's and its animation's.
function keptName(g, extension) {
  const d = new Date(g.ended);
  return 'zorbin-' + d.getFullYear() + two(d.getMonth() + 1) + two(d.getDate()) + '-' +
      two(d.getHours()) + two(d.getMinutes()) + two(d.getSeconds()) + '-score-' + g.score +
      extension;
}

// The kept game's recording, or null (said) where it is no longer kept.
function keptScript(g) {
  const script = gameScript(g);
  if (script === null) {
    gamesSay('That game is no longer kept.');
    showGames();
  }
  return script;
}

function downloadGame(g) {
  const script = keptScript(g);
  if (script === null) return;
  const url = URL.createObjectURL(new Blob([script], {type: 'text/plain'}));
  const a = document.createElement('a');
  a.href = url;
  a.download = keptName(g, '.zs');
  document.body.appendChild(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 60000);
}

// The kept game made into an animation (animation.js), the panel closed
// for its progress; the game in play, if any, goes on.
function animateGame(g) {
  const script = keptScript(g);
  if (script === null) return;
  closeGames();
  startAnimation(script, keptName(g, '.webp'));
}

function watchKeptGame(g) {
  const script = keptScript(g);
  if (script === null) return;
  closeGames();
  // The game in play, if any, ends and is kept before the replay takes the page.
  if (!ended) {
    _zw_close(host());
    keepFinished();
  }
  playRecording(new File([script], 'the game of ' + dateText(g.ended)))
      .catch((e) => say('The game could not be played: ' + e));
}

function deleteGame(g) {
  try {
    localStorage.removeItem(g.id);
    gamesSay('');
  } catch (e) {
    gamesSay('That game could not be deleted: ' + (e && e.name ? e.name : e));
  }
  showGames();
}

// The list: a heading, then for each game its date, score, section and
// length, and under them its Watch, Download, Delete and Animation (which
// waits while an animation is made).
function showGames() {
  const games = sortGames(storedGames(), gamesOrder.value);
  gamesList.textContent = '';
  const cell = (parent, text, kind) => {
    const c = parent.appendChild(document.createElement('span'));
    c.textContent = text;
    if (kind) c.className = kind;
    return c;
  };
  if (!games.length) {
    const none = cell(gamesList, 'No game kept yet: every game played here is kept.');
    none.style.gridColumn = '1 / -1';
    return;
  }
  for (const h of ['Date', 'Score', 'Section', 'Length']) cell(gamesList, h, 'head');
  for (const g of games) {
    const row = gamesList.appendChild(document.createElement('div'));
    row.className = 'game';
    row.dataset.id = g.id;
    for (const t of [dateText(g.ended), String(g.score), String(g.section), lengthText(g.length)]) {
      cell(row, t);
    }
    const actions = row.appendChild(document.createElement('div'));
    actions.className = 'acts';
    const acts = {Watch: watchKeptGame, Download: downloadGame, Delete: deleteGame,
                  Animation: animateGame};
    for (const label of Object.keys(acts)) {
      const b = actions.appendChild(document.createElement('button'));
      b.textContent = label;
      b.addEventListener('click', () => acts[label](g));
      if (label === 'Animation') {
        b.className = 'animate';
        b.title = 'Makes this game into a lossless animated WebP, as zorbin-export does, ' +
                  'and downloads it';
        b.disabled = animationBusy();
      }
    }
  }
}

function openGames() {
  if (!gamesPanel.hidden) return;
  pauseUnseen();
  gamesMessage.textContent = '';
  gamesPanel.hidden = false;
  showGames();
  gamesOrder.focus();
}

function closeGames() {
  if (gamesPanel.hidden) return;
  gamesPanel.hidden = true;
  if (!ended) canvas.focus();
}

// The keys while the list is open are the list's, never the game's.
function gamesPanelKey(e) {
  if (gamesPanel.hidden) return;
  e.stopPropagation();
  if (e.type === 'keydown' && e.key === 'Escape') {
    e.preventDefault();
    closeGames();
  }
}

function setUpGames() {
  addEventListener('keydown', gamesPanelKey, true);
  addEventListener('keyup', gamesPanelKey, true);
  document.getElementById('games-open').addEventListener('click', (e) => {
    e.preventDefault();
    closeMore();
    openGames();
  });
  document.getElementById('games-close').addEventListener('click', closeGames);
  gamesOrder.addEventListener('change', showGames);
  // The page goes with a game in play: that game ends and is kept.
  addEventListener('pagehide', () => {
    if (ended) return;
    _zw_close(host());
    keepFinished();
  });
  addEventListener('pageshow', (e) => {
    if (e.persisted) start();
  });
}
