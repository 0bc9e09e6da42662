// The library's and the game detail's pure rules: version order, the update
// rule, closed games and roles, card and button states, tags, the grid order,
// the hero's media list, the progress overlay, badges, the info line and the
// release notes.
const test = require('node:test');
const assert = require('node:assert/strict');
// The page's scripts share one global scope; the rules translate through tr.
const i18n = require('../../src/i18n.js');
Object.assign(globalThis, { tr: i18n.tr, qvLang: i18n.qvLang });
const {
  TAG_ICONS, cmpVer, needsUpdateOf, closedLabel, isDev, isBeta, lockedFor, cardState, tagsOf, isNewGame,
  orderGames, playedAfterLaunch, mediaOf, progressView, actionOf, badgesOf, infoHtml, notesText,
} = require('../../src/app.js');

const installed = (version, more) => Object.assign({ installed: true, version, running: false }, more);
const ctx = (more) => Object.assign({ local: undefined, remote: undefined, busy: false, prog: undefined, dev: false, beta: false }, more);
const inEnglish = (fn) => { qvLang.set('en'); try { fn(); } finally { qvLang.set('th'); } };

test('cmpVer: numeric pieces, missing pieces as 0, junk as 0', () => {
  for (const [a, b, want] of [
    ['1.10', '1.9', 1], ['1.9', '1.10', -1], ['1.0', '1', 0], ['2.0-beta', '2.0', 0], ['', '0', 0], [null, undefined, 0],
    [null, '0.0.1', -1], ['1.2.3', '1.2', 1], ['x.1', '0.1', 0], [' 3', '2', 1], ['-1', '0', -1], ['1.0.0.1', '1', 1], [10, '9', 1],
  ]) assert.equal(cmpVer(a, b), want, `${a} vs ${b}`);
});

test('needsUpdateOf: only installed games with a newer known release', () => {
  for (const [local, remote, want, why] of [
    [installed('1.9'), { version: '1.10' }, true, '1.10 is newer than 1.9'],
    [installed('1'), { version: '1.0' }, false, '1.0 equals 1'],
    [installed(null), { version: '0.0.1' }, true, 'an unknown local version is behind any known release'],
    [installed('1.0'), { version: '' }, false, 'no remote version'],
    [installed('1.0'), { error: 'x' }, false, 'a failed check'],
    [installed('2.0'), { version: '1.9' }, false, 'local is newer'],
    [{ installed: false, version: null }, { version: '1.0' }, false, 'not installed'],
    [undefined, { version: '1.0' }, false, 'no local entry'],
  ]) assert.equal(needsUpdateOf(local, remote), want, why);
});

test('closed games and roles: labels, dev and beta flags, locking', () => {
  assert.equal(closedLabel({ status: 'maintenance' }), 'ปิดปรับปรุง');
  assert.equal(closedLabel({ status: 'coming_soon' }), 'เร็วๆ นี้');
  assert.equal(closedLabel({ status: 'online' }), null);
  for (const [account, dev, beta] of [
    [null, false, false], [{}, false, false], [{ dev: true }, true, false], [{ beta: true }, true, true],
    [{ dev: true, beta: true }, true, false], [{ dev: 'false' }, false, false],
  ]) {
    assert.equal(isDev(account), dev, JSON.stringify(account));
    assert.equal(isBeta(account), beta, JSON.stringify(account));
  }
  assert.equal(lockedFor({ status: 'maintenance' }, false), true);
  assert.equal(lockedFor({ status: 'maintenance' }, true), false);
  assert.equal(lockedFor({ status: 'online' }, false), false);
});

