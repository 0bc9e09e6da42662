const test = require('node:test');
const assert = require('node:assert/strict');
const { esc, fmtMB, fmtDate, initials, hue, fallbackBg, cssUrl, isWebUrl, galleryPath } = require('../../src/app.js');

test('esc: the five markup characters, null and undefined as nothing', () => {
  for (const [input, want] of [
    [null, ''], [undefined, ''], [0, '0'], ['plain ไทย', 'plain ไทย'],
    [`<img src=x onerror="a('b')">&`, '&lt;img src=x onerror=&quot;a(&#39;b&#39;)&quot;&gt;&amp;'],
    ['&amp;', '&amp;amp;'],
  ]) assert.equal(esc(input), want, String(input));
});

test('fmtMB: one decimal up to 100 MiB, none above', () => {
  for (const [bytes, text] of [[0, '0.0 MB'], [1048576, '1.0 MB'], [1572864, '1.5 MB'], [104857600, '100.0 MB'],
    [104857601, '100 MB'], [209715200, '200 MB'], [88080384, '84.0 MB']])
    assert.equal(fmtMB(bytes), text, `bytes=${bytes}`);
});

test('fmtDate: locale form, and the empty text for a date that cannot be read', () => {
  assert.equal(fmtDate('2026-03-05T10:00:00Z', 'en-GB'), '5 Mar 2026');
  assert.match(fmtDate('2026-03-05T10:00:00Z', 'th-TH'), /^5 มี\.ค\. 25\d\d$/);
  for (const bad of ['x', '', null, undefined, '2026-13-45']) assert.equal(fmtDate(bad, 'en-GB'), '', String(bad));
});

test('initials: JX- dropped, punctuation dropped, two words at most, QV when nothing is left', () => {
  for (const [name, want] of [
    ['Sky Racer', 'SR'], ['JX-Cedar 3D', 'C3'], ['jx-alder three dee', 'AT'], ['!!!', 'QV'], [null, 'QV'], [undefined, 'QV'],
    ['', 'QV'], ['เกม ไทย', 'เไ'], ['  spaced   out  ', 'SO'], ['a-b c', 'AC'],
  ]) assert.equal(initials(name), want, String(name));
});

test('hue: h × 31 + code, modulo 360', () => {
  for (const [text, want] of [['a', 97], ['ab', 225], ['', 0], [null, 0]]) assert.equal(hue(text), want, String(text));
  assert.match(fallbackBg({ id: 'a' }), /hsl\(97, 55%, 20%\)/);
});

test('cssUrl keeps a picture address inside its quotes', () => {
  assert.equal(cssUrl('https://x/a b.png'), 'url("https://x/a b.png")');
  assert.equal(cssUrl('https://x/a".png'), 'url("https://x/a%22.png")');
  assert.equal(cssUrl('https://x/a\\"); background: red'), 'url("https://x/a%5C%22); background: red")');
  assert.equal(cssUrl('a\nb'), 'url("a%0Ab")');
});

test('isWebUrl: only http and https leave for the browser', () => {
  for (const [url, ok] of [['https://www.tiktok.com/@a/live', true], ['http://x.test/', true], ['javascript:alert(1)', false],
    ['file:///etc/passwd', false], ['qvgame://open/x', false], ['not a url', false], ['', false], [null, false]])
    assert.equal(isWebUrl(url), ok, String(url));
});

test('gallery path: the game id is percent-encoded', () => {
  assert.equal(galleryPath('jx-alder-3d'), '/qv/games/jx-alder-3d/gallery');
  assert.equal(galleryPath('a/b?c#d'), '/qv/games/a%2Fb%3Fc%23d/gallery');
  assert.equal(galleryPath('..'), '/qv/games/../gallery');
});
