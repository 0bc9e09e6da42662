'use strict';
// The launcher's page: one document with three screens (boot, sign-in, app).
// This file holds the page's shared half: the shell wrappers, the page state,
// the pure formatting helpers, the widgets every flow uses (exit animations,
// toasts, the modal, the confirmation, busy buttons, avatars), the title bar,
// the views with their indicator, the user menu with its switches, the idle
// mode, and the boot, app entry and reset. The flows that fill the screens
// (sign-in and account, library, game detail, gallery and guides, LIVE, the
// launcher update) build on these; their entry points sit at the end as steps
// that those flows complete.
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

function esc(s) {
  if (s === null || s === undefined) return '';
  return String(s).replace(/[&<>"']/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' })[c]);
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
  const s = String(text ?? '');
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
};
const LIVE = { list: [], at: 0, beatGame: null, beatAt: 0, pausedUntil: 0 };
const GX = { guides: idMap() };
const IDLE = { focused: true, minimized: false };

// Each sign-out or lost session starts a new epoch; answers that were asked
// for in an older one are dropped instead of refilling the emptied state.
let epoch = 0;
let entry = 0;
const timers = { local: null, remote: null, library: null, live: null };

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

function bgImage(node, url, g) {
  if (!node) return;
  node.style.background = fallbackBg(g);
  bgWanted.set(node, url || null);
  if (!url) return;
  const img = new Image();
  // Painted only once loaded, and only if no newer picture was asked for.
  img.onload = () => {
    if (bgWanted.get(node) === url) node.style.background = `center / cover no-repeat ${cssUrl(url)}`;
  };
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
  node.textContent = msg === null || msg === undefined ? '' : String(msg);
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

// The one modal dialog. Opening one closes the open one first.
let openModal = null;
function modal(html, bind, opts) {
  const o = opts || {};
  if (openModal) openModal();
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
    if (openModal === close) openModal = null;
    document.removeEventListener('keydown', onKey);
    back.removeEventListener('click', onBack);
    // Emptied only if no newer modal has taken the backdrop meanwhile.
    hideAnim(back, () => box.replaceChildren());
    if (o.onClose) o.onClose();
  }
  openModal = close;
  document.addEventListener('keydown', onKey);
  back.addEventListener('click', onBack);
  if (bind) bind(box, close);
  setTimeout(() => {
    const first = box.querySelector('input, textarea, select');
    if (first && openModal === close) first.focus();
  }, 30);
  return close;
}

function confirmBox(title, text, okLabel, danger) {
  return new Promise((resolve) => {
    let answer = false;
    const html = `<h3>${esc(tr(title))}</h3><p>${esc(tr(text))}</p>` +
      `<div class="modal-acts"><button type="button" class="btn ghost" data-answer="no">${esc(tr('ยกเลิก'))}</button>` +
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
  hideAnim($('userMenu'));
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
  const asked = epoch;
  const r = await api(PATHS.library);
  if (asked !== epoch) return r;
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

let progressHeard = false;
async function boot() {
  invoke('app_version').then((v) => { $('appVersion').textContent = 'QV-GAME v' + v; }, () => {});
  // The retry runs boot again; one subscription serves every run.
  if (!progressHeard) {
    progressHeard = true;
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
  const mine = ++entry;
  const asked = epoch;
  // Which games are installed decides the grid's order: wait for it, a little.
  await Promise.race([Promise.resolve(refreshLocal()).catch(() => {}), wait(1500)]);
  // Overtaken by a sign-out, a lost session or a newer entry.
  if (mine !== entry || asked !== epoch) return;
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
  epoch++;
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
  if (openModal) openModal();
  $('heroMedia').replaceChildren();
}

function renderAll() {
  renderChip();
  renderList();
  renderDetail();
  if (S.view === 'account') renderAccount();
}

// ---------------------------------------------------------------------------
// Steps that the page's flows complete: sign-in and account, library and
// game detail, LIVE, the launcher update. Until then they do the least that
// lets the page boot, enter the app and leave it.

function showAuth(which) {
  showScreen('auth');
  authForm(which || 'login');
}

function authForm(which) {
  const forms = { login: 'fLogin', register: 'fRegister', forgot: 'fForgot' };
  const chosen = Object.prototype.hasOwnProperty.call(forms, which) ? which : 'login';
  for (const [name, id] of Object.entries(forms)) (name === chosen ? showAnim : hideAnim)($(id));
}

function renderAccount() {}

// The local state of every game that is not busy.
async function refreshLocal() {
  const asked = epoch;
  await Promise.all(S.games.filter((g) => !S.busy[g.id]).map((g) =>
    invoke('game_local', { productName: g.productName, exe: g.exe }).then((l) => {
      if (asked === epoch && l && typeof l === 'object') S.local[g.id] = l;
    }, () => {})));
}

function refreshRemote() {}
function orderedGames() { return S.games.slice(); }
function renderList() {}
function takeLink() {}
function renderDetail() {}
function renderAction() {}
function loadLive() {}
function renderLive() {}
function liveBeat() {}
function checkSelfUpdate() {}

// ---------------------------------------------------------------------------
// Wiring

function wire() {
  IDLE.focused = document.hasFocus();
  wireTitlebar();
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
  markLang();
  markSfx();
  window.addEventListener('qv:lang', onLangChange);
  window.addEventListener('resize', moveNavInd);
  window.addEventListener('focus', () => { IDLE.focused = true; updateIdle(); });
  window.addEventListener('blur', () => { IDLE.focused = false; updateIdle(); });
  document.addEventListener('visibilitychange', () => updateIdle());
  // The launcher never navigates away: outside links open in the browser.
  document.addEventListener('click', (e) => {
    const a = e.target instanceof Element ? e.target.closest('a[href]') : null;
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
} else {
  wire();
  boot();
}