test('cardState: the first condition that holds, and the closed forms', () => {
  const open = { id: 'a', status: 'online' };
  const maint = { id: 'm', status: 'maintenance' };
  const soon = { id: 's', status: 'coming_soon' };
  const dl = (received, total) => ({ phase: 'download', received, total });
  for (const [g, s, dot, text, why] of [
    [open, ctx({ busy: true, prog: dl(44040192, 88080384) }), 'run', 'ดาวน์โหลด 50%', 'download with a total'],
    [open, ctx({ busy: true, prog: dl(1, 3) }), 'run', 'ดาวน์โหลด 33%', 'percentage truncated'],
    [open, ctx({ busy: true, prog: dl(5000, 0) }), 'run', 'กำลังติดตั้ง…', 'download without a total'],
    [open, ctx({ busy: true, prog: null }), 'run', 'กำลังติดตั้ง…', 'preparing'],
    [open, ctx({ busy: true, prog: { phase: 'uninstall' } }), 'run', 'กำลังถอนการติดตั้ง…', 'uninstalling'],
    [open, ctx({ busy: false, prog: dl(1, 2), local: installed('1') }), 'ok', 'พร้อมเล่น', 'progress without busy is ignored'],
    [open, ctx({ local: installed('1', { running: true }), remote: { version: '2' } }), 'run', 'กำลังเล่นอยู่', 'running beats update'],
    [open, ctx({ local: { installed: false, running: false } }), '', 'ยังไม่ได้ติดตั้ง', 'not installed'],
    [open, ctx(), '', 'ยังไม่ได้ติดตั้ง', 'no local entry yet'],
    [open, ctx({ local: installed('1.0.8'), remote: { version: '1.0.9' } }), 'warn', 'มีอัปเดตใหม่', 'update'],
    [open, ctx({ local: installed('1.0.9'), remote: { version: '1.0.9' } }), 'ok', 'พร้อมเล่น', 'ready'],
    [maint, ctx({ local: installed('1'), busy: true, prog: dl(1, 2) }), 'warn', 'ปิดปรับปรุง', 'plain account: closed only'],
    [soon, ctx({ local: installed('1', { running: true }) }), '', 'เร็วๆ นี้', 'plain account: coming soon'],
    [maint, ctx({ dev: true, local: installed('1'), remote: { version: '1' } }), 'warn', 'ปิดปรับปรุง · พร้อมเล่น', 'dev: ok becomes warn'],
    [soon, ctx({ dev: true, beta: true, local: installed('1', { running: true }) }), 'run', 'เร็วๆ นี้ · กำลังเล่นอยู่', 'beta: run stays'],
    [soon, ctx({ dev: true }), '', 'เร็วๆ นี้ · ยังไม่ได้ติดตั้ง', 'dev: no dot stays none'],
  ]) assert.deepEqual(cardState(g, s), { dot, text }, why);
  inEnglish(() => {
    assert.deepEqual(cardState(maint, ctx({ dev: true, local: installed('1') })), { dot: 'warn', text: 'Maintenance · Ready to play' });
    assert.deepEqual(cardState(open, ctx({ busy: true, prog: dl(3, 4) })), { dot: 'run', text: 'Downloading 75%' });
  });
});

test('tags: unknown icons and empty labels dropped; NEW by spark or by a label reading new', () => {
  assert.equal(Object.keys(TAG_ICONS).length, 12);
  const g = { tags: [{ icon: 'flame', th: 'มาแรง' }, { icon: 'rocket', th: 'NEW' }, { icon: 'star', th: '' }, null, 'x', { icon: 'heart', th: 'รัก', en: 'Love' }] };
  assert.deepEqual(tagsOf(g).map((t) => t.icon), ['flame', 'heart']);
  assert.deepEqual(tagsOf({ tags: 'flame' }), []);
  assert.deepEqual(tagsOf({}), []);
  assert.equal(isNewGame(g), false, 'the NEW label of an unknown icon does not count');
  for (const [tag, want] of [
    [{ icon: 'spark', th: 'เปิดตัว' }, true], [{ icon: 'star', th: ' new ' }, true], [{ icon: 'star', th: 'ใหม่', en: 'NeW' }, true],
    [{ icon: 'star', th: 'news' }, false], [{ icon: 'star', th: 'ใหม่', en: 'brand new' }, false],
  ]) assert.equal(isNewGame({ tags: [tag] }), want, JSON.stringify(tag));
});

