// The game library and the game detail on the preview back end: the grid and
// its order, selection, installs and updates with live progress, uninstall
// with confirmation, play (the others closed first), the closed and developer
// states, the hero's media, deep links, focus reloads, refreshes that replay
// no animation, and the error toasts of failed game commands.
const test = require('node:test');
const assert = require('node:assert/strict');
const { start, toastsShown, waitToast, holdClock, during } = require('./harness');

let h;
test.before(async () => { h = await start(); });
test.after(async () => { await h.stop(); });

// Runs before the page's scripts: the preview's shell object, once made, is
// wrapped so that every command is logged in __calls and a command named in
// __fail rejects with that text instead of running.
function wrapShell() {
  window.__calls = [];
  window.__fail = {};
  let shell;
  Object.defineProperty(window, '__SHELL__', {
    configurable: true,
    get: () => shell,
    set(real) {
      shell = Object.assign({}, real, {
        core: {
          invoke(cmd, args) {
            window.__calls.push({ cmd, args: JSON.parse(JSON.stringify(args || {})) });
            if (Object.prototype.hasOwnProperty.call(window.__fail, cmd)) return Promise.reject(window.__fail[cmd]);
            return real.core.invoke(cmd, args);
          },
        },
        window: {
          getCurrentWindow() {
            const w = real.window.getCurrentWindow();
            return Object.assign(Object.create(w), {
              minimize() { window.__calls.push({ cmd: 'window.minimize', args: {} }); return w.minimize(); },
            });
          },
        },
      });
    },
  });
}

async function openApp(query, opts = {}) {
  const page = await h.open(null, Object.assign({ init: wrapShell }, opts));
  await page.goto(h.base + '/?mock=in' + (query || ''));
  await page.waitForSelector('#app:not([hidden]) .gl-item');
  // The first remote check has answered once the selected game's latest version shows.
  await page.waitForFunction(() => Object.keys(S.remote).length === S.games.filter((g) => g.updater).length);
  return page;
}

const cards = (page) => page.$$eval('#gameList .gl-item', (cs) => cs.map((c) => [c.dataset.game, c.querySelector('.gl-state').textContent, c.querySelector('.dot').className]));
const text = (page, sel) => page.textContent(sel);
const waitText = (page, sel, want) => page.waitForFunction(([s, w]) => {
  const n = document.querySelector(s);
  return n && (w instanceof RegExp ? w.test(n.textContent) : n.textContent === w);
}, [sel, want]);
const toasts = toastsShown;
const calls = (page, cmd) => page.evaluate((c) => window.__calls.filter((x) => x.cmd === c).map((x) => x.args), cmd);

