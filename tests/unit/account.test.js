// The account view's and the update card's pure rules.
const test = require('node:test');
const assert = require('node:assert/strict');
const m = require('../../src/app.js');

test('squareCrop keeps the centred square', () => {
  for (const [w, h, want] of [
    [1000, 3000, { sx: 0, sy: 1000, side: 1000 }], [3000, 1000, { sx: 1000, sy: 0, side: 1000 }],
    [256, 256, { sx: 0, sy: 0, side: 256 }], [101, 100, { sx: 0.5, sy: 0, side: 100 }],
  ]) assert.deepEqual(m.squareCrop(w, h), want, `${w}x${h}`);
});

test('avatarData: WEBP when it can be written, else JPEG, smaller in steps while too long', () => {
  const run = (sizes) => {
    const asked = [];
    const out = m.avatarData((type, q) => {
      asked.push(`${type}@${q}`);
      const len = sizes[`${type}@${q}`];
      return (type === 'image/webp' && len === undefined ? 'data:image/png;' : `data:${type};`).padEnd(len || 100, 'x');
    });
    return [asked, out.slice(0, 15), out.length];
  };
  assert.deepEqual(run({ 'image/webp@0.86': 5000 }), [['image/webp@0.86'], 'data:image/webp', 5000]);
  // No WEBP encoder: the platform answers PNG, so JPEG at 0.86.
  assert.deepEqual(run({ 'image/jpeg@0.86': 80000 }), [['image/webp@0.86', 'image/jpeg@0.86'], 'data:image/jpeg', 80000]);
  assert.deepEqual(run({ 'image/webp@0.86': 90000 }), [['image/webp@0.86'], 'data:image/webp', 90000], 'exactly the limit stays');
  assert.deepEqual(run({ 'image/webp@0.86': 120000, 'image/jpeg@0.75': 95000, 'image/jpeg@0.6': 70000 }),
    [['image/webp@0.86', 'image/jpeg@0.75', 'image/jpeg@0.6'], 'data:image/jpeg', 70000]);
  // Still too long at 0.45: sent as it is.
  assert.deepEqual(run({ 'image/webp@0.86': 200000, 'image/jpeg@0.75': 190000, 'image/jpeg@0.6': 180000, 'image/jpeg@0.45': 170000 })[2], 170000);
});

test('accountChanges: the current password always, changed fields only', () => {
  const a = { username: 'tester', email: 'tester@example.com', hasPassword: true };
  const cases = [
    ['nothing changed', { username: ' tester ', email: 'tester@example.com', newPassword: '', currentPassword: 'pw' }, a, false, { currentPassword: 'pw' }],
    ['cleared address', { username: 'tester', email: '  ', newPassword: '', currentPassword: 'pw' }, a, true, { currentPassword: 'pw', email: '' }],
    ['all three', { username: 'neo', email: 'n@x.io', newPassword: 'longenough', currentPassword: 'pw' }, a, true,
      { currentPassword: 'pw', username: 'neo', email: 'n@x.io', newPassword: 'longenough' }],
    ['no password: the empty text, whatever was typed', { username: 'dc', email: 'set@x.io', newPassword: '', currentPassword: 'typed' },
      { username: 'dc', email: null, hasPassword: false }, true, { currentPassword: '', email: 'set@x.io' }],
    ['missing address counts as empty', { username: 'dc', email: '', newPassword: '', currentPassword: '' },
      { username: 'dc', hasPassword: false }, false, { currentPassword: '' }],
  ];
  for (const [name, values, acc, changed, body] of cases) assert.deepEqual(m.accountChanges(values, acc), { body, changed }, name);
});

test('rank-up months: running month, the month before, the remembered pick', () => {
  assert.equal(m.monthOf(new Date(2026, 0, 31)), '202601');
  for (const [month, before] of [['202601', '202512'], ['202612', '202611'], ['202610', '202609']]) assert.equal(m.monthBefore(month), before, month);
  const list = [{ month: '202612' }, { month: '202611' }];
  assert.equal(m.pickMonth(list, '202611'), list[1]);
  assert.equal(m.pickMonth(list, '202510'), list[0], 'a month that left the list gives the newest');
  assert.equal(m.pickMonth(list, null), list[0]);
});