test('orderGames: installed, not installed, coming soon, maintenance; played and NEW games first', () => {
  const now = Date.parse('2026-05-01T12:00:00Z');
  const at = (hoursAgo) => new Date(now - hoursAgo * 3600000).toISOString();
  const game = (id, played, more) => Object.assign({ id, status: 'online', tags: [] }, played ? { played } : {}, more);
  const NEW = [{ icon: 'spark', th: 'NEW' }];
  const ids = (games, local = {}) => orderGames(games, local).map((g) => g.id);

  // Equal counts stand by their last launch; the last played leads even with the lowest count.
  assert.deepEqual(ids([game('a', { n30: 5, lastAt: at(10) }), game('b', { n30: 5, lastAt: at(5) }), game('c', { n30: 1, lastAt: at(1) })]),
    ['c', 'b', 'a']);

  // Five played: the last played, the three next by count, the NEW games, then the fifth played, then the rest.
  const five = [
    game('x'), game('n', null, { tags: NEW }),
    game('p1', { n30: 1, lastAt: at(1) }), game('p2', { n30: 9, lastAt: at(2) }), game('p3', { n30: 8, lastAt: at(3) }),
    game('p4', { n30: 7, lastAt: at(4) }), game('p5', { n30: 2, lastAt: at(5) }),
  ];
  assert.deepEqual(ids(five), ['p1', 'p2', 'p3', 'p4', 'n', 'p5', 'x']);

  // A NEW game that was played last is placed once; missing or bad dates count as never played.
  assert.deepEqual(ids([game('y'), game('nl', { n30: 1, lastAt: at(1) }, { tags: NEW }), game('bad', { n30: 50, lastAt: 'soon' }), game('none', { n30: 50 })]),
    ['nl', 'y', 'bad', 'none']);

  // Installed before everything; closed games last, coming soon before maintenance, whatever their history.
  const mixed = [
    game('m', { n30: 99, lastAt: at(0) }, { status: 'maintenance', tags: NEW }), game('s', null, { status: 'coming_soon' }),
    game('newNot', { n30: 9, lastAt: at(0.5) }, { tags: NEW }), game('inst'), game('s2', null, { status: 'coming_soon' }),
  ];
  const local = { inst: { installed: true }, m: { installed: true }, newNot: { installed: false } };
  assert.deepEqual(ids(mixed, local), ['inst', 'newNot', 's', 's2', 'm']);
  assert.deepEqual(ids([]), []);
});

test('playedAfterLaunch: one more launch, now as the last', () => {
  const now = Date.parse('2026-05-01T12:00:00Z');
  assert.deepEqual(playedAfterLaunch({ n30: 4, lastAt: 'x' }, now), { n30: 5, lastAt: '2026-05-01T12:00:00.000Z' });
  assert.deepEqual(playedAfterLaunch(undefined, now), { n30: 1, lastAt: '2026-05-01T12:00:00.000Z' });
  assert.deepEqual(playedAfterLaunch({ n30: 'lots' }, now).n30, 1);
});

test('mediaOf: trailer with its poster, screenshots, else the cover', () => {
  assert.deepEqual(mediaOf({ video: 'v.mp4', cover: 'c.png', screenshots: ['s1', '', 's2'] }),
    [{ type: 'video', src: 'v.mp4', poster: 'c.png' }, { type: 'pic', src: 's1' }, { type: 'pic', src: 's2' }]);
  assert.deepEqual(mediaOf({ video: 'v.mp4', screenshots: ['s1'] })[0], { type: 'video', src: 'v.mp4', poster: 's1' });
  assert.deepEqual(mediaOf({ video: null, cover: 'c.png', screenshots: [] }), [{ type: 'pic', src: 'c.png' }]);
  assert.deepEqual(mediaOf({ cover: 'c.png', screenshots: ['s1'] }), [{ type: 'pic', src: 's1' }]);
  assert.deepEqual(mediaOf({ screenshots: 'nope' }), []);
});

test('progressView: the bar and its label per phase', () => {
  for (const [p, pct, label] of [
    [null, null, 'กำลังเตรียม…'],
    [{ phase: 'download', received: 22020096, total: 88080384 }, 25, 'ดาวน์โหลด 25%'],
    [{ phase: 'download', received: 0, total: 0 }, null, 'กำลังดาวน์โหลด…'],
    [{ phase: 'verify', received: 0, total: 0 }, null, 'ตรวจลายเซ็นไฟล์…'],
    [{ phase: 'install' }, null, 'กำลังติดตั้ง…'],
    [{ phase: 'uninstall' }, null, 'กำลังถอนการติดตั้ง…'],
    [{ phase: 'done' }, null, 'เสร็จแล้ว'],
    [{ phase: 'toString' }, null, 'เสร็จแล้ว'],
  ]) assert.deepEqual(progressView(p), { pct, label }, JSON.stringify(p));
});

