// The encoder of the page's animations (animation.js), in a worker of its
// own so that play goes on while it works: each frame's pixels (RGBA) made
// a lossless WebP picture by the browser's own encoder, which gives one at
// quality 1, and its VP8L chunk, the image itself, handed back for the
// animation's container. Where the browser gives anything else (a lossy
// picture, another format, no encoder in a worker), the frame comes back
// with noEncoder and why.
'use strict';

// The VP8L chunk of a WebP file (its tag, size, bytes and the pad to an
// even size), or null where the file holds none.
function losslessChunk(bytes) {
  const riff = String.fromCharCode(...bytes.subarray(0, 4)) +
               String.fromCharCode(...bytes.subarray(8, 12));
  if (bytes.length < 20 || riff !== 'RIFFWEBP') return null;
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  for (let at = 12; at + 8 <= bytes.length;) {
    const name = String.fromCharCode(...bytes.subarray(at, at + 4));
    const size = view.getUint32(at + 4, true);
    if (at + 8 + size > bytes.length) return null;
    if (name === 'VP8L') {
      const chunk = new Uint8Array(8 + size + (size & 1));  // the pad byte 0
      chunk.set(bytes.subarray(at, at + 8 + size));
      return chunk;
    }
    at += 8 + size + (size & 1);
  }
  return null;
}

async function encode(w, h, pixels) {
  if (typeof OffscreenCanvas !== 'function') {
    return {noEncoder: true, error: 'no canvas in a worker'};
  }
  const canvas = new OffscreenCanvas(w, h);
  const ctx = canvas.getContext('2d');
  if (!ctx || typeof canvas.convertToBlob !== 'function') {
    return {noEncoder: true, error: 'no canvas in a worker'};
  }
  ctx.putImageData(new ImageData(new Uint8ClampedArray(pixels.buffer), w, h), 0, 0);
  const blob = await canvas.convertToBlob({type: 'image/webp', quality: 1});
  if (blob.type !== 'image/webp') {
    return {noEncoder: true, error: 'it writes ' + (blob.type || 'no picture') + ', not WebP'};
  }
  const chunk = losslessChunk(new Uint8Array(await blob.arrayBuffer()));
  if (!chunk) return {noEncoder: true, error: 'its WebP pictures are not lossless'};
  return {chunk};
}

onmessage = (e) => {
  const k = e.data.k;
  encode(e.data.w, e.data.h, e.data.pixels).then((answer) => {
    answer.k = k;
    postMessage(answer, answer.chunk ? [answer.chunk.buffer] : []);
  }, (err) => {
    postMessage({k, error: String(err && err.message ? err.message : err)});
  });
};
