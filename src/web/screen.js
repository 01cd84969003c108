// Part of the page's script (page.js says how its parts are joined): the
// screen. The frame is copied where it changed onto a canvas of the screen's
// own pixels, placed and scaled by the host's rule, the labels drawn over it;
// the canvas follows the viewport, its density and the full screen (where
// the bars go); the links bar folds behind Menu where it is short of room.

const ctx = canvas.getContext('2d', {alpha: false});
const buffer = document.createElement('canvas');
buffer.width = W;
buffer.height = H;
const bctx = buffer.getContext('2d');
const big = document.createElement('canvas');
const gctx = big.getContext('2d');
const menubar = document.getElementById('menubar');
const links = document.getElementById('links');
const ring = document.getElementById('ring');
let frame = null;     // ImageData over the frame in the wasm's memory
// Where the playfield goes on the canvas, in device pixels.
const view = {dw: 0, dh: 0, scale: 1, whole: true, upscale: 1, x: 0, y: 0, w: W, h: H};
// The page's settings, kept in the browser: whole scales only.
let wholeOnly = setting('zorbin.wholeScales') === '1';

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
  const top = menubar.hidden ? r.top : menubar.getBoundingClientRect().bottom;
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
  let band = 0;
  let left = 0;
  let right = 0;
  if (touchShown) {
    const room = touchRoom(r.width, r.height);
    if (portrait) {
      band = Math.round(room.band * dpr);
    } else {
      left = Math.round(room.left * dpr);
      right = Math.round(room.right * dpr);
    }
  }
  const at = _zw_place(Math.max(1, dw - left - right), Math.max(1, ah - band),
                       wholeOnly ? 1 : 0) >> 3;
  const p = (field) => HEAPF64[at + ZorbinPlace[field]];
  const [px, py, w, h, upscale, scale] = ['x', 'y', 'width', 'height', 'upscale', 'scale'].map(p);
  const whole = p('whole');
  const x = left + px;
  // In portrait the playfield stands at the top, the controls below it.
  const y = y0 + (band ? 0 : py);
  if (dw === view.dw && dh === view.dh && canvas.width === dw && canvas.height === dh &&
      scale === view.scale && x === view.x && y === view.y && w === view.w) {
    placeTouch(dpr, portrait, top, bottom);
    return false;
  }
  if (canvas.width !== dw) canvas.width = dw;
  if (canvas.height !== dh) canvas.height = dh;
  Object.assign(view, {dw, dh, scale, whole: whole === 1, upscale, x, y, w, h});
  if (!view.whole) fillBig();
  placeTouch(dpr, portrait, top, bottom);
  Object.assign(ring.style, {left: r.left + x / dpr - 2 + 'px', top: r.top + y / dpr - 2 + 'px',
                             width: w / dpr + 4 + 'px', height: h / dpr + 4 + 'px'});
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
  present(view.whole ? rects : bands(rects));
}

