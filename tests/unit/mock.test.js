const test = require('node:test');
const assert = require('node:assert/strict');
const { createPreview } = require('../../src/mock.js');

// The preview on node's mocked clock. `run(ms)` moves the clock in 1-ms steps
// and lets every promise settle in between, so awaited waits chain as in a page.
function preview(t, query) {
  t.mock.timers.enable({ apis: ['setTimeout', 'Date'], now: Date.parse('2026-03-15T12:00:00Z') });
  const host = new EventTarget();
  const logs = [];
  const shell = createPreview({ query, host, log: (...a) => logs.push(a.join(' ')) });
  const events = [];
  const elapsed = { ms: 0 };
  for (const name of ['qv://progress', 'qv://dl', 'qv://self-update'])
    shell.event.listen(name, (e) => events.push({ at: elapsed.ms, name, payload: e.payload }));
  const flush = () => new Promise((r) => setImmediate(r));
  async function run(ms) {
    for (let i = 0; i < ms; i++) { t.mock.timers.tick(1); elapsed.ms++; await flush(); }
  }
  // Runs a command to its answer, returning it with the time it took.
  async function call(cmd, args, limit = 20000) {
    let done = false, value, error;
    const start = elapsed.ms;
    shell.core.invoke(cmd, args).then((v) => { done = true; value = v; }, (e) => { done = true; error = e; });
    await flush();
    while (!done && elapsed.ms - start < limit) await run(1);
    assert.ok(done, `${cmd} answered`);
    return { value, error, took: elapsed.ms - start };
  }
  return { shell, host, logs, events, run, call, elapsed };
}

test('unknown command rejects with "mock: no"; unknown server path answers MOCK', async (t) => {
  const p = preview(t, '');
  assert.equal((await p.call('nope')).error, 'mock: no nope');
  assert.equal((await p.call('constructor')).error, 'mock: no constructor');
  const r = await p.call('qv_api', { path: '/qv/nothing' });
  assert.deepEqual(r.value, { success: false, code: 'MOCK', message: 'mock: /qv/nothing' });
  assert.equal(r.took, 250);
});

test('install: 26 download steps 90 ms apart up to exactly 84 MiB, verify 0.5 s, install 1.2 s', async (t) => {
  const p = preview(t, '?mock=in');
  const g = { gameId: 'jx-birch-3d', productName: 'JX-Birch 3D', updater: 'https://updates.preview.invalid/jx-birch-3d/latest.json' };
  const r = await p.call('game_install', g);
  const dl = p.events.filter((e) => e.payload.phase === 'download');
  assert.equal(dl.length, 26);
  assert.equal(dl[0].payload.received, 0);
  assert.equal(dl[25].payload.received, 88080384);
  assert.ok(dl.every((e, i) => e.at === i * 90 && e.payload.total === 88080384 && e.payload.game === 'jx-birch-3d'));
  const verify = p.events.find((e) => e.payload.phase === 'verify');
  const install = p.events.find((e) => e.payload.phase === 'install');
  assert.equal(verify.at, 26 * 90);
  assert.deepEqual(Object.keys(verify.payload).sort(), ['game', 'phase']);
  assert.equal(install.at - verify.at, 500);
  assert.equal(r.took - install.at, 1200);
  assert.ok(!p.events.some((e) => e.payload.phase === 'done'));
  assert.deepEqual(r.value, { installed: true, version: '1.0.5', dir: 'C:\\z', exe: 'C:\\z\\g.exe', running: false });
  assert.deepEqual((await p.call('game_local', { productName: 'JX-Birch 3D' })).value, r.value);
});

test('launch runs for 15 s; close answers true after 1.2 s, false when nothing runs', async (t) => {
  const p = preview(t, '');
  const name = { productName: 'JX-Cedar 3D' };
  assert.equal((await p.call('game_close', name)).value, false);
  assert.equal((await p.call('game_launch', name)).value, null);
  assert.equal((await p.call('game_local', name)).value.running, true);
  const c = await p.call('game_close', name);
  assert.deepEqual([c.value, c.took], [true, 1200]);
  assert.equal((await p.call('game_local', name)).value.running, false);
  await p.call('game_launch', name);
  await p.run(15000);
  assert.equal((await p.call('game_local', name)).value.running, false);
  assert.deepEqual((await p.call('game_local', { productName: 'Nope' })).value, { installed: false, running: false });
  const u = await p.call('game_uninstall', name);
  assert.deepEqual([u.value, u.took], [{ installed: false, running: false }, 800]);
});

