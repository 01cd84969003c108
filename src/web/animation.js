// Part of the page's script (page.js says how its parts are joined): the
// game so far saved as an animation, the same lossless animated WebP that
// zorbin-export makes of its recording: a frame for each change of the
// picture with its exact duration, each frame the playfield at 1x with the
// labels over it, only the rectangle that changed, its unchanged pixels
// transparent over the picture before.
//
// The recording is replayed apart from the game in play (zw_apart_* in
// web_game.cpp), a slice of a few milliseconds at a time, so play goes on
// meanwhile: once through to learn its length, the progress bar's whole,
// then again, each picture drawn as the screen draws it (drawLabels at 1x)
// on a canvas of its own. The browser's own WebP encoder, lossless at
// quality 1, makes each frame's picture in a worker (animation_worker.js);
// its VP8L image goes into the animation's container here. Where the
// browser has no such encoder, the page says so and gives the command that
// makes the file from the recording, and the recording.
//
// The Games panel asks for it: its Download as animation for the program
// run so far, each kept game's Animation for that game's recording.

const animationButton = document.getElementById('save-animation');
const animationBox = document.getElementById('animation');
const animationBar = document.getElementById('animation-bar');
const animationText = document.getElementById('animation-text');
const animationNote = document.getElementById('animation-note');
const animationClose = document.getElementById('animation-close');
// How long a slice of the work runs before the game in play has its turn.
const SLICE_MS = 8;
// The most frames with the encoder at once: what waits for it is held here.
const FRAMES_OUT = 8;
// The longest a frame may last: its duration has 24 bits.
const MAX_DURATION = (1 << 24) - 1;
let making = null;  // the animation being made, or null
let apartFor = null;  // the animation whose replay apart is open, or null

// The picture the animation shows, drawn as the screen draws it at 1x.
const picture = document.createElement('canvas');
picture.width = W;
picture.height = H;
const pctx = picture.getContext('2d', {alpha: false, willReadFrequently: true});
const apartLabels = {ctx: pctx, view: {x: 0, y: 0, scale: 1, whole: true},
                     list: (scale) => _zw_apart_list_labels(scale), at: () => _zw_apart_labels(),
                     pictures: []};

// Why an animation was not made, with the words to show for it.
class NotMade extends Error {}
// The browser cannot encode the frames as lossless WebP.
class NoEncoder extends NotMade {}

// The replay apart of the animation closed, its memory given back.
function closeApart(job) {
  if (apartFor !== job) return;
  apartFor = null;
  _zw_apart_close();
}

// Waits for the game in play to have its turn: a message to itself, which,
// unlike a timeout, is not held back while the page is out of sight (the
// game is paused then; the animation goes on).
const sliceChannel = new MessageChannel();
const sliceWaiting = [];
sliceChannel.port1.onmessage = () => sliceWaiting.shift()();
function nextSlice() {
  return new Promise((resolve) => {
    sliceWaiting.push(resolve);
    sliceChannel.port2.postMessage(0);
  });
}

// The recording opened to replay apart, from its start.
function openApart(job, bytes) {
  apartFor = job;
  const at = _zw_text(bytes.length);  // may grow the memory: HEAPU8 after it
  HEAPU8.set(bytes, at);
  if (!_zw_apart_open()) throw new NotMade('the recording cannot be played: ' +
                                           textOut(_zw_text_length()));
}

function replayFailed() {
  const state = _zw_apart_state();
  if (state === REPLAY.none || state === REPLAY.playing || state === REPLAY.played) return;
  const why = textOut(_zw_apart_failure());
  throw new NotMade(state === REPLAY.differs ? 'the replay differs from the recording: ' + why
                                             : 'the replay failed: ' + why);
}