// Between whole scales a browser's smoothing can come out a shade
// different for the same device pixel when it is drawn from a different
// left edge (Firefox steps across a row in fixed point from where the
// drawing starts). The changes are drawn there as bands of whole rows of
// the playfield, one where rows meet or overlap, so that every row is
// drawn from the playfield's left edge, as in a drawing of the whole.
function bands(rects) {
  const rows = rects.map((r) => [r[1], r[1] + r[3]]).sort((a, b) => a[0] - b[0]);
  const out = [];
  for (const row of rows) {
    const top = row[0];
    const bottom = row[1];
    const last = out[out.length - 1];
    if (last && top <= last[1] + last[3]) {
      last[3] = Math.max(last[3], bottom - last[1]);
    } else {
      out.push([0, top, W, bottom - top]);
    }
  }
  return out;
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
// the device pixels that reach into them (onCanvas) are drawn from the
// whole of `big` under the same transform as the whole playfield, clipped
// to them: each comes out as it does in a drawing of the whole, its
// neighbours' colours blended in where it straddles an edge.
function drawPictures(x, y, w, h) {
  const s = view.scale;
  if (view.whole) {
    ctx.imageSmoothingEnabled = false;
    ctx.drawImage(buffer, x, y, w, h, view.x + x * s, view.y + y * s, w * s, h * s);
    return;
  }
  const [cx, cy, cw, ch] = onCanvas(x, y, w, h);
  const u = view.upscale;
  ctx.save();
  ctx.beginPath();
  ctx.rect(cx, cy, cw, ch);
  ctx.clip();
  ctx.setTransform(view.w / (W * u), 0, 0, view.h / (H * u), view.x, view.y);
  ctx.imageSmoothingEnabled = true;
  ctx.imageSmoothingQuality = 'low';
  ctx.drawImage(big, 0, 0);
  ctx.restore();
}

function meets(r, x, y, w, h) {
  return r[0] < x + w && x < r[0] + r[2] && r[1] < y + h && y < r[1] + r[3];
}

// Each label as a picture of its own, made again only when its caption,
// colour, face or size on the screen changes: an opaque black box with
// the caption left and top in it, cut at the box's edges.
function labelPicture(pictures, k, key, bw, bh, font, colour, caption) {
  let p = pictures[k];
  if (p && p.key === key) return p.canvas;
  if (!p) p = pictures[k] = {key: '', canvas: document.createElement('canvas')};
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

// The labels' typeface by the host's rule: the first of its families that
// is installed, the browser's sans-serif where none is.
const LABEL_FACES = ZorbinLabelFamilies.map((f) => '"' + f + '"').concat(['sans-serif']).join(', ');

// Where labels go: a canvas, the playfield's place on it (as `view`), the
// game whose labels they are (its list of them for a scale, and where the
// list is) and their pictures made so far. The game's on the screen:
const screenLabels = {ctx, view, list: (scale) => _zw_list_labels(scale), at: () => _zw_labels(),
                      pictures: []};

// The labels over the pictures, where the rectangles say or all of them;
// returns how many labels there are. On the screen unless `on` says where.
function drawLabels(rects, on) {
  if (!on) on = screenLabels;
  const place = on.view;
  const n = on.list(place.scale);
  const L = ZorbinLabel;
  on.pictures.length = Math.min(on.pictures.length, n);
  const s = place.scale;
  // Between whole scales the pictures reach two device pixels past their
  // rectangles: a label beside one is drawn again too.
  const m = place.whole ? 0 : Math.ceil(2 / s);
  for (let k = 0, base = on.at() >> 2; k < n; k++, base += L.words) {
    const [x, y, w, h, rgb, weight, italic, at, length] =
        [L.x, L.y, L.width, L.height, L.rgb, L.weight, L.italic, L.caption, L.captionLength]
            .map((field) => HEAP32[base + field]);
    if (rects && !rects.some((r) => meets(r, x - m, y - m, w + 2 * m, h + 2 * m))) continue;
    const px = HEAPF32[base + L.fontPixels];
    const bx = Math.round(place.x + x * s);
    const by = Math.round(place.y + y * s);
    const bw = Math.round(place.x + (x + w) * s) - bx;
    const bh = Math.round(place.y + (y + h) * s) - by;
    if (bw <= 0 || bh <= 0) continue;
    const font = (italic ? 'italic ' : '') + weight + ' ' + px + 'px ' + LABEL_FACES;
    const colour = '#' + rgb.toString(16).padStart(6, '0');
    const caption = decoder.decode(HEAPU8.subarray(at, at + length));
    const key = [bw, bh, font, colour, caption].join('\n');
    on.ctx.drawImage(labelPicture(on.pictures, k, key, bw, bh, font, colour, caption), bx, by);
  }
  return n;
}

let remeasure = false;
function resized(entry) {
  fitLinks();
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

// Full screen is the playfield alone, and the touch controls where they
// show: the bars go while it lasts.
function showFullScreen() {
  const on = !!document.fullscreenElement;
  closeMenu();
  closeMore();
  menubar.hidden = on;
  links.hidden = on;
  for (const b of document.querySelectorAll('.full-screen')) {
    b.setAttribute('aria-pressed', String(on));
  }
  resized(null);
}

const coarse = matchMedia('(pointer: coarse)');

// --- The links bar: folded into a menu where it is short of room ---

const linkItems = document.getElementById('link-items');
const more = document.getElementById('more');
// The least room a message of the status line has beside the links.
const MESSAGE_ROOM = 48;

// The links side by side where they fit with the status line's message,
// else behind Menu, the message taking the bar.
function fitLinks() {
  if (links.hidden) return;
  const open = links.classList.contains('open');
  links.classList.remove('folded');
  const style = getComputedStyle(links);
  const room = links.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
  const message = replayStatus.textContent ? parseFloat(style.columnGap) + MESSAGE_ROOM : 0;
  const fold = linkItems.getBoundingClientRect().width + message > room;
  links.classList.toggle('folded', fold);
  if (!fold && open) closeMore();
}

function openMore(byKeyboard) {
  links.classList.add('open');
  more.setAttribute('aria-expanded', 'true');
  if (byKeyboard) linkItems.querySelector('a, input').focus();
}

// Closes the folded links' list; true if it was open.
function closeMore() {
  if (!links.classList.contains('open')) return false;
  links.classList.remove('open');
  more.setAttribute('aria-expanded', 'false');
  if (linkItems.contains(document.activeElement)) more.focus();
  return true;
}

function setUpLinks() {
  more.addEventListener('click', (e) => {
    if (links.classList.contains('open')) closeMore();
    else openMore(e.detail === 0);
  });
  // A link of the list used, or a touch or click elsewhere, closes it.
  linkItems.addEventListener('click', (e) => {
    if (e.target.closest('a')) closeMore();
  });
  addEventListener('pointerdown', (e) => {
    if (!links.contains(e.target)) closeMore();
  }, true);
  // The whole message where it is cut, for a pointer resting on it; a new
  // message may fold the links.
  new MutationObserver(() => {
    replayStatus.title = replayStatus.textContent;
    fitLinks();
  }).observe(replayStatus, {childList: true, characterData: true, subtree: true});
}

// The whole-scales box, the full-screen controls, and the canvas's size
// followed as the viewport and its density change.
function setUpScreen() {
  setUpLinks();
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
}
