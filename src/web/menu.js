// Part of the page's script (page.js says how its parts are joined): the
// menu: File's Start, Stop and Exit, by mouse and by keyboard.

const fileButton = document.getElementById('file-button');
const fileMenu = document.getElementById('file-menu');
const items = Array.from(fileMenu.querySelectorAll('.item'));
let menuOpen = false;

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

function setUpMenu() {
  fileButton.addEventListener('mousedown', (e) => {
    e.preventDefault();
    if (menuOpen) closeMenu();
    else openMenu(false);
  });
  // From the keyboard: Tab to File, then Enter or Space.
  fileButton.addEventListener('click', (e) => {
    if (e.detail === 0 && !menuOpen) openMenu(true);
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
}
