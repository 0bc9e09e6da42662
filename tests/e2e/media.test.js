// The game tabs' gallery and setup guides, the LIVE view and the heartbeat,
// on the preview back end. A spy wraps the preview's shell: it logs every
// command, can answer chosen calls itself, can report a game as running and
// records the addresses handed to the browser.
const test = require('node:test');
const assert = require('node:assert/strict');
const { start, toastsShown, waitToast, holdClock } = require('./harness');

let h;
test.before(async () => { h = await start(); });
test.after(async () => { await h.stop(); });

// Runs before the page's scripts: catches the preview's shell as mock.js
// installs it. window.__replies maps "command path" to answers given in turn
// ({reject: text} rejects); window.__run names the product that runs.
function spyShell(arg) {
  window.__calls = [];
  window.__opened = [];
  window.__openFails = false;
  window.__replies = (arg && arg.replies) || {};
  window.__run = undefined;
  let shell;
  Object.defineProperty(window, '__SHELL__', {
    configurable: true,
    get: () => shell,
    set(real) {
      const invoke = real.core.invoke.bind(real.core);
      const openUrl = real.opener.openUrl.bind(real.opener);
      real.core.invoke = (cmd, args) => {
        window.__calls.push([cmd, JSON.parse(JSON.stringify(args || {}))]);
        const queue = window.__replies[cmd + ' ' + ((args && args.path) || '')];
        if (queue && queue.length) {
          const r = queue.shift();
          return new Promise((resolve, reject) => setTimeout(() => (r && r.reject ? reject(r.reject) : resolve(r)), 50));
        }
        if (cmd === 'game_local' && window.__run !== undefined)
          return Promise.resolve({ installed: true, version: '1', dir: 'C:\\g', exe: 'C:\\g\\g.exe', uninstaller: null, running: args.productName === window.__run });
        return invoke(cmd, args);
      };
      real.opener.openUrl = (u) => {
        window.__opened.push(u);
        return window.__openFails ? Promise.reject(new Error('no browser')) : openUrl(u);
      };
      shell = real;
    },
  });
}

async function openApp(opts = {}) {
  const page = await h.open('/?mock=in' + (opts.query || ''), { init: spyShell, initArg: { replies: opts.replies || {} }, clock: opts.clock });
  await page.waitForSelector('#app:not([hidden])');
  return page;
}

const calls = (page, cmd, path) => page.evaluate(([c, p]) => window.__calls.filter(([n, a]) => n === c && (p === undefined || a.path === p)).map(([, a]) => a), [cmd, path]);
const select = (page, id) => page.evaluate((g) => { S.sel = g; renderAll(); }, id);
const texts = (page, sel) => page.$$eval(sel, (ns) => ns.map((n) => n.textContent));

