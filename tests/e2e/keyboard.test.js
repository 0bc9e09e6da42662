// The page with the keyboard alone, on the preview back end: dialogs and the
// picture viewer hold the keyboard and give focus back, the user menu and the
// update card let go of it with Escape, the hero's thumbnails have names, and
// a long game name keeps inside the hero.
const test = require('node:test');
const assert = require('node:assert/strict');
const { start } = require('./harness');
const { spy } = require('./spy');

let h;
test.before(async () => { h = await start(); });
test.after(async () => { await h.stop(); });

const shown = (page, sel) => page.waitForSelector(`${sel}:not([hidden])`);
const gone = (page, sel) => page.waitForSelector(`${sel}[hidden]`, { state: 'attached' });
const focusIs = (page, sel) => page.evaluate((s) => !!document.activeElement && document.activeElement.matches(s), sel);
const called = (page, cmd) => page.evaluate((c) => window.__calls.filter((x) => x[0] === c).length, cmd);

// Tab and Shift+Tab, more often than the layer has stops: focus never leaves it.
async function assertTabKeptIn(page, layer, what) {
  for (const key of ['Tab', 'Tab', 'Tab', 'Tab', 'Shift+Tab', 'Shift+Tab', 'Shift+Tab', 'Shift+Tab', 'Shift+Tab']) {
    await page.keyboard.press(key);
    assert.equal(await focusIs(page, `${layer} *`), true, `${what}: focus inside after ${key}`);
  }
}

test('every confirmation and dialog takes the keyboard at once, keeps it, and gives it back to its opener', async (t) => {
  // [what, address, view, opener, focused at once, the way out]
  const cases = [
    ['uninstall', '/?mock=in', 'library', '#actUninstall', '[data-answer="no"]', 'Escape'],
    ['sign-out from the side bar', '/?mock=in', 'library', '.side-logout', '[data-answer="no"]', 'Enter'],
    ['Discord unlink', '/?mock=in', 'account', '#dcUnlink', '[data-answer="no"]', 'Escape'],
    ['TikTok name', '/?mock=in', 'account', '#setTiktok', 'input[name="tiktok"]', 'Escape'],
    ['Discord sign-in', '/', null, '#fLogin .js-discord-login', '[data-dc-cancel]', 'Cancel'],
  ];
  for (const [what, address, view, opener, first, way] of cases) {
    await t.test(what, async () => {
      const page = await h.open(address, { init: spy, initArg: { queue: { qv_discord_login: [{ hold: true }] } } });
      await shown(page, view ? '#app' : '#fLogin');
      if (view) await page.evaluate((v) => setView(v), view);
      await page.waitForSelector(opener + ':visible');
      await page.focus(opener);
      await page.keyboard.press('Enter');
      await shown(page, '#modal');
      assert.equal(await focusIs(page, '#modalBox ' + first), true, 'focus inside at once');
      await assertTabKeptIn(page, '#modalBox', what);
      // The covered page takes no focus, so a key goes nowhere behind the dialog.
      await page.evaluate(() => document.getElementById('actBtn').focus());
      assert.equal(await focusIs(page, '#modalBox *'), true, 'a covered control cannot take the focus');
      if (way === 'Cancel') {
        await page.focus('#modalBox [data-dc-cancel]');
        await page.keyboard.press('Enter');
      } else {
        if (way === 'Enter') await page.focus('#modalBox [data-answer="no"]');
        await page.keyboard.press(way);
      }
      await gone(page, '#modal');
      assert.equal(await focusIs(page, opener), true, 'focus back on the opener');
      assert.deepEqual([await called(page, 'game_install'), await called(page, 'game_uninstall')], [0, 0]);
      assert.deepEqual(page.errors, []);
      await page.context().close();
    });
  }
});

