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

// Without a GPU the web view repaints for every frame in which an animation
// moves, so an endless one moves in a few steps per cycle instead. Every
// state a player can leave the window in (and the passing ones that can
// last) is visited, and every endless animation of the style sheet must be
// met in one of them: a new one is either checked here or named as unvisited.
// Every change repaints, so in a resting state all of them together, drawn
// as without a GPU, change the window no more often than one may alone
// (those that step at the same moments count once).
const MOST_CHANGES_PER_SECOND = 12;

// Every endless animation running in the page: its name, where, its
// changes per second (null when it moves smoothly), and what it steps with.
function runningEndless() {
  const KEYFRAME_MEMBERS = ['offset', 'computedOffset', 'easing', 'composite'];
  const stepsOf = (easing) => { const m = /^steps\((\d+)/.exec(easing); return m ? Number(m[1]) : null; };
  const out = [];
  for (const a of document.getAnimations()) {
    if (a.playState !== 'running' || a.effect.getComputedTiming().iterations !== Infinity) continue;
    const timing = a.effect.getTiming();
    let steps = stepsOf(timing.easing);
    if (steps === null) {
      // Each keyframe that sets a value times the stretch after it; one
      // that a rule leaves implicit takes the rule's timing.
      const setsValue = (k) => k.computedOffset < 1 && Object.keys(k).some((p) => !KEYFRAME_MEMBERS.includes(p));
      const stretches = a.effect.getKeyframes().filter(setsValue).map((k) => stepsOf(k.easing));
      steps = stretches.includes(null) ? null : stretches.reduce((x, y) => x + y, 0);
    }
    const t = a.effect.target;
    out.push({
      name: a.animationName || a.id,
      on: (t.id ? '#' + t.id : t.tagName.toLowerCase() + '.' + [...t.classList].join('.')) + (a.effect.pseudoElement || ''),
      perSecond: steps === null ? null : Math.round(steps / (timing.duration / 1000) * 10) / 10,
      beat: `${a.startTime} ${timing.duration} ${steps}`,
    });
  }
  return out;
}

// The names of the endless animations that the page's own style sheets start.
function endlessInSheets() {
  const names = new Set();
  const walk = (rules) => {
    for (const r of rules) {
      if (r.cssRules) walk(r.cssRules);
      if (!(r instanceof CSSStyleRule)) continue;
      const counts = r.style.animationIterationCount.split(',').map((s) => s.trim());
      r.style.animationName.split(',').map((s) => s.trim()).forEach((n, i) => {
        if (n && n !== 'none' && counts[i % counts.length] === 'infinite') names.add(n);
      });
    }
  };
  for (const s of document.styleSheets) if (s.href && s.href.startsWith(location.origin)) walk(s.cssRules);
  return [...names].sort();
}

test('every endless animation a resting window shows moves in a few steps per cycle', async () => {
  const seen = new Set();
  const faults = [];
  const look = async (page, state, rest) => {
    // Once the entrances and exits have ended and every endless animation has
    // started, what still runs runs for ever. (Polled on an interval: the
    // page's own timers may be held.)
    await page.waitForFunction(() => document.getAnimations().every((a) => !a.pending
      && (a.playState !== 'running' || a.effect.getComputedTiming().iterations === Infinity)), null, { polling: 50 });
    for (const a of await page.evaluate(runningEndless)) {
      const fault = a.perSecond === null ? 'moves smoothly'
        : a.perSecond > MOST_CHANGES_PER_SECOND ? `changes ${a.perSecond} times a second` : null;
      if (fault && !faults.some((f) => f.startsWith(`${a.name} on ${a.on} `))) faults.push(`${a.name} on ${a.on} ${fault} (${state})`);
      seen.add(a.name);
    }
    if (!rest) return;
    // The root marked as the shell marks it where no GPU is found.
    // Asking for the animations applies the style first, so those it stops are gone.
    await page.evaluate(() => { document.documentElement.dataset.decorations = 'still'; });
    const beats = new Map((await page.evaluate(runningEndless)).map((a) => [a.beat, a.perSecond || 0]));
    const total = Math.round([...beats.values()].reduce((x, y) => x + y, 0) * 10) / 10;
    if (total > MOST_CHANGES_PER_SECOND) faults.push(`${state}: the window changes ${total} times a second at rest`);
    await page.evaluate(() => { delete document.documentElement.dataset.decorations; });
  };

  const auth = await h.open('/');
  await auth.waitForSelector('#authCovers .cover');
  await look(auth, 'sign-in', true);
  const sheets = await auth.evaluate(endlessInSheets);
  await auth.context().close();

  const page = await h.open('/?mock=in&update', { clock: true });
  await page.waitForSelector('#updCard:not([hidden])');
  await page.waitForSelector('#heroMedia > .pic');
  await page.waitForSelector('#navLive.hot');
  // No poll undoes the states set below.
  await holdClock(page);
  // The installed game that is up to date: its button says play.
  await page.evaluate(() => selectGame('jx-cedar-3d'));
  await page.waitForSelector('#actBtn.play:not(.update, .install)');
  await look(page, 'library, an update offered, someone live', true);
  await page.click('#navLive');
  await page.waitForSelector('.live-ring');
  await look(page, 'the LIVE view', true);
  await page.click('#tabs [data-view="library"]');
  await page.clock.runFor(400); // the LIVE view's exit
  await page.evaluate(() => { S.local[S.sel] = { ...S.local[S.sel], installed: true, running: true }; renderList(); renderAction(); });
  await look(page, 'a game running', true);
  // Passing states, each added to the last.
  const steps = [
    ['a download without a length', () => {
      S.busy[S.sel] = true;
      S.prog[S.sel] = { game: S.sel, phase: 'download', received: 1, total: 0 };
      renderList();
      renderAction();
    }],
    ['a busy button', () => { setBusy(document.getElementById('updNow'), true); }],
    ['the profile picture uploading', () => { setView('account'); document.getElementById('profileCard').classList.add('busy'); }],
    ['the Discord sign-in waiting', () => { modal(discordOrb()); }],
    ['the boot screen', () => { document.getElementById('boot').replaceChildren(bootLogo(), el('div', { class: 'spinner' })); showScreen('boot'); }],
  ];
  for (const [state, fn] of steps) {
    await page.evaluate(fn);
    await look(page, state);
  }
  assert.deepEqual(page.errors, []);
  await page.context().close();
  assert.deepEqual(faults, []);
  assert.deepEqual(sheets.filter((n) => !seen.has(n)), [], 'endless animations no state here shows');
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

test('the sounds\' audio context rests once the sounds have ended and wakes for the next', async () => {
  const page = await h.open('/?mock=in', {
    init: () => {
      const Real = window.AudioContext;
      window.__contexts = [];
      window.AudioContext = class extends Real { constructor(...a) { super(...a); window.__contexts.push(this); } };
    },
  });
  await page.waitForSelector('#app:not([hidden])');
  await page.click('#tabs [data-view="library"]'); // the first press makes the context, and its button sounds
  await page.waitForFunction(() => window.__contexts.length === 1 && window.__contexts[0].state === 'suspended');
  await page.evaluate(() => SFX.play('ok'));
  await page.waitForFunction(() => window.__contexts[0].state === 'running');
  assert.equal(await page.evaluate(() => window.__contexts.length), 1, 'the same context lives on');
  assert.deepEqual(page.errors, []);
  await page.context().close();
});