// The encoder in its worker: frames go in, their VP8L chunks come back.
class Encoder {
  constructor() {
    try {
      this.worker = new Worker('animation_worker.js');
    } catch (e) {
      throw new NoEncoder('the page cannot start a worker here');
    }
    this.waiting = new Map();  // frame number -> its promise's resolve and reject
    this.broken = null;        // why the encoder cannot go on, once it cannot
    this.worker.onmessage = (e) => {
      const w = this.waiting.get(e.data.k);
      if (!w) return;
      this.waiting.delete(e.data.k);
      if (e.data.chunk) w.resolve(e.data.chunk);
      else if (e.data.noEncoder) w.reject(new NoEncoder(e.data.error));
      else w.reject(new NotMade('the browser could not encode a frame: ' + e.data.error));
    };
    this.worker.onerror = (e) => {
      e.preventDefault();
      this.fail(new NoEncoder('the encoder could not start here' +
                              (e.message ? ' (' + e.message + ')' : '')));
    };
  }

  fail(error) {
    if (!this.broken) this.broken = error;
    for (const w of this.waiting.values()) w.reject(error);
    this.waiting.clear();
  }

  // The frame's pixels (RGBA, w x h) as a VP8L chunk, in time.
  encode(k, w, h, pixels) {
    if (this.broken) return Promise.reject(this.broken);
    return new Promise((resolve, reject) => {
      this.waiting.set(k, {resolve, reject});
      this.worker.postMessage({k, w, h, pixels}, [pixels.buffer]);
    });
  }

  close() {
    this.worker.terminate();
    this.fail(new NotMade('cancelled'));
  }
}

// The frames of the animation as zorbin-export finds them: the picture
// after each step of the replay whose frame changed, where it differs
// from the last one shown.
class Frames {
  constructor(encoder) {
    this.encoder = encoder;
    this.last = null;   // the last picture shown, a pixel a word
    this.frames = [];   // {x, y, w, h, ms, chunk}, chunk a promise until it is back
    this.out = new Set();  // the chunks of the frames with the encoder
    this.backTo = 0;    // the time of the latest frame back
    this.labels = new Set();  // the boxes of the labels shown, "x,y,w,h"
  }

