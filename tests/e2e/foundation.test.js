// Translations, sounds and the preview back end in a real browser.
const test = require('node:test');
const assert = require('node:assert/strict');
const { start } = require('./harness');

let h;
test.before(async () => { h = await start(); });
test.after(async () => { await h.stop(); });

test('static translation keeps white space, translates attributes, re-takes rewritten nodes', async () => {
  const page = await h.open('/fixtures/i18n.html');
  const read = () => page.evaluate(() => ({
    spaced: document.getElementById('spaced').textContent,
    latin: document.getElementById('latin').textContent,
    mixed: document.getElementById('mixed').textContent,
    unknown: document.getElementById('unknown').textContent,
    title: document.getElementById('btn').title,
    aria: document.getElementById('btn').getAttribute('aria-label'),
    ph: document.getElementById('field').placeholder,
    script: document.getElementById('script').textContent,
    lang: document.documentElement.lang,
  }));
  const events = await page.evaluateHandle(() => { const l = []; addEventListener('qv:lang', (e) => l.push(e.detail)); return l; });
  await page.evaluate(() => qvLang.set('en'));
  assert.deepEqual(await read(), { spaced: '  Library  ', latin: 'LIVE', mixed: 'Account · Sign out', unknown: 'ข้อความที่ไม่มีในตาราง',
    title: 'Close', aria: 'Language', ph: 'Email', script: 'Play', lang: 'en' });
  assert.equal(await page.evaluate(() => document.querySelector('script').textContent), "const keep = 'คลังเกม';");
  // The page's script rewrites a node in English; Thai leaves it as written
  // until the script redraws it.
  await page.evaluate(() => { document.getElementById('script').firstChild.nodeValue = 'Installed v1'; });
  await page.evaluate(() => qvLang.set('th'));
  const th = await read();
  assert.deepEqual([th.spaced, th.title, th.ph, th.script, th.lang], ['  คลังเกม  ', 'ปิดโปรแกรม', 'อีเมล', 'Installed v1', 'th']);
  // A node rewritten in Thai becomes the new source.
  await page.evaluate(() => { document.getElementById('script').firstChild.nodeValue = 'ติดตั้ง'; qvLang.set('en'); });
  assert.equal((await read()).script, 'Install');
  assert.deepEqual(await events.jsonValue(), ['en', 'th', 'en']);
  assert.equal(await page.evaluate(() => localStorage.getItem('qv.lang')), 'en');
  // Stored English is applied at load, before any page script runs.
  await page.reload();
  assert.equal((await read()).spaced, '  Library  ');
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('sounds render through an offline audio context: audible, about their length, unknown silent', async () => {
  const page = await h.open('/fixtures/sfx.html');
  const result = await page.evaluate(async () => {
    const rate = 22050;
    async function render(name) {
      const ctx = new OfflineAudioContext(1, Math.round(rate * 1.2), rate);
      SFX.render(ctx, ctx.destination, name, 0);
      const buf = await ctx.startRendering();
      const d = buf.getChannelData(0);
      let peak = 0, last = -1;
      for (let i = 0; i < d.length; i++) {
        const a = Math.abs(d[i]);
        if (a > peak) peak = a;
        if (a > 1e-3) last = i;
      }
      return { peak, end: last / rate };
    }
    return { click: await render('click'), ok: await render('ok'), type: await render('type'), none: await render('nope') };
  });
  for (const [name, len] of [['click', 0.07], ['ok', 0.41], ['type', 0.025]]) {
    assert.ok(result[name].peak > 0.01, `${name} audible: ${result[name].peak}`);
    assert.ok(result[name].end > len * 0.5 && result[name].end < len + 0.05, `${name} ends near ${len}: ${result[name].end}`);
  }
  assert.equal(result.none.peak, 0);
  await page.context().close();
});

test('the preview stays inert when a shell object exists, and installs itself otherwise', async () => {
  const real = await h.open('/fixtures/sfx.html?mock=in', { init: () => { window.__SHELL__ = { mine: true }; } });
  assert.deepEqual(await real.evaluate(() => [window.__SHELL__, typeof window.__hidden, typeof createPreview]),
    [{ mine: true }, 'undefined', 'undefined']);
  await real.context().close();
  const preview = await h.open('/fixtures/sfx.html?mock=in');
  assert.deepEqual(await preview.evaluate(async () => [await __SHELL__.core.invoke('qv_has_session'), await __SHELL__.core.invoke('app_version')]),
    [true, '1.0.0 (preview)']);
  await preview.context().close();
});
