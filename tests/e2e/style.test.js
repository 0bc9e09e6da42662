// The style sheet's rules that the script relies on, and the document-wide
// sounds, read from the running page.
const test = require('node:test');
const assert = require('node:assert/strict');
const { start, holdClock } = require('./harness');

let h;
test.before(async () => { h = await start(); });
test.after(async () => { await h.stop(); });

const style = (page, sel, props, pseudo) => page.$eval(sel, (n, [ps, pseudo]) => {
  const cs = getComputedStyle(n, pseudo || null);
  return ps.map((p) => cs.getPropertyValue(p));
}, [props, pseudo]);

test('a hidden element is painted only while leaving, and lets clicks through', async () => {
  const page = await h.open('/?mock=in', { clock: true });
  await page.waitForSelector('#app:not([hidden])');
  await holdClock(page);
  await page.evaluate(() => { modal('<p>x</p>'); window.__clicked = 0; document.getElementById('heroTitle').textContent = 'under'; });
  await page.evaluate(() => { document.querySelector('.float').addEventListener('click', () => window.__clicked++, true); });
  await page.evaluate(() => hideAnim(document.getElementById('modal')));
  assert.deepEqual(await style(page, '#modal', ['display', 'pointer-events']), ['grid', 'none']);
  await page.mouse.click(1200, 75); // on the user chip, beneath the leaving backdrop
  assert.equal(await page.evaluate(() => window.__clicked), 1);
  await page.clock.runFor(381);
  assert.deepEqual(await style(page, '#modal', ['display']), ['none']);
  // The switches' markers: "en" slides right and stays red; "off" slides right and loses it.
  await page.evaluate(() => { document.getElementById('langSeg').dataset.on = 'en'; document.getElementById('sfxSeg').dataset.on = 'off'; });
  const [langT, langBg] = await style(page, '#langSeg .seg-mark', ['transform', 'background-image']);
  const [sfxT, sfxBg] = await style(page, '#sfxSeg .seg-mark', ['transform', 'background-image']);
  assert.notEqual(langT, 'none');
  assert.match(langBg, /gradient/);
  assert.notEqual(sfxT, 'none');
  assert.equal(sfxBg, 'none');
  // A locked or running play button keeps full opacity although disabled.
  await page.evaluate(() => { const b = document.getElementById('actBtn'); b.disabled = true; b.className = 'btn play locked'; });
  assert.deepEqual(await style(page, '#actBtn', ['opacity']), ['1']);
  await page.evaluate(() => { document.getElementById('actBtn').className = 'btn play'; });
  assert.deepEqual(await style(page, '#actBtn', ['opacity']), ['0.5']);
  // The glow behind the play button pulses only while it simply says play.
  for (const [cls, want] of [['btn play', 'glowPulse'], ['btn play busy', 'glowPulse'], ['btn play install', 'none'],
    ['btn play update', 'none'], ['btn play locked', 'none'], ['btn play running', 'none']]) {
    await page.evaluate((c) => { document.getElementById('actBtn').className = c; }, cls);
    assert.deepEqual(await style(page, '.act-wrap', ['animation-name'], '::before'), [want], cls);
  }
  await page.context().close();
});

test('breakpoints and reduced motion', async () => {
  const page = await h.open('/?mock=in', { viewport: { width: 1100, height: 700 }, reducedMotion: 'reduce' });
  await page.waitForSelector('#app:not([hidden])');
  assert.deepEqual(await style(page, '#thumbs', ['display']), ['none']);
  assert.deepEqual(await style(page, '#heroBadges', ['display']), ['none']);
  assert.notEqual((await style(page, '.chip-text', ['display']))[0], 'none');
  await page.setViewportSize({ width: 960, height: 760 });
  assert.deepEqual(await style(page, '.chip-text', ['display']), ['none']);
  assert.equal((await style(page, '.side', ['width']))[0], '72px');
  // Reduced motion stops the endless decorations only.
  await page.evaluate(() => { document.getElementById('actBtn').className = 'btn play'; });
  assert.deepEqual(await style(page, '.act-wrap', ['animation-name'], '::before'), ['none']);
  await page.evaluate(() => { document.getElementById('boot').replaceChildren(); });
  await page.evaluate(() => {
    const b = document.getElementById('boot');
    b.append(Object.assign(document.createElement('img'), { className: 'boot-logo' }), Object.assign(document.createElement('div'), { className: 'spinner' }));
    b.hidden = false;
  });
  assert.deepEqual(await style(page, '.boot-logo', ['animation-name']), ['none']);
  assert.deepEqual(await style(page, '.spinner', ['animation-name']), ['spin']);
  await page.context().close();
});