test('grid and detail: order, states, selection, install with live progress, then an update', async () => {
  const page = await openApp('', { clock: true });
  // Installed games first, the last played leading; the one not installed after them.
  assert.deepEqual(await cards(page), [
    ['jx-alder-3d', 'มีอัปเดตใหม่', 'dot warn'], ['jx-cedar-3d', 'พร้อมเล่น', 'dot ok'], ['jx-birch-3d', 'ยังไม่ได้ติดตั้ง', 'dot']]);
  assert.equal(await text(page, '#gameCount'), '3 เกม');
  assert.equal(await text(page, '#heroTitle'), 'JX-Alder 3D');
  assert.equal(await text(page, '#actBtn'), 'อัปเดต v1.0.9');
  assert.equal(await page.innerHTML('#actInfo'), 'ติดตั้งแล้ว <b>v1.0.8</b> · เวอร์ชันล่าสุด <b>v1.0.9</b>');
  assert.match(await text(page, '#gameNotes'), /^อัปเดตล่าสุด v1\.0\.9 · .+ — แก้บั๊กและเพิ่มฟีเจอร์ใหม่$/);
  assert.deepEqual(await page.$$eval('#gameList .gl-item:first-child .qv-tag', (ts) => ts.map((t) => [t.className, t.textContent, t.style.getPropertyValue('--i')])),
    [['qv-tag qv-tag-cyan', 'NEW', '0'], ['qv-tag qv-tag-purple', 'ฟีดดี', '1'], ['qv-tag qv-tag-green', 'เล่นง่าย', '2']]);

  // Selecting a card: the hero follows and the choice is kept.
  await page.click('.gl-item[data-game="jx-birch-3d"]');
  await waitText(page, '#heroTitle', 'JX-Birch 3D');
  assert.equal(await page.evaluate(() => localStorage.getItem('qv.sel')), 'jx-birch-3d');
  assert.deepEqual(await page.$$eval('#gameList .gl-item.on', (cs) => cs.map((c) => c.dataset.game)), ['jx-birch-3d']);
  assert.equal(await page.getAttribute('#actBtn', 'class'), 'btn play install');
  assert.equal(await text(page, '#actBtn'), 'ติดตั้ง');
  assert.equal(await page.isHidden('#actUninstall'), true);
  assert.equal(await page.innerHTML('#actInfo'), 'เวอร์ชันล่าสุด <b>v1.0.5</b>');
  assert.equal(await page.isHidden('#thumbs'), true, 'one picture, no strip');

  await holdClock(page);
  await page.click('#actBtn');
  await page.clock.runFor(90);
  await waitText(page, '#actProgress .act-label', 'ดาวน์โหลด 4%');
  const during = await page.evaluate(() => ({
    over: !document.getElementById('actProgress').hidden,
    btn: getComputedStyle(document.getElementById('actBtn')).visibility,
    width: document.querySelector('#actProgress .act-fill').style.width,
    card: document.querySelector('.gl-item[data-game="jx-birch-3d"] .gl-state').textContent,
    info: document.getElementById('actInfo').innerHTML,
  }));
  assert.deepEqual(during, { over: true, btn: 'hidden', width: '4%', card: 'ดาวน์โหลด 4%', info: '<b>3.4 MB</b> / 84.0 MB · เวอร์ชันล่าสุด <b>v1.0.5</b>' });
  await page.clock.runFor(90 * 12);
  await waitText(page, '.gl-item[data-game="jx-birch-3d"] .gl-state', 'ดาวน์โหลด 52%');

  // A download that announces no length: indeterminate bar, no sizes.
  await page.evaluate(() => onProgress({ payload: { game: 'jx-birch-3d', phase: 'download', received: 5, total: 0 } }));
  assert.deepEqual(await page.evaluate(() => [document.querySelector('#actProgress .act-label').textContent,
    document.querySelector('#actProgress .act-fill').className, document.querySelector('.gl-item[data-game="jx-birch-3d"] .gl-state').textContent,
    document.getElementById('actInfo').innerHTML]),
  ['กำลังดาวน์โหลด…', 'act-fill indet', 'กำลังติดตั้ง…', 'เวอร์ชันล่าสุด <b>v1.0.5</b>']);

  await page.clock.runFor(90 * 13);
  await waitText(page, '#actProgress .act-label', 'ตรวจลายเซ็นไฟล์…');
  await page.clock.runFor(500);
  await waitText(page, '#actProgress .act-label', 'กำลังติดตั้ง…');
  await page.clock.runFor(1201);
  await waitText(page, '#actBtn', 'เล่น');
  assert.deepEqual(await toasts(page), [['toast ok', 'ติดตั้ง JX-Birch 3D เรียบร้อย']]);
  assert.equal(await page.isHidden('#actProgress'), true);
  assert.equal(await page.isVisible('#actUninstall'), true);
  assert.equal(await page.innerHTML('#actInfo'), 'ติดตั้งแล้ว <b>v1.0.5</b> · เวอร์ชันล่าสุด <b>v1.0.5</b>');
  assert.deepEqual(await page.$$eval('#heroBadges .badge', (bs) => bs.map((b) => [b.className, b.textContent])), [['badge', 'ติดตั้งแล้ว v1.0.5']]);
  assert.deepEqual((await cards(page))[2], ['jx-birch-3d', 'พร้อมเล่น', 'dot ok']);
  assert.deepEqual(await calls(page, 'game_install'), [{ gameId: 'jx-birch-3d', productName: 'JX-Birch 3D', exe: 'jx-birch3d-play.exe',
    updater: 'https://updates.preview.invalid/jx-birch-3d/latest.json', pubkey: 'x' }]);

  // An update is an install of an installed game, with its own toast.
  await page.click('.gl-item[data-game="jx-alder-3d"]');
  await waitText(page, '#actBtn', 'อัปเดต v1.0.9');
  assert.equal(await page.getAttribute('#actBtn', 'class'), 'btn play update');
  await page.click('#actBtn');
  await page.clock.runFor(90 * 26 + 500 + 1201);
  await waitText(page, '#actBtn', 'เล่น');
  assert.deepEqual((await toasts(page)).pop(), ['toast ok', 'อัปเดต JX-Alder 3D เรียบร้อย']);
  assert.deepEqual((await cards(page))[0], ['jx-alder-3d', 'พร้อมเล่น', 'dot ok']);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('uninstall asks first; play closes the other running game, then starts, minimises and moves to the front', async () => {
  const page = await openApp('', { clock: true });
  await holdClock(page);
  await page.click('.gl-item[data-game="jx-cedar-3d"]');
  await waitText(page, '#heroTitle', 'JX-Cedar 3D');

  // Another game runs: the play closes it first, with a notice.
  await page.evaluate(async () => { await __SHELL__.core.invoke('game_launch', { productName: 'JX-Alder 3D' }); await refreshLocal(); });
  assert.deepEqual((await cards(page))[0], ['jx-alder-3d', 'กำลังเล่นอยู่', 'dot run']);
  // The local poll only when the test asks for it.
  await page.evaluate(() => { window.__calls.length = 0; stopTimers(); });
  await page.click('#actBtn');
  // The mock takes 1.2 s to close a game: the button stays busy meanwhile.
  await page.waitForSelector('#toasts .toast');
  assert.deepEqual(await page.evaluate(() => [document.getElementById('actBtn').className, document.getElementById('actBtn').disabled]), ['btn play busy', true]);
  assert.deepEqual(await toasts(page), [['toast', 'กำลังปิด JX-Alder 3D…']]);
  await page.clock.runFor(1200);
  await waitText(page, '#actBtn', 'กำลังเล่นอยู่');
  assert.deepEqual((await page.evaluate(() => window.__calls)).filter((c) => c.cmd.startsWith('game_') && c.cmd !== 'game_local'), [
    { cmd: 'game_close', args: { productName: 'JX-Alder 3D', exe: 'jx-alder3d-play.exe' } },
    { cmd: 'game_launch', args: { productName: 'JX-Cedar 3D', exe: 'jx-cedar-play.exe' } }]);
  assert.deepEqual((await toasts(page))[1], ['toast ok', 'กำลังเปิด JX-Cedar 3D…']);
  // Busy until the local state shows the game running, so that no stale
  // answer can offer "Play" again meanwhile.
  const actState = () => page.evaluate(() => [document.getElementById('actBtn').className, document.getElementById('actBtn').disabled,
    document.getElementById('actUninstall').hidden]);
  assert.deepEqual(await actState(), ['btn play running busy', true, true]);
  await page.evaluate(() => refreshLocal());
  assert.deepEqual(await actState(), ['btn play running', true, true]);
  await page.evaluate(() => startTimers());
  // Played just now: first of its group. The cards take their new places
  // without replaying their entrance.
  assert.deepEqual((await cards(page)).map((c) => c.slice(0, 2)),
    [['jx-cedar-3d', 'กำลังเล่นอยู่'], ['jx-alder-3d', 'มีอัปเดตใหม่'], ['jx-birch-3d', 'ยังไม่ได้ติดตั้ง']]);
  assert.deepEqual(await page.$$eval('#gameList .gl-item', (cs) => cs.map((c) => c.style.animationName)), ['none', 'none', 'none']);
  // Minimised a moment after the start.
  assert.equal(await page.evaluate(() => window.__calls.some((c) => c.cmd === 'window.minimize')), false);
  await page.clock.runFor(1200);
  await page.waitForFunction(() => window.__calls.some((c) => c.cmd === 'window.minimize'));

  // The game quits: the next poll brings the button back. Then uninstall, cancelled once.
  await during(page, 1200, async () => { await __SHELL__.core.invoke('game_close', { productName: 'JX-Cedar 3D' }); await refreshLocal(); });
  await waitText(page, '#actBtn', 'เล่น');
  await page.click('#actUninstall');
  await page.waitForSelector('#modalBox [data-answer="no"]');
  assert.deepEqual(await page.evaluate(() => [...document.querySelectorAll('#modalBox h3, #modalBox p, #modalBox button')].map((n) => [n.tagName, n.className, n.textContent])), [
    ['H3', '', 'ถอนการติดตั้ง'], ['P', '', 'ถอน JX-Cedar 3D ออกจากเครื่องนี้? (ตั้งค่าในเกมยังอยู่ ติดตั้งใหม่ได้ทุกเมื่อ)'],
    ['BUTTON', 'btn ghost', 'ยกเลิก'], ['BUTTON', 'btn danger', 'ถอนการติดตั้ง']]);
  await page.click('#modalBox [data-answer="no"]');
  await page.waitForSelector('#modal[hidden]', { state: 'attached' });
  assert.deepEqual(await calls(page, 'game_uninstall'), []);
  assert.equal(await text(page, '#actBtn'), 'เล่น');

  await page.click('#actUninstall');
  await page.click('#modalBox [data-answer="yes"]');
  await waitText(page, '#actProgress .act-label', 'กำลังถอนการติดตั้ง…');
  assert.equal(await page.isHidden('#actUninstall'), true);
  assert.equal((await cards(page))[0][1], 'กำลังถอนการติดตั้ง…');
  await page.clock.runFor(800);
  await waitText(page, '#actBtn', 'ติดตั้ง');
  assert.deepEqual((await toasts(page)).pop(), ['toast ok', 'ถอน JX-Cedar 3D แล้ว']);
  assert.deepEqual(await calls(page, 'game_uninstall'), [{ productName: 'JX-Cedar 3D', exe: 'jx-cedar-play.exe' }]);
  assert.equal(await page.isHidden('#actUninstall'), true);
  assert.deepEqual(await page.$$eval('#heroBadges .badge', (bs) => bs.length), 0);
  // Not installed any more: behind the installed game.
  assert.deepEqual((await cards(page)).map((c) => c[0]), ['jx-alder-3d', 'jx-cedar-3d', 'jx-birch-3d']);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('failed game commands: error toasts with the back end\'s text, in English where known; state released', async () => {
  const page = await openApp('', { clock: true });
  await holdClock(page);
  const lastToast = async () => (await toasts(page)).pop();

  // A game that cannot be closed cancels the start, and the button is released.
  await page.evaluate(async () => {
    await __SHELL__.core.invoke('game_launch', { productName: 'JX-Alder 3D' });
    await refreshLocal();
    window.__fail.game_close = 'ปิด JX-Alder 3D ไม่ได้ — ปิดเกมนั้นเองก่อนแล้วลองใหม่';
  });
  await page.click('.gl-item[data-game="jx-cedar-3d"]');
  await page.click('#actBtn');
  await page.waitForSelector('#toasts .toast.err');
  assert.deepEqual(await lastToast(), ['toast err', 'ปิด JX-Alder 3D ไม่ได้ — ปิดเกมนั้นเองก่อนแล้วลองใหม่']);
  assert.deepEqual(await calls(page, 'game_launch'), [{ productName: 'JX-Alder 3D' }], 'only the test\'s own launch');
  assert.deepEqual(await page.evaluate(() => [document.getElementById('actBtn').className, document.getElementById('actBtn').disabled]), ['btn play', false]);

  // In English, from here on.
  await page.evaluate(() => { qvLang.set('en'); delete window.__fail.game_close; window.__fail.game_launch = 'เปิดเกมไม่ได้: access denied'; });
  await waitText(page, '#actBtn', 'Play');
  // The other game is closed first, this time for real.
  await page.click('#actBtn');
  await page.clock.runFor(1200);
  await waitToast(page, 'Cannot start the game: access denied');
  assert.equal(await text(page, '#actBtn'), 'Play');
  assert.equal(await page.evaluate(() => S.local['jx-cedar-3d'].running), false);

  await page.evaluate(() => { window.__fail.game_install = 'ลายเซ็นของไฟล์ติดตั้งไม่ถูกต้อง'; });
  await page.click('.gl-item[data-game="jx-birch-3d"]');
  await waitText(page, '#actBtn', 'Install');
  await page.click('#actBtn');
  await waitToast(page, 'The installer signature is invalid');
  assert.deepEqual(await page.evaluate(() => [!!S.busy['jx-birch-3d'], 'jx-birch-3d' in S.prog, document.getElementById('actProgress').hidden,
    document.getElementById('actBtn').textContent]), [false, false, true, 'Install']);

  await page.evaluate(() => { window.__fail.game_uninstall = 'ปิดเกมก่อนแล้วค่อยถอนการติดตั้ง'; });
  await page.click('.gl-item[data-game="jx-alder-3d"]');
  await during(page, 1200, async () => { await __SHELL__.core.invoke('game_close', { productName: 'JX-Alder 3D' }); await refreshLocal(); });
  await page.click('#actUninstall');
  await page.click('#modalBox [data-answer="yes"]');
  await waitToast(page, 'Close the game before uninstalling');
  await page.waitForSelector('#actUninstall:not([hidden])');

  // A failed release check: no update offered, and the info line says so.
  await page.evaluate(async () => { window.__fail.game_remote = 'ข้อมูลอัปเดตของเกมไม่ถูกต้อง'; await refreshRemote(); });
  assert.equal(await text(page, '#actBtn'), 'Play');
  assert.equal(await page.innerHTML('#actInfo'), 'Installed <b>v1.0.8</b> · Could not check the latest version');
  assert.equal(await page.isHidden('#gameNotes'), true);
  assert.deepEqual((await cards(page))[0].slice(1), ['Ready to play', 'dot ok']);
  // Each failed command said so once; the periodic check fails silently.
  assert.deepEqual((await toasts(page)).filter((t) => t[0] === 'toast err').map((t) => t[1]), ['ปิด JX-Alder 3D ไม่ได้ — ปิดเกมนั้นเองก่อนแล้วลองใหม่',
    'Cannot start the game: access denied', 'The installer signature is invalid', 'Close the game before uninstalling']);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('closed games for plain, dev and beta accounts', async () => {
  const closed = '&closed=jx-cedar-3d:maintenance,jx-birch-3d:coming_soon';
  const plain = await openApp(closed);
  // Closed games last, coming soon before maintenance, installed or not.
  assert.deepEqual(await cards(plain), [
    ['jx-alder-3d', 'มีอัปเดตใหม่', 'dot warn'], ['jx-birch-3d', 'เร็วๆ นี้', 'dot'], ['jx-cedar-3d', 'ปิดปรับปรุง', 'dot warn']]);
  await plain.click('.gl-item[data-game="jx-cedar-3d"]');
  await waitText(plain, '#heroTitle', 'JX-Cedar 3D');
  assert.deepEqual(await plain.evaluate(() => {
    const b = document.getElementById('actBtn');
    return [b.className, b.disabled, b.textContent, b.querySelector('use') && b.querySelector('use').getAttribute('href'),
      [...document.querySelectorAll('#heroBadges .badge')].map((x) => x.className + ':' + x.textContent), document.getElementById('actUninstall').hidden];
  }), ['btn play locked', true, 'ปิดปรับปรุง', '#i-lock', ['badge warn:ปิดปรับปรุง', 'badge:ติดตั้งแล้ว v1.1.7'], false]);
  await plain.click('.gl-item[data-game="jx-birch-3d"]');
  await waitText(plain, '#actBtn', 'เร็วๆ นี้');
  assert.equal(await plain.evaluate(() => document.querySelector('#actBtn svg')), null);
  await plain.context().close();

  for (const [role, badge] of [['&dev=1', 'DEV · เข้าได้แม้ปิดอยู่'], ['&beta=1', 'BETA · เข้าได้แม้ปิดอยู่']]) {
    const page = await openApp(closed + role);
    assert.deepEqual((await cards(page)).slice(1), [['jx-birch-3d', 'เร็วๆ นี้ · ยังไม่ได้ติดตั้ง', 'dot'], ['jx-cedar-3d', 'ปิดปรับปรุง · พร้อมเล่น', 'dot warn']], role);
    await page.click('.gl-item[data-game="jx-cedar-3d"]');
    await waitText(page, '#actBtn', 'เล่น');
    assert.deepEqual(await page.$$eval('#heroBadges .badge', (bs) => bs.map((b) => b.className + ':' + b.textContent)),
      ['badge warn:ปิดปรับปรุง', 'badge dev:' + badge, 'badge:ติดตั้งแล้ว v1.1.7'], role);
    assert.equal(await page.isEnabled('#actBtn'), true);
    assert.deepEqual(page.errors, []);
    await page.context().close();
  }
});

test('hero media: a failing trailer gives way to the first screenshot, a failing picture to the initials', async () => {
  const page = await openApp('');
  // The preview's trailer cannot load: the hero shows item 1, a screenshot.
  await page.waitForFunction(() => S.media === 1 && document.querySelector('#heroMedia > .pic:not(.leaving)'));
  assert.deepEqual(await page.$$eval('#thumbs button', (bs) => bs.map((b) => b.className)), ['vid', 'on', '', '']);
  assert.equal(await page.isHidden('#heroMute'), true);
  await page.click('#thumbs button:nth-child(3)');
  await page.waitForSelector('#thumbs button:nth-child(3).on');
  assert.equal(await page.evaluate(() => S.media), 2);

  // A game whose only picture fails shows the placeholder with its initials.
  await page.evaluate(() => {
    const g = S.games.find((x) => x.id === 'jx-birch-3d');
    g.cover = 'https://pictures.preview.invalid/birch.png';
  });
  await page.click('.gl-item[data-game="jx-birch-3d"]');
  await page.waitForSelector('#heroMedia > .placeholder:not(.leaving)');
  assert.equal(await text(page, '#heroMedia > .placeholder:not(.leaving)'), 'B3');
  await page.waitForFunction(() => document.querySelectorAll('#heroMedia > *').length === 1, null, { polling: 100 });
  assert.equal(await page.isHidden('#thumbs'), true);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('refreshes keep the drawn grid and hero: no rebuilt cards, tags or badges, no replayed entrance', async () => {
  const page = await openApp('', { clock: true });
  await holdClock(page);
  await page.evaluate(() => {
    window.__changes = [];
    const note = (what) => new MutationObserver((ms) => window.__changes.push(what + ':' + ms.length));
    note('grid').observe(document.getElementById('gameList'), { childList: true });
    document.querySelectorAll('#gameList .gl-tags').forEach((t) => note('tags').observe(t, { childList: true }));
    note('badges').observe(document.getElementById('heroBadges'), { childList: true });
    note('thumbs').observe(document.getElementById('thumbs'), { childList: true });
    note('hero').observe(document.querySelector('#hero .hero-body'), { attributes: true });
    document.querySelectorAll('#gameList .gl-item').forEach((c) => { c.__kept = true; });
  });
  // A game starts: the 4-second poll notices it; the library timer reloads and redraws all.
  await page.evaluate(() => __SHELL__.core.invoke('game_launch', { productName: 'JX-Cedar 3D' }));
  await page.clock.runFor(4000);
  await waitText(page, '.gl-item[data-game="jx-cedar-3d"] .gl-state', 'กำลังเล่นอยู่');
  await during(page, 250, async () => { await loadLibrary(); renderAll(); await refreshRemote(); });
  assert.deepEqual(await page.evaluate(() => [window.__changes, [...document.querySelectorAll('#gameList .gl-item')].every((c) => c.__kept)]), [[], true]);
  assert.deepEqual(await page.$$eval('#gameList .gl-item', (cs) => cs.map((c) => c.style.getPropertyValue('--i'))), ['0', '1', '2']);

  // A language change redraws the tags in the new language, once.
  await page.evaluate(() => qvLang.set('en'));
  assert.deepEqual(await page.$$eval('#gameList .gl-item:nth-child(2) .qv-tag', (ts) => ts.map((t) => t.textContent)), ['Trending', 'Popular']);
  assert.equal(await text(page, '#gameCount'), '3 games');
  assert.deepEqual(await page.evaluate(() => window.__changes.sort()), ['badges:1', 'tags:1', 'tags:1']);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('deep link, focus reloads at most every 30 s, and an empty catalogue', async () => {
  const page = await openApp('&link=open:jx-birch-3d', { clock: true });
  await waitText(page, '#heroTitle', 'JX-Birch 3D');
  await holdClock(page);
  assert.equal(await page.evaluate(() => window.__linkTaken), true);
  assert.equal(await page.evaluate(() => localStorage.getItem('qv.sel')), 'jx-birch-3d');
  // A later link event finds nothing new and changes nothing.
  await page.evaluate(async () => { await takeLink(); });
  assert.equal(await text(page, '#heroTitle'), 'JX-Birch 3D');

  const loads = () => page.evaluate(() => window.__calls.filter((c) => c.cmd === 'qv_api' && c.args.path === '/qv/library').length);
  const before = await loads();
  await page.evaluate(() => {
    S.lastFocusLoad = 0;
    window.dispatchEvent(new Event('focus'));
    window.dispatchEvent(new Event('focus'));
  });
  assert.equal(await loads(), before + 1);
  // The reload answers and is drawn before the test empties the catalogue.
  await page.clock.runFor(250);
  assert.equal(await loads(), before + 1);

  // The catalogue empties: no selection, the hint in the grid, no count, no hero.
  await page.evaluate(() => { S.games = []; S.sel = null; renderAll(); });
  assert.deepEqual(await page.evaluate(() => [document.getElementById('gameList').textContent, document.getElementById('gameCount').textContent,
    document.getElementById('hero').hidden, document.getElementById('gameTabs').hidden, game()]),
  ['ยังไม่มีเกมในแคตตาล็อก', '', true, true, null]);
  assert.equal(await page.isVisible('#gameList .empty'), true);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});
