'use strict';
// The launcher's page: one document with three screens (boot, sign-in, app).
//
// The map, section by section in file order: the state a section owns (all
// of it declared under State); the commands, server paths and events it
// uses; its entry functions.
// - Server paths and records: PATHS, galleryPath, LOST_SESSION.
// - Pure helpers: str, esc, fmtMB, fmtDate, initials, hue, fallbackBg, cssUrl, isWebUrl.
// - Shell wrappers: invoke, api (qv_api), listen, windowCall, windowAsks, openUrl.
// - State: S, LIVE, GX, IDLE, UPD, playing, keyHolds, timers, the busy marks'
//   legend; store (web storage "qv.*"); epochCheck; game().
// - DOM helpers and widgets: hideAnim, showAnim, showScreen, toast, holdKeys
//   and releaseKeys (the layers that hold the keyboard), modal, confirmBox,
//   setBusy, bgImage, paintAvatar, refill, passFocus.
// - Title bar: the window's minimize, toggleMaximize, close, isMaximized and
//   onResized; wireTitlebar, syncWinMax.
// - Views, chip and menu: S.view; setView, moveNavInd, renderChip, closeUserMenu, wireMenu.
// - Idle mode: IDLE; the window's isMinimized; updateIdle, isIdle.
// - Library load, boot, app entry and reset: "/qv/library", app_version,
//   qv_has_session, "qv://progress", games_hide_shortcuts, the four timers;
//   loadLibrary, boot, enterApp, resetState, renderAll.
// - Sign-in, registration and account: S.account, S.ruMonth, S.coversAsking;
//   "/qv/login", "/qv/register", "/qv/forgot", "/qv/reset", "/qv/logout",
//   "/qv/me", "/qv/account/update", "/qv/account/avatar" (and "/remove"),
//   "/qv/account/tiktok", "/qv/discord/link", "/qv/discord/unlink", qv_get of
//   "/qv/games" (the cover wall), qv_discord_login, qv_discord_cancel;
//   showAuth, signOut, renderAccount, askTiktok, wireAccount.
// - Launcher update card: UPD; launcher_update_check, app_version,
//   launcher_update_install, "qv://self-update"; checkSelfUpdate, wireUpdCard.
// - Game library and grid: S.games, S.local, S.remote, S.sel, S.pendingLink;
//   game_local, game_remote, deep_link_take, "qv://deep-link"; refreshLocal,
//   refreshRemote, orderedGames, renderList, takeLink, wireGames.
// - Game detail and lifecycle: S.busy, S.prog, S.media, S.heroFor, playing;
//   game_install, game_uninstall, game_close, game_launch; renderDetail,
//   renderAction, renderAbout, install, uninstall, play.
// - Game media and setup guides: GX; qv_get of "/qv/games/<id>/gallery",
//   "/qv/guides", download_files, reveal_path, "qv://dl"; gxGameChanged,
//   setGameTab, openLightbox, closeLightbox, gxDownload, wireMedia.
// - LIVE view and heartbeat: LIVE; "/qv/live/beat", "/qv/live/list";
//   liveBeat, loadLive, renderLive, wireLive.
// - Wiring: wireWindow, wireLinks, wireValidity; then the start, one flat
//   list of every wiring step, and boot().
//
// Every text is written as its Thai source and passes through tr; every
// server failure shown passes through trMsg (i18n.js). Outside text reaches
// the document only as text content or through esc.

// The shell object, read once. Its members are looked up at each use, so the
// page always calls what the shell offers at that moment.
const T = globalThis.__SHELL__;

// ---------------------------------------------------------------------------
// Server paths and records
//
// Every post goes through the back end's qv_api, which adds the saved session
// and keeps it out of the page's sight; the public catalogue and the gallery
// are read through qv_get. Every reply is {success, ...}; a failure carries
// code (upper snake case) and, usually, a Thai message.
//
// Records the page reads (other members are ignored):
//   account: username, email, avatar, customAvatar, hasPassword,
//            discord {id, name, avatar}, tiktok, tiktokChangeAt, dev, beta, rankup[]
//   game:    id, name, tagline, description, cover, screenshots[], video, tags[],
//            status, productName, exe, updater, pubkey, played {n30, lastAt}
//   LIVE entry: tiktok, name, avatar, game {id, name, cover}, viewers, liveSince, mine
//   gallery image: id, url, thumb, name;  guide topic: id, title, body, video
const PATHS = {
  login: '/qv/login',
  register: '/qv/register',
  forgot: '/qv/forgot',
  reset: '/qv/reset',
  library: '/qv/library',
  me: '/qv/me',
  logout: '/qv/logout',
  tiktok: '/qv/account/tiktok',
  accountUpdate: '/qv/account/update',
  avatar: '/qv/account/avatar',
  avatarRemove: '/qv/account/avatar/remove',
  discordLink: '/qv/discord/link',
  discordUnlink: '/qv/discord/unlink',
  guides: '/qv/guides',
  liveBeat: '/qv/live/beat',
  liveList: '/qv/live/list',
  games: '/qv/games',
};
// A game id from the server may hold "/" or "?": it travels percent-encoded.
function galleryPath(id) {
  return '/qv/games/' + encodeURIComponent(String(id)) + '/gallery';
}
// Failure codes the page acts on rather than only shows.
const LOST_SESSION = ['NO_SESSION', 'BANNED'];

// ---------------------------------------------------------------------------
// Pure helpers (no DOM, no storage); node's tests load them.

// Null or undefined as the empty text, anything else as its text.
const str = (v) => (v === null || v === undefined ? '' : String(v));

