// The game's own verifier in the browser (zorbin-verify.js and .wasm, the
// code of zorbin-sim --verify with nothing drawn), for the table's page and
// the game's page: zorbinReprove(recording) replays a recording here and
// says what it proves, before and apart from anything a server said of it.
'use strict';

(() => {
  let loading = null;

  // The verifier's module, loaded on first use.
  function verifier() {
    if (!loading) {
      loading = new Promise((resolve, reject) => {
        const script = document.createElement('script');
        script.src = '/zorbin-verify.js';
        script.onload = () => window.ZorbinVerify().then(resolve, reject);
        script.onerror = () => reject(new Error('the verifier could not be loaded'));
        document.head.appendChild(script);
      });
      loading.catch(() => { loading = null; });
    }
    return loading;
  }

  // The recording (a string or bytes) replayed here: {status, message} when
  // it does not verify (the verifier's own words), else {status: 0, verdict
  // (zorbin-sim --verify's JSON), best (the game the table lists: the best,
  // the first of equals), ms (the time the replay took here)}.
  async function reprove(recording) {
    const bytes = typeof recording === 'string' ? new TextEncoder().encode(recording) : recording;
    const m = await verifier();
    const at = m._zv_buffer(bytes.length);
    if (!at) return {status: 4, message: 'the recording is larger than the verifier takes'};
    m.HEAPU8.set(bytes, at);
    const then = performance.now();
    const status = m._zv_verify(bytes.length);
    const ms = performance.now() - then;
    const out = m._zv_answer();
    const text = new TextDecoder().decode(m.HEAPU8.subarray(out, out + m._zv_answer_length()));
    if (status !== 0) return {status, message: text, ms};
    let verdict;
    try {
      verdict = JSON.parse(text);
    } catch (e) {
      return {status: 4, message: 'the verifier\'s answer could not be read', ms};
    }
    let best = null;
    verdict.games.forEach((g, k) => {
      if (!best || g.score > best.score) {
        best = {game: k + 1, score: g.score, section: g.section, game_ms: g.end_ms - g.start_ms};
      }
    });
    if (!best) return {status: 4, message: 'the recording holds no game', ms};
    return {status: 0, verdict, best, ms};
  }

  // What the replay here says of an entry of the table (score, section,
  // game_ms as listed): [true, "re-proved here: 12,340"] or [false, why].
  function judge(result, entry) {
    const n = (v) => Number(v).toLocaleString('en-US');
    if (result.status !== 0) return [false, 'not proved here: ' + result.message];
    const b = result.best;
    if (entry && (b.score !== entry.score || b.section !== entry.section ||
                  b.game_ms !== entry.game_ms)) {
      return [false, 'replayed here to ' + n(b.score) + ' (section ' + b.section + ', ' +
              n(b.game_ms) + ' ms), not the listed ' + n(entry.score)];
    }
    return [true, 're-proved here: ' + n(b.score)];
  }

  window.zorbinReprove = reprove;
  window.zorbinJudge = judge;
})();