  // Draws the replay's picture where its frame changed; adds a frame at
  // `ms` where the picture differs from the last.
  take(ms) {
    const n = _zw_apart_take_damage();
    if (!n) return;
    const frame = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, _zw_apart_frame(),
                                                      ZorbinFrame.bytes), W, H);
    const D = ZorbinDamage;
    const rects = [];
    for (let k = 0, at = _zw_apart_damage() >> 2; k < n; k++, at += D.words) {
      const r = [D.x, D.y, D.width, D.height].map((field) => HEAP32[at + field]);
      pctx.putImageData(frame, 0, 0, r[0], r[1], r[2], r[3]);
      rects.push(r);
    }
    const labels = drawLabels(rects, apartLabels);
    const L = ZorbinLabel;
    for (let k = 0, at = _zw_apart_labels() >> 2; k < labels; k++, at += L.words) {
      this.labels.add([L.x, L.y, L.width, L.height].map((field) => HEAP32[at + field]).join());
    }
    const now = new Uint32Array(pctx.getImageData(0, 0, W, H).data.buffer);
    const last = this.last;
    this.last = now;
    if (!last) {
      this.add(0, 0, W, H, ms, now, null);
      return;
    }
    // The rectangle of the pixels that changed, from an even place.
    let top = 0;
    let bottom = H;
    let left = W;
    let right = 0;
    const same = (y) => {
      for (let i = y * W, end = i + W; i < end; i++) if (now[i] !== last[i]) return false;
      return true;
    };
    while (top < H && same(top)) top++;
    if (top === H) return;
    while (same(bottom - 1)) bottom--;
    for (let y = top; y < bottom; y++) {
      const row = y * W;
      for (let x = 0; x < left; x++) {
        if (now[row + x] !== last[row + x]) {
          left = x;
          break;
        }
      }
      for (let x = W - 1; x >= right; x--) {
        if (now[row + x] !== last[row + x]) {
          right = x + 1;
          break;
        }
      }
    }
    top &= ~1;
    left &= ~1;
    this.add(left, top, right - left, bottom - top, ms, now, last);
  }

  // A frame of the rectangle, its pixels the same as `last`'s transparent.
  add(x, y, w, h, ms, now, last) {
    const pixels = new Uint32Array(w * h);
    for (let row = 0; row < h; row++) {
      const from = (y + row) * W + x;
      for (let col = 0; col < w; col++) {
        const p = now[from + col];
        pixels[row * w + col] = last && p === last[from + col] ? 0 : p;
      }
    }
    const k = this.frames.length;
    const f = {x, y, w, h, ms, chunk: null};
    f.chunk = this.encoder.encode(k, w, h, new Uint8Array(pixels.buffer)).then((chunk) => {
      this.out.delete(f.chunk);
      this.backTo = Math.max(this.backTo, ms);
      return chunk;
    });
    f.chunk.catch(() => {});  // heard where the frames are gathered
    this.out.add(f.chunk);
    this.frames.push(f);
  }

  // Until one more frame is back from the encoder.
  oneBack() {
    return Promise.race(this.out);
  }

  // The file: the container's header, then each frame with its duration,
  // the last lasting until `end`; a frame longer than a duration can say
  // is written again for the rest.
  async file(end) {
    const parts = [];
    let size = 4 + 18 + 14;  // 'WEBP', VP8X and ANIM
    for (let k = 0; k < this.frames.length; k++) {
      const f = this.frames[k];
      const chunk = await f.chunk;
      let left = (k + 1 < this.frames.length ? this.frames[k + 1].ms : end) - f.ms;
      do {
        const d = Math.min(left, MAX_DURATION);
        const head = new DataView(new ArrayBuffer(24));
        tag(head, 0, 'ANMF');
        head.setUint32(4, 16 + chunk.length, true);
        put24(head, 8, f.x / 2);
        put24(head, 11, f.y / 2);
        put24(head, 14, f.w - 1);
        put24(head, 17, f.h - 1);
        put24(head, 20, d);
        head.setUint8(23, 0);  // blended over the last picture, which stays
        parts.push(head, chunk);
        size += 24 + chunk.length;
        left -= d;
      } while (left > 0);
    }
    const head = new DataView(new ArrayBuffer(12 + 18 + 14));
    tag(head, 0, 'RIFF');
    head.setUint32(4, size, true);
    tag(head, 8, 'WEBP');
    tag(head, 12, 'VP8X');
    head.setUint32(16, 10, true);
    head.setUint8(20, 0x02 | 0x10);  // an animation, with transparent pixels in its frames
    put24(head, 24, W - 1);
    put24(head, 27, H - 1);
    tag(head, 30, 'ANIM');
    head.setUint32(34, 6, true);
    head.setUint32(38, 0xff000000, true);  // black behind, in the order blue, green, red, alpha
    head.setUint16(42, 0, true);           // round and round
    return new Blob([head].concat(parts), {type: 'image/webp'});
  }
}

function tag(view, at, name) {
  for (let i = 0; i < 4; i++) view.setUint8(at + i, name.charCodeAt(i));
}

function put24(view, at, value) {
  for (let i = 0; i < 3; i++) view.setUint8(at + i, (value >>> (8 * i)) & 255);
}

// The animation of the recording: {blob, frames, ms}. Throws NotMade.
async function animate(job, bytes) {
  // Once through, to learn where it ends.
  showProgress(job, null, 'Reading the game\u2026');
  openApart(job, bytes);
  let more = true;
  while (more) {
    await nextSlice();
    if (job.cancelled) return null;
    for (const until = performance.now() + SLICE_MS; more && performance.now() < until;) {
      more = _zw_apart_step() !== 0;
    }
  }
  replayFailed();
  const end = _zw_apart_now();
  // Then again, with its pictures.
  openApart(job, bytes);
  if (_zw_apart_state() !== REPLAY.playing) throw new NotMade('the recording shows nothing');
  const frames = new Frames(job.encoder);
  frames.take(0);
  more = true;
  while (more) {
    await nextSlice();
    if (job.cancelled) return null;
    for (const until = performance.now() + SLICE_MS; more && performance.now() < until;) {
      more = _zw_apart_step() !== 0;
      if (more) frames.take(_zw_apart_now());
      // What waits for the encoder is held here: it catches up first.
      while (frames.out.size >= FRAMES_OUT && !job.cancelled) {
        await frames.oneBack();
      }
    }
    showProgress(job, end ? frames.backTo / end : 0, 'Making the animation\u2026');
  }
  replayFailed();
  const stop = _zw_apart_now();
  closeApart(job);
  while (frames.out.size > 0 && !job.cancelled) {
    await frames.oneBack();
    showProgress(job, end ? frames.backTo / end : 0, 'Making the animation\u2026');
  }
  if (job.cancelled) return null;
  return {blob: await frames.file(stop), frames: frames.frames.length, ms: stop,
          labels: Array.from(frames.labels, (box) => box.split(',').map(Number))};
}

