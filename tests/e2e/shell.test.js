// The page's shell on the preview back end (or a small fake shell where the
// preview cannot produce the situation): boot paths, title bar, widgets, the
// user menu and its switches, idle mode and the app's timers.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { start, toastsShown, holdClock } = require('./harness');

let h;
test.before(async () => { h = await start(); });
test.after(async () => { await h.stop(); });

const shown = (page, id) => page.waitForSelector(`#${id}:not([hidden])`);
const hidden = (page, id) => page.waitForSelector(`#${id}[hidden]:not(.leaving)`, { state: 'attached' });

// A shell whose library load answers `reply`; every call is logged in __calls.
function fakeShell(arg) {
  window.__calls = [];
  const win = { minimize() {}, toggleMaximize() {}, close() {}, isMaximized: async () => false, isMinimized: async () => false, onResized: async () => () => {} };
  window.__SHELL__ = {
    core: {
      invoke: async (cmd, args) => {
        window.__calls.push(cmd === 'qv_api' ? 'qv_api ' + args.path : cmd);
        if (arg.hang) return new Promise(() => {});
        if (cmd === 'qv_has_session') return true;
        if (cmd === 'app_version') return '9.9.9';
        if (cmd === 'qv_api') return arg.reply;
        throw new Error('no ' + cmd);
      },
    },
    event: { listen: async (name) => { window.__calls.push('listen ' + name); return () => {}; } },
    opener: { openUrl: async () => {} },
    window: { getCurrentWindow: () => win },
  };
}

test('boot: no saved session shows the sign-in form; a saved one enters the app', async () => {
  const page = await h.open('/');
  await shown(page, 'fLogin');
  await hidden(page, 'boot');
  assert.equal(await page.textContent('#appVersion'), 'QV-GAME v1.0.0 (preview)');
  assert.equal(await page.isHidden('#app'), true);
  await page.context().close();

  const app = await h.open('/?mock=in');
  await shown(app, 'app');
  await hidden(app, 'auth');
  assert.equal(await app.textContent('#chipName'), 'tester');
  assert.equal(await app.textContent('#chipSub'), '@tester.live');
  assert.equal(await app.textContent('#menuSub'), 'tester@example.com');
  assert.deepEqual(await app.evaluate(() => window.__hidden), ['JX-Cedar 3D', 'JX-Alder 3D', 'JX-Birch 3D']);
  assert.equal(await app.evaluate(() => S.sel), 'jx-alder-3d', 'the first game of the grid order (played last), not written to storage');
  assert.equal(await app.evaluate(() => localStorage.getItem('qv.sel')), null);
  assert.deepEqual(app.errors, []);
  await app.context().close();
});

test('boot with a refused library: OFFLINE screen and retry, NO_SESSION quietly, BANNED with its message', async () => {
  const offline = await h.open('/', { init: fakeShell, initArg: { reply: { success: false, code: 'OFFLINE', message: 'เชื่อมต่อ server ไม่ได้ — ตรวจสอบอินเทอร์เน็ตแล้วลองใหม่' } } });
  await offline.waitForSelector('#bootRetry');
  assert.equal(await offline.textContent('#boot .boot-msg'), 'เชื่อมต่อ server ไม่ได้ — ตรวจสอบอินเทอร์เน็ตแล้วลองใหม่');
  assert.equal(await offline.isVisible('#auth'), false);
  await offline.click('#bootRetry');
  await offline.waitForFunction(() => window.__calls.filter((c) => c === 'qv_has_session').length === 2);
  await offline.waitForSelector('#bootRetry');
  const calls = await offline.evaluate(() => window.__calls);
  assert.equal(calls.filter((c) => c === 'listen qv://progress').length, 1, 'one progress subscription for both runs');
  assert.equal(calls.filter((c) => c === 'qv_api /qv/library').length, 2);
  assert.equal(await offline.textContent('#appVersion'), 'QV-GAME v9.9.9');
  await offline.context().close();

  for (const [code, message, toastText] of [['NO_SESSION', 'กรุณาเข้าสู่ระบบ', null], ['BANNED', 'บัญชีนี้ถูกระงับ', 'บัญชีนี้ถูกระงับ']]) {
    const page = await h.open('/', { init: fakeShell, initArg: { reply: { success: false, code, message } } });
    await shown(page, 'fLogin');
    assert.deepEqual(await toastsShown(page), toastText ? [['toast err', toastText]] : [], code);
    await page.context().close();
  }
});

