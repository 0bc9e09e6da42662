const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');

const FILE = path.join(__dirname, '../../src/i18n.js');

// A fresh copy of the module with the given web storage (null: storage that
// throws) and a window that records "qv:lang" events.
function load(stored) {
  const events = [];
  const saved = {};
  globalThis.localStorage = stored === null
    ? { getItem() { throw new Error('denied'); }, setItem() { throw new Error('denied'); } }
    : { getItem: (k) => (k in saved ? saved[k] : (k === 'qv.lang' ? stored : null)), setItem: (k, v) => { saved[k] = v; } };
  globalThis.window = new EventTarget();
  globalThis.window.addEventListener('qv:lang', (e) => events.push(e.detail));
  delete require.cache[require.resolve(FILE)];
  const m = require(FILE);
  return { ...m, events, saved };
}

test('stored language: only exactly "en" means English', () => {
  for (const [stored, lang] of [['en', 'en'], ['EN', 'th'], ['th', 'th'], [null, 'th'], ['', 'th'], [undefined, 'th']]) {
    const m = load(stored);
    assert.equal(m.qvLang.get(), lang, `stored=${stored}`);
    assert.equal(m.qvLang.locale(), lang === 'en' ? 'en-GB' : 'th-TH');
  }
});

test('set: stores and announces a change once; the same language again does nothing', () => {
  const m = load('th');
  m.qvLang.set('th');
  assert.deepEqual(m.events, []);
  assert.equal(m.saved['qv.lang'], undefined);
  m.qvLang.set('en');
  m.qvLang.set('en');
  m.qvLang.set('EN'); // anything but "en" is Thai
  assert.deepEqual(m.events, ['en', 'th']);
  assert.equal(m.saved['qv.lang'], 'th');
});

test('set: a storage that refuses writes still changes the language', () => {
  const m = load(null);
  m.qvLang.set('en');
  assert.equal(m.qvLang.get(), 'en');
  assert.deepEqual(m.events, ['en']);
});

test('tr: placeholders filled after translation; unknown and null values stay visible', () => {
  const m = load('th');
  assert.equal(m.tr('ดาวน์โหลด {pct}%', { pct: 42 }), 'ดาวน์โหลด 42%');
  assert.equal(m.tr('ดาวน์โหลด {pct}%'), 'ดาวน์โหลด {pct}%');
  m.qvLang.set('en');
  const cases = [
    ['ดาวน์โหลด {pct}%', { pct: 42 }, 'Downloading 42%'],
    ['ดาวน์โหลด {pct}%', { pct: 0 }, 'Downloading 0%'],
    ['ดาวน์โหลด {pct}%', {}, 'Downloading {pct}%'],
    ['ดาวน์โหลด {pct}%', { pct: null }, 'Downloading {pct}%'],
    ['ถอน {name} แล้ว', { name: 'A $& B $1' }, 'A $& B $1 uninstalled'],
    ['กำลังดาวน์โหลด {done}/{total}', { done: 2, total: 9 }, 'Downloading 2/9'],
    ['ข้อความที่ไม่มีในตาราง {n}', { n: 3 }, 'ข้อความที่ไม่มีในตาราง 3'],
    ['{constructor}', { n: 1 }, '{constructor}'],
    [null, undefined, ''],
  ];
  for (const [th, vars, want] of cases) assert.equal(m.tr(th, vars), want, `${th} ${JSON.stringify(vars)}`);
});

test('lookups use the tables own rows only', () => {
  const m = load('en');
  for (const key of ['constructor', 'toString', '__proto__', 'hasOwnProperty']) {
    assert.equal(m.tr(key), key);
    assert.equal(m.trMsg({ code: key }, ''), '');
    assert.equal(m.trMsg({ code: key, message: key }), key);
  }
});

