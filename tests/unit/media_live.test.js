const test = require('node:test');
const assert = require('node:assert/strict');
const {
  linkRuns, ytEmbedUrl, wrapIndex, folderOf, dlItems, isFresh, GX_TTL, GUIDE_TTL,
  runningGameId, beatToSend, beatPauseUntil, liveSpan, tiktokLiveUrl,
} = require('../../src/app.js');

test('guide texts: web addresses become links up to white space, quotes and angle brackets', () => {
  for (const [text, want] of [
    ['see https://x.example/a?b=1&c=2 then more', [{ text: 'see ' }, { url: 'https://x.example/a?b=1&c=2' }, { text: ' then more' }]],
    ['"http://a.example/x"', [{ text: '"' }, { url: 'http://a.example/x' }, { text: '"' }]],
    ["<https://a.example/p>'s", [{ text: '<' }, { url: 'https://a.example/p' }, { text: ">'s" }]],
    ['line\nhttps://a.example\tnext', [{ text: 'line\n' }, { url: 'https://a.example' }, { text: '\tnext' }]],
    ['two https://a.example https://b.example', [{ text: 'two ' }, { url: 'https://a.example' }, { text: ' ' }, { url: 'https://b.example' }]],
    // Only http and https; a bare word or another scheme stays text.
    ['ftp://a.example javascript:alert(1) www.x.example', [{ text: 'ftp://a.example javascript:alert(1) www.x.example' }]],
    ['ไทยhttps://a.example/ไทย ok', [{ text: 'ไทย' }, { url: 'https://a.example/ไทย' }, { text: ' ok' }]],
    ['', []], [null, []],
  ]) assert.deepEqual(linkRuns(text), want, JSON.stringify(text));
});

test('YouTube embed addresses: the privacy-enhanced host, the id as one path segment', () => {
  assert.equal(ytEmbedUrl('aqz-KE-bpKQ'), 'https://www.youtube-nocookie.com/embed/aqz-KE-bpKQ?rel=0&modestbranding=1');
  assert.equal(ytEmbedUrl('a/../b?autoplay=1#x'), 'https://www.youtube-nocookie.com/embed/a%2F..%2Fb%3Fautoplay%3D1%23x?rel=0&modestbranding=1');
});

test('TikTok live pages: the name is one path segment', () => {
  assert.equal(tiktokLiveUrl('tester.live'), 'https://www.tiktok.com/@tester.live/live');
  assert.equal(tiktokLiveUrl('a/../b?x'), 'https://www.tiktok.com/@a%2F..%2Fb%3Fx/live');
});

test('lightbox positions wrap from both sides', () => {
  for (const [i, n, want] of [[-1, 5, 4], [5, 5, 0], [2, 5, 2], [-6, 5, 4], [0, 1, 0], [1, 1, 0]]) assert.equal(wrapIndex(i, n), want, `${i} of ${n}`);
});

test('download items and the folder to reveal', () => {
  assert.deepEqual(dlItems([{ id: 3, url: 'https://s/a.jpg', name: 'a.jpg' }, { id: 4, url: 'https://s/b.jpg' }, { id: 'z', url: 'https://s/c.jpg', name: '' }]),
    [{ url: 'https://s/a.jpg', name: 'a.jpg' }, { url: 'https://s/b.jpg', name: 'image-4' }, { url: 'https://s/c.jpg', name: 'image-z' }]);
  for (const [p, want] of [
    ['C:\\Users\\u\\Downloads\\QV-GAME\\G\\a.jpg', 'C:\\Users\\u\\Downloads\\QV-GAME\\G'],
    ['/home/u/Downloads/QV-GAME/G/a.jpg', '/home/u/Downloads/QV-GAME/G'],
    ['C:\\mixed/dir\\f.png', 'C:\\mixed/dir'],
    ['plain.jpg', 'plain.jpg'],
  ]) assert.equal(folderOf(p), want, p);
});

test('cache freshness: a minute for pictures, half an hour for guides, never after a failure', () => {
  const now = 10_000_000;
  assert.equal(isFresh(now - GX_TTL + 1, GX_TTL, now), true);
  assert.equal(isFresh(now - GX_TTL, GX_TTL, now), false);
  assert.equal(isFresh(now - GUIDE_TTL + 1, GUIDE_TTL, now), true);
  assert.equal(isFresh(0, GX_TTL, 5), false, 'a failed load (at 0) is never fresh');
});

test('heartbeat: what each local poll sends', () => {
  const games = [{ id: 'a' }, { id: 'b' }, { id: 'c' }];
  assert.equal(runningGameId(games, { b: { running: true }, c: { running: true } }), 'b', 'catalogue order');
  assert.equal(runningGameId(games, { a: { running: false } }), null);
  const T = 1_000_000;
  const st = (o) => ({ beatGame: null, beatAt: 0, pausedUntil: 0, ...o });
  for (const [name, live, running, now, want] of [
    ['silent and nothing runs', st({}), null, T, null],
    ['a game starts', st({}), 'a', T, { game: 'a' }],
    ['same game within 55 s', st({ beatGame: 'a', beatAt: T - 54999 }), 'a', T, null],
    ['same game at 55 s', st({ beatGame: 'a', beatAt: T - 55000 }), 'a', T, { game: 'a' }],
    ['another game at once', st({ beatGame: 'a', beatAt: T - 1000 }), 'b', T, { game: 'b' }],
    ['the game ended: withdraw', st({ beatGame: 'a', beatAt: T - 1000 }), null, T, { game: null }],
    ['paused: no report', st({ beatGame: 'a', beatAt: T - 60000, pausedUntil: T + 1 }), 'a', T, null],
    ['paused, another game: still none', st({ beatGame: 'a', beatAt: T - 60000, pausedUntil: T + 1 }), 'b', T, null],
    ['paused, game ended: withdraw anyway', st({ beatGame: 'a', beatAt: T - 1000, pausedUntil: T + 1 }), null, T, { game: null }],
    ['pause over', st({ beatGame: 'a', beatAt: T - 60000, pausedUntil: T }), 'a', T, { game: 'a' }],
    ['withdrawn within 55 s, nothing runs', st({ beatGame: null, beatAt: T - 1000 }), null, T, null],
  ]) assert.deepEqual(beatToSend(live, running, now), want, name);
});

test('heartbeat pause from the answer', () => {
  const at = 5_000_000;
  for (const [reply, want] of [
    [{ success: true, tracked: false, reason: 'NO_ROLE' }, at + 30 * 60000],
    [{ success: true, tracked: false, reason: 'NOT_LIVE' }, at + 5 * 60000],
    [{ success: true, tracked: false }, at + 5 * 60000],
    [{ success: true, tracked: true }, 0],
    [{ success: true }, 0],
    [{ success: false, code: 'OFFLINE', tracked: false, reason: 'NO_ROLE' }, 0],
    [null, 0],
  ]) assert.equal(beatPauseUntil(reply, at), want, JSON.stringify(reply));
});

test('time live: whole minutes, hours past 60, a future start as 0', () => {
  const now = Date.parse('2026-05-01T12:00:00Z');
  const ago = (min) => new Date(now - min * 60000).toISOString();
  for (const [since, want] of [
    [ago(59), { h: 0, m: 59 }], [ago(61), { h: 1, m: 1 }], [ago(60), { h: 1, m: 0 }], [ago(59.9), { h: 0, m: 59 }],
    [ago(-10), { h: 0, m: 0 }], [ago(25 * 60 + 3), { h: 25, m: 3 }], ['nonsense', null],
  ]) assert.deepEqual(liveSpan(since, now), want, since);
});