test('the root marked for still decorations stops the endless ones only', async () => {
  const page = await h.open('/?mock=in');
  await page.waitForSelector('#app:not([hidden])');
  await page.evaluate(() => {
    const box = document.createElement('div');
    box.id = 'fixture';
    box.innerHTML = '<div class="auth-covers"><div class="cover"></div></div>' +
      '<div class="hero-media"><div class="pic" id="pic"></div><div class="pic fade-in" id="picIn"></div></div>' +
      '<div class="act-wrap" id="wrap"><button class="btn play">x</button></div>' +
      '<div class="spinner" id="spin"></div><img class="boot-logo" id="logo">';
    document.body.append(box);
  });
  const cases = [
    // element, pseudo-element, animations as drawn with a GPU, and as marked
    ['#fixture .cover', null, 'drift', 'none'],
    ['#pic', null, 'kenburns', 'none'],
    ['#picIn', null, 'fadein, kenburns', 'fadein, none'],
    ['#wrap', '::before', 'glowPulse', 'none'],
    ['#spin', null, 'spin', 'spin'],
    ['#logo', null, 'breathe', 'breathe'],
  ];
  for (const [still, column] of [[false, 2], [true, 3]]) {
    await page.evaluate((s) => {
      if (s) document.documentElement.dataset.decorations = 'still';
      else delete document.documentElement.dataset.decorations;
    }, still);
    for (const c of cases) {
      assert.deepEqual(await style(page, c[0], ['animation-name'], c[1]), [c[column]], `${c[0]} still=${still}`);
    }
  }
  await page.context().close();
});

test('document-wide sounds: hover once per button, nav, select, toggle, type, and none when disabled', async () => {
  const page = await h.open('/?mock=in');
  await page.waitForSelector('#app:not([hidden])');
  await page.evaluate(() => {
    window.__heard = [];
    SFX.onPlay = (n) => window.__heard.push(n);
    const list = document.getElementById('gameList');
    list.innerHTML = '<button class="gl-item" id="card"><span class="gl-name">a</span><span class="gl-state">b</span></button>' +
      '<button class="btn" id="off" disabled>x</button><input id="txt"><input id="file" type="file">';
  });
  const heard = async () => { const l = await page.evaluate(() => window.__heard.splice(0)); return l; };
  const card = await page.$('#card');
  await card.scrollIntoViewIfNeeded();
  await page.mouse.move(5, 300);
  await heard();
  const box = await card.boundingBox();
  await page.mouse.move(box.x + 5, box.y + 5);
  await page.mouse.move(box.x + 10, box.y + box.height - 5);
  assert.deepEqual(await heard(), ['hover'], 'one hover for moves inside one button');
  await page.click('#card');
  assert.deepEqual((await heard()).filter((n) => n !== 'hover'), ['select']);
  await page.click('#off', { force: true });
  await page.hover('#off', { force: true });
  assert.deepEqual(await heard(), []);
  await page.click('#sideAvatar');
  assert.deepEqual((await heard()).filter((n) => n !== 'hover'), ['nav']);
  await page.click('#userChip');
  assert.deepEqual((await heard()).filter((n) => n !== 'hover'), ['open']);
  await page.click('#userMenu [data-view="account"]');
  assert.deepEqual((await heard()).filter((n) => n !== 'hover'), ['click']);
  await page.click('#tabs [data-view="library"]');
  await heard();
  await page.type('#txt', 'ab', { delay: 40 });
  assert.deepEqual((await heard()).filter((n) => n !== 'hover' && n !== 'click'), ['type', 'type']);
  await page.setInputFiles('#file', { name: 'a.png', mimeType: 'image/png', buffer: Buffer.from('x') });
  assert.deepEqual((await heard()).filter((n) => n === 'type'), []);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});