test('picture downloads: one "qv://dl" per item 120 ms apart, then the paths', async (t) => {
  const p = preview(t, '');
  const r = await p.call('download_files', { game: 'JX-Alder 3D', items: [{ url: 'u1', name: 'a 1.jpg' }, { url: 'u2', name: 'b.jpg' }] });
  assert.deepEqual(p.events.map((e) => [e.at, e.payload]), [[120, { done: 1, total: 2 }], [240, { done: 2, total: 2 }]]);
  assert.deepEqual(r.value, ['C:\\Users\\you\\Downloads\\QV-GAME\\JX-Alder 3D\\a 1.jpg', 'C:\\Users\\you\\Downloads\\QV-GAME\\JX-Alder 3D\\b.jpg']);
});

test('Discord sign-in: signs in after 2 s, or answers CANCELLED once cancelled', async (t) => {
  const p = preview(t, '?discord=new');
  let done = null;
  p.shell.core.invoke('qv_discord_login').then((v) => { done = v; });
  await p.run(500);
  assert.equal((await p.call('qv_discord_cancel')).value, null);
  await p.run(150);
  assert.deepEqual(done, { success: false, code: 'CANCELLED', message: 'ยกเลิกแล้ว' });
  assert.equal((await p.call('qv_has_session')).value, false);
  const r = await p.call('qv_discord_login');
  assert.equal(r.took, 2000);
  assert.equal(r.value.success, true);
  assert.equal(r.value.created, true);
  assert.equal(r.value.via, 'discord');
  assert.equal(r.value.account.username, 'newbie.dc');
  assert.equal(r.value.account.hasPassword, false);
  assert.equal((await p.call('qv_has_session')).value, true);
});

test('TikTok: the first name any time, one change, then locked for 7 days', async (t) => {
  const p = preview(t, '');
  const set = async (name) => (await p.call('qv_api', { path: '/qv/account/tiktok', body: { tiktok: name } })).value;
  assert.equal((await set('@Tester.Live')).code, 'TIKTOK_SAME');
  const first = await set('@New.Name');
  assert.equal(first.account.tiktok, 'new.name');
  const lockedUntil = first.account.tiktokChangeAt;
  assert.equal(Date.parse(lockedUntil) - Date.now(), 7 * 86400000);
  const second = await set('other');
  assert.deepEqual(second, { success: false, code: 'TIKTOK_LOCKED',
    message: 'ชื่อ TikTok เปลี่ยนได้ทุก 7 วัน — ยังเปลี่ยนตอนนี้ไม่ได้', nextChangeAt: lockedUntil });
});

test('query switches', async (t) => {
  const lib = async (p) => (await p.call('qv_api', { path: '/qv/library' })).value;
  const p0 = preview(t, '');
  assert.equal((await lib(p0)).code, 'NO_SESSION');
  assert.equal((await p0.call('qv_has_session')).value, false);
  assert.equal((await p0.call('launcher_update_check')).value, null);
  assert.equal((await p0.call('deep_link_take')).value, null);
  t.mock.timers.reset();

  const p = preview(t, '?mock=in&dev=1&closed=jx-cedar-3d:maintenance,jx-birch-3d:coming_soon,nope:x,jx-alder-3d:&link=open:jx-birch-3d&update&live=none');
  const r = await lib(p);
  assert.equal(r.account.dev, true);
  assert.equal(r.account.beta, false);
  assert.deepEqual(r.games.map((g) => [g.id, g.status]),
    [['jx-cedar-3d', 'maintenance'], ['jx-alder-3d', 'online'], ['jx-birch-3d', 'coming_soon']]);
  assert.equal(Date.now() - Date.parse(r.games[1].played.lastAt), 3600000);
  assert.equal(r.games[0].played.n30, 9);
  assert.equal(r.games[2].played, undefined);
  assert.deepEqual((await p.call('launcher_update_check')).value, { version: '1.0.1', notes: 'ทดสอบ' });
  assert.deepEqual((await p.call('deep_link_take')).value, { action: 'open', game: 'jx-birch-3d' });
  assert.equal((await p.call('deep_link_take')).value, null);
  assert.equal(p.host.__linkTaken, true);
  assert.deepEqual((await p.call('qv_api', { path: '/qv/live/list' })).value.live, []);
  t.mock.timers.reset();

  const p2 = preview(t, '?mock=in&order=none&beta=1');
  const r2 = await lib(p2);
  assert.equal(r2.account.beta, true);
  assert.ok(r2.games.every((g) => g.played === undefined));
  const live = (await p2.call('qv_api', { path: '/qv/live/list' })).value.live;
  assert.deepEqual(live.map((e) => [e.tiktok, e.game.id, e.viewers, e.mine]),
    [['tester.stream', 'jx-alder-3d', 1284, true], ['guest.host', 'jx-cedar-3d', 312, false], ['thai.host', 'jx-birch-3d', 7, false]]);
});

