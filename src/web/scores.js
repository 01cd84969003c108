// The score table's page (/scores): the live and the open table, best
// first, a page at a time by the API's cursor; each entry with Watch,
// Download and Re-prove (the recording replayed here by the game's own
// verifier). Everything the server sends is set as text, never as markup.
'use strict';

(() => {
  const PAGE = 25;
  const rows = document.getElementById('rows');
  const status = document.getElementById('status');
  const buttons = {
    first: document.getElementById('first'),
    previous: document.getElementById('previous'),
    next: document.getElementById('next'),
  };
  const tabs = Array.from(document.querySelectorAll('[role=tab]'));

  // The player of this browser, as the game's page keeps it.
  let mine = '';
  try {
    const player = JSON.parse(localStorage.getItem('zorbin-player') || 'null');
    if (player && typeof player.name === 'string') mine = player.name.toLowerCase();
  } catch (e) {
    // No storage, or not ours: no row is marked.
  }

  // Where the page is: the table, the cursor of its page (null: the best),
  // the cursors of the pages before it, and an entry to mark.
  let state = {table: 'live', after: null, back: [], mark: null};
  let next = null;

  const number = (v) => Number(v).toLocaleString('en-US');
  function gameTime(ms) {
    const s = Math.floor(ms / 1000);
    const h = Math.floor(s / 3600);
    const mm = String(Math.floor(s / 60) % 60);
    const ss = String(s % 60).padStart(2, '0');
    return h ? h + ':' + mm.padStart(2, '0') + ':' + ss : mm + ':' + ss;
  }

  function cell(tr, kind, text, title) {
    const td = tr.insertCell();
    td.className = kind;
    td.textContent = text;
    if (title) td.title = title;
    return td;
  }

  function link(parent, text, href, label) {
    const a = document.createElement('a');
    a.href = href;
    a.textContent = text;
    a.setAttribute('aria-label', label);
    parent.appendChild(a);
    return a;
  }

  const recordingAddress = (id) => '/api/games/' + encodeURIComponent(id) + '/recording';
  // Watch: the game's page plays the recording from the server, at its own pace.
  const watchAddress = (id) => '/?watch=' + encodeURIComponent(id);

  function row(e) {
    const tr = rows.insertRow();
    tr.dataset.id = e.id;
    if (mine && String(e.name).toLowerCase() === mine) tr.classList.add('mine');
    if (state.mark !== null && String(e.id) === String(state.mark)) tr.classList.add('marked');
    cell(tr, 'rank', e.rank === null ? '\u2013' : number(e.rank));
    cell(tr, 'name', e.name);
    cell(tr, 'score num', number(e.score));
    cell(tr, 'section num', String(e.section));
    cell(tr, 'time num', gameTime(e.game_ms), number(e.game_ms) + ' ms of game time');
    cell(tr, 'date', String(e.submitted).slice(0, 10), String(e.submitted));
    cell(tr, 'build', e.build === null ? '\u2013' : e.build,
         (e.build === null ? 'made before recordings named their build; ' : '') +
         'proved with ' + e.proved_with);
    const acts = cell(tr, 'acts', '');
    const who = e.name + ', ' + number(e.score);
    link(acts, 'Watch', watchAddress(e.id), 'Watch the game of ' + who);
    link(acts, 'Download', recordingAddress(e.id), 'Download the recording of ' + who)
        .download = 'zorbin-' + e.id + '.zs';
    const prove = document.createElement('button');
    prove.type = 'button';
    prove.textContent = 'Re-prove';
    prove.setAttribute('aria-label', 'Re-prove the game of ' + who + ' here');
    prove.addEventListener('click', () => reproveRow(e, acts, prove));
    acts.appendChild(prove);
  }

  // The entry's recording replayed here by the game's verifier.
  async function reproveRow(e, acts, button) {
    let proof = acts.querySelector('.proof');
    if (!proof) {
      proof = document.createElement('span');
      proof.setAttribute('role', 'status');
      acts.appendChild(proof);
    }
    proof.className = 'proof';
    proof.textContent = 'replaying here\u2026';
    button.disabled = true;
    try {
      const answer = await fetch(recordingAddress(e.id));
      if (!answer.ok) throw new Error('the server has no recording for it (' + answer.status + ')');
      const result = await window.zorbinReprove(new Uint8Array(await answer.arrayBuffer()));
      const [good, text] = window.zorbinJudge(result, e);
      proof.className = 'proof ' + (good ? 'good' : 'bad');
      proof.textContent = text;
      if (result.ms !== undefined) proof.title = 'replayed in ' + result.ms.toFixed(1) + ' ms';
    } catch (err) {
      proof.className = 'proof bad';
      proof.textContent = 'not re-proved: ' + (err && err.message ? err.message : err);
    }
    button.disabled = false;
  }

  function address() {
    const q = new URLSearchParams();
    q.set('table', state.table);
    if (state.after) q.set('after', state.after);
    return '/scores?' + q.toString();
  }

  async function show(push) {
    for (const tab of tabs) tab.setAttribute('aria-selected', String(tab.dataset.table === state.table));
    document.getElementById('explain-live').hidden = state.table !== 'live';
    document.getElementById('explain-open').hidden = state.table !== 'open';
    if (push) history.pushState(state, '', address());
    else history.replaceState(state, '', address());
    status.textContent = 'Loading\u2026';
    const q = new URLSearchParams({table: state.table, limit: String(PAGE)});
    if (state.after) q.set('after', state.after);
    let page;
    try {
      const answer = await fetch('/api/scores?' + q.toString());
      page = await answer.json();
      if (!answer.ok) throw new Error(page.error || String(answer.status));
    } catch (err) {
      status.textContent = 'The table could not be read: ' +
          (err instanceof TypeError ? 'the server cannot be reached' : err.message);
      return;
    }
    rows.textContent = '';
    for (const e of page.entries) row(e);
    next = page.next;
    const table = state.table === 'live' ? 'the live table' : 'the open table';
    if (!page.entries.length) {
      status.textContent = state.after ? 'No more entries in ' + table + '.' :
          'No entry in ' + table + ' yet.';
    } else {
      const from = page.entries[0].rank, to = page.entries[page.entries.length - 1].rank;
      status.textContent = from !== null && to !== null ?
          'Places ' + number(from) + ' to ' + number(to) + ' of ' + table + '.' :
          'Entries of ' + table + ' past the counted places.';
    }
    buttons.next.disabled = !next;
    buttons.previous.disabled = !state.after;
    buttons.first.disabled = !state.after;
    // For the page's benchmark: when the first page of entries stood.
    if (!performance.getEntriesByName('zorbin-table-shown').length) {
      performance.mark('zorbin-table-shown');
    }
    const marked = rows.querySelector('.marked');
    if (marked) marked.scrollIntoView({block: 'center'});
  }

  for (const tab of tabs) {
    tab.addEventListener('click', () => {
      if (tab.dataset.table === state.table && !state.after) return;
      state = {table: tab.dataset.table, after: null, back: [], mark: null};
      show(true);
    });
    tab.addEventListener('keydown', (ev) => {
      if (ev.key !== 'ArrowLeft' && ev.key !== 'ArrowRight') return;
      const other = tabs[(tabs.indexOf(tab) + 1) % tabs.length];
      other.focus();
      other.click();
    });
  }
  buttons.next.addEventListener('click', () => {
    if (!next) return;
    state = {table: state.table, after: next, back: state.back.concat([state.after]), mark: null};
    show(true);
  });
  buttons.previous.addEventListener('click', () => {
    const back = state.back.slice();
    // A page reached by an address has no pages before it kept: the best.
    const after = back.length ? back.pop() : null;
    state = {table: state.table, after, back, mark: null};
    show(true);
  });
  buttons.first.addEventListener('click', () => {
    state = {table: state.table, after: null, back: [], mark: null};
    show(true);
  });
  addEventListener('popstate', (ev) => {
    if (ev.state && ev.state.table) {
      state = ev.state;
      show(false);
    }
  });

  // The page's address: ?table=live|open, &after=CURSOR a page of it, or
  // ?at=ID the page that begins with that entry, marked (a submission's link).
  async function start() {
    const q = new URLSearchParams(location.search);
    const table = q.get('table') === 'open' ? 'open' : 'live';
    state = {table, after: q.get('after'), back: [], mark: null};
    const at = q.get('at');
    if (at && /^[0-9]{1,18}$/.test(at)) {
      try {
        const answer = await fetch('/api/games/' + at);
        if (answer.ok) {
          const e = await answer.json();
          // The cursor just before the entry: its page begins with it.
          state = {table: e.table, after: e.score + '.' + e.game_ms + '.' + (e.id - 1), back: [],
                   mark: e.id};
        }
      } catch (err) {
        // The table from its best entry, which says what is amiss.
      }
    }
    show(false);
  }
  start();
})();