test('every RE row keeps its detail unchanged, whatever it holds', () => {
  const m = load('en');
  const detail = 'C:\\Games\\x: Access is denied.\nline two $& $1 $$';
  const cases = [
    ['สร้างโฟลเดอร์ไม่ได้: ' + detail, 'Cannot create the folder: ' + detail],
    ['บันทึกไฟล์ไม่ได้: ' + detail, 'Cannot save the file: ' + detail],
    ['ดาวน์โหลดไม่สำเร็จ (HTTP 404)', 'Download failed (HTTP 404)'],
    ['ติดตั้งไม่สำเร็จ (รหัส -5)', 'Install failed (code -5)'],
    ['ติดตั้งไม่สำเร็จ (รหัส 3010)', 'Install failed (code 3010)'],
    ['บันทึกไฟล์ติดตั้งไม่ได้: ' + detail, 'Cannot save the installer: ' + detail],
    ['เปิดตัวติดตั้งไม่ได้: ' + detail, 'Cannot start the installer: ' + detail],
    ['เปิดตัวถอนการติดตั้งไม่ได้: ' + detail, 'Cannot start the uninstaller: ' + detail],
    ['เปิดเกมไม่ได้: ' + detail, 'Cannot start the game: ' + detail],
    ['ดาวน์โหลดอัปเดตไม่สำเร็จ: ' + detail, 'Update download failed: ' + detail],
    ['ติดตั้งอัปเดตไม่สำเร็จ: ' + detail, 'Update install failed: ' + detail],
    ['เปิดช่องรับผลการเข้าสู่ระบบไม่ได้: ' + detail, 'Cannot wait for the sign-in answer: ' + detail],
    ['ปิด JX-Cedar $& 3D ไม่ได้ — ปิดเกมนั้นเองก่อนแล้วลองใหม่', 'Could not close JX-Cedar $& 3D — close it yourself and try again'],
    ['เปิดเบราว์เซอร์ไม่ได้: ' + detail, 'Cannot open the browser: ' + detail],
    ['ออกจากระบบไม่สำเร็จ — ลบ session ที่บันทึกไว้ในเครื่องนี้ไม่ได้: ' + detail,
      'Sign-out failed — the session saved on this PC could not be deleted: ' + detail],
    // A detail that is the back end's own text is English too.
    ['เปิดเกมไม่ได้: ที่อยู่หรืออาร์กิวเมนต์ของไฟล์ .bat/.cmd นี้มีอักขระที่ cmd ส่งต่อให้ไม่ได้',
      "Cannot start the game: this .bat/.cmd file's path or arguments hold characters cmd cannot pass on"],
    // Not the forms the rows describe: shown as they are.
    ['ดาวน์โหลดไม่สำเร็จ (HTTP abc)', 'ดาวน์โหลดไม่สำเร็จ (HTTP abc)'],
    ['ติดตั้งไม่สำเร็จ (รหัส 5) ต่อท้าย', 'ติดตั้งไม่สำเร็จ (รหัส 5) ต่อท้าย'],
    ['ปิด  ไม่ได้ — ปิดเกมนั้นเองก่อนแล้วลองใหม่', 'ปิด  ไม่ได้ — ปิดเกมนั้นเองก่อนแล้วลองใหม่'], // no name
  ];
  for (const [th, en] of cases) assert.equal(m.tr(th), en, th);
  assert.equal(m.RE.length, 14);
});

test('install failures without a detail have English rows', () => {
  const m = load('en');
  const cases = [
    ['URL ไฟล์ติดตั้งต้องเป็น https', 'The installer URL must be https'],
    ['updater URL ต้องเป็น https', 'The updater URL must be https'],
    ['ดาวน์โหลดไม่สำเร็จ — ตรวจสอบอินเทอร์เน็ต', 'Download failed — check your internet'],
    ['หาโฟลเดอร์ชั่วคราว (TEMP) ไม่เจอ', 'Cannot find the temporary folder (TEMP)'],
  ];
  for (const [th, en] of cases) assert.equal(m.tr(th), en, th);
});

test('trMsg: message with English beats the code, the code beats a Thai message, the fallback comes last', () => {
  const m = load('en');
  const en = [
    [{ code: 'WRONG_LOGIN', message: 'รหัสผ่านปัจจุบันไม่ถูกต้อง' }, undefined, 'The current password is wrong'],
    [{ code: 'OFFLINE' }, 'เข้าสู่ระบบไม่สำเร็จ', 'Cannot reach the server — check your internet and try again'],
    [{ code: 'WRONG_LOGIN', message: 'ข้อความใหม่จาก server' }, undefined, 'Wrong email / username or password'],
    [{ code: 'NOPE', message: 'ข้อความใหม่จาก server' }, 'เข้าสู่ระบบไม่สำเร็จ', 'ข้อความใหม่จาก server'],
    [{ code: 'NOPE' }, 'เข้าสู่ระบบไม่สำเร็จ', 'Sign-in failed'],
    [{ code: 'NOPE' }, undefined, ''],
    [{ code: 'x', message: 'ติดตั้งไม่สำเร็จ (รหัส 2)' }, undefined, 'Install failed (code 2)'],
    [{ code: 'access_denied', message: 'เข้าสู่ระบบด้วย Discord ไม่สำเร็จ — ลองใหม่อีกครั้ง' }, undefined, 'Discord sign-in failed — try again'],
    [{ code: 'DISCORD_FAILED' }, undefined, 'Discord sign-in failed — try again'],
    [null, 'โหลดข้อมูลไม่สำเร็จ', 'Could not load your data'],
  ];
  for (const [r, fb, want] of en) assert.equal(m.trMsg(r, fb), want, JSON.stringify(r));
  m.qvLang.set('th');
  const th = [
    [{ code: 'OFFLINE', message: 'เชื่อมต่อไม่ได้' }, 'เข้าสู่ระบบไม่สำเร็จ', 'เชื่อมต่อไม่ได้'],
    [{ code: 'OFFLINE' }, 'เข้าสู่ระบบไม่สำเร็จ', 'เข้าสู่ระบบไม่สำเร็จ'],
    [{ code: 'OFFLINE' }, undefined, ''],
  ];
  for (const [r, fb, want] of th) assert.equal(m.trMsg(r, fb), want, JSON.stringify(r));
});

test('swapText keeps surrounding white space and leaves Latin-only text alone', () => {
  const m = load('en');
  const cases = [
    ['  คลังเกม \n', 'en', '  Library \n'],
    ['LIVE', 'en', 'LIVE'],
    ['   ', 'en', '   '],
    ['ข้อความที่ไม่มีในตาราง', 'en', 'ข้อความที่ไม่มีในตาราง'],
    ['  คลังเกม ', 'th', '  คลังเกม '],
  ];
  for (const [src, lang, want] of cases) assert.equal(m.swapText(src, lang), want, JSON.stringify(src));
});
