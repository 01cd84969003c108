// The page around the game: a canvas, an HTML menu, the browser's keys and
// one timeout at the host's next wake. It keeps no game state of its own;
// every rule, F2 as Start and the replay's deafness among them, runs in the
// wasm (web_game.cpp) in the host.
//
// The host clock is performance.now() in whole milliseconds since the game
// loaded. The host keeps the pictures in a 650 x 505 frame; here it is
// copied, where it changed, onto a canvas of the screen's own pixels, placed
// and scaled by the host's rule, and the labels are drawn over it at the
// screen's resolution. Keys come from the keyboard, the touch controls and
// gamepads, each the host's source of its own.
//
// ZorbinKeys (the form's key codes by name), ZorbinSources (the host's
// sources of keys) and the rest of what the page reads of the wasm (the
// frame's size, the status bits, the menu's commands, the replay's states
// and the layout of the records in its memory: ZorbinFrame, ZorbinStatus,
// ZorbinMenu, ZorbinReplay, ZorbinLabel, ZorbinDamage, ZorbinPlace) come
// from the game's own tables, in a script made when the page is built.
(function () {
  'use strict';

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
  // Keys with a default action of the browser that would disturb the game:
  // scrolling, moving the focus, the browser's own menu bar; and F2.
  const KEEP_FROM_BROWSER = new Set([KEY.Backspace, KEY.Tab, KEY.Alt, KEY.Space, KEY.PageUp,
    KEY.PageDown, KEY.End, KEY.Home, KEY.Left, KEY.Up, KEY.Right, KEY.Down, KEY.F2]);
  // Firefox's own codes of a few keys, and the form's codes of those keys.
  const SAME_KEY = new Map([[59, KEY.Semicolon], [61, KEY.Equal], [173, KEY.Minus],
    [224, KEY.MetaLeft]]);

  const canvas = document.getElementById('playfield');
  const ctx = canvas.getContext('2d', {alpha: false});
  const buffer = document.createElement('canvas');
  buffer.width = W;
  buffer.height = H;
  const bctx = buffer.getContext('2d');
  const big = document.createElement('canvas');
  const gctx = big.getContext('2d');
  const fileButton = document.getElementById('file-button');
  const fileMenu = document.getElementById('file-menu');
  const items = Array.from(fileMenu.querySelectorAll('.item'));
  const endedPanel = document.getElementById('ended');
  const menubar = document.getElementById('menubar');
  const links = document.getElementById('links');
  const replayStatus = document.getElementById('replay');
  const fileInput = document.getElementById('file');
  const notice = document.getElementById('notice');
  const decoder = new TextDecoder();
  // The largest recording the page plays; zorbin-sim and the window's
  // --replay read one of any size as it goes.
  const MAX_RECORDING = 16 * 1024 * 1024;

  let t0 = 0;           // performance.now() when the form loaded
  let frame = null;     // ImageData over the frame in the wasm's memory
  let ended = true;
  let menuOpen = false;
  let wake = 0;         // the pending timeout, or 0
  let wakeDue = -1;     // its due time on the host clock
  // Where the playfield goes on the canvas, in device pixels.
  const view = {dw: 0, dh: 0, scale: 1, whole: true, upscale: 1, x: 0, y: 0, w: W, h: H};
  // The page's settings, kept in the browser: whole scales only.
  let wholeOnly = setting('zorbin.wholeScales') === '1';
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

  // The menu's items and the touch controls' Start and Stop name their
  // commands (data-menu); each gets its number as the wasm knows it
  // (data-command).
  for (const el of document.querySelectorAll('[data-menu]')) {
    el.dataset.command = MENU[el.dataset.menu];
  }

  // Whether the command of a menu item or a touch control is enabled.
  function enabled(status, el) {
    return (status & (STATUS.menu << Number(el.dataset.command))) !== 0;
  }

  // After anything reached the session: the menu, the screen, the next wake.
  function afterEvent() {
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

  // --- Drawing ---

  // The frame as the page reads it, over the wasm's memory: made again
  // when the memory has grown (its old buffer is then gone).
  function frameView() {
    if (!frame || frame.data.buffer !== HEAPU8.buffer) {
      frame = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, _zw_frame(), ZorbinFrame.bytes),
                            W, H);
    }
    return frame;
  }

  // Fits the canvas to the viewport in device pixels and places the
  // playfield between the menu bar and the links by the host's rule (the
  // largest size that keeps its shape, centred), leaving room for the touch
  // controls where they show: below it in portrait, at its sides in
  // landscape. The canvas lies under the whole viewport so that its pixels
  // are the screen's, at any density and whatever the height of the menu bar.
  let measured = '';
  function measure(entry) {
    const dpr = window.devicePixelRatio || 1;
    const r = canvas.getBoundingClientRect();
    const top = menubar.getBoundingClientRect().bottom;
    const bottom = links.hidden ? r.bottom : links.getBoundingClientRect().top;
    const seen = [r.width, r.height, top, bottom, dpr, wholeOnly, touchShown].join();
    if (!entry && seen === measured) return false;
    measured = seen;
    let dw = Math.round(r.width * dpr);
    let dh = Math.round(r.height * dpr);
    // The observer's count of device pixels is exact where the viewport
    // ends at a fraction of a pixel; it is taken where it agrees.
    const box = entry && entry.devicePixelContentBoxSize && entry.devicePixelContentBoxSize[0];
    if (box && Math.abs(box.inlineSize - dw) <= 1 && Math.abs(box.blockSize - dh) <= 1) {
      dw = box.inlineSize;
      dh = box.blockSize;
    }
    dw = Math.max(1, dw);
    dh = Math.max(1, dh);
    const y0 = Math.min(dh - 1, Math.ceil(top * dpr));
    const ah = Math.max(1, Math.min(dh, Math.floor(bottom * dpr)) - y0);
    // Room for the touch controls, in device pixels.
    const portrait = dw <= ah;
    const band = touchShown && portrait ? Math.min(Math.round(TOUCH_BAND * dpr), ah >> 1) : 0;
    const side = touchShown && !portrait ? Math.min(Math.round(TOUCH_SIDE * dpr), dw >> 2) : 0;
    const at = _zw_place(dw - 2 * side, ah - band, wholeOnly ? 1 : 0) >> 3;
    const p = (field) => HEAPF64[at + ZorbinPlace[field]];
    const [px, py, w, h, upscale, scale] = ['x', 'y', 'width', 'height', 'upscale', 'scale'].map(p);
    const whole = p('whole');
    const x = side + px;
    // In portrait the playfield stands at the top, the controls below it.
    const y = y0 + (band ? 0 : py);
    if (dw === view.dw && dh === view.dh && canvas.width === dw && canvas.height === dh &&
        scale === view.scale && x === view.x && y === view.y && w === view.w) {
      placeTouch(dpr, portrait);
      return false;
    }
    if (canvas.width !== dw) canvas.width = dw;
    if (canvas.height !== dh) canvas.height = dh;
    Object.assign(view, {dw, dh, scale, whole: whole === 1, upscale, x, y, w, h});
    if (!view.whole) fillBig();
    placeTouch(dpr, portrait);
    return true;
  }

  // Between whole scales the frame is drawn first at the whole scale above
  // (exact blocks) onto `big`, and from there smoothly down to the screen.
  function fillBig() {
    const u = view.upscale;
    if (big.width !== W * u) big.width = W * u;
    if (big.height !== H * u) big.height = H * u;
    copyToBig(0, 0, W, H);
  }

  function copyToBig(x, y, w, h) {
    const u = view.upscale;
    gctx.imageSmoothingEnabled = false;
    gctx.drawImage(buffer, x, y, w, h, x * u, y * u, w * u, h * u);
  }

  // A rectangle of playfield pixels on the canvas; at a scale that is not a
  // whole number a device pixel more all round covers the rounding.
  function onCanvas(x, y, w, h) {
    const s = view.scale;
    if (view.whole) return [view.x + x * s, view.y + y * s, w * s, h * s];
    const x0 = Math.floor(view.x + x * s) - 1;
    const y0 = Math.floor(view.y + y * s) - 1;
    return [x0, y0, Math.ceil(view.x + (x + w) * s) + 1 - x0, Math.ceil(view.y + (y + h) * s) + 1 - y0];
  }

  function paintChanges() {
    const n = _zw_take_damage();
    if (!n) return;
    const D = ZorbinDamage;
    const rects = [];
    frameView();
    for (let k = 0, at = _zw_damage() >> 2; k < n; k++, at += D.words) {
      const r = [D.x, D.y, D.width, D.height].map((field) => HEAP32[at + field]);
      bctx.putImageData(frame, 0, 0, r[0], r[1], r[2], r[3]);
      if (!view.whole) copyToBig(r[0], r[1], r[2], r[3]);
      rects.push(r);
    }
    present(rects);
  }

  // Shows the frame and the labels where the rectangles say, or everywhere.
  function present(rects) {
    if (!frame || ended) return;
    if (rects) {
      for (const r of rects) drawPictures(...r);
    } else {
      ctx.fillStyle = '#000';
      ctx.fillRect(0, 0, view.dw, view.dh);
      drawPictures(0, 0, W, H);
    }
    drawLabels(rects);
    stats.paints++;
    if (stats.firstFrame === null) stats.firstFrame = performance.now();
  }

  // The pictures where these playfield pixels show, and nothing else. At a
  // whole scale they are blocks of whole device pixels. Between whole scales
  // the device pixels that reach into them (onCanvas) are drawn from `big`
  // under the same transform as the whole playfield, from a source a little
  // larger all round: each comes out as it would in a drawing of the whole,
  // its neighbours' colours blended in where it straddles an edge.
  function drawPictures(x, y, w, h) {
    const s = view.scale;
    if (view.whole) {
      ctx.imageSmoothingEnabled = false;
      ctx.drawImage(buffer, x, y, w, h, view.x + x * s, view.y + y * s, w * s, h * s);
      return;
    }
    const [cx, cy, cw, ch] = onCanvas(x, y, w, h);
    const u = view.upscale;
    const m = Math.ceil(2 / s) + 2;
    const x0 = Math.max(0, x - m) * u;
    const y0 = Math.max(0, y - m) * u;
    const x1 = Math.min(W, x + w + m) * u;
    const y1 = Math.min(H, y + h + m) * u;
    ctx.save();
    ctx.beginPath();
    ctx.rect(cx, cy, cw, ch);
    ctx.clip();
    ctx.setTransform(view.w / (W * u), 0, 0, view.h / (H * u), view.x, view.y);
    ctx.imageSmoothingEnabled = true;
    ctx.imageSmoothingQuality = 'low';
    ctx.drawImage(big, x0, y0, x1 - x0, y1 - y0, x0, y0, x1 - x0, y1 - y0);
    ctx.restore();
  }

  function meets(r, x, y, w, h) {
    return r[0] < x + w && x < r[0] + r[2] && r[1] < y + h && y < r[1] + r[3];
  }

  // Each label as a picture of its own, made again only when its caption,
  // colour, face or size on the screen changes: an opaque black box with
  // the caption left and top in it, cut at the box's edges.
  const labelPictures = [];
  function labelPicture(k, key, bw, bh, font, colour, caption) {
    let p = labelPictures[k];
    if (p && p.key === key) return p.canvas;
    if (!p) p = labelPictures[k] = {key: '', canvas: document.createElement('canvas')};
    p.key = key;
    const c = p.canvas;
    c.width = Math.max(1, bw);
    c.height = Math.max(1, bh);
    const lc = c.getContext('2d', {alpha: false});
    lc.fillStyle = '#000';
    lc.fillRect(0, 0, bw, bh);
    lc.font = font;
    lc.fillStyle = colour;
    const m = lc.measureText(caption);
    if (m.fontBoundingBoxAscent !== undefined) {
      lc.textBaseline = 'alphabetic';
      lc.fillText(caption, 0, m.fontBoundingBoxAscent);
    } else {
      lc.textBaseline = 'top';
      lc.fillText(caption, 0, 0);
    }
    return c;
  }

  // The labels over the pictures, where the rectangles say or all of them.
  function drawLabels(rects) {
    const n = _zw_list_labels(view.scale);
    const L = ZorbinLabel;
    labelPictures.length = Math.min(labelPictures.length, n);
    const s = view.scale;
    // Between whole scales the pictures reach two device pixels past their
    // rectangles: a label beside one is drawn again too.
    const m = view.whole ? 0 : Math.ceil(2 / s);
    for (let k = 0, base = _zw_labels() >> 2; k < n; k++, base += L.words) {
      const [x, y, w, h, rgb, bold, italic, at, length] =
          [L.x, L.y, L.width, L.height, L.rgb, L.bold, L.italic, L.caption, L.captionLength]
              .map((field) => HEAP32[base + field]);
      if (rects && !rects.some((r) => meets(r, x - m, y - m, w + 2 * m, h + 2 * m))) continue;
      const px = HEAPF32[base + L.fontPixels];
      const bx = Math.round(view.x + x * s);
      const by = Math.round(view.y + y * s);
      const bw = Math.round(view.x + (x + w) * s) - bx;
      const bh = Math.round(view.y + (y + h) * s) - by;
      if (bw <= 0 || bh <= 0) continue;
      const font = (italic ? 'italic ' : '') + (bold ? '900 ' : '400 ') + px +
          'px "Arial Black", "DejaVu Sans", sans-serif';
      const colour = '#' + rgb.toString(16).padStart(6, '0');
      const caption = decoder.decode(HEAPU8.subarray(at, at + length));
      const key = [bw, bh, font, colour, caption].join('\n');
      ctx.drawImage(labelPicture(k, key, bw, bh, font, colour, caption), bx, by);
    }
  }

  let remeasure = false;
  function resized(entry) {
    if (measure(entry)) present(null);
    // Once more at the next frame: a new density may reach the page after
    // the new size does.
    if (!remeasure) {
      remeasure = true;
      requestAnimationFrame(() => {
        remeasure = false;
        if (measure(null)) present(null);
      });
    }
  }

  // --- Recordings ---

  function textOut(length) {
    const at = _zw_text_at();
    return decoder.decode(HEAPU8.subarray(at, at + length));
  }

  // The recording of the game so far, a zorbin-sim script.
  function recording() {
    const length = _zw_recording(host());
    const script = textOut(length);
    if (!ended) afterEvent();
    return script;
  }

  function saveRecording(e) {
    e.preventDefault();
    const url = URL.createObjectURL(new Blob([recording()], {type: 'text/plain'}));
    const a = document.createElement('a');
    const when = new Date().toISOString().replace(/[-:]/g, '').replace('T', '-').slice(0, 15);
    a.href = url;
    a.download = 'zorbin-' + when + '.zs';
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(url), 60000);
    if (!ended) canvas.focus();
  }

  function megabytes(n) {
    return (n / (1024 * 1024)).toFixed(1) + ' MiB';
  }

  // Plays a recording on a new program run, as the window's --replay does.
  // Whatever stops it is said in the status line, where each new try
  // begins with a clean line; the game on the screen plays on.
  async function playRecording(file) {
    replayStatus.textContent = '';
    if (file.size > MAX_RECORDING) {
      say(file.name + ' is ' + megabytes(file.size) + ', larger than the ' +
          megabytes(MAX_RECORDING) + ' a recording may have here (zorbin-sim plays it)');
      return;
    }
    let bytes;
    try {
      bytes = new Uint8Array(await file.arrayBuffer());
    } catch (e) {
      say(file.name + ' could not be read: ' + (e && e.message ? e.message : e));
      return;
    }
    try {
      const at = _zw_text(bytes.length);  // may grow the memory: HEAPU8 after it
      HEAPU8.set(bytes, at);
      bytes = null;
      const then = performance.now();
      if (!_zw_replay()) {
        say(file.name + ': ' + textOut(_zw_text_length()));
        return;
      }
      t0 = then;
      replayShown = -1;  // the new replay's state is said whatever the last one's was
      begin();
    } catch (e) {
      say(file.name + ' could not be played: ' + (e && e.message ? e.message : e));
    }
  }

  // A message of the page's own in the status line.
  function say(message) {
    replayStatus.textContent = message;
    if (!ended) canvas.focus();
  }

  let replayShown = 0;
  function showReplay(state) {
    if (state === replayShown) return;
    replayShown = state;
    document.title = textOut(_zw_title());
    if (state === REPLAY.differs) {
      replayStatus.textContent = 'The replay differs from the recording: ' +
          textOut(_zw_replay_failure());
    } else {
      replayStatus.textContent = {
        [REPLAY.none]: '',
        [REPLAY.playing]: 'Playing the recording\u2026',
        [REPLAY.played]: 'The replay went as recorded; the game is yours.',
      }[state];
    }
  }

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
    if (KEEP_FROM_BROWSER.has(c)) e.preventDefault();
    // An auto-repeat is another KeyDown; only the release is a KeyUp.
    _zw_key_down(SOURCE.keyboard, c, host());
    afterEvent();
  }

  function onKeyUp(e) {
    if (ended || menuOpen) return;
    const c = code(e);
    if (!c) return;
    if (KEEP_FROM_BROWSER.has(c)) e.preventDefault();
    _zw_key_up(SOURCE.keyboard, c, host());
    afterEvent();
  }

  // --- Touch controls: the touch screen's source of keys ---
  //
  // A direction pad and Jump press the keys of the game through the host's
  // touch source, which repeats a held button as a held key repeats; Start
  // and Stop are the menu's. Every finger is followed on its own, so right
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

  // Start and Stop as the menu has them.
  function showTouchCommands(status) {
    touchCommands.forEach((b) => {
      b.disabled = !enabled(status, b);
    });
  }

  // --- Gamepads: the gamepad's source of keys ---
  //
  // The pads of the standard mapping are read as they are, the d-pad
  // (buttons 12 to 15), the bottom face button (0), Start (9) and the left
  // stick, and handed to the host, whose rule makes them keys. Pads are
  // read once a frame, and only while one is connected.
  let padFrame = 0;

  function connectedPads() {
    const pads = navigator.getGamepads ? Array.from(navigator.getGamepads()) : [];
    return pads.filter((g) => g && g.connected);
  }

  function readPads() {
    padFrame = 0;
    const pads = connectedPads();
    if (!ended && !menuOpen) {
      const held = [false, false, false, false, false, false];  // up, down, left, right, south, start
      let x = 0;
      let y = 0;
      for (const g of pads) {
        [12, 13, 14, 15, 0, 9].forEach((b, k) => {
          if (g.buttons[b] && g.buttons[b].pressed) held[k] = true;
        });
        // Of several pads, the stick leaning furthest.
        const ax = g.axes[0] || 0;
        const ay = g.axes[1] || 0;
        if (Math.abs(ax) > Math.abs(x)) x = ax;
        if (Math.abs(ay) > Math.abs(y)) y = ay;
      }
      if (_zw_pad(...held, x, y, host())) afterEvent();
    }
    if (pads.length) padFrame = requestAnimationFrame(readPads);
  }

  function watchPads() {
    if (!padFrame) padFrame = requestAnimationFrame(readPads);
  }

  // A browser listening for pads polls for them all the time, a page at
  // rest included: the page listens only once it has the user's attention
  // (a key, a touch, a click), and then looks for a pad already plugged in.
  const ATTENTION = ['keydown', 'pointerdown', 'mousedown', 'touchstart'];
  function listenForPads() {
    for (const type of ATTENTION) removeEventListener(type, listenForPads, true);
    addEventListener('gamepadconnected', watchPads);
    addEventListener('gamepaddisconnected', watchPads);
    watchPads();
  }

  // --- The whole screen ---

  function fullScreen() {
    const root = document.documentElement;
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
      return;
    }
    if (!root.requestFullscreen) return;
    root.requestFullscreen({navigationUI: 'hide'}).then(() => {
      // On a phone the playfield is wider than tall: landscape, where the
      // browser lets the page choose.
      if (coarse.matches && screen.orientation && screen.orientation.lock) {
        screen.orientation.lock('landscape').catch(() => {});
      }
    }, () => {});
  }

  function showFullScreen() {
    const on = !!document.fullscreenElement;
    for (const b of document.querySelectorAll('.full-screen')) {
      b.setAttribute('aria-pressed', String(on));
    }
    resized(null);
  }

  const coarse = matchMedia('(pointer: coarse)');

  // --- The menu ---

  function command(k) {
    closeMenu();
    if (ended) return;
    _zw_menu(k, host());
    afterEvent();
    if (!ended) canvas.focus();
  }

  function enabledItems() {
    return items.filter((item) => !item.classList.contains('disabled'));
  }

  function openMenu(byKeyboard) {
    if (ended || fileButton.disabled || menuOpen) return;
    // The menu takes the keyboard: the game lets go of every held key.
    releaseKeys();
    if (ended) return;
    menuOpen = true;
    fileMenu.hidden = false;
    fileButton.classList.add('open');
    fileButton.setAttribute('aria-expanded', 'true');
    const first = enabledItems()[0];
    if (byKeyboard && first) first.focus();
  }

  function closeMenu() {
    if (!menuOpen) return;
    menuOpen = false;
    fileMenu.hidden = true;
    fileButton.classList.remove('open');
    fileButton.setAttribute('aria-expanded', 'false');
    if (!ended) canvas.focus();
  }

  function menuKey(e) {
    e.preventDefault();
    const on = enabledItems();
    const at = on.indexOf(document.activeElement);
    if (e.keyCode === KEY.F2) {
      // Start's key, with the menu open too: the menu goes, the key goes on.
      closeMenu();
      onKeyDown(e);
    } else if (e.key === 'Escape' || e.key === 'Alt') {
      closeMenu();
    } else if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {
      if (!on.length) return;
      const step = e.key === 'ArrowDown' ? 1 : on.length - 1;
      on[at < 0 ? 0 : (at + step) % on.length].focus();
    } else if (e.key === 'Enter' || e.key === ' ') {
      if (at >= 0) command(Number(on[at].dataset.command));
    } else {
      const item = on.find((i) => i.dataset.key === e.key.toLowerCase());
      if (item) command(Number(item.dataset.command));
    }
  }

  function setUp() {
    addEventListener('keydown', onKeyDown);
    addEventListener('keyup', onKeyUp);
    addEventListener('blur', releaseKeys);
    document.addEventListener('visibilitychange', () => {
      if (document.hidden) releaseKeys();
    });
    fileButton.addEventListener('mousedown', (e) => {
      e.preventDefault();
      if (menuOpen) closeMenu();
      else openMenu(false);
    });
    for (const item of items) {
      item.addEventListener('mousedown', (e) => e.preventDefault());
      item.addEventListener('click', () => {
        if (!item.classList.contains('disabled')) command(Number(item.dataset.command));
      });
    }
    document.addEventListener('mousedown', (e) => {
      if (menuOpen && !fileMenu.contains(e.target) && !fileButton.contains(e.target)) closeMenu();
    });
    document.getElementById('again').addEventListener('click', start);
    document.getElementById('save').addEventListener('click', saveRecording);
    document.getElementById('open').addEventListener('click', (e) => {
      e.preventDefault();
      fileInput.click();
      if (!ended) canvas.focus();
    });
    fileInput.addEventListener('change', () => {
      if (fileInput.files.length) {
        playRecording(fileInput.files[0]).catch((e) => say('The recording could not be played: ' + e));
      }
      fileInput.value = '';
    });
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
    const wholeBox = document.getElementById('whole-scales');
    wholeBox.checked = wholeOnly;
    wholeBox.addEventListener('change', () => {
      wholeOnly = wholeBox.checked;
      keep('zorbin.wholeScales', wholeOnly ? '1' : '0');
      resized(null);
      if (!ended) canvas.focus();
    });
    for (const b of document.querySelectorAll('.full-screen')) {
      // Where the browser cannot give the page the whole screen, no control.
      b.hidden = !document.fullscreenEnabled;
      b.addEventListener('click', (e) => {
        e.preventDefault();
        fullScreen();
      });
    }
    document.addEventListener('fullscreenchange', showFullScreen);
    for (const type of ATTENTION) addEventListener(type, listenForPads, true);
    if (coarse.matches) showTouch(true, false);
    if (typeof ResizeObserver === 'function') {
      const observer = new ResizeObserver((entries) => resized(entries[0]));
      try {
        observer.observe(canvas, {box: 'device-pixel-content-box'});
      } catch (e) {
        observer.observe(canvas);
      }
    }
    addEventListener('resize', () => resized(null));
    // A move to a screen of another density, or a zoom, changes the device
    // pixels under the same layout.
    const density = () => {
      matchMedia('(resolution: ' + (window.devicePixelRatio || 1) + 'dppx)')
          .addEventListener('change', () => {
            resized(null);
            density();
          }, {once: true});
    };
    density();
    window.zorbinPage = {
      stats,
      wakeArmed: () => wake !== 0,
      wakeDue: () => wakeDue,
      ended: () => ended,
      touchShown: () => touchShown,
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
  }

  // --- Start-up ---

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
})();