test('gallery: counts, the one-minute cache, failures, the lightbox, downloads with progress and reveal', async () => {
  const page = await openApp({ replies: {
    'qv_get /qv/games/jx-birch-3d/gallery': [{ success: false, code: 'SERVER', message: 'เซิร์ฟเวอร์ขัดข้อง' }, { success: true, images: [] }],
  } });
  await select(page, 'jx-cedar-3d');
  await page.waitForFunction(() => document.getElementById('hlGalleryN').textContent === '9');
  assert.equal(await page.textContent('#gtGalleryN'), '9');
  assert.equal(await page.isHidden('#gtGallery'), true, 'the about tab is open at first');

  // The hero link opens the tab; the cached pictures are drawn at once.
  await page.click('.hero-link[data-goto="gallery"]');
  await page.waitForSelector('#gtGallery:not([hidden]) .gx-item');
  assert.deepEqual(await page.$$eval('#gtBar button.on', (bs) => bs.map((b) => b.dataset.gt)), ['gallery']);
  assert.equal(await page.isHidden('#gtAbout'), true);
  assert.equal(await page.textContent('#galleryCount'), '9 รูป');
  assert.equal(await page.isVisible('#btnDlAll'), true);
  assert.deepEqual(await page.$$eval('.gx-item', (ts) => ts.map((t) => t.style.getPropertyValue('--i').trim()).slice(0, 3)), ['0', '1', '2']);
  const tab = await page.$eval('#gtBar [data-gt="gallery"]', (b) => [b.offsetLeft, b.offsetWidth]);
  await page.waitForFunction(([left, width]) => {
    const s = document.getElementById('gtInd').style;
    return s.width === width + 'px' && s.transform === `translateX(${left}px)`;
  }, tab);
  // Opening again within the minute asks nothing; the grid is not rebuilt.
  await page.evaluate(() => { document.querySelector('.gx-item').__mark = 1; });
  await page.click('#gtBar [data-gt="about"]');
  await page.click('#gtBar [data-gt="gallery"]');
  assert.equal((await calls(page, 'qv_get', '/qv/games/jx-cedar-3d/gallery')).length, 1);
  assert.equal(await page.evaluate(() => document.querySelector('.gx-item').__mark), 1);

  // A failed load shows its message and is retried at the next showing; an empty gallery.
  await select(page, 'jx-birch-3d');
  await page.waitForSelector('#galleryGrid .empty');
  assert.equal(await page.textContent('#galleryGrid .empty'), 'เซิร์ฟเวอร์ขัดข้อง');
  assert.equal(await page.isHidden('#btnDlAll'), true);
  assert.equal(await page.textContent('#hlGalleryN'), '');
  await select(page, 'jx-birch-3d');
  await page.waitForFunction(() => document.querySelector('#galleryGrid .empty').textContent === 'ยังไม่มีรูปในแกลเลอรี่ของเกมนี้');
  assert.deepEqual([await page.textContent('#hlGalleryN'), await page.textContent('#gtGalleryN'), await page.textContent('#galleryCount')], ['', '', '']);
  assert.equal(await page.isHidden('#btnDlAll'), true);
  assert.equal((await calls(page, 'qv_get', '/qv/games/jx-birch-3d/gallery')).length, 2);

  // Lightbox: wraps both ways, keys only while shown, closes on the stage but not on the picture.
  await select(page, 'jx-cedar-3d');
  await page.click('.gx-item[data-i="0"] img');
  await page.waitForSelector('#lightbox:not([hidden])');
  assert.deepEqual([await page.textContent('#lbCount'), await page.textContent('#lbName')], ['1 / 9', 'JX-Cedar 3D 1.jpg']);
  await page.keyboard.press('ArrowLeft');
  assert.deepEqual([await page.textContent('#lbCount'), await page.textContent('#lbName')], ['9 / 9', 'JX-Cedar 3D 9.jpg']);
  await page.click('#lbNext');
  assert.equal(await page.textContent('#lbCount'), '1 / 9');
  assert.equal(await page.getAttribute('#lbImg', 'src'), await page.evaluate(() => cachedImages(game())[0].url));
  await page.click('#lbImg');
  assert.equal(await page.evaluate(() => document.getElementById('lightbox').hidden), false, 'a click on the picture keeps it open');
  await page.click('.lb-stage', { position: { x: 4, y: 4 } }); // the stage around the picture
  assert.equal(await page.evaluate(() => document.getElementById('lightbox').hidden), true);
  await page.keyboard.press('ArrowRight');
  await page.evaluate(() => openLightbox(4));
  assert.equal(await page.textContent('#lbCount'), '5 / 9', 'keys did nothing while hidden');
  await page.keyboard.press('Escape');
  assert.equal(await page.evaluate(() => document.getElementById('lightbox').hidden), true);

  // Download all: progress on the button, a second request ignored, the toast, the folder revealed.
  await page.evaluate(() => {
    window.__labels = [];
    const span = document.querySelector('#btnDlAll span');
    new MutationObserver(() => window.__labels.push(span.textContent)).observe(span, { childList: true, characterData: true, subtree: true });
  });
  await page.click('#btnDlAll');
  await page.evaluate(() => gxDownload(cachedImages(game()).slice(0, 1), null));
  await waitToast(page, 'บันทึก 9 รูปไว้ที่ Downloads\\QV-GAME\\JX-Cedar 3D');
  await page.waitForFunction(() => !document.getElementById('btnDlAll').disabled);
  assert.deepEqual(await toastsShown(page), [['toast ok', 'บันทึก 9 รูปไว้ที่ Downloads\\QV-GAME\\JX-Cedar 3D']]);
  const labels = await page.evaluate(() => window.__labels);
  assert.deepEqual(labels, [...Array.from({ length: 9 }, (_, i) => `กำลังดาวน์โหลด ${i + 1}/9`), 'ดาวน์โหลดทั้งหมด']);
  const dl = await calls(page, 'download_files');
  assert.equal(dl.length, 1, 'the second download was ignored');
  assert.equal(dl[0].game, 'JX-Cedar 3D');
  assert.deepEqual(dl[0].items[2], { url: await page.evaluate(() => cachedImages(game())[2].url), name: 'JX-Cedar 3D 3.jpg' });
  await page.waitForFunction(() => window.__calls.some(([c]) => c === 'reveal_path'));
  assert.deepEqual(await calls(page, 'reveal_path'), [{ path: 'C:\\Users\\you\\Downloads\\QV-GAME\\JX-Cedar 3D' }]);

  // One picture from its tile: no progress text, the file itself is revealed.
  await page.evaluate(() => { window.__labels = []; window.__calls = []; });
  await page.hover('.gx-item[data-i="1"]');
  await page.click('.gx-item[data-i="1"] .gx-dl');
  await page.waitForFunction(() => window.__calls.some(([c]) => c === 'reveal_path'));
  assert.deepEqual(await calls(page, 'reveal_path'), [{ path: 'C:\\Users\\you\\Downloads\\QV-GAME\\JX-Cedar 3D\\JX-Cedar 3D 2.jpg' }]);
  assert.equal(await page.evaluate(() => document.getElementById('lightbox').hidden), true, 'the tile button does not open the lightbox');
  await waitToast(page, 'บันทึกรูปไว้ที่ Downloads\\QV-GAME\\JX-Cedar 3D');
  assert.deepEqual((await toastsShown(page)).pop(), ['toast ok', 'บันทึกรูปไว้ที่ Downloads\\QV-GAME\\JX-Cedar 3D']);

  // A failed download: the back end's text, the buttons free again.
  await page.evaluate(() => { window.__replies['download_files '] = [{ reject: 'ลิงก์รูปไม่ถูกต้อง' }]; });
  await page.evaluate(() => openLightbox(0));
  await page.click('#lbDl');
  await waitToast(page, 'ลิงก์รูปไม่ถูกต้อง');
  assert.deepEqual((await toastsShown(page)).pop(), ['toast err', 'ลิงก์รูปไม่ถูกต้อง']);
  await page.waitForFunction(() => !document.getElementById('lbDl').disabled && !GX.busy);
  assert.equal(await page.textContent('#lbDl span'), 'ดาวน์โหลด');
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('guides: topics with contents, videos and links through the opener; stopping; failures', async () => {
  const twoTopics = { success: true, topics: [
    { id: 'a', title: 'หนึ่ง', body: 'ดู https://x.example/p?a=1&b=2 แล้ว "https://y.example/q" ต่อ', video: null },
    { id: 'b', title: 'สอง', body: '', video: { type: 'file', url: 'https://files.example/v.mp4' } },
  ] };
  const page = await openApp({ replies: {
    'qv_api /qv/guides': [],
  } });
  await select(page, 'jx-cedar-3d');
  await page.evaluate(() => {
    window.__paused = 0;
    HTMLMediaElement.prototype.pause = function () { window.__paused++; };
    window.__reloads = 0;
    new MutationObserver((ms) => { window.__reloads += ms.filter((m) => m.attributeName === 'src' && m.target.tagName === 'IFRAME').length; })
      .observe(document.getElementById('guidesBox'), { attributes: true, subtree: true });
  });
  await page.click('.hero-link[data-goto="guides"]');
  await page.waitForSelector('#guidesBox .gd-item');
  assert.deepEqual(await texts(page, '#guidesBox .gd-head > *'), ['สอนตั้งค่า', 'JX-Cedar 3D', '3 หัวข้อ']);
  assert.deepEqual(await texts(page, '#guidesBox .gd-toc button b'), ['1', '2', '3']);
  assert.deepEqual(await page.$$eval('#guidesBox .gd-item', (ns) => ns.map((n) => n.id)), ['gd-1', 'gd-2', 'gd-3']);
  const frame = await page.$eval('#gd-1 iframe', (f) => [f.getAttribute('src'), f.title, f.getAttribute('allow'), f.getAttribute('loading'), f.hasAttribute('allowfullscreen')]);
  assert.deepEqual(frame, ['https://www.youtube-nocookie.com/embed/aqz-KE-bpKQ?rel=0&modestbranding=1', 'YouTube',
    'accelerometer; clipboard-write; encrypted-media; gyroscope; picture-in-picture; fullscreen', 'lazy', true]);
  assert.deepEqual(await page.$eval('#gd-3 video', (v) => [v.controls, v.preload]), [true, 'metadata']);
  assert.equal(await page.$eval('#gd-1 .guide-body a', (a) => a.textContent), 'https://www.example.com/qv-game');

  // The YouTube button and a link in the text open in the browser, exactly as given.
  await page.click('#gd-1 .gd-yt');
  await page.click('#gd-1 .guide-body a');
  await page.waitForFunction(() => window.__opened.length === 2);
  assert.deepEqual(await page.evaluate(() => window.__opened), ['https://youtu.be/aqz-KE-bpKQ', 'https://www.example.com/qv-game']);
  assert.equal(new URL(page.url()).pathname, '/', 'the page did not navigate');
  await page.evaluate(() => { window.__openFails = true; });
  await page.click('#gd-1 .gd-yt');
  await waitToast(page, 'เปิดเบราว์เซอร์ไม่ได้');
  assert.deepEqual(await toastsShown(page), [['toast err', 'เปิดเบราว์เซอร์ไม่ได้']]);

  // Another tab stops both players; reopening within half an hour asks nothing and rebuilds nothing.
  await page.evaluate(() => { document.getElementById('gd-1').__mark = 1; });
  await page.click('#gtBar [data-gt="about"]');
  assert.deepEqual(await page.evaluate(() => [window.__paused, window.__reloads]), [1, 1]);
  await page.click('#gtBar [data-gt="guides"]');
  assert.equal(await page.evaluate(() => document.getElementById('gd-1').__mark), 1);
  assert.equal((await calls(page, 'qv_api', '/qv/guides')).length, 1);

  // Another game: the videos stop; two topics show no contents; links end where the rule says.
  await page.evaluate((r) => { window.__replies['qv_api /qv/guides'].push(r); }, twoTopics);
  await select(page, 'jx-alder-3d');
  assert.deepEqual(await page.evaluate(() => [window.__paused, window.__reloads]), [2, 2]);
  await page.waitForSelector('#gd-a');
  assert.deepEqual(await calls(page, 'qv_api', '/qv/guides').then((l) => l.map((b) => b.body)), [{ game: 'jx-cedar-3d' }, { game: 'jx-alder-3d' }]);
  assert.equal(await page.$('#guidesBox .gd-toc'), null);
  assert.deepEqual(await texts(page, '#gd-a .guide-body a'), ['https://x.example/p?a=1&b=2', 'https://y.example/q']);
  assert.equal(await page.textContent('#gd-a .guide-body'), 'ดู https://x.example/p?a=1&b=2 แล้ว "https://y.example/q" ต่อ');
  assert.equal(await page.$('#gd-b .guide-body'), null, 'an empty body shows nothing');
  assert.equal(await page.getAttribute('#gd-b video', 'src'), 'https://files.example/v.mp4');

  // A failed load shows its message while the user still looks at the guides.
  await page.evaluate(() => { window.__replies['qv_api /qv/guides'].push({ success: false, code: 'GAME_NOT_FOUND', message: 'ไม่พบเกมนี้' }); });
  await select(page, 'jx-birch-3d');
  await page.waitForSelector('#guidesBox .empty');
  assert.equal(await page.textContent('#guidesBox .empty'), 'ไม่พบเกมนี้');
  assert.equal(await page.$eval('#guidesBox .empty use', (u) => u.getAttribute('href')), '#i-book');

  // English: the open tab is drawn again in the new language.
  await select(page, 'jx-cedar-3d');
  await page.waitForSelector('#gd-1');
  await page.evaluate(() => qvLang.set('en'));
  await page.waitForFunction(() => document.querySelector('#guidesBox .gd-head span').textContent === '3 topics');
  assert.equal(await page.textContent('#gd-1 .gd-yt span'), 'Open in YouTube');
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('LIVE: cards, refreshes that keep the cards, the minute, the badge cadence, live pages in the browser', async () => {
  const page = await openApp({ clock: true });
  // Paused a second into a minute, so that 15-s ticks stay inside it.
  const now = await page.evaluate(() => Date.now());
  await page.clock.pauseAt(Math.ceil(now / 60000) * 60000 + 61000);
  await page.clock.runFor(1000);
  await page.waitForFunction(() => LIVE.list.length === 3);
  assert.equal(await page.textContent('#liveN'), '3');
  assert.equal(await page.getAttribute('#navLive', 'class'), 'hot');
  await page.evaluate(() => { window.__calls = []; });
  await page.click('#navLive');
  await page.waitForSelector('#vLive:not([hidden]) .live-card');
  await page.clock.runFor(300);
  assert.equal((await calls(page, 'qv_api', '/qv/live/list')).length, 1, 'opening the view loads at once');
  const cards = await page.$$eval('.live-card', (cs) => cs.map((c) => ({
    url: c.dataset.liveUrl, title: c.title, role: c.getAttribute('role'), tab: c.tabIndex, i: c.style.getPropertyValue('--i').trim(),
    name: c.querySelector('.live-name').textContent, user: c.querySelector('.live-user').textContent,
    letter: c.querySelector('.avatar').textContent, game: c.querySelector('.live-game').textContent,
    meta: c.querySelector('.live-meta').textContent, go: c.querySelector('.live-go').tabIndex,
  })));
  assert.deepEqual(cards[0], { url: 'https://www.tiktok.com/@tester.stream/live', title: 'เปิดไลฟ์ของ @tester.stream ใน TikTok', role: 'link', tab: 0, i: '0',
    name: 'Tester (เทสเตอร์)คุณ', user: '@tester.stream', letter: 'T', game: 'กำลังเล่นJX-Alder 3D', meta: '1,284 คนดูไลฟ์มาแล้ว 1 ชม. 35 นาที', go: -1 });
  assert.deepEqual(cards.map((c) => [c.name, c.meta]).slice(1), [['Guest Host', '312 คนดูไลฟ์มาแล้ว 22 นาที'], ['โฮสต์ไทย', '7 คนดูไลฟ์มาแล้ว 3 นาที']]);

  // Ticks within the minute keep the very same cards; the next minute redraws them.
  // (The preview counts start times back from each request; a server's stay put.)
  await page.evaluate(() => {
    document.querySelector('.live-card').__mark = 1;
    window.__calls = [];
    window.__replies['qv_api /qv/live/list'] = Array.from({ length: 6 }, () => ({ success: true, live: LIVE.list }));
  });
  await page.clock.runFor(30000);
  assert.equal((await calls(page, 'qv_api', '/qv/live/list')).length, 2, 'every 15 s with the view open');
  assert.equal(await page.evaluate(() => document.querySelector('.live-card').__mark), 1);
  await page.clock.runFor(30000);
  await page.waitForFunction(() => document.querySelector('.live-card').__mark === undefined);
  assert.match(await page.textContent('.live-card .live-meta'), /1 ชม\. 35 นาที|1 ชม\. 36 นาที/);

  // A click and Enter on a focused card open the member's page; a failure says so.
  await page.click('.live-card:nth-child(2) .live-go');
  await page.focus('.live-card:nth-child(3)');
  await page.keyboard.press('Enter');
  await page.evaluate(() => { window.__openFails = true; });
  await page.click('.live-card:nth-child(1) .live-user');
  await waitToast(page, 'เปิดเบราว์เซอร์ไม่ได้');
  assert.deepEqual(await toastsShown(page), [['toast err', 'เปิดเบราว์เซอร์ไม่ได้']]);
  assert.deepEqual(await page.evaluate(() => window.__opened), ['https://www.tiktok.com/@guest.host/live', 'https://www.tiktok.com/@thai.host/live', 'https://www.tiktok.com/@tester.stream/live']);

  // View closed: the badge is refreshed every third tick; a failed load keeps the list and tries at the next tick.
  await page.click('[data-view="library"]');
  await page.evaluate(() => { window.__calls = []; window.__replies['qv_api /qv/live/list'] = [{ success: false, code: 'OFFLINE' }, { success: true, live: [] }]; });
  await page.clock.runFor(30000);
  assert.equal((await calls(page, 'qv_api', '/qv/live/list')).length, 0);
  await page.clock.runFor(15000);
  assert.equal((await calls(page, 'qv_api', '/qv/live/list')).length, 1);
  assert.equal(await page.textContent('#liveN'), '3', 'a failed load keeps the list');
  await page.clock.runFor(15000);
  assert.equal((await calls(page, 'qv_api', '/qv/live/list')).length, 2);
  await page.waitForSelector('#liveN[hidden]', { state: 'attached' });
  assert.equal(await page.evaluate(() => document.getElementById('navLive').classList.contains('hot')), false);
  assert.deepEqual(await texts(page, '#liveGrid .live-empty b'), ['ตอนนี้ยังไม่มีใครไลฟ์ใน QV-GAME']);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('heartbeat: reports while a game runs, switches at once, withdraws once, pauses when not tracked', async () => {
  const page = await openApp({ clock: true });
  await holdClock(page);
  const beats = () => calls(page, 'qv_api', '/qv/live/beat').then((l) => l.map((a) => a.body.game));
  const poll = (n = 1) => page.clock.runFor(4000 * n);
  await poll(2);
  assert.deepEqual(await beats(), [], 'nothing runs, nothing to withdraw');
  await page.evaluate(() => { window.__run = 'JX-Cedar 3D'; });
  await poll();
  assert.deepEqual(await beats(), ['jx-cedar-3d']);
  await poll(13); // 52 s
  assert.deepEqual(await beats(), ['jx-cedar-3d']);
  await poll();
  assert.deepEqual(await beats(), ['jx-cedar-3d', 'jx-cedar-3d'], 'again at the first poll 55 s on');
  await page.evaluate(() => { window.__run = 'JX-Alder 3D'; });
  await poll();
  assert.deepEqual((await beats()).slice(2), ['jx-alder-3d'], 'another game at once');
  await page.evaluate(() => { window.__run = null; });
  await poll(20);
  assert.deepEqual((await beats()).slice(3), [''], 'one withdrawal');

  // Not tracked for want of the role: 30 minutes without reports, but a withdrawal still goes out.
  await page.evaluate(() => {
    window.__calls = [];
    window.__replies['qv_api /qv/live/beat'] = [{ success: true, tracked: false, reason: 'NO_ROLE' }, { success: true },
      { success: true, tracked: true }, { success: true, tracked: false, reason: 'NOT_LIVE' }];
    window.__run = 'JX-Cedar 3D';
  });
  await poll();
  await poll(100);
  assert.deepEqual(await beats(), ['jx-cedar-3d']);
  await page.evaluate(() => { window.__run = null; });
  await poll();
  assert.deepEqual(await beats(), ['jx-cedar-3d', '']);
  await page.evaluate(() => { window.__run = 'JX-Cedar 3D'; });
  await page.clock.runFor(30 * 60000 - 4000 * 102);
  assert.deepEqual(await beats(), ['jx-cedar-3d', ''], 'still paused');
  await poll(2);
  assert.deepEqual(await beats(), ['jx-cedar-3d', '', 'jx-cedar-3d']);
  // Any other reason pauses 5 minutes.
  await page.evaluate(() => { window.__calls = []; });
  await poll(14);
  assert.deepEqual(await beats(), ['jx-cedar-3d'], 'NOT_LIVE answer');
  await page.clock.runFor(5 * 60000 - 4000 * 2);
  assert.deepEqual(await beats(), ['jx-cedar-3d']);
  await poll(3);
  assert.deepEqual(await beats(), ['jx-cedar-3d', 'jx-cedar-3d']);

  // A failed report sets no pause: the next one follows 55 s later, not earlier.
  await page.evaluate(() => { window.__calls = []; window.__replies['qv_api /qv/live/beat'] = [{ success: false, code: 'OFFLINE', message: 'x' }]; });
  await poll(14);
  assert.deepEqual(await beats(), ['jx-cedar-3d']);
  await poll(13);
  assert.deepEqual(await beats(), ['jx-cedar-3d']);
  await poll(1);
  assert.deepEqual(await beats(), ['jx-cedar-3d', 'jx-cedar-3d']);

  // Signed out: no more reports.
  await page.evaluate(() => { resetState(); window.__calls = []; });
  await poll(30);
  assert.deepEqual(await beats(), []);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});