function showProgress(job, fraction, what) {
  if (job !== making) return;
  if (fraction === null) {
    animationBar.removeAttribute('value');
  } else {
    animationBar.value = Math.min(1, fraction);
  }
  animationText.textContent = what;
}

// The name of the files of a game saved now.
function savedName(extension) {
  const when = new Date().toISOString().replace(/[-:]/g, '').replace('T', '-').slice(0, 15);
  return 'zorbin-' + when + extension;
}

function download(blob, name) {
  const url = URL.createObjectURL(blob);
  const a = document.createElement('a');
  a.href = url;
  a.download = name;
  document.body.appendChild(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 60000);
}

// Makes the animation of the recording and offers it as a download named
// `name`; one at a time.
async function saveAnimation(script, name) {
  if (making) return;
  const job = {cancelled: false, encoder: null, script, name, started: performance.now(),
               wakes: stats.wakes};
  making = job;
  stats.animation = null;
  animationNote.replaceChildren();
  animationNote.hidden = true;
  animationClose.textContent = 'Cancel';
  animationBox.hidden = false;
  busy(true);
  if (!ended) canvas.focus();
  try {
    job.encoder = new Encoder();
    const made = await animate(job, new TextEncoder().encode(script));
    if (!made || job.cancelled) return;
    download(made.blob, name);
    // What tests and curious people may read of the last one made.
    stats.animation = {frames: made.frames, ms: made.ms, bytes: made.blob.size, labels: made.labels,
                       tookMs: performance.now() - job.started, wakes: stats.wakes - job.wakes};
    closeAnimation();
  } catch (e) {
    if (job.cancelled) return;
    notMade(job, e);
  } finally {
    if (job.encoder) job.encoder.close();
    closeApart(job);
  }
}

// Says why the animation was not made; where the browser has no encoder
// for it, the command that makes it from the recording, and the recording.
function notMade(job, e) {
  const message = e instanceof NotMade ? e.message : String(e && e.message ? e.message : e);
  animationBar.value = 0;
  animationClose.textContent = 'Close';
  if (!(e instanceof NoEncoder)) {
    animationText.textContent = 'The animation could not be made: ' + message + '.';
    return;
  }
  animationText.textContent = 'This browser cannot make the animation: it has no lossless ' +
      'WebP encoder for the page (' + message + ').';
  const zs = job.name.replace(/\.webp$/, '.zs');
  const code = document.createElement('code');
  code.textContent = 'zorbin-export ' + zs + ' ' + job.name;
  const save = document.createElement('a');
  save.href = '#';
  save.textContent = 'Download the recording';
  save.addEventListener('click', (ev) => {
    ev.preventDefault();
    download(new Blob([job.script], {type: 'text/plain'}), zs);
  });
  animationNote.append(save, ' and make the same file with ', code, '.');
  animationNote.hidden = false;
}

// Cancel while it is made (nothing is kept of it), Close after.
function closeAnimation() {
  const job = making;
  making = null;
  if (job) {
    job.cancelled = true;
    if (job.encoder) job.encoder.close();
    closeApart(job);
  }
  animationBox.hidden = true;
  busy(false);
  if (!ended) canvas.focus();
}

// Whether an animation is being made (the Games panel's buttons for one
// wait meanwhile).
function animationBusy() {
  return making !== null;
}

function busy(on) {
  animationButton.disabled = on;
  for (const b of document.querySelectorAll('#games-list button.animate')) b.disabled = on;
}

function startAnimation(script, name) {
  saveAnimation(script, name).catch((err) => say('The animation could not be made: ' + err));
}

function setUpAnimation() {
  animationButton.addEventListener('click', () => {
    closeGames();
    startAnimation(recording(), savedName('.webp'));
  });
  animationClose.addEventListener('click', closeAnimation);
}