test('rank-up badge and bars', () => {
  for (const [status, running, want] of [
    ['upgrade', true, { text: 'เลื่อนระดับแล้ว', cls: 'ok' }], ['keep', false, { text: 'รักษาระดับชั้นได้แล้ว', cls: 'ok' }],
    ['below', true, { text: 'ยังไม่ถึงเป้ารักษาระดับชั้น', cls: 'warn' }], ['below', false, { text: 'รักษาระดับชั้นไม่ได้', cls: 'bad' }],
    ['other', true, { text: '—', cls: '' }], [undefined, false, { text: '—', cls: '' }],
  ]) assert.deepEqual(m.rankupBadge(status, running), want, `${status} ${running}`);
  for (const [v, t, want] of [[8931, 40000, 22.3], [50, 40, 100], [3, 0, 0], [3, -1, 0], [undefined, 10, 0], [1, 3, 33.3], ['x', 'y', 0]])
    assert.equal(m.fillPct(v, t), want, `${v}/${t}`);
});

test('agency bonus: conditions, badge, and what is missing while the month runs', () => {
  const b = m.bonusState({ days: 3, minutes: 285, bonus: { minDays: 8, minHours: 10 } }, true);
  assert.deepEqual([b.dayOk, b.hourOk, b.met, b.badge.cls, b.missing], [false, false, false, 'warn', [['อีก {n} วัน', 5], ['อีก {n} ชม.', 5.3]]]);
  assert.deepEqual(m.bonusState({ days: 3, minutes: 285, bonus: { minDays: 8, minHours: 10 } }, false).badge,
    { text: 'ไม่ผ่านเงื่อนไขรับโบนัสสังกัด', cls: 'bad' });
  const met = m.bonusState({ days: 8, minutes: 600, bonus: { minDays: 8, minHours: 10 } }, true);
  assert.deepEqual([met.met, met.badge.text, met.missing], [true, 'ผ่านเงื่อนไขรับโบนัสสังกัด', []]);
  // 9.7 h of 10 h: 0.3 more, not 0.4 from floating-point noise.
  assert.deepEqual(m.bonusState({ days: 9, minutes: 582, bonus: { minDays: 8, minHours: 10 } }, true).missing, [['อีก {n} ชม.', 0.3]]);
  assert.equal(m.fmtNum(4.75, 1, 'en-GB'), '4.8');
  assert.equal(m.fmtNum(40000, 0, 'en-GB'), '40,000');
  assert.equal(m.fmtNum(undefined, 0, 'en-GB'), '0');
});

test('shortVersion: the running version up to its first blank, "?" when empty', () => {
  for (const [v, want] of [['1.0.16', '1.0.16'], ['1.0.0 (preview)', '1.0.0'], ['', '?'], [null, '?'], ['1.2\tbeta', '1.2']])
    assert.equal(m.shortVersion(v), want, String(v));
});

test('validityText words each refused field, and leaves a valid one alone', () => {
  const field = { minLength: 8, title: 'ตัวอักษรอังกฤษ ตัวเลข _ และ . ยาว 3-24 ตัว' };
  for (const [v, want] of [
    [{ valueMissing: true, tooShort: true }, ['กรุณากรอกช่องนี้']],
    [{ typeMismatch: true }, ['กรุณาใส่อีเมลให้ถูกต้อง']],
    [{ tooShort: true }, ['ต้องยาวอย่างน้อย {n} ตัวอักษร', { n: 8 }]],
    [{ patternMismatch: true }, [field.title]],
    [{ valid: true }, null],
  ]) assert.deepEqual(m.validityText(v, field), want, JSON.stringify(v));
  assert.equal(m.validityText({ patternMismatch: true }, { title: '' }), null);
});
