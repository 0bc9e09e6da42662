// The launcher update card on the preview back end: no offer, the offer put
// aside and brought back, the download with its progress, a failed install
// and a second attempt.
const test = require('node:test');
const assert = require('node:assert/strict');
const { start, waitToast, holdClock } = require('./harness');
const { spy } = require('./spy');

let h;
test.before(async () => { h = await start(); });
test.after(async () => { await h.stop(); });

const shown = (page, sel) => page.waitForSelector(`${sel}:not([hidden])`);
const gone = (page, sel) => page.waitForSelector(`${sel}[hidden]:not(.leaving)`, { state: 'attached' });
// The card shown and its entrance over. During the entrance the card grows
// and moves its close button by some 50 px: on a loaded machine a click's
// press could land on the button and its release, a moment later, beside it,
// and the click then reached the card and not the button.
const cardShown = async (page) => {
  await shown(page, '#updCard');
  await page.waitForFunction(() => document.getElementById('updCard').getAnimations()
    .every((a) => a.playState !== 'running' || a.effect.getComputedTiming().iterations === Infinity));
};

test('without a newer release neither the card nor the pill shows', async () => {
  const page = await h.open('/?mock=in', { init: spy, clock: true });
  await shown(page, '#app');
  await page.waitForFunction(() => window.__calls.some((c) => c[0] === 'launcher_update_check'));
  // An offer would open its card 1.2 s after the check: look once that time is past.
  await holdClock(page);
  await page.clock.runFor(1200);
  assert.deepEqual(await page.evaluate(() => [document.getElementById('updCard').hidden, document.getElementById('selfUpdate').hidden,
    window.__calls.filter((c) => c[0] === 'app_version').length]), [true, true, 1]);
  await page.context().close();
});

test('offer: card, put aside, pill, language change; install with progress, failure, second attempt', async () => {
  const page = await h.open('/?mock=in&update', { init: spy, initArg: { queue: { launcher_update_install: [{ hold: true }] } } });
  await shown(page, '#app');
  await cardShown(page);
  assert.deepEqual(await page.evaluate(() => ['updVer', 'updNotes'].map((id) => document.getElementById(id).textContent)),
    ['เวอร์ชัน 1.0.1 · ตอนนี้ 1.0.0', 'ทดสอบ']);
  assert.equal(await page.isHidden('#selfUpdate'), true);
  await page.click('#updLater');
  await gone(page, '#updCard');
  assert.equal(await page.textContent('#selfUpdate'), '⬆ อัปเดต QV-GAME v1.0.1');
  await page.click('#selfUpdate');
  await cardShown(page);
  await page.click('#updX');
  await gone(page, '#updCard');
  await page.click('#selfUpdate');
  await cardShown(page);
  await page.evaluate(() => qvLang.set('en'));
  assert.deepEqual(await page.evaluate(() => ['updVer', 'updTitle', 'selfUpdate'].map((id) => document.getElementById(id).textContent)),
    ['Version 1.0.1 · you have 1.0.0', 'A new QV-GAME version is ready', '⬆ Update QV-GAME v1.0.1']);

  // Installing: the controls leave, the bar follows the events, the card stays.
  await page.click('#updNow');
  await shown(page, '#updBar');
  const state = () => page.evaluate(() => ({
    busy: document.getElementById('updCard').hasAttribute('data-busy'),
    acts: document.getElementById('updActs').hidden, x: document.getElementById('updX').hidden,
    bar: document.getElementById('updBar').hidden,
    width: document.querySelector('#updBar .upd-fill').style.width, label: document.querySelector('#updBar .upd-label').textContent,
    listeners: (window.__handlers['qv://self-update'] || []).length,
  }));
  assert.deepEqual(await state(), { busy: true, acts: true, x: true, bar: false, width: '0%', label: 'Downloading…', listeners: 1 });
  await page.evaluate(() => window.__emit('qv://self-update', 42.7));
  assert.deepEqual(await state(), { busy: true, acts: true, x: true, bar: false, width: '42%', label: 'Downloading 42%', listeners: 1 });
  await page.evaluate(() => putUpdAside());
  assert.equal(await page.isHidden('#updCard'), false, 'a busy card cannot be put aside');
  await page.evaluate(() => window.__held.launcher_update_install.reject('ดาวน์โหลดอัปเดตไม่สำเร็จ: connection reset'));
  await waitToast(page, 'Update download failed: connection reset');
  assert.deepEqual(await state(), { busy: false, acts: false, x: false, bar: true, width: '42%', label: 'Downloading 42%', listeners: 0 });

  // A second attempt runs the preview's download to its end.
  await page.click('#updNow');
  await page.waitForFunction(() => document.querySelector('#updBar .upd-label').textContent === 'Downloading 100%');
  await page.waitForFunction(() => (window.__handlers['qv://self-update'] || []).length === 0);
  assert.deepEqual(await state(), { busy: true, acts: true, x: true, bar: false, width: '100%', label: 'Downloading 100%', listeners: 0 });
  assert.deepEqual(page.errors, []);
  await page.context().close();
});