test('actionOf: the button per state, install only with an updater', () => {
  const g = { id: 'a', status: 'online', updater: 'https://u/x.json' };
  const cases = [
    [{ ...g, status: 'maintenance' }, ctx({ local: installed('1') }), ['ปิดปรับปรุง', 'lock', 'locked', false]],
    [{ ...g, status: 'coming_soon' }, ctx(), ['เร็วๆ นี้', null, 'locked', false]],
    [{ ...g, status: 'maintenance' }, ctx({ dev: true, local: installed('1'), remote: { version: '1' } }), ['เล่น', 'play', '', true]],
    [g, ctx({ local: installed('1', { running: true }) }), ['กำลังเล่นอยู่', null, 'running', false]],
    [g, ctx({ local: { installed: false } }), ['ติดตั้ง', 'download', 'install', true]],
    [{ ...g, updater: '' }, ctx(), ['ติดตั้ง', 'download', 'install', false]],
    [{ id: 'b' }, ctx(), ['ติดตั้ง', 'download', 'install', false]],
    [g, ctx({ local: installed('1.0.8'), remote: { version: '1.0.9' } }), ['อัปเดต v1.0.9', 'refresh', 'update', true]],
    [g, ctx({ local: installed('1.0.9'), remote: { error: 'x' } }), ['เล่น', 'play', '', true]],
  ];
  for (const [game, s, [label, icon, cls, enabled]] of cases)
    assert.deepEqual(actionOf(game, s), { label, icon, cls, enabled }, `${game.status} ${JSON.stringify(s.local)}`);
  inEnglish(() => assert.equal(actionOf(g, ctx({ local: installed('1'), remote: { version: '2' } })).label, 'Update v2'));
});

test('badgesOf: closed, dev or beta, installed version', () => {
  const maint = { status: 'maintenance' };
  assert.deepEqual(badgesOf(maint, ctx({ local: installed('1.2') })), [{ kind: 'warn', text: 'ปิดปรับปรุง' }, { kind: '', text: 'ติดตั้งแล้ว v1.2' }]);
  assert.deepEqual(badgesOf(maint, ctx({ dev: true })), [{ kind: 'warn', text: 'ปิดปรับปรุง' }, { kind: 'dev', text: 'DEV · เข้าได้แม้ปิดอยู่' }]);
  assert.deepEqual(badgesOf({ status: 'coming_soon' }, ctx({ dev: true, beta: true })),
    [{ kind: 'warn', text: 'เร็วๆ นี้' }, { kind: 'dev', text: 'BETA · เข้าได้แม้ปิดอยู่' }]);
  assert.deepEqual(badgesOf({ status: 'online' }, ctx({ dev: true, local: installed(null) })), [{ kind: '', text: 'ติดตั้งแล้ว v?' }]);
  assert.deepEqual(badgesOf({}, ctx()), []);
});

test('infoHtml: download sizes, installed and latest versions, escaped', () => {
  const dl = { phase: 'download', received: 44040192, total: 88080384 };
  assert.equal(infoHtml(ctx({ busy: true, prog: dl, local: installed('1.0'), remote: { version: '1.1' } })),
    '<b>42.0 MB</b> / 84.0 MB · ติดตั้งแล้ว <b>v1.0</b> · เวอร์ชันล่าสุด <b>v1.1</b>');
  assert.equal(infoHtml(ctx({ busy: false, prog: dl })), '', 'sizes only while busy');
  assert.equal(infoHtml(ctx({ local: installed(null), remote: { error: 'boom' } })), 'ติดตั้งแล้ว <b>v?</b> · ตรวจเวอร์ชันล่าสุดไม่ได้');
  assert.equal(infoHtml(ctx({ remote: { version: '<i>2</i>' } })), 'เวอร์ชันล่าสุด <b>v&lt;i&gt;2&lt;/i&gt;</b>');
  assert.equal(infoHtml(ctx({ local: installed('<x>') })), 'ติดตั้งแล้ว <b>v&lt;x&gt;</b>');
  inEnglish(() => assert.equal(infoHtml(ctx({ local: installed('1'), remote: { error: '' } })), 'Installed <b>v1</b> · Could not check the latest version'));
});

test('notesText: version, date when readable, notes; nothing without notes', () => {
  assert.equal(notesText({ version: '1.0.9', notes: 'fixes', pub_date: '2026-03-05T10:00:00Z' }, 'en-GB'), 'อัปเดตล่าสุด v1.0.9 · 5 Mar 2026 — fixes');
  assert.equal(notesText({ version: '1.0.9', notes: 'fixes', pub_date: 'someday' }, 'en-GB'), 'อัปเดตล่าสุด v1.0.9 — fixes');
  assert.equal(notesText({ version: '2', notes: 'x' }, 'en-GB'), 'อัปเดตล่าสุด v2 — x');
  for (const r of [{ version: '1', notes: '' }, { version: '1', notes: null }, { error: 'x' }, undefined]) assert.equal(notesText(r, 'en-GB'), null);
  inEnglish(() => assert.equal(notesText({ version: '3', notes: 'y' }, 'en-GB'), 'Latest update v3 — y'));
});