test('a confirmation gives focus back on every way out; the sign-out item gives it to the user chip', async () => {
  const page = await h.open('/?mock=in', { init: spy });
  await shown(page, '#app');
  // [way out, its answer]
  for (const [way, want] of [['Escape', false], ['Cancel', false], ['confirm', true], ['backdrop', false]]) {
    await page.focus('#actBtn');
    await page.evaluate(() => { window.__answer = null; confirmBox('t', 'x', 'ok', true).then((a) => { window.__answer = a; }); });
    await shown(page, '#modal');
    if (way === 'Escape') await page.keyboard.press('Escape');
    else if (way === 'Cancel') await page.keyboard.press('Enter');
    else if (way === 'confirm') { await page.keyboard.press('Tab'); await page.keyboard.press('Enter'); }
    else await page.mouse.click(400, 100);
    // Waited for, not awaited: a key that went behind the dialog would leave it open.
    await page.waitForFunction(() => window.__answer !== null);
    assert.equal(await page.evaluate(() => window.__answer), want, way);
    assert.equal(await focusIs(page, '#actBtn'), true, `${way}: focus back`);
  }
  // The menu that held the sign-out item is gone: the chip that opened it takes the focus.
  await page.focus('#userChip');
  await page.keyboard.press('Enter');
  await shown(page, '#userMenu');
  await page.focus('#userMenu [data-logout]');
  await page.keyboard.press('Enter');
  await shown(page, '#modal');
  assert.equal(await focusIs(page, '#modalBox [data-answer="no"]'), true);
  await page.keyboard.press('Escape');
  assert.equal(await focusIs(page, '#userChip'), true);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('gallery pictures open in the viewer from the keyboard; the viewer keeps the keyboard and gives it back', async () => {
  const page = await h.open('/?mock=in');
  await shown(page, '#app');
  await page.click('#gtBar [data-gt="gallery"]');
  await page.waitForSelector('#galleryGrid .gx-item');
  const n = await page.$$eval('.gx-item', (ts) => ts.length);
  assert.deepEqual(await page.$$eval('.gx-item', (ts) => ts.slice(0, 2).map((t) => t.getAttribute('aria-label'))), [`รูปที่ 1 จาก ${n}`, `รูปที่ 2 จาก ${n}`]);
  // [key that opens, key that closes]
  for (const [open, close] of [['Enter', 'Escape'], [' ', 'Enter']]) {
    await page.focus('.gx-item[data-i="1"]');
    await page.keyboard.press(open);
    await shown(page, '#lightbox');
    assert.equal(await page.textContent('#lbCount'), `2 / ${n}`);
    assert.equal(await focusIs(page, '#lbClose'), true, 'focus inside at once');
    await assertTabKeptIn(page, '#lightbox', 'viewer');
    await page.keyboard.press('ArrowRight');
    assert.equal(await page.textContent('#lbCount'), `3 / ${n}`);
    if (close === 'Enter') await page.focus('#lbClose');
    await page.keyboard.press(close);
    await gone(page, '#lightbox');
    assert.equal(await focusIs(page, '.gx-item[data-i="1"]'), true, `focus back on the picture after ${close}`);
  }
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('Escape gives focus back: the user menu to its chip, the update card to its pill (as "Later" does)', async () => {
  const page = await h.open('/?mock=in&update');
  await shown(page, '#app');
  await page.focus('#userChip');
  await page.keyboard.press('Enter');
  await shown(page, '#userMenu');
  await page.keyboard.press('Tab');
  assert.equal(await focusIs(page, '#userMenu *'), true);
  await page.keyboard.press('Escape');
  await gone(page, '#userMenu');
  assert.equal(await focusIs(page, '#userChip'), true, 'menu: focus on the chip');

  await shown(page, '#updCard');
  await page.evaluate(() => { window.__heard = []; SFX.onPlay = (n) => window.__heard.push(n); });
  await page.focus('#updNow');
  await page.keyboard.press('Escape');
  await gone(page, '#updCard');
  assert.equal(await page.isHidden('#selfUpdate'), false);
  assert.equal(await focusIs(page, '#selfUpdate'), true, 'card: focus on the pill');
  assert.deepEqual(await page.evaluate(() => window.__heard), ['close']);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test("the hero's thumbnails are named in both languages", async () => {
  const page = await h.open('/?mock=in');
  await shown(page, '#app');
  await page.evaluate(() => { S.sel = 'jx-alder-3d'; renderAll(); });
  const names = () => page.$$eval('#thumbs button', (bs) => bs.map((b) => b.getAttribute('aria-label')));
  assert.deepEqual(await names(), ['วิดีโอ', 'รูปที่ 2 จาก 4', 'รูปที่ 3 จาก 4', 'รูปที่ 4 จาก 4']);
  await page.evaluate(() => qvLang.set('en'));
  assert.deepEqual(await names(), ['Video', 'Picture 2 of 4', 'Picture 3 of 4', 'Picture 4 of 4']);
  await page.context().close();
});

test('a long game name stays inside the hero, below the title bar and clear of the user chip, at every size', async (t) => {
  const name = 'เกมผจญภัยในป่าซีดาร์ที่ผู้ชมเป็นคนคุม'.repeat(4).slice(0, 120);
  for (const [width, height] of [[860, 560], [1280, 720], [1920, 1080], [2560, 1440]]) {
    await t.test(`${width}x${height}`, async () => {
      const page = await h.open('/?mock=in', { viewport: { width, height } });
      await page.waitForSelector('#app:not([hidden]) .gl-item');
      const got = await page.evaluate((n) => {
        S.games[0].name = n;
        S.sel = S.games[0].id;
        renderAll();
        // Entrances end where they come to rest.
        for (const a of document.getAnimations()) if (a.effect.getComputedTiming().iterations !== Infinity) a.finish();
        const box = (id) => document.getElementById(id).getBoundingClientRect();
        const [title, hero, chip, bar] = ['heroTitle', 'hero', 'userChip', 'titlebar'].map(box);
        const apart = (a, b) => a.right <= b.left || b.right <= a.left || a.bottom <= b.top || b.bottom <= a.top;
        return {
          inside: title.top >= hero.top && title.bottom <= hero.bottom && title.left >= hero.left && title.right <= hero.right,
          belowBar: title.top >= bar.bottom,
          clearOfChip: apart(title, chip),
          tooltip: document.getElementById('heroTitle').title === n,
        };
      }, name);
      assert.deepEqual(got, { inside: true, belowBar: true, clearOfChip: true, tooltip: true });
      await page.context().close();
    });
  }
});
