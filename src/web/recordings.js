// Part of the page's script (page.js says how its parts are joined): the
// recordings: the game so far handed out, a recording played.

const replayStatus = document.getElementById('replay');
const fileInput = document.getElementById('file');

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

// Plays a recording on a new program run, as the window's --replay does.
// Whatever stops it is said in the status line, where each new try
// begins with a clean line; the game on the screen plays on.
async function playRecording(file) {
  replayStatus.textContent = '';
  // A file past the largest recording a replay takes is refused before it
  // is read, in the words the replay itself refuses it with
  // (ZorbinRecording comes from the game's own limit and message).
  if (file.size > ZorbinRecording.maxBytes) {
    say(file.name + ': ' + ZorbinRecording.tooLarge);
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

function setUpRecordings() {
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
}
