// Part of the page's script (page.js says how its parts are joined): the
// start-up: the runtime's hooks, the service worker, and why the game could
// not start.

const notice = document.getElementById('notice');

// Says on the page, in place of the playfield, why the game did not start.
function cannotStart(what) {
  ended = true;
  canvas.hidden = true;
  endedPanel.hidden = true;
  notice.textContent = '';
  if (location.protocol === 'file:') {
    const line = (text) => notice.appendChild(document.createElement('p')).append(...text);
    const code = (text) => {
      const c = document.createElement('code');
      c.textContent = text;
      return c;
    };
    line(['Zorbin Remake must be served over HTTP: this browser does not load the ' +
          'game\'s code from a file opened from disk.']);
    line(['In the checkout, ', code('./dev serve'), ' serves it at ',
          code('http://127.0.0.1:8000/'), '; any web server serving this folder does as well ' +
          '(for example ', code('python3 -m http.server'), ' in it). Firefox also plays it ' +
          'opened from disk.']);
  } else {
    notice.textContent = 'Zorbin Remake could not start: ' + what;
  }
  notice.hidden = false;
}

// Keeps the page's files for play without a network (sw.js); only where
// the browser allows it, on HTTP from this machine or over HTTPS.
if ('serviceWorker' in navigator && window.isSecureContext &&
    location.protocol.startsWith('http')) {
  addEventListener('load', () => {
    navigator.serviceWorker.register('sw.js').catch(() => {});
  });
}

// Game code that cannot be compiled aborts the runtime. A page opened
// from disk may not fetch it at all, which the runtime does not say
// (its refused fetch is a rejection nobody hears of): the page asks for
// the file itself and says so when it is refused.
let started = false;
if (location.protocol === 'file:') {
  fetch('zorbin.wasm').then((r) => r.arrayBuffer()).catch(() => {
    if (!started) cannotStart('the game\'s code could not be fetched');
  });
}
Module['onAbort'] = (what) => cannotStart(String(what));
Module['onRuntimeInitialized'] = () => {
  started = true;
  setUp();
};