test('title bar buttons, the user menu and both switches with their storage', async () => {
  const page = await h.open('/?mock=in', { clock: true });
  const logs = [];
  page.on('console', (m) => logs.push(m.text()));
  await shown(page, 'app');
  await page.click('#winMin');
  await page.click('#winClose');
  await page.click('#winMax');
  await page.waitForFunction(() => document.getElementById('winMax').title === 'ย่อกลับ');
  assert.equal(await page.getAttribute('#winMax use', 'href'), '#i-win-restore');
  await page.click('#winMax');
  await page.waitForFunction(() => document.getElementById('winMax').title === 'ขยายเต็มจอ');
  assert.deepEqual(logs.filter((l) => l.startsWith('[mock]')), ['[mock] minimize', '[mock] close']);

  // The menu: the chip toggles it, the switches leave it open, Escape and a
  // click outside close it.
  await page.click('#userChip');
  await shown(page, 'userMenu');
  assert.equal(await page.getAttribute('#userChip', 'aria-expanded'), 'true');
  await page.click('#userChip');
  await hidden(page, 'userMenu');
  assert.equal(await page.getAttribute('#userChip', 'aria-expanded'), 'false');
  await page.click('#userChip');
  await shown(page, 'userMenu');
  await page.evaluate(() => { window.__heard = []; SFX.onPlay = (n) => window.__heard.push(n); });
  await page.click('#langSeg [data-lang="en"]');
  await page.click('#sfxSeg [data-sfx="off"]');
  assert.equal(await page.isHidden('#userMenu'), false);
  await page.keyboard.press('Escape');
  await hidden(page, 'userMenu');
  await page.click('#userChip');
  await shown(page, 'userMenu');
  await page.mouse.click(640, 300);
  await hidden(page, 'userMenu');

  // English everywhere, stored; the script's own texts are redrawn.
  assert.equal(await page.getAttribute('html', 'lang'), 'en');
  assert.equal(await page.getAttribute('#langSeg', 'data-on'), 'en');
  assert.equal(await page.getAttribute('#langSeg [data-lang="en"]', 'aria-checked'), 'true');
  assert.equal(await page.getAttribute('#winMax', 'title'), 'Maximise');
  assert.equal(await page.textContent('#tabs [data-view="library"] span'), 'Library');
  await page.evaluate(() => { S.account.tiktok = null; S.account.discord = null; qvLang.set('th'); });
  assert.equal(await page.textContent('#chipSub'), 'ยังไม่ได้ตั้งชื่อ TikTok');
  await page.evaluate(() => qvLang.set('en'));
  assert.equal(await page.textContent('#chipSub'), 'No TikTok name yet');
  // Sounds: off is stored and silent; turning them on plays "toggle" once.
  assert.equal(await page.getAttribute('#sfxSeg', 'data-on'), 'off');
  assert.equal(await page.evaluate(() => [SFX.isOn(), localStorage.getItem('qv.sfx'), localStorage.getItem('qv.lang')].join()), 'false,off,en');
  await page.click('#userChip');
  await page.evaluate(() => { window.__heard = []; });
  // The switch's own sound and the document's come from one click, the second
  // held back by the repeat guard on the page's clock: held, that clock puts
  // them at one moment however slowly a loaded machine builds the first sound.
  await holdClock(page);
  await page.click('#sfxSeg [data-sfx="on"]');
  assert.deepEqual(await page.evaluate(() => window.__heard.filter((n) => n !== 'hover')), ['toggle']);
  await page.clock.resume();
  await page.reload();
  await shown(page, 'app');
  assert.deepEqual(await page.evaluate(() => [qvLang.get(), SFX.isOn(), document.getElementById('sfxSeg').dataset.on, document.getElementById('langSeg').dataset.on]),
    ['en', true, 'on', 'en']);
  // The views: the side avatar opens the account view; the same view again only closes the menu.
  await page.click('#sideAvatar');
  await shown(page, 'vAccount');
  await hidden(page, 'vLibrary');
  assert.equal(await page.getAttribute('#tabs [data-view="account"]', 'class'), 'on');
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('toasts: lifetimes, stacking and plain text; modal and confirmation rules', async () => {
  const page = await h.open('/', { clock: true });
  await shown(page, 'fLogin');
  // From here on the page's time moves only when the test moves it.
  await holdClock(page);
  await page.evaluate(() => { toast('<b>first</b>', 'err'); toast('second', 'ok', true); toast('third'); });
  const tops = await page.$$eval('#toasts .toast', (ts) => ts.map((t) => [t.textContent, t.offsetTop, t.querySelector('b') === null]));
  assert.deepEqual(tops.map((t) => t[0]), ['<b>first</b>', 'second', 'third']);
  assert.ok(tops[0][1] < tops[1][1] && tops[1][1] < tops[2][1], 'newest lowest');
  assert.ok(tops.every((t) => t[2]), 'markup shows as text');
  const texts = () => page.$$eval('#toasts .toast:not(.out)', (ts) => ts.map((t) => t.textContent));
  await page.clock.runFor(3499);
  assert.deepEqual(await texts(), ['<b>first</b>', 'second', 'third']);
  await page.clock.runFor(2);
  assert.deepEqual(await texts(), ['<b>first</b>']);
  await page.clock.runFor(330);
  assert.equal(await page.$$eval('#toasts .toast', (ts) => ts.length), 1);
  await page.clock.runFor(6000 - 3831 - 1);
  assert.deepEqual(await texts(), ['<b>first</b>']);
  await page.clock.runFor(2 + 330);
  assert.equal(await page.$$eval('#toasts .toast', (ts) => ts.length), 0);

  // A modal replacing a confirmation resolves it with false, keeps the
  // backdrop, focuses its first field after 30 ms and is not emptied later.
  await page.evaluate(() => {
    window.__answers = [];
    confirmBox('ออกจากระบบ', 'ออกจากระบบ QV-GAME บนเครื่องนี้?', 'ออกจากระบบ', true).then((a) => window.__answers.push(a));
    window.__closeB = modal('<input id="mA"><input id="mB">', null, { onClose: () => window.__answers.push('closedB') });
  });
  await page.clock.runFor(31);
  assert.deepEqual(await page.evaluate(() => [window.__answers, document.activeElement.id, document.getElementById('modal').hidden]), [[false], 'mA', false]);
  await page.clock.runFor(400);
  assert.equal(await page.evaluate(() => !!document.getElementById('mA')), true);
  await page.keyboard.press('Escape');
  await page.clock.runFor(400);
  assert.deepEqual(await page.evaluate(() => [window.__answers, document.getElementById('modalBox').childElementCount]), [[false, 'closedB'], 0]);

  // Sticky: neither Escape nor the backdrop closes it.
  await page.evaluate(() => { window.__closeS = modal('<p>sticky</p>', null, { sticky: true }); });
  await page.keyboard.press('Escape');
  await page.mouse.click(5, 100);
  assert.equal(await page.isHidden('#modal'), false);
  assert.equal(await page.evaluate(() => { window.__closeS(); return document.getElementById('modal').hidden; }), true);
  // Not sticky: a click on the backdrop closes, one inside the box does not.
  await page.clock.runFor(400);
  const answer = page.evaluate(() => confirmBox('t', 'x', 'ok'));
  await page.waitForSelector('#modalBox [data-answer="yes"]');
  await page.click('#modalBox p');
  assert.equal(await page.isHidden('#modal'), false);
  await page.mouse.click(5, 100);
  assert.equal(await answer, false);
  await page.clock.runFor(400);
  const yes = page.evaluate(() => confirmBox('t', 'x', 'ok'));
  await page.click('#modalBox [data-answer="yes"]');
  assert.equal(await yes, true);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('idle mode and the app timers', async () => {
  const page = await h.open('/?mock=in', { clock: true });
  await shown(page, 'app');
  await holdClock(page);
  await page.evaluate(() => {
    window.__log = [];
    const real = __SHELL__.core.invoke;
    __SHELL__.core.invoke = (cmd, args) => { window.__log.push(cmd === 'qv_api' ? args.path : cmd); return real(cmd, args); };
  });
  const count = (name) => page.evaluate((n) => window.__log.filter((c) => c === n).length, name);
  await page.clock.runFor(8000);
  assert.equal(await count('game_local'), 6, 'three games every 4 s');
  await page.clock.runFor(300000 - 8000);
  assert.equal(await count('/qv/library'), 1);

  // Unfocused without a running game: not idle; with one running: idle.
  await page.evaluate(() => window.dispatchEvent(new Event('blur')));
  await page.clock.runFor(4000);
  assert.equal(await page.evaluate(() => isIdle()), false);
  await page.evaluate(() => invoke('game_launch', { productName: 'JX-Cedar 3D' }));
  await page.clock.runFor(4000);
  await page.waitForFunction(() => document.body.classList.contains('idle'));
  assert.equal(await page.evaluate(() => getComputedStyle(document.querySelector('.nav-ind')).animationPlayState + ' ' +
    getComputedStyle(document.getElementById('actBtn')).animationPlayState), 'paused paused');
  await page.evaluate(() => window.dispatchEvent(new Event('focus')));
  await page.waitForFunction(() => !document.body.classList.contains('idle'));

  // Leaving the app stops every timer and empties the state.
  await page.evaluate(() => resetState());
  const before = (await page.evaluate(() => window.__log.length));
  await page.clock.runFor(600000);
  assert.equal(await page.evaluate(() => window.__log.length), before);
  assert.deepEqual(await page.evaluate(() => [S.account, S.games.length, Object.keys(S.local).length]), [null, 0, 0]);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('an entry overtaken by a sign-out shows no app and starts no timers; late answers stay out', async () => {
  const page = await h.open('/', { clock: true });
  await shown(page, 'fLogin');
  await page.evaluate(async () => {
    await __SHELL__.core.invoke('qv_api', { path: '/qv/login', body: { identifier: 'a', password: 'b' } });
    await loadLibrary();
    window.__log = [];
    const real = __SHELL__.core.invoke;
    __SHELL__.core.invoke = (cmd, args) => { window.__log.push(cmd); return real(cmd, args); };
    const late = loadLibrary();
    enterApp();
    resetState();
    window.__late = late;
  });
  await page.clock.runFor(20000);
  assert.equal(await page.isHidden('#app'), true);
  // The local poll asks one game after another and stops at the reset: one call.
  assert.deepEqual(await page.evaluate(() => [S.account, S.games.length, window.__log.filter((c) => c === 'game_local').length]), [null, 0, 1]);
  await page.context().close();
});

// What a user must reach on each screen, at the window's opening size and at
// the smallest it can be made: the document itself never scrolls (a view
// scrolls inside its own column), and each of these lies wholly inside the window.
const REACHABLE = {
  boot: ['.boot-logo', '#boot .spinner'],
  auth: ['#fLogin [name=identifier]', '#fLogin [name=password]', '#fLogin button[type=submit]', '#fLogin [data-go=register]'],
  app: ['#winMin', '#winMax', '#winClose', '#userChip', '#tabs [data-view=library]', '#tabs [data-view=account]', '#heroTitle', '#actBtn'],
};

test('the three screens fit the window at its opening and at its smallest size', async (t) => {
  // Pictures of each screen for a person to look at, in the build folder.
  const dir = path.join(process.env.QV_TEST_OUT || path.join(__dirname, '../../build/test-results'), 'screens');
  fs.mkdirSync(dir, { recursive: true });
  for (const viewport of [{ width: 1280, height: 760 }, { width: 860, height: 560 }]) {
    const size = `${viewport.width}x${viewport.height}`;
    for (const [name, target, opts, ready] of [
      ['boot', '/', { init: fakeShell, initArg: { hang: true } }, '#boot .spinner'],
      ['auth', '/', {}, '#fLogin:not([hidden])'],
      ['app', '/?mock=in', {}, '#app:not([hidden]) .gl-item'],
    ]) {
      const label = `${name} at ${size}`;
      await t.test(label, async () => {
        const page = await h.open(target, Object.assign({ viewport }, opts));
        await page.waitForSelector(ready);
        await page.waitForFunction(() => [...document.images].every((i) => i.complete));
        // Entrances end where they would come to rest; endless decorations keep going.
        const out = await page.evaluate((sels) => {
          for (const a of document.getAnimations()) if (a.effect.getComputedTiming().iterations !== Infinity) a.finish();
          const root = document.documentElement;
          const outside = sels.filter((sel) => {
            const n = document.querySelector(sel);
            if (!n) return true;
            const r = n.getBoundingClientRect();
            return !(r.width > 0 && r.height > 0 && r.left >= 0 && r.top >= 0 && r.right <= innerWidth && r.bottom <= innerHeight);
          });
          return { scrolls: root.scrollWidth > innerWidth || root.scrollHeight > innerHeight, outside };
        }, REACHABLE[name]);
        await page.screenshot({ path: path.join(dir, `${name}-${size}.png`) });
        await page.context().close();
        assert.deepEqual(out, { scrolls: false, outside: [] });
        assert.deepEqual(page.errors, []);
      });
    }
  }
});