function esc(s) {
  return str(s).replace(/[&<>"']/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' })[c]);
}

function fmtMB(n) {
  const mb = Number(n) / 1048576;
  return (Number(n) > 104857600 ? mb.toFixed(0) : mb.toFixed(1)) + ' MB';
}

function currentLocale() {
  return typeof qvLang === 'object' ? qvLang.locale() : 'th-TH';
}

// A date the platform cannot read gives the empty text instead of throwing.
function fmtDate(iso, locale) {
  const d = new Date(iso);
  if (iso === null || iso === undefined || iso === '' || Number.isNaN(d.getTime())) return '';
  return new Intl.DateTimeFormat(locale || currentLocale(), { day: 'numeric', month: 'short', year: 'numeric' }).format(d);
}

function initials(name) {
  const s = (name === null || name === undefined ? '?' : String(name))
    .replace(/^jx-/i, '')
    .replace(/[^A-Za-z0-9ก-๙ ]/g, '');
  const words = s.split(' ').filter(Boolean).slice(0, 2);
  return words.map((w) => Array.from(w)[0].toUpperCase()).join('') || 'QV';
}

function hue(text) {
  const s = str(text);
  let h = 0;
  for (let i = 0; i < s.length; i++) h = (h * 31 + s.charCodeAt(i)) % 360;
  return h;
}

function fallbackBg(g) {
  const h = hue(g && g.id);
  return `radial-gradient(ellipse at 70% 30%, hsl(${h}, 55%, 20%), transparent 60%), linear-gradient(135deg, #1a0709, #070708)`;
}

// A picture address as a CSS url(): characters that could end the quoted
// value or the declaration are percent-encoded.
function cssUrl(url) {
  return 'url("' + String(url).replace(/["\\\n\r\f]/g, (c) => '%' + c.charCodeAt(0).toString(16).toUpperCase().padStart(2, '0')) + '")';
}

// Only web addresses leave the page for the default browser.
function isWebUrl(url) {
  try {
    const u = new URL(String(url));
    return u.protocol === 'https:' || u.protocol === 'http:';
  } catch (e) {
    return false;
  }
}

// ---------------------------------------------------------------------------
// Shell wrappers

function invoke(cmd, args) {
  try {
    return Promise.resolve(T.core.invoke(cmd, args || {}));
  } catch (e) {
    return Promise.reject(e);
  }
}

// A post to the maker's server. The back end answers failures as replies; a
// call the shell itself refuses becomes a reply of the same shape, so every
// caller handles one.
function api(path, body) {
  return invoke('qv_api', { path, body: body || {} }).then(
    (r) => (r && typeof r === 'object' ? r : { success: false, code: 'BAD_RESPONSE' }),
    (e) => ({ success: false, code: '', message: String(e) }));
}

function listen(name, handler) {
  try {
    return Promise.resolve(T.event.listen(name, handler)).catch(() => null);
  } catch (e) {
    return Promise.resolve(null);
  }
}

function currentWindow() {
  return T.window.getCurrentWindow();
}

// Calls a window operation without waiting; a failure does no harm.
function windowCall(op) {
  try {
    Promise.resolve(currentWindow()[op]()).catch(() => {});
  } catch (e) { /* no such window operation here */ }
}

async function windowAsks(op) {
  try {
    return !!(await currentWindow()[op]());
  } catch (e) {
    return false;
  }
}

function openUrl(url) {
  if (!isWebUrl(url)) return Promise.reject(new Error('not a web address'));
  try {
    return Promise.resolve(T.opener.openUrl(String(url)));
  } catch (e) {
    return Promise.reject(e);
  }
}

// ---------------------------------------------------------------------------
// State

const store = {
  get(key) {
    try { return globalThis.localStorage.getItem('qv.' + key); } catch (e) { return null; }
  },
  set(key, value) {
    try { globalThis.localStorage.setItem('qv.' + key, String(value)); } catch (e) { /* kept for this page only */ }
  },
};

// Maps keyed by server ids have no prototype, so an id such as "__proto__"
// is an ordinary key.
const idMap = () => Object.create(null);

// S: the signed-in account, the catalogue with each game's local, remote and
// busy state, the selection and view, and what the shared widgets remember.
const S = {
  account: null,
  games: [],
  local: idMap(),
  remote: idMap(),
  busy: idMap(),
  prog: idMap(),
  sel: store.get('sel'),
  view: 'library',
  media: 0,
  // Each sign-out or lost session starts a new epoch; answers that were
  // asked for in an older one are dropped instead of refilling the emptied
  // state. Each app entry has its number, so an overtaken one stops.
  epoch: 0,
  entry: 0,
  openModal: null, // the open modal's close function
  progressHeard: false, // "qv://progress" is subscribed (boot may run again)
  coversAsking: false, // the sign-in cover wall's catalogue read runs
  ruMonth: null, // the rank-up month the user chose
  pendingLink: null, // a deep link not yet opened (the app not shown)
  lastFocusLoad: 0, // when a window focus last reloaded the library
  heroFor: null, // the game whose media the hero shows
  thumbSig: null, // what the hero's thumbnails and badges were drawn from
  badgeSig: null,
};
// LIVE: the live list of the last load and the heartbeat's last report and pause.
const LIVE = { list: [], at: 0, loading: false, beatGame: null, beatAt: 0, pausedUntil: 0 };
// GX: the game tab shown, the gallery and guides cached per game, the lightbox's picture.
const GX = { tab: 'about', for: null, gallery: idMap(), guides: idMap(), lb: 0, busy: false };
// IDLE: what decides the idle mode besides the document's visibility and a running game.
const IDLE = { focused: true, minimized: false };
// UPD: the launcher update on offer and the running version, whether its
// install runs (busy; the card carries it as its data-busy mark), and the
// download's last percentage (null while none runs).
const UPD = { info: null, current: '', busy: false, pct: null };
// playing: game id → true while its play runs (the others closed, then the
// launch), then the launch's time until the local state shows it running.
const playing = idMap();
// The layers that hold the keyboard, { layer, opener }, the newest last, and
// what they made inert.
const keyHolds = [];
const madeInert = new Set();
// (What a widget remembers of one element, such as the picture it shows, is
// kept beside the widget in a WeakMap keyed by that element.)

// The busy marks, one for each kind of work that must not run twice:
//   S.busy[id]   the game installs, updates or uninstalls (kept across a sign-out);
//   playing[id]  the game is being started;
//   GX.busy      a picture download runs (one in the whole page);
//   UPD.busy     the launcher's own update installs.

// The app's four interval timers: app entry starts them, leaving the app stops them.
const timers = { local: null, remote: null, library: null, live: null };

// Taken before a wait, the check it gives tells afterwards whether the epoch
// still holds: an answer asked for before a sign-out or a lost session is
// then dropped instead of refilling the emptied state. A game's install,
// uninstall and play take none: they run on this PC whoever is signed in,
// and their end must always clear the game's busy marks (which a sign-out
// keeps) and tell how it went.
function epochCheck() {
  const asked = S.epoch;
  return () => asked === S.epoch;
}

function game() {
  return S.games.find((g) => g.id === S.sel) || S.games[0] || null;
}

// ---------------------------------------------------------------------------
// DOM helpers and widgets

const $ = (id) => document.getElementById(id);

function el(tag, props, ...children) {
  const n = document.createElement(tag);
  if (props) for (const [k, v] of Object.entries(props)) {
    if (k === 'text') n.textContent = v;
    else if (k === 'class') n.className = v;
    else n.setAttribute(k, v);
  }
  n.append(...children);
  return n;
}

// Replaces a box's content; the focused node, found again by its id in the
// new content, keeps the focus (a dialog gives it back to a redrawn opener).
function refill(box, ...nodes) {
  const had = box.contains(document.activeElement) ? document.activeElement.id : '';
  box.replaceChildren(...nodes);
  const again = had ? document.getElementById(had) : null;
  if (again && box.contains(again)) again.focus();
}

function icon(name, cls) {
  const ns = 'http://www.w3.org/2000/svg';
  const svg = document.createElementNS(ns, 'svg');
  svg.setAttribute('class', 'ic' + (cls ? ' ' + cls : ''));
  const use = document.createElementNS(ns, 'use');
  use.setAttribute('href', '#i-' + name);
  svg.appendChild(use);
  return svg;
}

function setBusy(btn, on) {
  if (!btn) return;
  btn.disabled = !!on;
  btn.classList.toggle('busy', !!on);
}

// `failed`, when given, runs if the picture cannot be loaded and is still the one wanted.
function bgImage(node, url, g, failed) {
  if (!node) return;
  node.style.background = fallbackBg(g);
  bgWanted.set(node, url || null);
  if (!url) return;
  const img = new Image();
  // Painted only once loaded, and only if no newer picture was asked for.
  img.onload = () => {
    if (bgWanted.get(node) === url) node.style.background = `center / cover no-repeat ${cssUrl(url)}`;
  };
  if (failed) img.onerror = () => { if (bgWanted.get(node) === url) failed(); };
  img.src = url;
}
const bgWanted = new WeakMap();

function paintAvatar(node, a) {
  if (!node) return;
  const name = a && a.username ? String(a.username) : '';
  const letter = name ? Array.from(name)[0].toUpperCase() : '?';
  const url = a && a.avatar ? String(a.avatar) : '';
  if (!url) {
    avatarShown.delete(node);
    node.textContent = letter;
    return;
  }
  if (avatarShown.get(node) === url && node.querySelector('img')) return;
  avatarShown.set(node, url);
  const img = el('img', { alt: '' });
  img.onerror = () => {
    if (avatarShown.get(node) !== url) return;
    avatarShown.delete(node);
    node.textContent = letter;
  };
  img.src = url;
  node.replaceChildren(img);
}
const avatarShown = new WeakMap();

// Exit animations: the element is hidden at once (so its state is always
// current) and keeps "leaving" for 380 ms, during which the style sheet
// still paints it.
const leaveTimers = new WeakMap();
function hideAnim(node, done) {
  if (!node || node.hidden) return;
  node.hidden = true;
  releaseKeys(node);
  clearTimeout(leaveTimers.get(node));
  node.classList.add('leaving');
  leaveTimers.set(node, setTimeout(() => {
    leaveTimers.delete(node);
    node.classList.remove('leaving');
    if (node.hidden && done) done();
  }, 380));
}

function showAnim(node) {
  if (!node) return;
  clearTimeout(leaveTimers.get(node));
  leaveTimers.delete(node);
  node.classList.remove('leaving');
  node.hidden = false;
}

// Focus inside `from`, which is about to hide, goes to `to`: what brings it back.
function passFocus(from, to) {
  if (from.contains(document.activeElement)) to.focus();
}

const SCREENS = ['boot', 'auth', 'app'];
function showScreen(id) {
  for (const s of SCREENS) (s === id ? showAnim : hideAnim)($(s));
}

function toast(msg, kind, quiet) {
  if (!quiet) SFX.play(kind === 'err' ? 'err' : kind === 'ok' ? 'ok' : 'info');
  const box = $('toasts');
  const before = [];
  for (const t of box.children) if (!t.classList.contains('out')) before.push([t, t.getBoundingClientRect().top]);
  const node = el('div', { class: 'toast' + (kind === 'err' || kind === 'ok' ? ' ' + kind : '') });
  node.textContent = str(msg);
  box.appendChild(node);
  for (const [t, top] of before) {
    const dy = top - t.getBoundingClientRect().top;
    if (dy) t.animate([{ transform: `translateY(${dy}px)` }, { transform: 'none' }], { duration: 280, easing: 'cubic-bezier(0.2, 0.8, 0.2, 1)' });
  }
  setTimeout(() => {
    node.style.marginTop = -(node.offsetHeight + 10) + 'px';
    node.classList.add('out');
    setTimeout(() => node.remove(), 320);
  }, kind === 'err' ? 6000 : 3500);
  return node;
}

// Layers that hold the keyboard (the modal and the picture viewer): the
// newest one alone takes keys. The page behind it is inert, focus moves into
// it at once, Tab and Shift+Tab go round inside it, and when it hides
// (hideAnim lets go) focus goes back to the control that had it before. What is painted above it (the
// title bar, the toasts, the update card above the viewer) stays live, so the
// mouse reaches it as before.
const stackLevel = (n) => Number.parseInt(getComputedStyle(n).zIndex, 10) || 0;

function applyInert() {
  for (const n of madeInert) n.inert = false;
  madeInert.clear();
  const top = keyHolds[keyHolds.length - 1];
  if (!top) return;
  const level = stackLevel(top.layer);
  for (const n of document.body.children) {
    if (!(n instanceof HTMLElement) || n.inert || n.contains(top.layer) || stackLevel(n) > level) continue;
    n.inert = true;
    madeInert.add(n);
  }
}

function tabStops(layer) {
  return Array.from(layer.querySelectorAll('a[href], button, input, select, textarea, [tabindex]')).filter((n) =>
    !n.disabled && n.tabIndex >= 0 && n.getClientRects().length > 0 && getComputedStyle(n).visibility !== 'hidden');
}

// `first`: what takes the focus, else the layer's first tab stop.
function holdKeys(layer, first) {
  if (!keyHolds.some((h) => h.layer === layer)) {
    keyHolds.push({ layer, opener: document.activeElement });
    applyInert();
  }
  const target = first || tabStops(layer)[0];
  if (target) target.focus();
  else {
    layer.tabIndex = -1;
    layer.focus();
  }
}

function releaseKeys(layer) {
  const i = keyHolds.findIndex((h) => h.layer === layer);
  if (i < 0) return;
  const [hold] = keyHolds.splice(i, 1);
  applyInert();
  // Focus the user took elsewhere (a title-bar button) stays there.
  const now = document.activeElement;
  const lost = !now || now === document.body || layer.contains(now);
  if (i === keyHolds.length && lost && hold.opener && hold.opener.isConnected) hold.opener.focus();
}

function cycleHeldTab(e) {
  const top = keyHolds[keyHolds.length - 1];
  // WebKitGTK names Shift+Tab (X's ISO_Left_Tab) "Unidentified"; its code is still Tab.
  if (!top || (e.key !== 'Tab' && e.code !== 'Tab') || e.altKey || e.ctrlKey || e.metaKey) return;
  e.preventDefault();
  const stops = tabStops(top.layer);
  if (!stops.length) return;
  const n = stops.length;
  const i = stops.indexOf(document.activeElement);
  stops[i < 0 ? (e.shiftKey ? n - 1 : 0) : (i + (e.shiftKey ? n - 1 : 1)) % n].focus();
}

// The one modal dialog. Opening one closes the open one first.
function modal(html, bind, opts) {
  const o = opts || {};
  if (S.openModal) S.openModal();
  const back = $('modal');
  const box = $('modalBox');
  box.innerHTML = html;
  showAnim(back);
  SFX.play('open');
  box.classList.remove('pop');
  void box.offsetWidth; // restarts the pop animation when one modal replaces another
  box.classList.add('pop');
  let closed = false;
  const onKey = (e) => { if (e.key === 'Escape' && !o.sticky) close(); };
  const onBack = (e) => { if (e.target === back && !o.sticky) close(); };
  function close() {
    if (closed) return;
    closed = true;
    if (S.openModal === close) S.openModal = null;
    document.removeEventListener('keydown', onKey);
    back.removeEventListener('click', onBack);
    // Emptied only if no newer modal has taken the backdrop meanwhile.
    hideAnim(back, () => box.replaceChildren());
    if (o.onClose) o.onClose();
  }
  S.openModal = close;
  document.addEventListener('keydown', onKey);
  back.addEventListener('click', onBack);
  if (bind) bind(box, close);
  // The first field, else the button marked safe (a confirmation's Cancel).
  holdKeys(back, box.querySelector('input, textarea, select') || box.querySelector('[data-safe]'));
  return close;
}

function confirmBox(title, text, okLabel, danger) {
  return new Promise((resolve) => {
    let answer = false;
    const html = `<h3>${esc(tr(title))}</h3><p>${esc(tr(text))}</p>` +
      `<div class="modal-acts"><button type="button" class="btn ghost" data-answer="no" data-safe>${esc(tr('ยกเลิก'))}</button>` +
      `<button type="button" class="btn ${danger ? 'danger' : 'primary'}" data-answer="yes">${esc(tr(okLabel))}</button></div>`;
    modal(html, (box, close) => {
      box.querySelector('[data-answer="no"]').addEventListener('click', () => { answer = false; close(); });
      box.querySelector('[data-answer="yes"]').addEventListener('click', () => { answer = true; close(); });
    }, { onClose: () => resolve(answer) });
  });
}

// ---------------------------------------------------------------------------
// Title bar

async function syncWinMax() {
  const max = await windowAsks('isMaximized');
  const btn = $('winMax');
  btn.querySelector('use').setAttribute('href', max ? '#i-win-restore' : '#i-win-max');
  btn.title = tr(max ? 'ย่อกลับ' : 'ขยายเต็มจอ');
}

function wireTitlebar() {
  $('winMin').addEventListener('click', () => windowCall('minimize'));
  $('winMax').addEventListener('click', () => windowCall('toggleMaximize'));
  $('winClose').addEventListener('click', () => windowCall('close'));
  syncWinMax();
  try {
    Promise.resolve(currentWindow().onResized(() => syncWinMax())).catch(() => {});
  } catch (e) { /* no resize notices: the button is synced on language changes only */ }
}

// ---------------------------------------------------------------------------
// Views, navigation indicator, user chip and menu

const VIEWS = { library: 'vLibrary', live: 'vLive', account: 'vAccount' };

function heroVideo() {
  return $('heroMedia').querySelector('video:not(.leaving)');
}

function playHeroVideo(on) {
  const v = heroVideo();
  if (!v) return;
  if (on) Promise.resolve(v.play()).catch(() => {});
  else v.pause();
}

function setView(v) {
  closeUserMenu();
  if (!Object.prototype.hasOwnProperty.call(VIEWS, v)) return;
  if (S.view === v && !$('app').hidden) return;
  S.view = v;
  for (const b of $('tabs').querySelectorAll('button[data-view]')) b.classList.toggle('on', b.dataset.view === v);
  moveNavInd();
  for (const [name, id] of Object.entries(VIEWS)) (name === v ? showAnim : hideAnim)($(id));
  playHeroVideo(v === 'library' && !isIdle());
  if (v === 'account') renderAccount();
  else if (v === 'live') { renderLive(); loadLive(); }
}

function moveNavInd() {
  const on = $('tabs').querySelector('button.on');
  if (!on) return;
  $('navInd').style.transform = `translateY(${on.offsetTop + (on.offsetHeight - 34) / 2}px)`;
}

function subLine(a) {
  if (a.tiktok) return '@' + a.tiktok;
  if (a.discord && a.discord.name) return a.discord.name;
  return tr('ยังไม่ได้ตั้งชื่อ TikTok');
}

function renderChip() {
  const a = S.account;
  if (!a) return;
  for (const id of ['chipAvatar', 'sideAvatar', 'menuAvatar']) paintAvatar($(id), a);
  const name = a.username ? String(a.username) : '';
  $('chipName').textContent = name;
  $('menuName').textContent = name;
  const sub = subLine(a);
  $('chipSub').textContent = sub;
  $('menuSub').textContent = a.email ? String(a.email) : sub;
}

function toggleUserMenu() {
  const menu = $('userMenu');
  const opening = menu.hidden;
  (opening ? showAnim : hideAnim)(menu);
  $('userChip').setAttribute('aria-expanded', opening ? 'true' : 'false');
  SFX.play(opening ? 'open' : 'close');
}

function closeUserMenu() {
  const menu = $('userMenu');
  // Focus inside the menu would go with it: it goes back to the chip.
  passFocus(menu, $('userChip'));
  hideAnim(menu);
  $('userChip').setAttribute('aria-expanded', 'false');
}

function markSeg(seg, attr, value) {
  seg.dataset.on = value;
  for (const b of seg.querySelectorAll(`[${attr}]`)) {
    const on = b.getAttribute(attr) === value;
    b.classList.toggle('on', on);
    b.setAttribute('aria-checked', on ? 'true' : 'false');
  }
}
const markLang = () => markSeg($('langSeg'), 'data-lang', qvLang.get());
const markSfx = () => markSeg($('sfxSeg'), 'data-sfx', SFX.isOn() ? 'on' : 'off');

function onLangChange() {
  markLang();
  syncWinMax();
  const forgot = $('fForgot');
  if (forgot && !forgot.hidden) $('forgotBtn').textContent = tr($('forgotStep2').hidden ? 'ส่งรหัสไปที่อีเมล' : 'ตั้งรหัสผ่านใหม่');
  if (S.account) {
    renderAll();
    renderAccount();
    renderLive();
  }
}

// ---------------------------------------------------------------------------
// Idle mode: nobody is looking, so the page holds every animation still.

function isIdle() {
  return document.body.classList.contains('idle');
}

async function updateIdle() {
  IDLE.minimized = await windowAsks('isMinimized');
  const gameOn = Object.values(S.local).some((l) => l && l.running);
  const idle = document.hidden || IDLE.minimized || (!IDLE.focused && gameOn);
  if (idle === isIdle()) return;
  document.body.classList.toggle('idle', idle);
  playHeroVideo(!idle && S.view === 'library');
}

// ---------------------------------------------------------------------------
// Library load, boot, app entry and reset

async function loadLibrary() {
  const still = epochCheck();
  const r = await api(PATHS.library);
  if (!still()) return r;
  if (r.success) {
    S.account = r.account || null;
    S.games = Array.isArray(r.games) ? r.games : [];
  } else if (LOST_SESSION.includes(r.code) && !$('app').hidden) {
    resetState();
    toast(trMsg(r), 'err');
    showAuth('login');
  }
  return r;
}

function onProgress(e) {
  const p = e && e.payload;
  if (!p || typeof p !== 'object' || typeof p.game !== 'string') return;
  S.prog[p.game] = p;
  if (p.game === S.sel) renderAction();
  renderList();
}

async function boot() {
  invoke('app_version').then((v) => { $('appVersion').textContent = 'QV-GAME v' + v; }, () => {});
  // The retry runs boot again; one subscription serves every run.
  if (!S.progressHeard) {
    S.progressHeard = true;
    listen('qv://progress', onProgress);
  }
  let saved = false;
  try { saved = !!(await invoke('qv_has_session')); } catch (e) { saved = false; }
  if (saved) {
    const r = await loadLibrary();
    if (r.success) { enterApp(); return; }
    if (r.code === 'OFFLINE') { bootOffline(trMsg(r)); return; }
    if (r.message && r.code !== 'NO_SESSION') toast(trMsg(r), 'err');
  }
  showAuth('login');
}

function bootLogo() {
  return el('img', { class: 'boot-logo', src: 'assets/qv-logo.png', alt: 'KORVATH' });
}

function bootOffline(message) {
  const retry = el('button', { type: 'button', id: 'bootRetry', class: 'btn primary', text: tr('ลองใหม่') });
  retry.addEventListener('click', () => {
    $('boot').replaceChildren(bootLogo(), el('div', { class: 'spinner' }));
    boot();
  });
  $('boot').replaceChildren(bootLogo(), el('p', { class: 'boot-msg', text: message }), retry);
}

const wait = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function enterApp() {
  const mine = ++S.entry;
  const still = epochCheck();
  // Which games are installed decides the grid's order: wait for it, a little.
  await Promise.race([Promise.resolve(refreshLocal()).catch(() => {}), wait(1500)]);
  // Overtaken by a sign-out, a lost session or a newer entry.
  if (mine !== S.entry || !still()) return;
  showScreen('app');
  if (!S.games.some((g) => g.id === S.sel)) {
    const first = orderedGames()[0];
    S.sel = first ? first.id : null;
  }
  renderAll();
  requestAnimationFrame(moveNavInd);
  refreshRemote();
  const productNames = S.games.map((g) => g.productName).filter((p) => typeof p === 'string' && p !== '');
  invoke('games_hide_shortcuts', { productNames }).catch(() => {});
  stopTimers();
  startTimers();
  loadLive();
  checkSelfUpdate();
  takeLink();
}

function startTimers() {
  timers.local = setInterval(async () => {
    await refreshLocal();
    liveBeat();
    updateIdle();
  }, 4000);
  timers.remote = setInterval(refreshRemote, 600000);
  timers.library = setInterval(async () => {
    await loadLibrary();
    renderAll();
  }, 300000);
  timers.live = setInterval(() => {
    if (S.view === 'live' || Date.now() - LIVE.at > 44000) loadLive();
  }, 15000);
}

function stopTimers() {
  for (const k of Object.keys(timers)) {
    clearInterval(timers[k]);
    timers[k] = null;
  }
}

function resetState() {
  S.epoch++;
  stopTimers();
  S.account = null;
  S.games = [];
  S.local = idMap();
  S.remote = idMap();
  S.prog = idMap();
  Object.assign(LIVE, { list: [], at: 0, beatGame: null, beatAt: 0, pausedUntil: 0 });
  renderLive();
  GX.guides = idMap();
  $('guidesBox').replaceChildren();
  if (S.openModal) S.openModal();
  $('heroMedia').replaceChildren();
}

function renderAll() {
  renderChip();
  renderList();
  renderDetail();
  if (S.view === 'account') renderAccount();
}

// ---------------------------------------------------------------------------
// Sign-in, registration and account
//
// The sign-in screen's three forms, the Discord sign-in, the common step into
// the app, and the account view with its dialogs. The back end keeps the
// session: a sign-in only has to load the library afterwards, a sign-out only
// has to post "/qv/logout".

const AUTH_FORMS = { login: 'fLogin', register: 'fRegister', forgot: 'fForgot' };
const AVATAR_TYPES = ['image/png', 'image/jpeg', 'image/webp'];
const AVATAR_MAX_BYTES = 20 * 1024 * 1024;
const AVATAR_SIDE = 256;
const AVATAR_MAX_CHARS = 90000;
const LINK_POLL_MS = 3000;
const LINK_WAIT_MS = 600000;

// Pure rules of the account view (node's tests load them).

// The centred square of a picture: what the profile picture keeps.
function squareCrop(w, h) {
  const side = Math.min(w, h);
  return { sx: (w - side) / 2, sy: (h - side) / 2, side };
}

// The picture's data address: WEBP when the platform can write it, else
// JPEG, made smaller in steps while it is too long for the server.
// `encode(type, quality)` gives a data address.
function avatarData(encode) {
  let d = encode('image/webp', 0.86);
  if (!String(d).startsWith('data:image/webp')) d = encode('image/jpeg', 0.86);
  for (const q of [0.75, 0.6, 0.45]) if (d.length > AVATAR_MAX_CHARS) d = encode('image/jpeg', q);
  return d;
}

// The edit form's request: the current password always, and only the
// fields that changed. `changed` false means there is nothing to post.
function accountChanges(values, a) {
  const body = { currentPassword: a && a.hasPassword ? str(values.currentPassword) : '' };
  const username = str(values.username).trim();
  const email = str(values.email).trim();
  if (username !== str(a && a.username)) body.username = username;
  if (email !== str(a && a.email)) body.email = email;
  const pw = str(values.newPassword);
  if (pw !== '') body.newPassword = pw;
  return { body, changed: Object.keys(body).length > 1 };
}

// "YYYYMM" of a local date.
function monthOf(d) {
  return String(d.getFullYear()) + String(d.getMonth() + 1).padStart(2, '0');
}

// The month before a "YYYYMM" month, in the same form.
function monthBefore(month) {
  const y = Number(String(month).slice(0, 4));
  const m = Number(String(month).slice(4, 6));
  return m <= 1 ? String(y - 1) + '12' : String(y) + String(m - 1).padStart(2, '0');
}

function monthDate(month) {
  return new Date(Number(String(month).slice(0, 4)), Number(String(month).slice(4, 6)) - 1, 1);
}

const num = (v) => (Number.isFinite(Number(v)) ? Number(v) : 0);

// The remembered month while the list still holds it, else the newest.
function pickMonth(list, remembered) {
  return list.find((m) => m && m.month === remembered) || list[0];
}

// The status badge: text (Thai source) and class.
function rankupBadge(status, running) {
  if (status === 'upgrade') return { text: 'เลื่อนระดับแล้ว', cls: 'ok' };
  if (status === 'keep') return { text: 'รักษาระดับชั้นได้แล้ว', cls: 'ok' };
  if (status === 'below') return running ? { text: 'ยังไม่ถึงเป้ารักษาระดับชั้น', cls: 'warn' } : { text: 'รักษาระดับชั้นไม่ได้', cls: 'bad' };
  return { text: '—', cls: '' };
}

// How full a bar is, in per cent with one decimal; nothing without a target.
function fillPct(value, target) {
  const t = num(target);
  if (!(t > 0)) return 0;
  return Math.round(Math.min(100, (num(value) / t) * 100) * 10) / 10;
}

// Raises to the next tenth; the small allowance keeps 0.30000000000000004
// at 0.3.
const ceilTenth = (x) => Math.ceil(x * 10 - 1e-9) / 10;

// The agency bonus of a month: both conditions, the badge and, while the
// month runs, what is still missing (Thai sources with their values).
function bonusState(m, running) {
  const b = m.bonus || {};
  const days = num(m.days);
  const hours = num(m.minutes) / 60;
  const minDays = num(b.minDays);
  const minHours = num(b.minHours);
  const dayOk = days >= minDays;
  const hourOk = hours >= minHours;
  const met = dayOk && hourOk;
  const badge = met ? { text: 'ผ่านเงื่อนไขรับโบนัสสังกัด', cls: 'ok' }
    : running ? { text: 'ยังไม่ผ่านเงื่อนไข', cls: 'warn' } : { text: 'ไม่ผ่านเงื่อนไขรับโบนัสสังกัด', cls: 'bad' };
  const missing = [];
  if (!met && running) {
    if (!dayOk) missing.push(['อีก {n} วัน', minDays - days]);
    if (!hourOk) missing.push(['อีก {n} ชม.', ceilTenth(minHours - hours)]);
  }
  return { days, hours, minDays, minHours, dayOk, hourOk, met, badge, missing };
}

function fmtNum(n, decimals, locale) {
  return new Intl.NumberFormat(locale || currentLocale(), { maximumFractionDigits: decimals || 0 }).format(num(n));
}

// ---- Sign-in screen

function fillCovers() {
  const wall = $('authCovers');
  if (wall.children.length || S.coversAsking) return;
  S.coversAsking = true;
  invoke('qv_get', { path: PATHS.games }).then((r) => {
    const games = r && r.success && Array.isArray(r.games) ? r.games.filter((g) => g && typeof g === 'object') : [];
    if (!games.length || wall.children.length) return;
    for (let i = 0; i < 20; i++) {
      const g = games[i % games.length];
      const tile = el('div', { class: 'cover' });
      const shots = Array.isArray(g.screenshots) ? g.screenshots : [];
      bgImage(tile, g.cover || shots[0] || null, g);
      wall.appendChild(tile);
    }
  }, () => {}).finally(() => { S.coversAsking = false; });
}

function showAuth(which) {
  showScreen('auth');
  authForm(which || 'login');
  fillCovers();
}

function resetForgot() {
  $('forgotStep2').hidden = true;
  $('forgotBtn').textContent = tr('ส่งรหัสไปที่อีเมล');
  $('forgotSub').textContent = tr('ใส่อีเมลของบัญชี เราจะส่งรหัส 6 หลักไปให้');
  const f = $('fForgot');
  f.elements.code.required = false;
  f.elements.password.required = false;
}

function authForm(which) {
  const chosen = Object.prototype.hasOwnProperty.call(AUTH_FORMS, which) ? which : 'login';
  if (chosen === 'forgot') resetForgot();
  for (const [name, id] of Object.entries(AUTH_FORMS)) (name === chosen ? showAnim : hideAnim)($(id));
  const form = $(AUTH_FORMS[chosen]);
  setTimeout(() => {
    const first = form.querySelector('input');
    if (first && !form.hidden) first.focus();
  }, 30);
}

const submitOf = (form) => form.querySelector('button[type="submit"]');

// Posts with the button busy meanwhile, so a form cannot be sent twice.
async function busyPost(btn, path, body) {
  setBusy(btn, true);
  try {
    return await api(path, body);
  } finally {
    setBusy(btn, false);
  }
}

async function onLogin(e) {
  e.preventDefault();
  const f = e.currentTarget;
  const r = await busyPost(submitOf(f), PATHS.login, { identifier: f.elements.identifier.value.trim(), password: f.elements.password.value });
  if (!r.success) { toast(trMsg(r, 'เข้าสู่ระบบไม่สำเร็จ'), 'err'); return; }
  f.elements.password.value = '';
  await afterLogin(r);
}

async function onRegister(e) {
  e.preventDefault();
  const f = e.currentTarget;
  const v = f.elements;
  if (v.password.value !== v.password2.value) { toast(tr('รหัสผ่านทั้งสองช่องไม่ตรงกัน'), 'err'); return; }
  const r = await busyPost(submitOf(f), PATHS.register, { username: v.username.value.trim(), email: v.email.value.trim(), password: v.password.value });
  if (!r.success) { toast(trMsg(r, 'สมัครไม่สำเร็จ'), 'err'); return; }
  f.reset();
  toast(tr('สร้างบัญชีเรียบร้อย ยินดีต้อนรับ!'), 'ok');
  await afterLogin(r);
}

async function onForgot(e) {
  e.preventDefault();
  const f = e.currentTarget;
  const v = f.elements;
  const step2 = $('forgotStep2');
  if (step2.hidden) {
    const r = await busyPost($('forgotBtn'), PATHS.forgot, { email: v.email.value.trim() });
    if (!r.success) { toast(trMsg(r), 'err'); return; }
    $('forgotSub').textContent = trMsg(r);
    step2.hidden = false;
    $('forgotBtn').textContent = tr('ตั้งรหัสผ่านใหม่');
    v.code.required = true;
    v.password.required = true;
    v.code.focus();
    return;
  }
  const email = v.email.value.trim();
  const r = await busyPost($('forgotBtn'), PATHS.reset, { email, code: v.code.value.trim(), password: v.password.value });
  if (!r.success) { toast(trMsg(r), 'err'); return; }
  toast(trMsg(r), 'ok');
  $('fLogin').elements.identifier.value = email;
  f.reset();
  authForm('login');
  // After the switch, so the hidden form's fields stop asking for input.
  v.code.required = false;
  v.password.required = false;
}

// The common end of every sign-in: the library, then the app. A failed
// load keeps the sign-in screen; the session is saved already, so the next
// start loads the library at boot.
async function afterLogin(r) {
  if (r && r.created === true && r.via === 'discord') toast(tr('สร้างบัญชีจาก Discord แล้ว — ยินดีต้อนรับ!'), 'ok');
  const lib = await loadLibrary();
  if (!lib.success) { toast(trMsg(lib, 'โหลดข้อมูลไม่สำเร็จ'), 'err'); return; }
  await enterApp();
}

function discordOrb() {
  return '<div class="dc-orb"><svg class="ic"><use href="#i-discord"/></svg></div>';
}

async function discordLogin() {
  let cancelled = false;
  const html = discordOrb() + `<h3>${esc(tr('ดำเนินการต่อในเบราว์เซอร์'))}</h3>` +
    // The bold markup belongs to the text in both languages.
    `<p>${tr('เปิดหน้า Discord ให้แล้ว — กด <b>"อนุญาต" (Authorize)</b> แล้วกลับมาที่นี่ ระบบจะเข้าสู่ระบบให้เอง')}</p>` +
    `<div class="wait-row"><span class="spinner small"></span><span>${esc(tr('รอการยืนยันจาก Discord…'))}</span></div>` +
    `<div class="modal-acts"><button type="button" class="btn ghost" data-dc-cancel data-safe>${esc(tr('ยกเลิก'))}</button></div>`;
  const close = modal(html, (box, close) => {
    box.querySelector('[data-dc-cancel]').addEventListener('click', () => {
      cancelled = true;
      invoke('qv_discord_cancel').catch(() => {});
      close();
    });
  }, { sticky: true });
  let r;
  try {
    r = await invoke('qv_discord_login');
  } catch (e) {
    r = { success: false, code: '', message: String(e) };
  }
  // A cancel makes the late result meaningless, whatever it is.
  if (cancelled) return;
  close();
  if (!r || typeof r !== 'object') r = { success: false, code: 'BAD_RESPONSE' };
  if (!r.success) {
    if (r.code !== 'CANCELLED') toast(trMsg(r, 'เข้าสู่ระบบด้วย Discord ไม่สำเร็จ'), 'err');
    return;
  }
  await afterLogin(r);
}

async function signOut() {
  closeUserMenu();
  if (!(await confirmBox('ออกจากระบบ', 'ออกจากระบบ QV-GAME บนเครื่องนี้?', 'ออกจากระบบ', true))) return;
  // Awaited, so a quick new sign-in cannot be undone by this late answer.
  const r = await api(PATHS.logout);
  // The saved session stayed on this PC: the next start would be signed in.
  if (r.code === 'SIGN_OUT_FAILED') { toast(trMsg(r), 'err'); return; }
  resetState();
  S.view = '';
  setView('library');
  showAuth('login');
  toast(tr('ออกจากระบบแล้ว'));
}

// ---- Account view


function renderAccount() {
  const a = S.account;
  if (!a) return;
  renderRankup(a);
  paintAvatar($('profileAvatar'), a);
  $('profileName').textContent = a.username ? String(a.username) : '';
  const dcName = a.discord && a.discord.name ? String(a.discord.name) : '';
  const sub = [a.email ? String(a.email) : '', dcName ? 'Discord: ' + dcName : ''].filter(Boolean).join(' · ');
  $('profileSub').textContent = sub || tr('ยังไม่ได้ตั้งอีเมล');
  const remove = $('btnPicRemove');
  remove.hidden = a.customAvatar !== true;
  remove.textContent = tr(a.discord && a.discord.avatar ? 'ใช้รูปจาก Discord' : 'ลบรูป');

  const f = $('fAccount');
  $('curPwWrap').hidden = !a.hasPassword;
  f.elements.currentPassword.required = !!a.hasPassword;
  $('newPwLabel').replaceChildren(tr(a.hasPassword ? 'รหัสผ่านใหม่' : 'ตั้งรหัสผ่าน') + ' ',
    el('small', { text: tr(a.hasPassword ? '(เว้นว่าง = ไม่เปลี่ยน)' : '(เพื่อเข้าด้วยอีเมล / ชื่อผู้ใช้ได้ด้วย)') }));

  const tiktokLink = (label) => el('a', { href: '#', id: 'setTiktok', text: tr(label) });
  const tiktok = !a.tiktok ? [tiktokLink('ตั้งชื่อ TikTok')]
    : ['@' + a.tiktok + ' ', a.tiktokChangeAt
      ? el('small', { class: 'hint', text: tr('เปลี่ยนได้อีกครั้ง {date}', { date: fmtDate(a.tiktokChangeAt) }) })
      : tiktokLink('เปลี่ยน')];
  refill($('accInfo'),
    el('dt', { text: tr('ชื่อผู้ใช้') }), el('dd', { text: a.username ? String(a.username) : '' }),
    el('dt', { text: tr('อีเมล') }), a.email ? el('dd', { text: String(a.email) }) : el('dd', { class: 'warn', text: tr('ยังไม่ได้ตั้ง — ตั้งไว้เพื่อใช้ลืมรหัสผ่าน') }),
    el('dt', { text: 'TikTok' }), el('dd', null, ...tiktok));
  const set = $('setTiktok');
  if (set) set.addEventListener('click', (e) => {
    e.preventDefault();
    askTiktok(S.account && S.account.tiktok).then(() => renderAccount());
  });

  const card = $('discordCard');
  if (a.discord) {
    card.replaceChildren(el('h3', { text: 'Discord' }), el('div', { class: 'dc-row' },
      el('span', { class: 'dc-badge' }, icon('discord')),
      el('span', { class: 'dc-text' }, el('b', { text: String(a.discord.name || a.discord.id || '') }), el('span', { class: 'hint', text: tr('เชื่อมแล้ว') })),
      el('button', { type: 'button', id: 'dcUnlink', class: 'btn small ghost', text: tr('ยกเลิกการเชื่อม') })));
    $('dcUnlink').addEventListener('click', unlinkDiscord);
  } else {
    const btn = el('button', { type: 'button', id: 'dcLink', class: 'btn discord small' }, icon('discord'), el('span', { text: tr('เชื่อม Discord') }));
    card.replaceChildren(el('h3', { text: 'Discord' }), el('div', { class: 'dc-row' },
      el('span', { class: 'dc-badge' }, icon('discord')), el('span', { class: 'hint', text: tr('ระบบจะเปิดหน้า Discord ในเบราว์เซอร์ให้กดยืนยัน') }), btn));
    btn.addEventListener('click', linkDiscord);
  }

  // Never under the user's fingers: a redraw skips the form while it is being typed in.
  if (!f.contains(document.activeElement)) refillAccountForm(a);
}

function refillAccountForm(a) {
  const f = $('fAccount');
  f.elements.username.value = a.username ? String(a.username) : '';
  f.elements.email.value = a.email ? String(a.email) : '';
}

const TROPHY = '<svg class="ic" viewBox="0 0 24 24"><path d="M8 4.5h8v5a4 4 0 0 1-8 0zM8 6H4.5v1.5A3 3 0 0 0 8 10.4M16 6h3.5v1.5a3 3 0 0 1-3.5 2.9M12 13.5V17M8.5 20h7M9.5 17h5l.5 3h-6z"/></svg>';

function renderRankup(a) {
  const card = $('rankupCard');
  const list = a && Array.isArray(a.rankup) ? a.rankup.filter((m) => m && typeof m === 'object') : [];
  if (!list.length) {
    card.hidden = true;
    card.replaceChildren();
    return;
  }
  const m = pickMonth(list, S.ruMonth);
  const running = m.month === monthOf(new Date());
  const loc = currentLocale();
  const badge = rankupBadge(m.status, running);
  const monthName = (month, opts) => monthDate(month).toLocaleDateString(loc, opts);
  let hint = esc(tr('ข้อมูลจาก Korvath Entertainment'));
  const upd = m.updatedAt ? new Date(m.updatedAt) : null;
  if (upd && !Number.isNaN(upd.getTime()))
    hint += ' · ' + esc(tr('อัปเดต {date}', { date: upd.toLocaleString(loc, { day: 'numeric', month: 'short', hour: '2-digit', minute: '2-digit' }) }));
  let html = `<div class="ru-head"><span class="ru-icon">${TROPHY}</span><div class="ru-title"><b>${esc(tr('รางวัลจูงใจการไต่อันดับ'))}</b>` +
    `<span class="hint">${hint}</span></div><span class="badge${badge.cls ? ' ' + badge.cls : ''}">${esc(tr(badge.text))}</span></div>`;
  if (list.length > 1) {
    html += '<div class="ru-months">' + list.map((x) =>
      `<button type="button" class="ru-month${x === m ? ' on' : ''}" data-ru-month="${esc(x.month)}">${esc(monthName(x.month, { month: 'short', year: 'numeric' }))}</button>`).join('') + '</div>';
  }
  const tags = (m.potential ? `<span class="badge warn">${esc(tr('โดดเด่น'))}</span>` : '') +
    (m.graduated ? `<span class="badge ok">${esc(tr('จบหลักสูตรเมื่อเดือนที่แล้ว'))}</span>` : '');
  html += '<div class="ru-main"><div class="ru-tier">' +
    `<span class="ru-tier-label">${esc(tr(running ? 'ระดับชั้นตอนนี้' : 'ระดับชั้น'))}</span>` +
    `<b class="ru-tier-n">${esc(fmtNum(m.tier, 0, loc))}</b>` +
    `<span class="ru-month-name">${esc(tr('เดือน {m}', { m: monthName(m.month, { month: 'long', year: 'numeric' }) }))}</span>` +
    `<span class="ru-goal">${esc(tr(m.status === 'upgrade' ? 'เลื่อนขึ้นจากระดับชั้น {t}' : 'เป้าหมาย: รักษาระดับชั้น {t}', { t: fmtNum(m.lastTier, 0, loc) }))}</span>` +
    (tags ? `<div class="ru-tags">${tags}</div>` : '') + '</div><div class="ru-bars">';
  const bar = (label, value, target, decimals, unit) => {
    const done = num(target) > 0 && num(value) >= num(target);
    const goal = num(target) > 0 ? fmtNum(target, decimals, loc) : '—';
    return `<div class="ru-bar${done ? ' done' : ''}"><div class="ru-bar-top"><span>${esc(tr(label))}</span>` +
      `<b>${esc(fmtNum(value, decimals, loc))} / ${esc(goal)}${unit ? ' ' + esc(tr(unit)) : ''}</b></div>` +
      `<div class="ru-track"><i style="width:${fillPct(value, target)}%"></i></div></div>`;
  };
  html += bar(running ? 'เพชรเดือนนี้' : 'เพชรทั้งเดือน', m.diamonds, m.diamondsTarget, 0, '');
  html += bar('วัน LIVE ที่เข้าเกณฑ์', m.days, m.daysTarget, 0, 'วัน');
  html += bar('เวลา LIVE ที่เข้าเกณฑ์', num(m.minutes) / 60, num(m.minutesTarget) / 60, 1, 'ชม.');
  const before = list.find((x) => x.month === monthBefore(m.month));
  const hints = [];
  if (before) hints.push(tr('ทั้งเดือน {m}: {n} เพชร', { m: monthName(before.month, { month: 'short' }), n: fmtNum(before.diamonds, 0, loc) }));
  hints.push(tr('ช่วงเวลาเดียวกันของเดือนก่อน: {n} เพชร', { n: fmtNum(m.lastMonthDiamonds, 0, loc) }));
  html += `<p class="hint ru-hint">${esc(hints.join(' · '))}</p></div></div>`;
  if (m.bonus && typeof m.bonus === 'object') {
    const b = bonusState(m, running);
    const cond = (ok, label, value, need, decimals, unit) =>
      `<div class="ru-cond${ok ? ' ok' : ''}"><span class="ru-mark">${ok ? '✓' : '✕'}</span><div class="ru-cond-body">` +
      `<div class="ru-bar-top"><span>${esc(tr(label))}</span><b>${esc(fmtNum(value, decimals, loc))} / ${esc(fmtNum(need, decimals, loc))} ${esc(tr(unit))}</b></div>` +
      `<div class="ru-track mini"><i style="width:${fillPct(value, need)}%"></i></div></div></div>`;
    html += `<div class="ru-bonus ${b.badge.cls}"><div class="ru-bonus-head"><b>${esc(tr('เงื่อนไขรับโบนัสสังกัด'))}</b>` +
      `<span class="badge ${b.badge.cls}">${esc(tr(b.badge.text))}</span></div>` +
      `<p class="hint">${esc(tr('LIVE ที่เข้าเกณฑ์ ≥ {d} วัน และ ≥ {h} ชม. ในเดือนนั้น', { d: fmtNum(b.minDays, 0, loc), h: fmtNum(b.minHours, 1, loc) }))}</p>` +
      '<div class="ru-conds">' + cond(b.dayOk, 'วัน LIVE', b.days, b.minDays, 0, 'วัน') + cond(b.hourOk, 'ชั่วโมง LIVE', b.hours, b.minHours, 1, 'ชม.') + '</div>';
    if (b.missing.length)
      html += `<p class="ru-missing">${esc(tr('ต้อง LIVE เพิ่ม {x} ภายในสิ้นเดือน', { x: b.missing.map(([t, n]) => tr(t, { n: fmtNum(n, 1, loc) })).join(' · ') }))}</p>`;
    html += '</div>';
  }
  card.innerHTML = html;
  card.hidden = false;
}

async function onAccountSubmit(e) {
  e.preventDefault();
  const a = S.account;
  if (!a) return;
  const f = e.currentTarget;
  const v = f.elements;
  const { body, changed } = accountChanges({ username: v.username.value, email: v.email.value, newPassword: v.newPassword.value, currentPassword: v.currentPassword.value }, a);
  if (!changed) { toast(tr('ไม่มีอะไรเปลี่ยน')); return; }
  const r = await busyPost(submitOf(f), PATHS.accountUpdate, body);
  if (!r.success) { toast(trMsg(r), 'err'); return; }
  if (r.account) S.account = r.account;
  v.newPassword.value = '';
  v.currentPassword.value = '';
  refillAccountForm(S.account);
  renderChip();
  renderAccount();
  toast(tr('บันทึกแล้ว'), 'ok');
}

function decodePicture(file) {
  return new Promise((resolve, reject) => {
    const url = URL.createObjectURL(file);
    const img = new Image();
    img.onload = () => { URL.revokeObjectURL(url); resolve(img); };
    img.onerror = () => { URL.revokeObjectURL(url); reject(new Error('undecodable')); };
    img.src = url;
  });
}

async function onAvatarFile(e) {
  const input = e.currentTarget;
  const file = input.files && input.files[0];
  // Cleared, so choosing the same file again is a change too.
  input.value = '';
  if (!file) return;
  if (!AVATAR_TYPES.includes(file.type)) { toast(tr('รองรับเฉพาะรูป PNG / JPG / WEBP'), 'err'); return; }
  if (file.size > AVATAR_MAX_BYTES) { toast(tr('ไฟล์ใหญ่เกินไป (สูงสุด 20 MB)'), 'err'); return; }
  let img;
  try {
    img = await decodePicture(file);
  } catch (err) {
    toast(tr('เปิดไฟล์รูปนี้ไม่ได้'), 'err');
    return;
  }
  const { sx, sy, side } = squareCrop(img.naturalWidth, img.naturalHeight);
  const canvas = document.createElement('canvas');
  canvas.width = AVATAR_SIDE;
  canvas.height = AVATAR_SIDE;
  const ctx = canvas.getContext('2d');
  ctx.imageSmoothingEnabled = true;
  ctx.imageSmoothingQuality = 'high';
  ctx.drawImage(img, sx, sy, side, side, 0, 0, AVATAR_SIDE, AVATAR_SIDE);
  const image = avatarData((type, q) => canvas.toDataURL(type, q));
  const panel = $('profileCard');
  panel.classList.add('busy');
  const r = await api(PATHS.avatar, { image });
  panel.classList.remove('busy');
  if (!r.success) { toast(trMsg(r), 'err'); return; }
  if (r.account) S.account = r.account;
  renderChip();
  renderAccount();
  toast(tr('เปลี่ยนรูปโปรไฟล์แล้ว'), 'ok');
}

async function removeAvatar() {
  const r = await busyPost($('btnPicRemove'), PATHS.avatarRemove);
  if (!r.success) { toast(trMsg(r), 'err'); return; }
  if (r.account) S.account = r.account;
  renderChip();
  renderAccount();
}

// The TikTok name dialog: resolves, once closed, with whether a name was saved.
function askTiktok(current) {
  return new Promise((resolve) => {
    let saved = false;
    const text = current
      ? tr('ตอนนี้ใช้ @{u} · หลังเปลี่ยนแล้วต้องรอ 7 วันถึงจะเปลี่ยนได้อีก · เกมที่เปิดอยู่ต้องเปิดใหม่', { u: current })
      : tr('เกมจะเชื่อมต่อ TikTok LIVE ได้เฉพาะบัญชีนี้ · เปลี่ยนภายหลังได้ทุก 7 วัน');
    const html = `<h3>${esc(tr(current ? 'เปลี่ยนชื่อบัญชี TikTok' : 'ตั้งชื่อบัญชี TikTok'))}</h3><p>${esc(text)}</p>` +
      `<label>${esc(tr('ชื่อผู้ใช้ TikTok'))}<input name="tiktok" placeholder="@yourname" autocomplete="off" spellcheck="false"></label>` +
      `<div class="modal-acts"><button type="button" class="btn ghost" data-tt-cancel>${esc(tr('ยกเลิก'))}</button>` +
      `<button type="button" class="btn primary" data-tt-save>${esc(tr('บันทึก'))}</button></div>`;
    modal(html, (box, close) => {
      const input = box.querySelector('input[name="tiktok"]');
      const save = box.querySelector('[data-tt-save]');
      box.querySelector('[data-tt-cancel]').addEventListener('click', close);
      input.addEventListener('keydown', (e) => { if (e.key === 'Enter') { e.preventDefault(); save.click(); } });
      save.addEventListener('click', async () => {
        const name = input.value.trim();
        if (!name || save.disabled) return;
        const r = await busyPost(save, PATHS.tiktok, { tiktok: name });
        if (!r.success) {
          toast(r.code === 'TIKTOK_LOCKED' && r.nextChangeAt
            ? tr('เปลี่ยนชื่อ TikTok ได้อีกครั้ง {date}', { date: fmtDate(r.nextChangeAt) }) : trMsg(r), 'err');
          return;
        }
        if (r.account) S.account = r.account;
        renderChip();
        saved = true;
        close();
        if (current) toast(tr('เปลี่ยนเป็น @{u} แล้ว', { u: (S.account && S.account.tiktok) || name.replace(/^@/, '') }), 'ok');
      });
    }, { onClose: () => resolve(saved) });
  });
}

// After a link or unlink the library carries the new account everywhere.
async function reloadAfterDiscord() {
  const lib = await loadLibrary();
  if (lib.success) renderAll();
  renderAccount();
}

async function linkDiscord() {
  const r = await busyPost($('dcLink'), PATHS.discordLink);
  if (!r.success) { toast(trMsg(r), 'err'); return; }
  const url = r.url;
  const openPage = () => openUrl(url).catch(() => toast(tr('เปิดเบราว์เซอร์ไม่ได้'), 'err'));
  openPage();
  let closed = false;
  const html = discordOrb() + `<h3>${esc(tr('เชื่อม Discord'))}</h3>` +
    `<p>${esc(tr('เปิดหน้า Discord ในเบราว์เซอร์แล้ว — กด "อนุญาต" (Authorize) แล้วกลับมาที่นี่ ระบบจะอัปเดตให้เอง'))}</p>` +
    `<div class="wait-row"><span class="spinner small"></span><span>${esc(tr('รอการยืนยัน…'))}</span></div>` +
    `<div class="modal-acts"><button type="button" class="btn ghost" data-dc-again>${esc(tr('เปิดหน้า Discord อีกครั้ง'))}</button>` +
    `<button type="button" class="btn primary" data-dc-close data-safe>${esc(tr('ปิด'))}</button></div>`;
  const close = modal(html, (box, close) => {
    box.querySelector('[data-dc-again]').addEventListener('click', openPage);
    box.querySelector('[data-dc-close]').addEventListener('click', close);
  }, { onClose: () => { closed = true; } });
  const started = Date.now();
  // Checked before and after each wait: the dialog may close at any time.
  while (!closed) {
    await wait(LINK_POLL_MS);
    if (closed || Date.now() - started > LINK_WAIT_MS) return;
    const me = await api(PATHS.me);
    if (closed) return;
    if (me.success && me.account && me.account.discord) {
      S.account = me.account;
      close();
      toast(tr('เชื่อม Discord {name} แล้ว', { name: me.account.discord.name || '' }), 'ok');
      await reloadAfterDiscord();
      return;
    }
  }
}

async function unlinkDiscord() {
  if (!(await confirmBox('ยกเลิกการเชื่อม Discord', 'หลังยกเลิกแล้วจะเข้าสู่ระบบด้วย Discord ไม่ได้จนกว่าจะเชื่อมใหม่', 'ยกเลิกการเชื่อม', true))) return;
  const r = await api(PATHS.discordUnlink);
  if (!r.success) { toast(trMsg(r), 'err'); return; }
  if (r.account) S.account = r.account;
  await reloadAfterDiscord();
}

function wireAccount() {
  $('fLogin').addEventListener('submit', onLogin);
  $('fRegister').addEventListener('submit', onRegister);
  $('fForgot').addEventListener('submit', onForgot);
  $('fAccount').addEventListener('submit', onAccountSubmit);
  for (const id of ['btnPic', 'btnPic2']) $(id).addEventListener('click', () => $('avatarFile').click());
  $('avatarFile').addEventListener('change', onAvatarFile);
  $('btnPicRemove').addEventListener('click', removeAvatar);
  document.addEventListener('click', (e) => {
    const t = e.target instanceof Element ? e.target : null;
    if (!t) return;
    const go = t.closest('[data-go]');
    if (go) { e.preventDefault(); authForm(go.dataset.go); return; }
    if (t.closest('.js-discord-login')) { discordLogin(); return; }
    if (t.closest('[data-logout]')) { signOut(); return; }
    const month = t.closest('[data-ru-month]');
    if (month) {
      S.ruMonth = month.dataset.ruMonth;
      renderRankup(S.account);
      SFX.play('click');
    }
  });
}

// ---------------------------------------------------------------------------
// Launcher update card
//
// A newer launcher is offered, never installed without the user's click. The
// back end checks, downloads, verifies and starts the installer; a good
// update ends the launcher, so the install call then never answers.

// The running version up to its first white space, "?" when empty.
function shortVersion(v) {
  const s = str(v).split(/\s/)[0];
  return s || '?';
}

function fillUpdCard() {
  const info = UPD.info;
  if (!info) return;
  const v = str(info.version);
  $('updVer').textContent = tr('เวอร์ชัน {v} · ตอนนี้ {cur}', { v, cur: shortVersion(UPD.current) });
  const notes = str(info.notes);
  $('updNotes').textContent = notes;
  $('updNotes').hidden = !notes;
  $('selfUpdate').textContent = tr('⬆ อัปเดต QV-GAME v{v}', { v });
  if (UPD.pct !== null) setUpdBar(UPD.pct);
}

function setUpdBusy(on) {
  UPD.busy = on;
  $('updCard').toggleAttribute('data-busy', on);
}

function openUpdCard() {
  if (!UPD.info) return;
  fillUpdCard();
  showAnim($('updCard'));
  SFX.play('open');
  $('selfUpdate').hidden = true;
}

function putUpdAside() {
  if (UPD.busy) return;
  $('selfUpdate').hidden = false;
  passFocus($('updCard'), $('selfUpdate'));
  hideAnim($('updCard'));
  SFX.play('close');
}

// p: a whole percentage, or -1 before the first piece arrives.
function setUpdBar(p) {
  UPD.pct = p;
  $('updBar').querySelector('.upd-fill').style.width = Math.max(0, p) + '%';
  $('updBar').querySelector('.upd-label').textContent = p < 0 ? tr('กำลังดาวน์โหลด…') : tr('กำลังดาวน์โหลด {pct}%', { pct: p });
}

function showUpdControls(on) {
  $('updActs').hidden = !on;
  $('updX').hidden = !on;
  $('updBar').hidden = on;
}

async function installSelfUpdate() {
  if (UPD.busy) return;
  setUpdBusy(true);
  showUpdControls(false);
  setUpdBar(-1);
  const unlisten = await listen('qv://self-update', (e) => {
    const p = Math.trunc(Number(e && e.payload));
    if (Number.isFinite(p) && UPD.busy) setUpdBar(Math.min(100, Math.max(0, p)));
  });
  try {
    // A good update ends the launcher while this waits. A null answer (the
    // back end's own check found nothing newer) leaves the card busy.
    await invoke('launcher_update_install');
  } catch (e) {
    toast(tr(String(e)), 'err');
    setUpdBusy(false);
    UPD.pct = null;
    showUpdControls(true);
  } finally {
    if (typeof unlisten === 'function') unlisten();
  }
}

function wireUpdCard() {
  $('selfUpdate').addEventListener('click', openUpdCard);
  $('updLater').addEventListener('click', putUpdAside);
  $('updX').addEventListener('click', putUpdAside);
  // Not a dialog, so it holds no keys; Escape inside it does what "Later" does.
  $('updCard').addEventListener('keydown', (e) => { if (e.key === 'Escape') putUpdAside(); });
  $('updNow').addEventListener('click', installSelfUpdate);
  window.addEventListener('qv:lang', fillUpdCard);
}

async function checkSelfUpdate() {
  const still = epochCheck();
  let info;
  try {
    info = await invoke('launcher_update_check');
  } catch (e) {
    return;
  }
  if (!info || typeof info !== 'object' || !still()) return;
  let current = '';
  try {
    current = await invoke('app_version');
  } catch (e) {
    current = '';
  }
  if (!still()) return;
  UPD.info = info;
  UPD.current = str(current);
  fillUpdCard();
  // A moment after the library, so the two do not arrive at once.
  setTimeout(() => { if (still()) openUpdCard(); }, 1200);
}

// ---------------------------------------------------------------------------
// Game library and grid
//
// The catalogue of "/qv/library" as a grid of cards, in an order that puts
// the games the user plays first; the games' local and remote state kept
// current by the app's timers; deep links that open a game. Cards are keyed
// by game id and reused, and every part of a card is repainted only when what
// it shows changed, so the periodic refreshes never replay the entrance
// animations.

const TOP_PLAYED = 4;
const TAG_COLORS = ['red', 'orange', 'gold', 'green', 'cyan', 'blue', 'purple', 'pink'];
// The drawings the server's admin web offers for tags, stroked on a 24 × 24 grid.
const TAG_ICONS = {
  spark: ['M12 3.5l1.9 5.4 5.4 1.9-5.4 1.9L12 18.1l-1.9-5.4-5.4-1.9 5.4-1.9z', 'M19 3.5v3', 'M17.5 5h3'],
  flame: ['M12 21c-3.7 0-6.5-2.7-6.5-6.3 0-2.9 1.8-4.8 3.4-6.6.5 1.8 1.5 2.9 2.6 3.4-.3-3.2 1.2-5.9 3.7-8 .5 2.5 1.7 4.3 3 5.9 1.2 1.5 2.3 3.2 2.3 5.3 0 3.6-2.8 6.3-6.5 6.3z',
    'M12 21c-1.6 0-2.8-1.2-2.8-2.8 0-1.5 1-2.4 2.1-3.4.3 1 .9 1.6 1.6 1.8.1-1.2.6-2.2 1.4-3 .9 1.2 1.6 2.4 1.6 3.9 0 2-1.6 3.5-3.9 3.5z'],
  trend: ['M3.5 17l6-6 4 4 7-7.5', 'M15 7.5h5.5V13'],
  smile: ['M12 20.5a8.5 8.5 0 1 0 0-17 8.5 8.5 0 0 0 0 17z', 'M8.5 13.5a4 4 0 0 0 7 0', 'M9 9.7v.2', 'M15 9.7v.2'],
  users: ['M9 11a3.5 3.5 0 1 0 0-7 3.5 3.5 0 0 0 0 7z', 'M2.5 20c.6-3.4 3.3-5.5 6.5-5.5s5.9 2.1 6.5 5.5', 'M16 4.5a3.5 3.5 0 0 1 0 6.5', 'M18.5 14.8c1.7.8 2.8 2.4 3 5.2'],
  crown: ['M3.5 8l4.5 4 4-6.5 4 6.5 4.5-4-1.8 10H5.3z', 'M5.5 20.5h13'],
  star: ['M12 3.5l2.6 5.3 5.9.9-4.3 4.1 1 5.8L12 16.9l-5.2 2.7 1-5.8-4.3-4.1 5.9-.9z'],
  bolt: ['M13 2.5L5 13.5h6l-1 8 8-11h-6z'],
  trophy: ['M7.5 4h9v5a4.5 4.5 0 0 1-9 0z', 'M7.5 6h-3c0 3 1.5 4.5 3.5 4.8', 'M16.5 6h3c0 3-1.5 4.5-3.5 4.8', 'M12 13.5V17', 'M8.5 20.5h7', 'M9.5 17h5v3.5h-5z'],
  gift: ['M4 10h16v10.5H4z', 'M3 6.5h18V10H3z', 'M12 6.5v14', 'M12 6.5C10 3 6.5 3.5 7 5.5c.4 1.4 3 1 5 1z', 'M12 6.5c2-3.5 5.5-3 5-1-.4 1.4-3 1-5 1z'],
  heart: ['M12 20s-7.5-4.6-7.5-10A4.3 4.3 0 0 1 12 7.4 4.3 4.3 0 0 1 19.5 10c0 5.4-7.5 10-7.5 10z'],
  refresh: ['M19.5 12a7.5 7.5 0 1 1-2.2-5.3', 'M19.5 4.5v4h-4'],
};

const hasOwn = (o, k) => Object.prototype.hasOwnProperty.call(o, k);
const isText = (v) => typeof v === 'string' && v !== '';

// Pure rules of the library (no DOM, no storage). A game's situation is
// handed in as `s`: {local, remote, busy, prog, dev, beta}, see gameCtx.

// 1.10 > 1.9, 1.0 == 1, 2.0-beta == 2.0: each piece counts by its leading digits.
function cmpVer(a, b) {
  const pieces = (v) => (v === null || v === undefined || v === '' ? '0' : String(v)).split('.').map((p) => {
    const n = parseInt(p, 10);
    return Number.isNaN(n) ? 0 : n;
  });
  const x = pieces(a), y = pieces(b);
  for (let i = 0; i < Math.max(x.length, y.length); i++) {
    const d = (x[i] || 0) - (y[i] || 0);
    if (d) return d > 0 ? 1 : -1;
  }
  return 0;
}

const isInstalled = (l) => !!(l && l.installed === true);

// A failed remote check (an error entry, no version) never offers an update.
function needsUpdateOf(local, remote) {
  return isInstalled(local) && !!remote && isText(remote.version) && cmpVer(remote.version, local.version) === 1;
}

function closedLabel(g) {
  if (g && g.status === 'maintenance') return 'ปิดปรับปรุง';
  if (g && g.status === 'coming_soon') return 'เร็วๆ นี้';
  return null;
}

function isDev(a) {
  const acc = a === undefined ? S.account : a;
  return !!acc && (acc.dev === true || acc.beta === true);
}

function isBeta(a) {
  const acc = a === undefined ? S.account : a;
  return !!acc && acc.beta === true && acc.dev !== true;
}

function lockedFor(g, dev) {
  return closedLabel(g) !== null && !(dev === undefined ? isDev() : dev);
}

// The download's percentage, or null when the phase is not a download with
// a known length.
function downloadPct(p) {
  if (!p || p.phase !== 'download' || !(Number(p.total) > 0)) return null;
  return Math.trunc((Number(p.received) || 0) * 100 / Number(p.total));
}

function openState(s) {
  if (s.busy) {
    const pct = downloadPct(s.prog);
    if (pct !== null) return { dot: 'run', text: tr('ดาวน์โหลด {pct}%', { pct }) };
    if (s.prog && s.prog.phase === 'uninstall') return { dot: 'run', text: tr('กำลังถอนการติดตั้ง…') };
    return { dot: 'run', text: tr('กำลังติดตั้ง…') };
  }
  if (s.local && s.local.running === true) return { dot: 'run', text: tr('กำลังเล่นอยู่') };
  if (!isInstalled(s.local)) return { dot: '', text: tr('ยังไม่ได้ติดตั้ง') };
  if (needsUpdateOf(s.local, s.remote)) return { dot: 'warn', text: tr('มีอัปเดตใหม่') };
  return { dot: 'ok', text: tr('พร้อมเล่น') };
}

// A card's state line: {dot, text}.
function cardState(g, s) {
  const closed = closedLabel(g);
  if (closed && !s.dev) return { dot: g.status === 'maintenance' ? 'warn' : '', text: tr(closed) };
  const st = openState(s);
  if (!closed) return st;
  return { dot: st.dot === 'ok' ? 'warn' : st.dot, text: tr(closed) + ' · ' + st.text };
}

function tagsOf(g) {
  if (!g || !Array.isArray(g.tags)) return [];
  return g.tags.filter((t) => t && typeof t === 'object' && typeof t.icon === 'string' && hasOwn(TAG_ICONS, t.icon) && isText(t.th));
}

const tagColor = (t) => (TAG_COLORS.includes(t.color) ? t.color : 'red');
const tagLabel = (t, lang) => (lang === 'en' && isText(t.en) ? t.en : t.th);
const saysNew = (v) => typeof v === 'string' && /^\s*new\s*$/i.test(v);

function isNewGame(g) {
  return tagsOf(g).some((t) => t.icon === 'spark' || saysNew(t.th) || saysNew(t.en));
}

function lastPlayed(g) {
  const at = g && g.played && typeof g.played === 'object' ? g.played.lastAt : undefined;
  if (typeof at !== 'string' || at === '') return 0;
  const t = Date.parse(at);
  return Number.isFinite(t) ? t : 0;
}

function launches(g) {
  const n = Number(g && g.played && typeof g.played === 'object' ? g.played.n30 : 0);
  return Number.isFinite(n) ? n : 0;
}

// One group of open games: the last played, the three next most used, the
// NEW games, the other played games, then the rest in catalogue order.
function rankOpen(group) {
  // Array sorts are stable, so equal keys keep catalogue order.
  const played = group.filter((g) => lastPlayed(g) > 0).sort((a, b) => lastPlayed(b) - lastPlayed(a));
  const byUse = played.slice(1).sort((a, b) => launches(b) - launches(a) || lastPlayed(b) - lastPlayed(a));
  const out = [];
  const placed = new Set();
  const put = (g) => { if (!placed.has(g)) { placed.add(g); out.push(g); } };
  if (played.length) put(played[0]);
  byUse.slice(0, TOP_PLAYED - 1).forEach(put);
  group.filter(isNewGame).forEach(put);
  byUse.forEach(put);
  group.forEach(put);
  return out;
}

// Installed open games, open games not installed, coming soon, maintenance.
function orderGames(games, local) {
  const open = [], soon = [], maintenance = [];
  for (const g of games) {
    if (g.status === 'maintenance') maintenance.push(g);
    else if (g.status === 'coming_soon') soon.push(g);
    else open.push(g);
  }
  const installed = open.filter((g) => isInstalled(local[g.id]));
  const rest = open.filter((g) => !isInstalled(local[g.id]));
  return [...rankOpen(installed), ...rankOpen(rest), ...soon, ...maintenance];
}

// The page's copy of a game's play record right after a launch.
function playedAfterLaunch(played, now) {
  const n = launches({ played });
  return { n30: n + 1, lastAt: new Date(now).toISOString() };
}

// The rules above applied to the page's state.

function gameCtx(g) {
  return { local: S.local[g.id], remote: S.remote[g.id], busy: !!S.busy[g.id], prog: S.prog[g.id], dev: isDev(), beta: isBeta() };
}

const needsUpdate = (g) => needsUpdateOf(S.local[g.id], S.remote[g.id]);
const stateOf = (g) => cardState(g, gameCtx(g));
const orderedGames = () => orderGames(S.games, S.local);


function tagNode(t, i) {
  const ns = 'http://www.w3.org/2000/svg';
  const svg = document.createElementNS(ns, 'svg');
  svg.setAttribute('class', 'ic');
  svg.setAttribute('viewBox', '0 0 24 24');
  svg.setAttribute('fill', 'none');
  for (const d of TAG_ICONS[t.icon]) {
    const path = document.createElementNS(ns, 'path');
    path.setAttribute('d', d);
    svg.appendChild(path);
  }
  const n = el('span', { class: 'qv-tag qv-tag-' + tagColor(t) }, svg, el('span', { text: tagLabel(t, qvLang.get()) }));
  n.style.setProperty('--i', String(i));
  return n;
}

// What each card last showed, so that only a change repaints it.
const cardMemo = new WeakMap();

function makeCard(g, i) {
  const card = el('button', { type: 'button', class: 'gl-item', 'data-game': g.id },
    el('span', { class: 'gl-thumb' }), el('span', { class: 'gl-tags' }), el('b', { class: 'gl-name' }),
    el('span', { class: 'gl-state' }, el('i', { class: 'dot' }), el('span', { class: 'gl-state-text' })));
  card.style.setProperty('--i', String(i));
  card.addEventListener('click', () => selectGame(card.dataset.game));
  cardMemo.set(card, { cover: undefined, tags: undefined });
  return card;
}

function paintCard(card, g) {
  const memo = cardMemo.get(card);
  const cover = isText(g.cover) ? g.cover : '';
  if (memo.cover !== cover) {
    memo.cover = cover;
    const first = Array.isArray(g.screenshots) ? g.screenshots.find(isText) : undefined;
    bgImage(card.querySelector('.gl-thumb'), cover || first || '', g);
  }
  card.querySelector('.gl-name').textContent = str(g.name);
  const tags = tagsOf(g).slice(0, 3);
  const tagSig = qvLang.get() + JSON.stringify(tags);
  if (memo.tags !== tagSig) {
    memo.tags = tagSig;
    card.querySelector('.gl-tags').replaceChildren(...tags.map(tagNode));
  }
  const st = stateOf(g);
  card.querySelector('.dot').className = 'dot' + (st.dot ? ' ' + st.dot : '');
  card.querySelector('.gl-state-text').textContent = st.text;
  card.classList.toggle('on', g === game());
}

function renderList() {
  const list = $('gameList');
  const order = orderedGames();
  $('gameCount').textContent = S.games.length ? tr('{n} เกม', { n: S.games.length }) : '';
  if (!order.length) {
    list.replaceChildren(el('p', { class: 'empty gl-empty', text: tr('ยังไม่มีเกมในแคตตาล็อก') }));
    return;
  }
  const old = new Map();
  for (const c of list.children) if (c.classList.contains('gl-item')) old.set(c.dataset.game, c);
  const cards = [];
  order.forEach((g, i) => {
    let card = old.get(g.id);
    if (!card) old.set(g.id, (card = makeCard(g, i)));
    if (cards.includes(card)) return; // a repeated id is drawn once
    paintCard(card, g);
    cards.push(card);
  });
  for (const c of Array.from(list.children)) if (!cards.includes(c)) c.remove();
  arrangeCards(list, cards);
}

const glideTimers = new WeakMap();

// Puts the cards into their order; cards that moved glide from their old
// place to the new one.
function arrangeCards(list, cards) {
  const now = Array.from(list.children);
  if (now.length === cards.length && now.every((c, i) => c === cards[i])) return;
  const before = new Map(cards.map((c) => [c, c.getBoundingClientRect()]));
  for (const c of cards) list.appendChild(c);
  // A card put back into the document would replay its entrance; one that was
  // already on screen keeps still (and is measured without the entrance's offset).
  for (const c of cards) if (before.get(c).width) c.style.animation = 'none';
  if (window.matchMedia('(prefers-reduced-motion: reduce)').matches) return;
  for (const c of cards) {
    const was = before.get(c);
    if (!was.width) continue;
    const is = c.getBoundingClientRect();
    const dx = was.left - is.left, dy = was.top - is.top;
    if (Math.abs(dx) < 1 && Math.abs(dy) < 1) continue;
    clearTimeout(glideTimers.get(c));
    c.style.transition = 'none';
    c.style.transform = `translate(${dx}px, ${dy}px)`;
    requestAnimationFrame(() => requestAnimationFrame(() => {
      c.style.transition = 'transform 0.5s cubic-bezier(0.2, 0.9, 0.3, 1.15)';
      c.style.transform = '';
      glideTimers.set(c, setTimeout(() => { c.style.transition = ''; }, 550));
    }));
  }
}

function selectGame(id) {
  if (id === S.sel) return;
  S.sel = id;
  S.media = 0;
  store.set('sel', id);
  renderList();
  renderDetail();
  $('gameDetail').scrollTo({ top: 0, behavior: 'smooth' });
}

// The local state of every game that is not busy, one game after another.
async function refreshLocal() {
  const still = epochCheck();
  let changed = false;
  for (const g of S.games.slice()) {
    if (S.busy[g.id]) continue;
    let l;
    try {
      l = await invoke('game_local', { productName: g.productName, exe: g.exe });
    } catch (e) {
      continue;
    }
    if (!still()) return;
    // An install or uninstall that began meanwhile owns the game's state.
    if (!l || typeof l !== 'object' || S.busy[g.id]) continue;
    const was = S.local[g.id];
    if (!was || was.installed !== l.installed || was.version !== l.version || was.running !== l.running) changed = true;
    if (launchSettled(g, l, Date.now())) changed = true;
    S.local[g.id] = l;
  }
  if (changed) {
    renderList();
    renderAction();
  }
}

// Every game's latest release, all at once; drawn when all have answered.
async function refreshRemote() {
  const still = epochCheck();
  await Promise.all(S.games.filter((g) => isText(g.updater)).map((g) =>
    invoke('game_remote', { updater: g.updater }).then(
      (r) => (r && typeof r === 'object' ? r : { error: '' }),
      (e) => ({ error: String(e) })).then((r) => {
      if (still()) S.remote[g.id] = r;
    })));
  if (!still()) return;
  renderList();
  renderAction();
  renderAbout();
}

// Takes the pending deep link, and handles it once someone is signed in and
// the app is shown; until then it waits for the next call.
async function takeLink() {
  let link = null;
  try { link = await invoke('deep_link_take'); } catch (e) { link = null; }
  if (link && typeof link === 'object') S.pendingLink = link;
  if (!S.pendingLink || !S.account || $('app').hidden) return;
  const l = S.pendingLink;
  S.pendingLink = null;
  if (l.action !== 'open') return;
  const r = await loadLibrary();
  if (!S.account) return; // the load found the session gone
  if (r.success) renderAll();
  S.view = '';
  setView('library');
  if (S.games.some((g) => g.id === l.game)) selectGame(l.game);
}

async function focusLoad() {
  if ($('app').hidden) return;
  const now = Date.now();
  if (now - S.lastFocusLoad < 30000) return;
  S.lastFocusLoad = now;
  const r = await loadLibrary();
  if (r.success) renderAll();
}

// ---------------------------------------------------------------------------
// Game detail and lifecycle
//
// The selected game at large: the hero with its media, badges, title and
// tagline, the action button with its progress overlay, the info line and
// the uninstall button, and the release notes of the about tab. Also the
// three actions of a game's life here: install or update, uninstall, and
// play (the other games closed first, one game at a time).

// Pure parts of the drawing (no DOM, no storage).

// The hero's media list: the trailer (with the cover, else the first
// screenshot, as its poster), every screenshot, else the cover alone.
function mediaOf(g) {
  const shots = g && Array.isArray(g.screenshots) ? g.screenshots.filter(isText) : [];
  const cover = g && isText(g.cover) ? g.cover : '';
  const list = [];
  if (g && isText(g.video)) list.push({ type: 'video', src: g.video, poster: cover || shots[0] || '' });
  for (const src of shots) list.push({ type: 'pic', src });
  if (!list.length && cover) list.push({ type: 'pic', src: cover });
  return list;
}

// A picture's name by its place (from 0) among n: a hero thumbnail, a gallery tile.
const pictureName = (i, n) => tr('รูปที่ {i} จาก {n}', { i: i + 1, n });

// A hero thumbnail's name: the trailer's is "Video", a picture's its place in the strip.
function thumbName(item, i, n) {
  return item.type === 'video' ? tr('วิดีโอ') : pictureName(i, n);
}

// The progress overlay: the bar's percentage (null: indeterminate) and label.
function progressView(p) {
  const pct = downloadPct(p);
  if (!p) return { pct: null, label: tr('กำลังเตรียม…') };
  if (pct !== null) return { pct, label: tr('ดาวน์โหลด {pct}%', { pct }) };
  const labels = { download: 'กำลังดาวน์โหลด…', verify: 'ตรวจลายเซ็นไฟล์…', install: 'กำลังติดตั้ง…', uninstall: 'กำลังถอนการติดตั้ง…' };
  return { pct: null, label: tr(hasOwn(labels, p.phase) ? labels[p.phase] : 'เสร็จแล้ว') };
}

const versionText = (v) => (v === null || v === undefined ? '?' : String(v));

// The action button: {label, icon, cls, enabled}.
function actionOf(g, s) {
  if (lockedFor(g, s.dev)) {
    return g.status === 'maintenance'
      ? { label: tr('ปิดปรับปรุง'), icon: 'lock', cls: 'locked', enabled: false }
      : { label: tr('เร็วๆ นี้'), icon: null, cls: 'locked', enabled: false };
  }
  if (s.local && s.local.running === true) return { label: tr('กำลังเล่นอยู่'), icon: null, cls: 'running', enabled: false };
  if (!isInstalled(s.local)) return { label: tr('ติดตั้ง'), icon: 'download', cls: 'install', enabled: isText(g.updater) };
  if (needsUpdateOf(s.local, s.remote)) return { label: tr('อัปเดต v{v}', { v: s.remote.version }), icon: 'refresh', cls: 'update', enabled: true };
  return { label: tr('เล่น'), icon: 'play', cls: '', enabled: true };
}

// The hero's badges after the tags: [{kind, text}].
function badgesOf(g, s) {
  const out = [];
  const closed = closedLabel(g);
  if (closed) out.push({ kind: 'warn', text: tr(closed) });
  if (closed && s.dev) out.push({ kind: 'dev', text: tr(s.beta ? 'BETA · เข้าได้แม้ปิดอยู่' : 'DEV · เข้าได้แม้ปิดอยู่') });
  if (isInstalled(s.local)) out.push({ kind: '', text: tr('ติดตั้งแล้ว v{v}', { v: versionText(s.local.version) }) });
  return out;
}

// The info line as markup; every value in it is escaped.
function infoHtml(s) {
  const parts = [];
  const p = s.busy ? s.prog : null;
  if (downloadPct(p) !== null) parts.push(`<b>${esc(fmtMB(p.received))}</b> / ${esc(fmtMB(p.total))}`);
  if (isInstalled(s.local)) parts.push(tr('ติดตั้งแล้ว <b>v{v}</b>', { v: esc(versionText(s.local.version)) }));
  if (s.remote && isText(s.remote.version)) parts.push(tr('เวอร์ชันล่าสุด <b>v{v}</b>', { v: esc(s.remote.version) }));
  else if (s.remote && hasOwn(s.remote, 'error')) parts.push(esc(tr('ตรวจเวอร์ชันล่าสุดไม่ได้')));
  return parts.join(' · ');
}

// The release notes' text, or null when the release has none.
function notesText(remote, locale) {
  if (!remote || !isText(remote.notes)) return null;
  const date = isText(remote.pub_date) ? fmtDate(remote.pub_date, locale) : '';
  return tr('อัปเดตล่าสุด v{v}', { v: remote.version === undefined ? '' : remote.version }) + (date ? ' · ' + date : '') + ' — ' + remote.notes;
}

// The drawing.

// Restarts a CSS entrance that the class `swap` carries.
function replaySwap(node) {
  node.classList.remove('swap');
  void node.offsetWidth;
  node.classList.add('swap');
}

function renderDetail() {
  const g = game();
  // Without a game the hero and the tabs have nothing to show; the shelf
  // stays, so the empty catalogue's hint can be read.
  $('hero').hidden = !g;
  $('gameTabs').hidden = !g;
  if (!g) return;
  if (g.id !== S.heroFor) {
    S.heroFor = g.id;
    replaySwap(document.querySelector('#hero .hero-body'));
    replaySwap(document.querySelector('#gtAbout .info-grid'));
  }
  $('heroTitle').textContent = str(g.name);
  // A long name is cut to two lines; the whole of it shows on hover.
  $('heroTitle').title = str(g.name);
  $('heroTagline').textContent = str(g.tagline);
  $('gameDesc').textContent = str(g.description);
  renderMedia(g);
  renderAction();
  renderAbout();
  if (typeof gxGameChanged === 'function') gxGameChanged(g);
}

const isCurrentMedia = (node) => node.isConnected && !node.classList.contains('leaving');

// Cross-fades the hero to `node`: what is there leaves (paused) and goes.
function swapMedia(node) {
  const box = $('heroMedia');
  for (const old of Array.from(box.children)) {
    if (old.classList.contains('leaving')) continue;
    old.classList.add('leaving');
    if (old instanceof HTMLMediaElement) old.pause();
    setTimeout(() => old.remove(), 750);
  }
  node.classList.add('fade-in');
  box.appendChild(node);
}

function placeholderNode(g) {
  const n = el('div', { class: 'placeholder initials', text: initials(g.name) });
  n.style.background = fallbackBg(g);
  return n;
}

function syncMute(v) {
  const btn = $('heroMute');
  btn.hidden = false;
  btn.querySelector('use').setAttribute('href', v.muted ? '#i-mute' : '#i-sound');
}

function videoNode(g, item, count) {
  const v = document.createElement('video');
  v.className = 'vid';
  v.muted = true;
  v.loop = true;
  v.autoplay = true;
  v.playsInline = true;
  if (item.poster) v.poster = item.poster;
  v.addEventListener('error', () => {
    if (!isCurrentMedia(v)) return;
    if (count > 1) {
      S.media = 1;
      renderMedia(g);
    } else {
      $('heroMute').hidden = true;
      swapMedia(placeholderNode(g));
    }
  });
  v.src = item.src;
  return v;
}

function picNode(g, item) {
  const n = el('div', { class: 'pic' });
  bgImage(n, item.src, g, () => {
    if (isCurrentMedia(n)) swapMedia(placeholderNode(g));
  });
  return n;
}

function renderMedia(g) {
  const items = mediaOf(g);
  if (S.media >= items.length) S.media = 0;
  $('heroMute').hidden = true;
  const item = items[S.media];
  if (!item) swapMedia(placeholderNode(g));
  else if (item.type === 'video') {
    const v = videoNode(g, item, items.length);
    swapMedia(v);
    syncMute(v);
    if (S.view !== 'library' || isIdle()) v.pause();
  } else swapMedia(picNode(g, item));
  renderThumbs(g, items);
}

function renderThumbs(g, items) {
  const strip = $('thumbs');
  const sig = [g.id, ...items.map((m) => m.src)].join('|');
  if (sig !== S.thumbSig) {
    S.thumbSig = sig;
    strip.hidden = items.length < 2;
    strip.replaceChildren(...(items.length < 2 ? [] : items.map((m, i) => {
      const b = el('button', { type: 'button', class: m.type === 'video' ? 'vid' : '' });
      b.style.setProperty('--i', String(i));
      bgImage(b, m.type === 'video' ? m.poster : m.src, g);
      b.addEventListener('click', () => {
        const now = game();
        if (!now || i === S.media) return;
        S.media = i;
        renderMedia(now);
      });
      return b;
    })));
  }
  // Named on every drawing, so a language change renames them.
  Array.from(strip.children).forEach((b, i) => {
    b.classList.toggle('on', i === S.media);
    b.setAttribute('aria-label', thumbName(items[i], i, items.length));
  });
}

function renderBadges(g, s) {
  const tags = tagsOf(g);
  const badges = badgesOf(g, s);
  const sig = JSON.stringify([g.id, qvLang.get(), tags, badges]);
  if (sig === S.badgeSig) return;
  S.badgeSig = sig;
  $('heroBadges').replaceChildren(...tags.map(tagNode),
    ...badges.map((b) => el('span', { class: 'badge' + (b.kind ? ' ' + b.kind : ''), text: b.text })));
}

function renderAction() {
  const g = game();
  if (!g) return;
  const s = gameCtx(g);
  const btn = $('actBtn');
  const over = $('actProgress');
  btn.parentElement.classList.toggle('is-busy', s.busy);
  over.hidden = !s.busy;
  if (s.busy) {
    const pv = progressView(s.prog);
    const fill = over.querySelector('.act-fill');
    fill.classList.toggle('indet', pv.pct === null);
    // No width of its own while indeterminate: the sweeping fill's width is the style sheet's.
    fill.style.width = pv.pct === null ? '' : pv.pct + '%';
    over.querySelector('.act-label').textContent = pv.label;
  }
  const a = actionOf(g, s);
  btn.className = 'btn play' + (a.cls ? ' ' + a.cls : '');
  btn.disabled = !a.enabled;
  btn.replaceChildren(...(a.icon ? [icon(a.icon)] : []), el('span', { text: a.label }));
  if (playing[g.id]) setBusy(btn, true);
  $('actUninstall').hidden = !(isInstalled(s.local) && !s.busy && !(s.local && s.local.running === true));
  renderBadges(g, s);
  $('actInfo').innerHTML = infoHtml(s);
}

function renderAbout() {
  const g = game();
  const notes = $('gameNotes');
  const text = g ? notesText(S.remote[g.id]) : null;
  notes.hidden = text === null;
  notes.textContent = text || '';
}

const failText = (e) => tr(String(e));
const nameOf = (g) => str(g.name);

// A game's card and action button show it busy (with `prog`) until done.
function markBusy(g, prog) {
  S.busy[g.id] = true;
  S.prog[g.id] = prog;
  renderAction();
  renderList();
}

function clearBusy(g) {
  delete S.busy[g.id];
  delete S.prog[g.id];
  renderAction();
  renderList();
}

// Install, or update when the game is already installed.
async function install(g) {
  const updating = isInstalled(S.local[g.id]);
  markBusy(g, null);
  try {
    const l = await invoke('game_install', { gameId: g.id, productName: g.productName, exe: g.exe, updater: g.updater, pubkey: g.pubkey });
    if (l && typeof l === 'object') S.local[g.id] = l;
    SFX.play('installed');
    toast(tr(updating ? 'อัปเดต {name} เรียบร้อย' : 'ติดตั้ง {name} เรียบร้อย', { name: nameOf(g) }), 'ok', true);
  } catch (e) {
    toast(failText(e), 'err');
  }
  clearBusy(g);
}

async function uninstall(g) {
  const yes = await confirmBox('ถอนการติดตั้ง',
    tr('ถอน {name} ออกจากเครื่องนี้? (ตั้งค่าในเกมยังอยู่ ติดตั้งใหม่ได้ทุกเมื่อ)', { name: nameOf(g) }), 'ถอนการติดตั้ง', true);
  if (!yes || S.busy[g.id]) return;
  markBusy(g, { phase: 'uninstall' });
  try {
    const l = await invoke('game_uninstall', { productName: g.productName, exe: g.exe });
    if (l && typeof l === 'object') S.local[g.id] = l;
    toast(tr('ถอน {name} แล้ว', { name: nameOf(g) }), 'ok');
  } catch (e) {
    toast(failText(e), 'err');
  }
  clearBusy(g);
}

// One game at a time: every other installed game is closed, in catalogue
// order, before this one starts; one that cannot be closed cancels the start.
async function play(g) {
  playing[g.id] = true;
  setBusy($('actBtn'), true);
  try {
    for (const other of S.games.slice()) {
      const l = S.local[other.id];
      if (other.id === g.id || !isInstalled(l)) continue;
      if (l.running === true) toast(tr('กำลังปิด {name}…', { name: nameOf(other) }));
      if ((await invoke('game_close', { productName: other.productName, exe: other.exe })) === true && S.local[other.id])
        S.local[other.id].running = false;
    }
  } catch (e) {
    delete playing[g.id];
    renderAction();
    renderList();
    toast(failText(e), 'err');
    return;
  }
  renderList();
  try {
    await invoke('game_launch', { productName: g.productName, exe: g.exe });
    if (S.local[g.id]) S.local[g.id].running = true;
    g.played = playedAfterLaunch(g.played, Date.now());
    SFX.play('launch');
    toast(tr('กำลังเปิด {name}…', { name: nameOf(g) }), 'ok', true);
    setTimeout(() => windowCall('minimize'), 1200);
    // A local state read before the game showed in the process list would
    // offer "Play" again for a moment: the button stays busy until a poll
    // sees the game running (or, for a game that ends at once, a while).
    playing[g.id] = Date.now();
    renderAction();
    renderList();
    return;
  } catch (e) {
    toast(failText(e), 'err');
  }
  delete playing[g.id];
  renderAction();
  renderList();
}

// A launched game stays busy until the local state shows it running.
const LAUNCH_SEEN_WITHIN = 30000;
function launchSettled(g, l, now) {
  const since = playing[g.id];
  if (typeof since !== 'number') return false;
  if ((l && l.running === true) || now - since > LAUNCH_SEEN_WITHIN) {
    delete playing[g.id];
    return true;
  }
  return false;
}

function onActClick() {
  const g = game();
  const btn = $('actBtn');
  if (!g || btn.disabled || S.busy[g.id] || playing[g.id]) return;
  SFX.play('click');
  if (!isInstalled(S.local[g.id]) || needsUpdate(g)) install(g);
  else play(g);
}

function onUninstallClick() {
  const g = game();
  if (g && !S.busy[g.id]) uninstall(g);
}

function onMuteClick() {
  const v = heroVideo();
  if (!v) return;
  v.muted = !v.muted;
  syncMute(v);
}

function wireGames() {
  $('actBtn').addEventListener('click', onActClick);
  $('actUninstall').addEventListener('click', onUninstallClick);
  $('heroMute').addEventListener('click', onMuteClick);
  window.addEventListener('focus', focusLoad);
  listen('qv://deep-link', () => takeLink());
}

// ---------------------------------------------------------------------------
// Game media and setup guides
//
// The three tabs under the hero: about (drawn with the detail), the gallery
// (pictures viewed full size in the lightbox and saved under Downloads) and
// the setup guides. Pictures are public and kept a minute per game; guides
// belong to the account and are kept half an hour, well inside the six hours
// for which the server's video links stay valid.

const GX_TTL = 60000;
const GUIDE_TTL = 1800000;
const GX_PANELS = { about: 'gtAbout', gallery: 'gtGallery', guides: 'gtGuides' };
const YT_EMBED = 'https://www.youtube-nocookie.com/embed/';
const YT_ALLOW = 'accelerometer; clipboard-write; encrypted-media; gyroscope; picture-in-picture; fullscreen';

// Pure helpers of this section (node's tests load them).

// A guide text cut into plain runs and web addresses: an address starts with
// "http://" or "https://" and ends before white space, "<", ">", '"' or "'".
function linkRuns(text) {
  const s = str(text);
  const runs = [];
  const re = /https?:\/\/[^\s<>"']*/g;
  let last = 0;
  for (let m = re.exec(s); m; m = re.exec(s)) {
    if (m.index > last) runs.push({ text: s.slice(last, m.index) });
    runs.push({ url: m[0] });
    last = m.index + m[0].length;
  }
  if (last < s.length) runs.push({ text: s.slice(last) });
  return runs;
}

// The privacy-enhanced player of a YouTube video; the id is a path segment.
function ytEmbedUrl(id) {
  return YT_EMBED + encodeURIComponent(str(id)) + '?rel=0&modestbranding=1';
}

// i wrapped into 0 … n-1, from either side.
function wrapIndex(i, n) {
  return ((Math.trunc(i) % n) + n) % n;
}

// The folder of a saved file: the path without its last component. A path
// without a separator is returned as it is.
function folderOf(path) {
  const s = str(path);
  const at = Math.max(s.lastIndexOf('\\'), s.lastIndexOf('/'));
  return at > 0 ? s.slice(0, at) : s;
}

function dlItems(images) {
  return images.map((im) => ({
    url: str(im.url),
    name: typeof im.name === 'string' && im.name !== '' ? im.name : 'image-' + im.id,
  }));
}

function isFresh(at, ttl, now) {
  return at > 0 && now - at < ttl;
}

const isRecord = (v) => !!v && typeof v === 'object' && !Array.isArray(v);

// A list is rebuilt only when its signature changed, so its entrance
// animations do not replay; an emptied list is always rebuilt.
function sameSig(node, sig) {
  return node.dataset.sig === sig && node.childElementCount > 0;
}

function emptyBlock(iconName, text) {
  return el('div', { class: 'empty' }, icon(iconName), el('p', { text }));
}

function loadingBlock() {
  return el('div', { class: 'gx-loading' }, el('span', { class: 'spinner' }));
}

function scrollDetailTo(node, gap) {
  const sc = $('gameDetail');
  const top = sc.scrollTop + node.getBoundingClientRect().top - sc.getBoundingClientRect().top - gap;
  sc.scrollTo({ top, behavior: 'smooth' });
}

function galleryEntry(id) {
  return GX.gallery[id] || (GX.gallery[id] = { images: null, at: 0, loading: false, error: null });
}

function cachedImages(g) {
  const e = g ? GX.gallery[g.id] : null;
  return e && Array.isArray(e.images) ? e.images : null;
}

function setGalleryCounts(g) {
  const imgs = cachedImages(g);
  const n = imgs && imgs.length ? String(imgs.length) : '';
  $('gtGalleryN').textContent = n;
  $('hlGalleryN').textContent = n;
}

function placeGtInd() {
  const on = $('gtBar').querySelector('button.on');
  if (!on || !on.offsetWidth) return;
  const ind = $('gtInd');
  ind.style.width = on.offsetWidth + 'px';
  ind.style.transform = `translateX(${on.offsetLeft}px)`;
}

function gxGameChanged(g) {
  if (!g) return;
  if (g.id !== GX.for) {
    GX.for = g.id;
    stopGuideVideos();
  }
  setGalleryCounts(g);
  // Loaded even with the tab closed, so the counts fill in.
  loadGallery(g);
  if (GX.tab === 'gallery') renderGallery(g);
  else if (GX.tab === 'guides') loadGuides(g);
  requestAnimationFrame(placeGtInd);
}

function setGameTab(t, scroll) {
  if (!Object.prototype.hasOwnProperty.call(GX_PANELS, t)) return;
  if (t !== GX.tab) {
    GX.tab = t;
    for (const b of $('gtBar').querySelectorAll('button[data-gt]')) b.classList.toggle('on', b.dataset.gt === t);
    for (const [name, id] of Object.entries(GX_PANELS)) $(id).hidden = name !== t;
    if (t !== 'guides') stopGuideVideos();
    placeGtInd();
  }
  const g = S.account ? game() : null;
  if (g && t === 'gallery') {
    renderGallery(g);
    loadGallery(g);
  } else if (g && t === 'guides') loadGuides(g);
  if (scroll) scrollDetailTo($('gameTabs'), 14);
}

async function loadGallery(g) {
  const e = galleryEntry(g.id);
  if (e.loading || (e.images && isFresh(e.at, GX_TTL, Date.now()))) return;
  e.loading = true;
  let r = null;
  try {
    r = await invoke('qv_get', { path: galleryPath(g.id) });
  } catch (err) {
    r = null;
  }
  e.loading = false;
  if (isRecord(r) && r.success) {
    e.images = Array.isArray(r.images) ? r.images.filter(isRecord) : [];
    e.at = Date.now();
    e.error = null;
  } else {
    // Pictures cached earlier stay; the next showing tries again.
    e.error = trMsg(r, 'โหลดแกลเลอรี่ไม่สำเร็จ');
    e.at = 0;
  }
  const sel = game();
  if (!sel || sel.id !== g.id) return;
  setGalleryCounts(sel);
  if (GX.tab === 'gallery') renderGallery(sel);
}

function galleryTile(im, i, all) {
  const img = el('img', { alt: '', loading: 'lazy', decoding: 'async' });
  img.src = str(im.thumb || im.url);
  const dl = el('button', { type: 'button', class: 'gx-dl', 'data-dl': String(i), title: tr('ดาวน์โหลด') }, icon('download'));
  // The stagger stops growing after 24 tiles. The tile takes focus, and
  // Enter or Space opens it as a click does.
  return el('div', { class: 'gx-item', 'data-i': String(i), style: `--i: ${Math.min(i, 24)}`, tabindex: '0', role: 'button',
    'aria-label': pictureName(i, all.length) }, img, dl);
}

function renderGallery(g) {
  if (!g) return;
  const imgs = cachedImages(g);
  const any = !!(imgs && imgs.length);
  $('btnDlAll').hidden = !any;
  $('galleryCount').textContent = any ? tr('{n} รูป', { n: imgs.length }) : '';
  const grid = $('galleryGrid');
  if (!any) {
    const e = GX.gallery[g.id];
    grid.dataset.sig = '';
    if (imgs) grid.replaceChildren(emptyBlock('image', tr('ยังไม่มีรูปในแกลเลอรี่ของเกมนี้')));
    else grid.replaceChildren(e && e.error ? emptyBlock('image', e.error) : loadingBlock());
    return;
  }
  const sig = JSON.stringify([g.id, qvLang.get(), imgs.map((im) => [im.id, im.url])]);
  if (sameSig(grid, sig)) return;
  grid.dataset.sig = sig;
  grid.replaceChildren(...imgs.map(galleryTile));
}

// Lightbox: one picture of the selected game's cached gallery.

function showLightboxPicture() {
  const imgs = cachedImages(game()) || [];
  if (!imgs.length) {
    closeLightbox();
    return false;
  }
  GX.lb = wrapIndex(GX.lb, imgs.length);
  const im = imgs[GX.lb];
  // A fresh element replays the picture's entrance animation.
  const old = $('lbImg');
  const img = old.cloneNode(false);
  img.src = str(im.url);
  old.replaceWith(img);
  $('lbName').textContent = str(im.name);
  $('lbCount').textContent = `${GX.lb + 1} / ${imgs.length}`;
  $('lbPrev').hidden = imgs.length < 2;
  $('lbNext').hidden = imgs.length < 2;
  return true;
}

function openLightbox(i) {
  GX.lb = Number(i) || 0;
  if (!showLightboxPicture()) return;
  showAnim($('lightbox'));
  holdKeys($('lightbox'), $('lbClose'));
  SFX.play('open');
}

function stepLightbox(d) {
  GX.lb += d;
  showLightboxPicture();
}

function closeLightbox() {
  const lb = $('lightbox');
  if (lb.hidden) return;
  hideAnim(lb);
  SFX.play('close');
}

// Picture downloads: one at a time in the whole page.
async function gxDownload(list, btn) {
  const g = game();
  if (!g || GX.busy || !Array.isArray(list) || !list.length) return;
  GX.busy = true;
  const label = btn ? btn.querySelector('span') : null;
  const before = label ? label.textContent : '';
  if (btn) btn.disabled = true;
  const many = list.length > 1;
  const unlisten = await listen('qv://dl', (e) => {
    const p = e && e.payload;
    if (many && label && isRecord(p)) label.textContent = tr('กำลังดาวน์โหลด {done}/{total}', { done: p.done, total: p.total });
  });
  try {
    const saved = await invoke('download_files', { game: str(g.name), items: dlItems(list) });
    const paths = Array.isArray(saved) ? saved.filter((p) => typeof p === 'string') : [];
    SFX.play('installed');
    toast(many ? tr('บันทึก {n} รูปไว้ที่ Downloads\\QV-GAME\\{game}', { n: paths.length, game: str(g.name) })
      : tr('บันทึกรูปไว้ที่ Downloads\\QV-GAME\\{game}', { game: str(g.name) }), 'ok', true);
    const shown = paths.length ? (many ? folderOf(paths[0]) : paths[0]) : '';
    if (shown) invoke('reveal_path', { path: shown }).catch(() => {});
  } catch (e) {
    toast(failText(e), 'err');
  } finally {
    if (typeof unlisten === 'function') unlisten();
    GX.busy = false;
    if (btn) btn.disabled = false;
    if (label) label.textContent = before;
  }
}

// Setup guides.

async function loadGuides(g) {
  const c = GX.guides[g.id];
  const cached = !!(c && Array.isArray(c.topics));
  if (cached && isFresh(c.at, GUIDE_TTL, Date.now())) {
    renderGuides(g);
    return;
  }
  const box = $('guidesBox');
  // Stale topics stay on screen during the reload.
  if (!cached) {
    box.dataset.sig = '';
    box.replaceChildren(loadingBlock());
  }
  const still = epochCheck();
  const r = await api(PATHS.guides, { game: g.id });
  // Guides belong to the account: an answer from before a sign-out is dropped.
  if (!still()) return;
  const sel = game();
  const counts = !!sel && sel.id === g.id && GX.tab === 'guides';
  if (r.success) {
    GX.guides[g.id] = { topics: Array.isArray(r.topics) ? r.topics.filter(isRecord) : [], at: Date.now() };
    if (counts) renderGuides(sel);
    return;
  }
  if (!counts) return;
  box.dataset.sig = '';
  box.replaceChildren(emptyBlock('book', trMsg(r, 'โหลดคู่มือไม่สำเร็จ')));
}

function guideBody(text) {
  const body = el('div', { class: 'guide-body' });
  for (const run of linkRuns(text)) {
    body.append(run.url ? el('a', { href: run.url, 'data-ext': run.url, text: run.url }) : document.createTextNode(run.text));
  }
  return body;
}

function guideVideo(v) {
  if (!isRecord(v)) return null;
  if (v.type === 'youtube') {
    const frame = el('iframe', { src: ytEmbedUrl(v.id), title: 'YouTube', allow: YT_ALLOW, allowfullscreen: '', loading: 'lazy' });
    const open = el('button', { type: 'button', class: 'gd-yt', 'data-ext': str(v.url) }, icon('yt'), el('span', { text: tr('เปิดใน YouTube') }));
    return el('div', { class: 'gd-media' }, el('div', { class: 'gd-video' }, frame), open);
  }
  const video = el('video', { controls: '', preload: 'metadata' });
  if (str(v.url)) video.src = str(v.url);
  return el('div', { class: 'gd-media' }, el('div', { class: 'gd-video' }, video));
}

function guideItem(t, i) {
  const item = el('div', { class: 'gd-item', id: 'gd-' + str(t.id), style: `--i: ${Math.min(i, 12)}` },
    el('div', { class: 'gd-top' }, el('span', { class: 'gd-num', text: String(i + 1) }), el('h3', { class: 'gd-title', text: str(t.title) })));
  if (str(t.body)) item.append(guideBody(str(t.body)));
  const video = guideVideo(t.video);
  if (video) item.append(video);
  return item;
}

function renderGuides(g) {
  const box = $('guidesBox');
  const c = GX.guides[g.id];
  const topics = c && Array.isArray(c.topics) ? c.topics : [];
  if (!topics.length) {
    box.dataset.sig = '';
    box.replaceChildren(emptyBlock('book', tr('ยังไม่มีคู่มือสอนตั้งค่าสำหรับเกมนี้')));
    return;
  }
  const sig = JSON.stringify([g.id, qvLang.get(), topics.map((t) => [t.id, t.title, t.body, isRecord(t.video) ? t.video.url : null])]);
  if (sameSig(box, sig)) return;
  box.dataset.sig = sig;
  const parts = [el('div', { class: 'gd-head' },
    el('div', { class: 'eyebrow', text: tr('สอนตั้งค่า') }),
    el('h2', { text: str(g.name) }),
    el('span', { class: 'muted', text: tr('{n} หัวข้อ', { n: topics.length }) }))];
  if (topics.length > 2) {
    parts.push(el('div', { class: 'gd-toc' }, ...topics.map((t, i) =>
      el('button', { type: 'button', 'data-gd': str(t.id) }, el('b', { text: String(i + 1) }), el('span', { text: str(t.title) })))));
  }
  topics.forEach((t, i) => parts.push(guideItem(t, i)));
  box.replaceChildren(...parts);
}

// No video plays out of sight; an embedded player stops only by reloading.
function stopGuideVideos() {
  const box = $('guidesBox');
  for (const v of box.querySelectorAll('video')) v.pause();
  for (const f of box.querySelectorAll('iframe')) f.src = f.getAttribute('src');
}

function wireMedia() {
  $('gtBar').addEventListener('click', (e) => {
    const b = e.target.closest('[data-gt]');
    if (b) setGameTab(b.dataset.gt, false);
  });
  for (const b of document.querySelectorAll('[data-goto]')) b.addEventListener('click', () => setGameTab(b.dataset.goto, true));
  window.addEventListener('resize', placeGtInd);
  // A tab's width also changes with its text (a language switch, the picture
  // count) and it has none while the library is out of sight: placed again
  // whenever a tab button changes size.
  if (typeof ResizeObserver === 'function') {
    const watch = new ResizeObserver(() => placeGtInd());
    for (const b of $('gtBar').querySelectorAll('button[data-gt]')) watch.observe(b);
  }
  $('galleryGrid').addEventListener('click', (e) => {
    const imgs = cachedImages(game());
    if (!imgs) return;
    const dl = e.target.closest('[data-dl]');
    if (dl) {
      const im = imgs[Number(dl.dataset.dl)];
      if (im) gxDownload([im], null);
      return;
    }
    const tile = e.target.closest('.gx-item');
    if (tile) openLightbox(Number(tile.dataset.i));
  });
  $('galleryGrid').addEventListener('keydown', (e) => {
    // The tile itself, not its download button.
    if ((e.key !== 'Enter' && e.key !== ' ') || !e.target.classList.contains('gx-item')) return;
    e.preventDefault();
    openLightbox(Number(e.target.dataset.i));
  });
  $('btnDlAll').addEventListener('click', () => gxDownload(cachedImages(game()) || [], $('btnDlAll')));
  $('guidesBox').addEventListener('click', (e) => {
    const b = e.target.closest('[data-gd]');
    const topic = b ? document.getElementById('gd-' + b.dataset.gd) : null;
    if (topic) scrollDetailTo(topic, 16);
  });
  const lb = $('lightbox');
  lb.addEventListener('click', (e) => {
    if (e.target === lb || e.target.classList.contains('lb-stage')) closeLightbox();
  });
  $('lbClose').addEventListener('click', closeLightbox);
  $('lbPrev').addEventListener('click', () => stepLightbox(-1));
  $('lbNext').addEventListener('click', () => stepLightbox(1));
  $('lbDl').addEventListener('click', () => {
    const imgs = cachedImages(game()) || [];
    if (imgs.length) gxDownload([imgs[wrapIndex(GX.lb, imgs.length)]], $('lbDl'));
  });
  document.addEventListener('keydown', (e) => {
    if (lb.hidden) return;
    if (e.key === 'ArrowLeft') stepLightbox(-1);
    else if (e.key === 'ArrowRight') stepLightbox(1);
    else if (e.key === 'Escape') closeLightbox();
  });
  // Any element with an outside address in data-ext opens it in the browser.
  document.addEventListener('click', (e) => {
    const x = e.target instanceof Element ? e.target.closest('[data-ext]') : null;
    if (!x) return;
    e.preventDefault();
    openUrl(x.getAttribute('data-ext')).catch(() => toast(tr('เปิดเบราว์เซอร์ไม่ได้'), 'err'));
  });
  window.addEventListener('qv:lang', () => {
    $('galleryGrid').dataset.sig = '';
    $('guidesBox').dataset.sig = '';
    if (S.account && game()) gxGameChanged(game());
  });
}

// ---------------------------------------------------------------------------
// LIVE view and heartbeat
//
// While a game runs the server hears about it about once a minute; it then
// asks TikTok whether the member is live, and drops a member whose reports
// stop. The LIVE view lists who is live now, as the server reports it.

const BEAT_EVERY = 55000;
const BEAT_PAUSE_NO_ROLE = 30 * 60000;
const BEAT_PAUSE_OTHER = 5 * 60000;
const TIKTOK_WEB = 'https://www.tiktok.com';

// The first catalogue game that runs, or null.
function runningGameId(games, local) {
  const g = games.find((x) => local[x.id] && local[x.id].running === true);
  return g ? g.id : null;
}

// What the heartbeat reports now: null for nothing, else {game} with the
// running game's id or null to withdraw.
function beatToSend(live, running, now) {
  if (running === null && live.beatGame === null) return null;
  if (running !== null && now < live.pausedUntil) return null;
  if (running === live.beatGame && now - live.beatAt < BEAT_EVERY) return null;
  return { game: running };
}

// The end of the pause that a report's answer asks for, or 0 for none. A
// failed report sets none.
function beatPauseUntil(reply, answeredAt) {
  if (!isRecord(reply) || reply.success !== true || reply.tracked !== false) return 0;
  return answeredAt + (reply.reason === 'NO_ROLE' ? BEAT_PAUSE_NO_ROLE : BEAT_PAUSE_OTHER);
}

// Whole hours and the minutes past them since a stream began; a start in the
// future counts as now, an unreadable one gives null.
function liveSpan(since, now) {
  const t = Date.parse(since);
  if (!Number.isFinite(t)) return null;
  const m = Math.max(0, Math.floor((now - t) / 60000));
  return { h: Math.floor(m / 60), m: m % 60 };
}

// The member's name is one path segment of the address.
function tiktokLiveUrl(name) {
  return TIKTOK_WEB + '/@' + encodeURIComponent(str(name)) + '/live';
}

async function liveBeat() {
  if (!S.account || $('app').hidden) return;
  const now = Date.now();
  const send = beatToSend(LIVE, runningGameId(S.games, S.local), now);
  if (!send) return;
  // Set before the post, so the polls during it send nothing more.
  LIVE.beatGame = send.game;
  LIVE.beatAt = now;
  const still = epochCheck();
  const r = await api(PATHS.liveBeat, { game: send.game === null ? '' : send.game });
  if (!still() || send.game === null) return;
  const until = beatPauseUntil(r, Date.now());
  if (until) LIVE.pausedUntil = until;
}

async function loadLive() {
  if (!S.account || $('app').hidden || LIVE.loading) return;
  LIVE.loading = true;
  const still = epochCheck();
  try {
    const r = await api(PATHS.liveList);
    if (!still() || !r.success) return;
    LIVE.list = Array.isArray(r.live) ? r.live.filter(isRecord) : [];
    LIVE.at = Date.now();
    renderLive();
  } finally {
    LIVE.loading = false;
  }
}

function liveAvatar(entry) {
  const name = str(entry.name) || str(entry.tiktok);
  const ava = el('div', { class: 'avatar xl', text: (Array.from(name)[0] || '?').toUpperCase() });
  const url = str(entry.avatar);
  if (url) {
    // The letter stays until the picture has loaded, and when it fails.
    const img = el('img', { alt: '', referrerpolicy: 'no-referrer' });
    img.onload = () => ava.replaceChildren(img);
    img.src = url;
  }
  return ava;
}

function liveCard(entry, i, now) {
  const tiktok = str(entry.tiktok);
  const g = isRecord(entry.game) ? entry.game : {};
  const name = el('div', { class: 'live-name' }, el('b', { text: str(entry.name) }));
  if (entry.mine === true) name.append(el('small', { class: 'live-mine', text: tr('คุณ') }));
  const cover = el('span', { class: 'live-cover' });
  if (str(g.cover)) cover.style.backgroundImage = cssUrl(g.cover);
  const meta = el('div', { class: 'live-meta' });
  if (typeof entry.viewers === 'number' && Number.isFinite(entry.viewers)) {
    meta.append(el('span', {}, icon('eye'), el('span', { text: tr('{n} คนดู', { n: entry.viewers.toLocaleString(currentLocale()) }) })));
  }
  const span = str(entry.liveSince) ? liveSpan(entry.liveSince, now) : null;
  if (span) {
    const t = span.h > 0 ? tr('{h} ชม. {m} นาที', span) : tr('{m} นาที', { m: span.m });
    meta.append(el('span', { text: tr('ไลฟ์มาแล้ว {t}', { t }) }));
  }
  return el('div', {
    class: 'live-card', 'data-live-url': tiktokLiveUrl(tiktok), style: `--i: ${i}`, tabindex: '0', role: 'link',
    title: tr('เปิดไลฟ์ของ @{u} ใน TikTok', { u: tiktok }),
  },
  el('div', { class: 'live-ava' }, el('span', { class: 'live-ring' }), liveAvatar(entry), el('span', { class: 'live-tag', text: 'LIVE' })),
  el('div', { class: 'live-text' },
    name,
    el('div', { class: 'live-user', text: '@' + tiktok }),
    el('div', { class: 'live-game' }, cover, el('span', { text: tr('กำลังเล่น') }), el('b', { text: str(g.name) })),
    meta),
  el('button', { type: 'button', class: 'live-go', tabindex: '-1' }, icon('play'), el('span', { text: tr('ดูไลฟ์') })));
}

function renderLive() {
  const list = LIVE.list;
  const badge = $('liveN');
  badge.textContent = list.length ? String(list.length) : '';
  badge.hidden = list.length === 0;
  $('navLive').classList.toggle('hot', list.length > 0);
  const grid = $('liveGrid');
  const now = Date.now();
  // Rebuilt when the entries or the language change, and once a minute so
  // that the durations move on.
  const minute = String(Math.floor(now / 60000));
  const sig = JSON.stringify([qvLang.get(), list.map((e) => [e.tiktok, isRecord(e.game) ? e.game.id : null, e.viewers, e.liveSince, e.mine])]);
  if (sameSig(grid, sig) && grid.dataset.min === minute) return;
  grid.dataset.sig = sig;
  grid.dataset.min = minute;
  if (!list.length) {
    grid.replaceChildren(el('div', { class: 'empty live-empty' }, icon('live'),
      el('b', { text: tr('ตอนนี้ยังไม่มีใครไลฟ์ใน QV-GAME') }),
      el('p', { class: 'hint', text: tr('เมื่อมีสมาชิกเริ่มไลฟ์และเล่นเกม ชื่อจะขึ้นที่นี่เอง') })));
    return;
  }
  grid.replaceChildren(...list.map((e, i) => liveCard(e, i, now)));
}

function openLiveCard(card) {
  SFX.play('click');
  openUrl(card.dataset.liveUrl).catch(() => toast(tr('เปิดเบราว์เซอร์ไม่ได้'), 'err'));
}

function wireLive() {
  const grid = $('liveGrid');
  grid.addEventListener('click', (e) => {
    const card = e.target.closest('.live-card');
    if (card) openLiveCard(card);
  });
  grid.addEventListener('keydown', (e) => {
    const card = e.key === 'Enter' ? e.target.closest('.live-card') : null;
    if (!card) return;
    // Enter would also press a focused button inside the card.
    e.preventDefault();
    openLiveCard(card);
  });
}

// ---------------------------------------------------------------------------
// Wiring

// The web view writes its own texts for a field it refuses, in its own
// language only (and it has none for Thai), so the page says why in the
// chosen language. Answers [Thai source text, vars] or null for a field
// that holds no fault the page words itself.
function validityText(v, field) {
  if (v.valueMissing) return ['กรุณากรอกช่องนี้'];
  if (v.typeMismatch) return ['กรุณาใส่อีเมลให้ถูกต้อง'];
  if (v.tooShort) return ['ต้องยาวอย่างน้อย {n} ตัวอักษร', { n: field.minLength }];
  if (v.patternMismatch && field.title) return [field.title];
  return null;
}

function wireValidity() {
  // Set while the browser reports the field, cleared as soon as it changes,
  // so the field's own rules decide again on the next try.
  document.addEventListener('invalid', (e) => {
    const f = e.target;
    if (!(f instanceof HTMLInputElement)) return;
    f.setCustomValidity('');
    const text = validityText(f.validity, f);
    if (text) f.setCustomValidity(tr(text[0], text[1]));
  }, true);
  document.addEventListener('input', (e) => {
    if (e.target instanceof HTMLInputElement) e.target.setCustomValidity('');
  }, true);
}

// The user chip and its menu with the two switches, and every data-view element.
function wireMenu() {
  $('userChip').addEventListener('click', (e) => {
    // The chip's own click must not reach the document's closing handler.
    e.stopPropagation();
    toggleUserMenu();
  });
  document.addEventListener('click', (e) => {
    const t = e.target instanceof Element ? e.target : null;
    if (!t) return;
    if (!t.closest('#userMenu')) closeUserMenu();
    const v = t.closest('[data-view]');
    if (v) setView(v.dataset.view);
  });
  document.addEventListener('keydown', (e) => { if (e.key === 'Escape') closeUserMenu(); });
  $('langSeg').addEventListener('click', (e) => {
    const b = e.target.closest('[data-lang]');
    if (b) qvLang.set(b.dataset.lang);
  });
  $('sfxSeg').addEventListener('click', (e) => {
    const b = e.target.closest('[data-sfx]');
    if (!b) return;
    SFX.setOn(b.dataset.sfx === 'on');
    markSfx();
    SFX.play('toggle');
  });
}

// The window's size, focus and visibility: the indicator and the idle mode.
function wireWindow() {
  IDLE.focused = document.hasFocus();
  window.addEventListener('resize', moveNavInd);
  window.addEventListener('focus', () => { IDLE.focused = true; updateIdle(); });
  window.addEventListener('blur', () => { IDLE.focused = false; updateIdle(); });
  document.addEventListener('visibilitychange', () => updateIdle());
}

// The launcher never navigates away: outside links open in the browser.
function wireLinks() {
  document.addEventListener('click', (e) => {
    // Links that carry data-ext are opened by their own handler.
    const a = e.target instanceof Element ? e.target.closest('a[href]:not([data-ext])') : null;
    if (!a) return;
    const href = a.getAttribute('href');
    if (href === '#' || href.startsWith('#')) { e.preventDefault(); return; }
    e.preventDefault();
    if (isWebUrl(a.href)) openUrl(a.href).catch(() => toast(tr('เปิดเบราว์เซอร์ไม่ได้'), 'err'));
  });
}

// The page loads this file as a classic script; node's tests load it as a module.
if (typeof module === 'object' && module.exports) {
  module.exports = { esc, fmtMB, fmtDate, initials, hue, fallbackBg, cssUrl, isWebUrl, galleryPath, PATHS };
  Object.assign(module.exports, { TAG_ICONS, cmpVer, needsUpdateOf, closedLabel, isDev, isBeta, lockedFor, cardState, tagsOf, isNewGame,
    orderGames, playedAfterLaunch, mediaOf, progressView, actionOf, badgesOf, infoHtml, notesText });
  Object.assign(module.exports, { squareCrop, avatarData, accountChanges, monthOf, monthBefore, pickMonth, rankupBadge, fillPct, bonusState, fmtNum,
    shortVersion });
  Object.assign(module.exports, { linkRuns, ytEmbedUrl, wrapIndex, folderOf, dlItems, isFresh, GX_TTL, GUIDE_TTL,
    runningGameId, beatToSend, beatPauseUntil, liveSpan, tiktokLiveUrl, validityText });
} else {
  // The start: every handler, in this order (document handlers run in the
  // order they were added), then the boot.
  wireTitlebar();
  wireMenu();
  document.addEventListener('keydown', cycleHeldTab, true);
  wireAccount();
  markLang();
  markSfx();
  window.addEventListener('qv:lang', onLangChange);
  wireMedia();
  wireLive();
  wireWindow();
  wireLinks();
  wireGames();
  wireValidity();
  wireUpdCard();
  boot();
}