test('server: login, logout, account update, gallery, guides, heartbeat', async (t) => {
  const p = preview(t, '');
  const api = async (path, body) => (await p.call('qv_api', { path, body })).value;
  assert.equal((await api('/qv/login', { identifier: 'a', password: 'tulip' })).code, 'WRONG_LOGIN');
  assert.equal((await api('/qv/login', { identifier: 'a', password: 'x' })).success, true);
  assert.equal((await api('/qv/account/update', { currentPassword: 'no' })).message, 'รหัสผ่านปัจจุบันไม่ถูกต้อง');
  const upd = await api('/qv/account/update', { currentPassword: 'marmoset4', email: '', username: '' });
  assert.deepEqual([upd.account.email, upd.account.username], ['', 'tester']);
  assert.equal((await api('/qv/discord/unlink')).account.discord, null);
  await api('/qv/live/beat', { game: 'jx-cedar-3d' });
  await api('/qv/live/beat', { game: '' });
  assert.deepEqual(p.host.__liveBeats, ['jx-cedar-3d', '']);
  const guides = await api('/qv/guides', { game: 'jx-alder-3d' });
  assert.deepEqual(guides.topics.map((x) => x.id), [1, 2, 3]);
  assert.equal(guides.topics[2].video.url, 'https://trailer.preview.invalid/trailer.mp4');
  const gal = await p.call('qv_get', { path: '/qv/games/jx-alder-3d/gallery' });
  assert.equal(gal.took, 200);
  assert.equal(gal.value.images.length, 12);
  assert.equal(gal.value.images[4].url, gal.value.images[0].url);
  assert.equal(gal.value.images[0].name, 'JX-Alder 3D 1.jpg');
  assert.equal((await p.call('qv_get', { path: '/qv/games/x%2F%3F/gallery' })).value.code, 'GAME_NOT_FOUND');
  assert.equal((await p.call('qv_get', { path: '/qv/games/%E0%A4/gallery' })).value.code, 'GAME_NOT_FOUND');
  await api('/qv/logout');
  assert.equal((await p.call('qv_has_session')).value, false);
  assert.deepEqual(await api('/qv/logout'), { success: true });
});

test('fake window: maximise flips and fires resize; unlisten stops a handler', async (t) => {
  const p = preview(t, '');
  const w = p.shell.window.getCurrentWindow();
  let resized = 0;
  const off = await w.onResized(() => resized++);
  assert.equal(await w.isMaximized(), false);
  await w.toggleMaximize();
  assert.equal(await w.isMaximized(), true);
  off();
  await w.toggleMaximize();
  assert.equal(resized, 1);
  assert.equal(w.isMinimized, undefined);
  await p.shell.opener.openUrl('https://example.com/');
  assert.deepEqual(p.logs, ['[mock] open https://example.com/']);
  let n = 0;
  const un = await p.shell.event.listen('qv://self-update', () => n++);
  await p.call('launcher_update_install');
  un();
  assert.equal(n, 11);
  assert.deepEqual(p.events.map((e) => e.payload), [0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100]);
});
