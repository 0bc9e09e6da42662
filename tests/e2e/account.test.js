// Sign-in, registration, password reset, Discord sign-in, sign-out and the
// account view, on the preview back end (wrapped by the spy where the test
// needs another answer or the posted bodies).
const test = require('node:test');
const assert = require('node:assert/strict');
const { start, toastsShown, waitToast, holdClock } = require('./harness');
const { spy, posted } = require('./spy');

let h;
test.before(async () => { h = await start(); });
test.after(async () => { await h.stop(); });

const shown = (page, sel) => page.waitForSelector(`${sel}:not([hidden])`);
const gone = (page, sel) => page.waitForSelector(`${sel}[hidden]:not(.leaving)`, { state: 'attached' });
const english = () => localStorage.setItem('qv.lang', 'en');

test('sign-in: the server refusal in both languages, then the app; registration checks its passwords first', async () => {
  const page = await h.open('/', { init: spy });
  await shown(page, '#fLogin');
  await page.waitForFunction(() => document.querySelectorAll('#authCovers .cover').length === 20);
  // The first field takes the focus a moment after the form shows.
  await page.waitForFunction(() => document.activeElement.name === 'identifier');
  await page.fill('#fLogin [name=identifier]', '  tester  ');
  await page.fill('#fLogin [name=password]', 'tulip');
  await page.click('#fLogin button[type=submit]');
  await waitToast(page, 'อีเมล / ชื่อผู้ใช้ หรือรหัสผ่านไม่ถูกต้อง');
  assert.deepEqual(await toastsShown(page), [['toast err', 'อีเมล / ชื่อผู้ใช้ หรือรหัสผ่านไม่ถูกต้อง']]);
  assert.deepEqual(await page.evaluate(() => window.__calls.find((c) => c[1] === '/qv/login')[2]), { identifier: 'tester', password: 'tulip' });
  assert.equal(await page.inputValue('#fLogin [name=password]'), 'tulip', 'a refusal leaves both fields');
  assert.equal(await page.isEnabled('#fLogin button[type=submit]'), true);

  // Registration: two different passwords post nothing.
  await page.click('#fLogin [data-go=register]');
  await shown(page, '#fRegister');
  await gone(page, '#fLogin');
  await page.fill('#fRegister [name=username]', 'new.user');
  await page.fill('#fRegister [name=email]', 'new@example.com');
  await page.fill('#fRegister [name=password]', 'abcdefgh');
  await page.fill('#fRegister [name=password2]', 'abcdefgX');
  await page.click('#fRegister button[type=submit]');
  await waitToast(page, 'รหัสผ่านทั้งสองช่องไม่ตรงกัน');
  assert.deepEqual(await posted(page), ['/qv/login']);
  await page.fill('#fRegister [name=password2]', 'abcdefgh');
  await page.click('#fRegister button[type=submit]');
  await shown(page, '#app');
  assert.equal(await page.textContent('#chipName'), 'new.user');
  assert.deepEqual((await toastsShown(page)).slice(1), [['toast err', 'รหัสผ่านทั้งสองช่องไม่ตรงกัน'], ['toast ok', 'สร้างบัญชีเรียบร้อย ยินดีต้อนรับ!']]);
  assert.deepEqual(await page.evaluate(() => window.__calls.find((c) => c[1] === '/qv/register')[2]),
    { username: 'new.user', email: 'new@example.com', password: 'abcdefgh' });
  assert.equal(await page.inputValue('#fRegister [name=username]'), '', 'the form is reset');
  assert.deepEqual(page.errors, []);
  await page.context().close();

  // In English the refusal shows its code's text.
  const en = await h.open('/', { init: english });
  await shown(en, '#fLogin');
  await en.fill('#fLogin [name=identifier]', 'tester');
  await en.fill('#fLogin [name=password]', 'tulip');
  await en.click('#fLogin button[type=submit]');
  await waitToast(en, 'Wrong email / username or password');
  await en.fill('#fLogin [name=password]', 'rightone');
  await en.click('#fLogin button[type=submit]');
  await shown(en, '#app');
  assert.equal(await en.inputValue('#fLogin [name=password]'), '', 'the password is cleared after a sign-in');
  await en.context().close();
});

test('a sign-in whose library load fails stays on the sign-in screen with the library message', async () => {
  const page = await h.open('/', { init: spy, initArg: { queue: { 'qv_api /qv/library': [{ reply: { success: false, code: 'SERVER' } }] } } });
  await shown(page, '#fLogin');
  await page.fill('#fLogin [name=identifier]', 'tester');
  await page.fill('#fLogin [name=password]', 'rightone');
  await page.click('#fLogin button[type=submit]');
  await waitToast(page, 'โหลดข้อมูลไม่สำเร็จ');
  assert.equal(await page.isHidden('#app'), true);
  assert.deepEqual(await posted(page), ['/qv/login', '/qv/library']);
  await page.context().close();
});

test('password reset in two steps: refusal keeps step two, success returns to sign-in with the address', async () => {
  const page = await h.open('/', { init: spy });
  await shown(page, '#fLogin');
  await page.click('[data-go=forgot]');
  await shown(page, '#fForgot');
  assert.equal(await page.textContent('#forgotBtn'), 'ส่งรหัสไปที่อีเมล');
  await page.fill('#fForgot [name=email]', ' me@example.com ');
  await page.click('#forgotBtn');
  await shown(page, '#forgotStep2');
  assert.equal(await page.textContent('#forgotSub'), 'ถ้าอีเมลนี้มีบัญชีอยู่ เราส่งรหัสไปให้แล้ว (อายุ 15 นาที) — ดูในกล่องจดหมายขยะด้วย');
  assert.equal(await page.textContent('#forgotBtn'), 'ตั้งรหัสผ่านใหม่');
  assert.deepEqual(await page.evaluate(() => [document.activeElement.name, document.querySelector('#fForgot [name=code]').required]), ['code', true]);
  // A language change at step two relabels the button for that step.
  await page.evaluate(() => qvLang.set('en'));
  assert.equal(await page.textContent('#forgotBtn'), 'Set new password');
  await page.evaluate(() => qvLang.set('th'));
  await page.fill('#fForgot [name=code]', '111111');
  await page.fill('#fForgot [name=password]', 'newpass99');
  await page.click('#forgotBtn');
  await waitToast(page, 'รหัสไม่ถูกต้องหรือหมดอายุ — ขอรหัสใหม่อีกครั้ง');
  assert.equal(await page.isVisible('#forgotStep2'), true);
  await page.fill('#fForgot [name=code]', '804137');
  await page.click('#forgotBtn');
  await waitToast(page, 'ตั้งรหัสผ่านใหม่แล้ว — เข้าสู่ระบบด้วยรหัสใหม่ได้เลย');
  await shown(page, '#fLogin');
  assert.equal(await page.inputValue('#fLogin [name=identifier]'), 'me@example.com');
  assert.deepEqual(await page.evaluate(() => window.__calls.filter((c) => c[1] === '/qv/reset').map((c) => c[2])),
    [{ email: 'me@example.com', code: '111111', password: 'newpass99' }, { email: 'me@example.com', code: '804137', password: 'newpass99' }]);
  // Every opening starts at the first step again.
  await page.click('[data-go=forgot]');
  await shown(page, '#fForgot');
  assert.deepEqual(await page.evaluate(() => [document.getElementById('forgotStep2').hidden, document.getElementById('forgotBtn').textContent,
    document.getElementById('forgotSub').textContent, document.querySelector('#fForgot [name=code]').required]),
  [true, 'ส่งรหัสไปที่อีเมล', 'ใส่อีเมลของบัญชี เราจะส่งรหัส 6 หลักไปให้', false]);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('Discord sign-in: sticky dialog, cancel without a toast, a rejected command, then a new Discord account', async () => {
  const page = await h.open('/?discord=new', {
    init: spy, initArg: { queue: { qv_discord_login: ['pass', { reject: 'เปิดช่องรับผลการเข้าสู่ระบบไม่ได้: address in use' }] } }, clock: true,
  });
  await shown(page, '#fLogin');
  // The preview signs in on its own two seconds after the dialog opens: only when the test says so.
  await holdClock(page);
  await page.click('#fLogin .js-discord-login');
  await shown(page, '#modal');
  assert.equal(await page.textContent('#modalBox h3'), 'ดำเนินการต่อในเบราว์เซอร์');
  assert.equal(await page.innerHTML('#modalBox p b'), '"อนุญาต" (Authorize)');
  await page.keyboard.press('Escape');
  await page.mouse.click(5, 400);
  assert.equal(await page.isHidden('#modal'), false, 'sticky');
  await page.click('[data-dc-cancel]');
  assert.equal(await page.evaluate(() => document.getElementById('modal').hidden), true, 'closed at once');
  await page.waitForFunction(() => window.__dcCancel === true);
  assert.ok((await page.evaluate(() => window.__calls.map((c) => c[0]))).includes('qv_discord_cancel'));

  // The preview's sign-in sees the cancel at its next look; the dialog leaves.
  await page.clock.runFor(400);
  await gone(page, '#modal');
  await page.click('#fLogin .js-discord-login');
  await waitToast(page, 'เปิดช่องรับผลการเข้าสู่ระบบไม่ได้: address in use');
  assert.deepEqual((await toastsShown(page)).map((t) => t[1]), ['เปิดช่องรับผลการเข้าสู่ระบบไม่ได้: address in use'], 'the cancelled run showed nothing');
  await page.clock.runFor(400);
  await gone(page, '#modal');

  await page.click('[data-go=register]');
  await shown(page, '#fRegister');
  await page.click('#fRegister .js-discord-login');
  // The preview's sign-in, then the library.
  await page.clock.runFor(2000 + 250);
  await shown(page, '#app');
  await waitToast(page, 'สร้างบัญชีจาก Discord แล้ว — ยินดีต้อนรับ!');
  assert.equal(await page.textContent('#chipName'), 'newbie.dc');

  // A password-less account: no current-password field, and unlinking is refused.
  await page.click('#sideAvatar');
  await shown(page, '#vAccount');
  assert.deepEqual(await page.evaluate(() => [document.getElementById('curPwWrap').hidden, document.querySelector('#fAccount [name=currentPassword]').required,
    document.getElementById('newPwLabel').textContent]), [true, false, 'ตั้งรหัสผ่าน (เพื่อเข้าด้วยอีเมล / ชื่อผู้ใช้ได้ด้วย)']);
  await page.fill('#fAccount [name=email]', 'other@example.com');
  await page.click('#fAccount button[type=submit]');
  await page.clock.runFor(250);
  await waitToast(page, 'รหัสผ่านปัจจุบันไม่ถูกต้อง');
  assert.deepEqual(await page.evaluate(() => window.__calls.find((c) => c[1] === '/qv/account/update')[2]), { currentPassword: '', email: 'other@example.com' });
  await page.click('#dcUnlink');
  await page.click('#modalBox [data-answer=yes]');
  await page.clock.runFor(250);
  await waitToast(page, 'ตั้งรหัสผ่านของบัญชีก่อน แล้วค่อยยกเลิกการเชื่อม Discord');
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('account view: details, rank-up months, edit form, TikTok name, Discord unlink and link, sign-out', async () => {
  const linked = { username: 'tester', email: 'tester@example.com', hasPassword: true, customAvatar: false, avatar: null,
    discord: { id: '55', name: 'Linked DC', avatar: null }, tiktok: 'new.name', tiktokChangeAt: null };
  const page = await h.open('/?mock=in', { init: spy, initArg: { queue: { 'qv_api /qv/me': ['pass', { reply: { success: true, account: linked } }] } } });
  await shown(page, '#app');
  await page.click('#tabs [data-view=account]');
  await shown(page, '#vAccount');
  assert.equal(await page.textContent('#profileName'), 'tester');
  assert.equal(await page.textContent('#profileSub'), 'tester@example.com · Discord: TesterDC');
  assert.equal(await page.isHidden('#btnPicRemove'), true);
  assert.deepEqual(await page.$$eval('#accInfo dt, #accInfo dd', (n) => n.map((x) => x.textContent)),
    ['ชื่อผู้ใช้', 'tester', 'อีเมล', 'tester@example.com', 'TikTok', '@tester.live เปลี่ยน']);
  assert.equal(await page.inputValue('#fAccount [name=username]'), 'tester');

  // Rank-up: the running month "below" warns; the month before ranked up.
  assert.equal(await page.isVisible('#rankupCard'), true);
  assert.deepEqual(await page.$eval('#rankupCard .ru-head .badge', (b) => [b.textContent, b.className]), ['ยังไม่ถึงเป้ารักษาระดับชั้น', 'badge warn']);
  assert.equal(await page.$$eval('[data-ru-month]', (b) => b.length), 2);
  assert.match(await page.textContent('#rankupCard .ru-missing'), /^ต้อง LIVE เพิ่ม อีก 6 วัน · อีก 20.3 ชม. ภายในสิ้นเดือน$/);
  await page.click('[data-ru-month]:not(.on)');
  assert.deepEqual(await page.$eval('#rankupCard .ru-head .badge', (b) => [b.textContent, b.className]), ['เลื่อนระดับแล้ว', 'badge ok']);
  assert.equal(await page.$$eval('#rankupCard .ru-missing', (n) => n.length), 0, 'a past month names nothing missing');
  assert.equal(await page.$eval('#rankupCard .ru-bonus', (b) => b.className), 'ru-bonus ok');

  // Edit form: nothing changed posts nothing; a cleared address posts the empty text.
  await page.fill('#fAccount [name=currentPassword]', 'marmoset4');
  await page.click('#fAccount button[type=submit]');
  await waitToast(page, 'ไม่มีอะไรเปลี่ยน');
  assert.ok(!(await posted(page)).includes('/qv/account/update'));
  await page.fill('#fAccount [name=email]', '');
  await page.click('#fAccount button[type=submit]');
  await waitToast(page, 'บันทึกแล้ว');
  assert.deepEqual(await page.evaluate(() => window.__calls.find((c) => c[1] === '/qv/account/update')[2]), { currentPassword: 'marmoset4', email: '' });
  assert.equal(await page.inputValue('#fAccount [name=currentPassword]'), '');
  assert.equal(await page.textContent('#profileSub'), 'Discord: TesterDC');
  assert.deepEqual(await page.$eval('#accInfo dd.warn', (d) => d.textContent), 'ยังไม่ได้ตั้ง — ตั้งไว้เพื่อใช้ลืมรหัสผ่าน');

  // TikTok: empty Save does nothing; Enter saves; a changed name says so.
  await page.click('#setTiktok');
  await shown(page, '#modal');
  assert.equal(await page.textContent('#modalBox h3'), 'เปลี่ยนชื่อบัญชี TikTok');
  await page.waitForFunction(() => document.activeElement.name === 'tiktok');
  await page.click('[data-tt-save]');
  assert.ok(!(await posted(page)).includes('/qv/account/tiktok'));
  await page.fill('#modalBox [name=tiktok]', '@new.name');
  await page.press('#modalBox [name=tiktok]', 'Enter');
  await waitToast(page, 'เปลี่ยนเป็น @new.name แล้ว');
  await gone(page, '#modal');
  assert.equal(await page.textContent('#chipSub'), '@new.name');
  assert.match(await page.textContent('#accInfo small.hint'), /^เปลี่ยนได้อีกครั้ง /);
  assert.equal(await page.$$eval('#setTiktok', (n) => n.length), 0);

  // Discord: unlink, then link; the first poll sees no link, the second does.
  await page.click('#dcUnlink');
  assert.equal(await page.textContent('#modalBox h3'), 'ยกเลิกการเชื่อม Discord');
  await page.click('#modalBox [data-answer=yes]');
  await page.waitForSelector('#dcLink');
  await page.click('#dcLink');
  await shown(page, '#modal');
  assert.equal(await page.textContent('#modalBox h3'), 'เชื่อม Discord');
  await waitToast(page, 'เชื่อม Discord Linked DC แล้ว');
  await gone(page, '#modal');
  assert.equal(await page.evaluate(() => window.__calls.filter((c) => c[1] === '/qv/me').length), 2);
  // The library is read again after the link (the preview's still says unlinked).
  await page.waitForFunction(() => window.__calls.map((c) => c[1]).lastIndexOf('/qv/library') > window.__calls.map((c) => c[1]).lastIndexOf('/qv/me'));

  // Sign-out from the user menu of the account view; the next sign-in shows the library.
  await page.click('#userChip');
  await page.click('#userMenu [data-logout]');
  assert.equal(await page.textContent('#modalBox p'), 'ออกจากระบบ QV-GAME บนเครื่องนี้?');
  await page.click('#modalBox [data-answer=yes]');
  await shown(page, '#fLogin');
  await waitToast(page, 'ออกจากระบบแล้ว');
  assert.ok((await posted(page)).includes('/qv/logout'));
  assert.equal(await page.evaluate(() => [S.account, S.view].join('|')), '|library');
  await page.fill('#fLogin [name=identifier]', 'tester');
  await page.fill('#fLogin [name=password]', 'rightone');
  await page.click('#fLogin button[type=submit]');
  await shown(page, '#app');
  await shown(page, '#vLibrary');
  assert.equal(await page.isHidden('#vAccount'), true);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('a sign-out that leaves the saved session on this PC says so and stays in the app', async () => {
  const failed = { success: false, code: 'SIGN_OUT_FAILED',
    message: 'ออกจากระบบไม่สำเร็จ — ลบ session ที่บันทึกไว้ในเครื่องนี้ไม่ได้: Operation not permitted' };
  const page = await h.open('/?mock=in', { init: spy, initArg: { queue: { 'qv_api /qv/logout': [{ reply: failed }] } } });
  await shown(page, '#app');
  const signOut = async () => {
    await page.click('.side-logout');
    await page.click('#modalBox [data-answer=yes]');
  };
  await signOut();
  await waitToast(page, failed.message);
  assert.deepEqual((await toastsShown(page)).map((t) => t[1]).filter((t) => t === 'ออกจากระบบแล้ว'), []);
  assert.equal(await page.isHidden('#app'), false);
  assert.equal(await page.evaluate(() => Boolean(S.account)), true);
  // Once the file can go, the sign-out goes through.
  await signOut();
  await shown(page, '#fLogin');
  await waitToast(page, 'ออกจากระบบแล้ว');
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('profile picture: refused type and undecodable file, a portrait cut to its middle square, removal', async () => {
  const page = await h.open('/?mock=in', { init: spy });
  await shown(page, '#app');
  await page.click('#sideAvatar');
  await shown(page, '#vAccount');
  await page.setInputFiles('#avatarFile', { name: 'a.txt', mimeType: 'text/plain', buffer: Buffer.from('hello') });
  await waitToast(page, 'รองรับเฉพาะรูป PNG / JPG / WEBP');
  await page.setInputFiles('#avatarFile', { name: 'a.png', mimeType: 'image/png', buffer: Buffer.from('not a picture') });
  await waitToast(page, 'เปิดไฟล์รูปนี้ไม่ได้');
  assert.ok(!(await posted(page)).includes('/qv/account/avatar'));

  // 100 × 300: red, green and blue thirds; only the green one is kept.
  const png = await page.evaluate(() => {
    const c = document.createElement('canvas');
    c.width = 100; c.height = 300;
    const x = c.getContext('2d');
    [['#f00', 0], ['#0f0', 100], ['#00f', 200]].forEach(([col, y]) => { x.fillStyle = col; x.fillRect(0, y, 100, 100); });
    return c.toDataURL('image/png').split(',')[1];
  });
  await page.setInputFiles('#avatarFile', { name: 'p.png', mimeType: 'image/png', buffer: Buffer.from(png, 'base64') });
  await waitToast(page, 'เปลี่ยนรูปโปรไฟล์แล้ว');
  const got = await page.evaluate(async () => {
    const image = window.__calls.find((c) => c[1] === '/qv/account/avatar')[2].image;
    const img = new Image();
    img.src = image;
    await img.decode();
    const c = document.createElement('canvas');
    c.width = 256; c.height = 256;
    const x = c.getContext('2d');
    x.drawImage(img, 0, 0);
    const px = (a, b) => Array.from(x.getImageData(a, b, 1, 1).data.slice(0, 3)).map((v) => Math.round(v / 255));
    return { head: image.slice(0, 15), w: img.naturalWidth, h: img.naturalHeight, corners: [px(3, 3), px(252, 252)],
      shown: document.querySelector('#profileAvatar img').src === image };
  });
  assert.deepEqual(got, { head: 'data:image/webp', w: 256, h: 256, corners: [[0, 1, 0], [0, 1, 0]], shown: true });
  assert.equal(await page.textContent('#btnPicRemove'), 'ลบรูป');
  await page.click('#btnPicRemove');
  await gone(page, '#btnPicRemove');
  assert.equal(await page.textContent('#profileAvatar'), 'T');
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('Discord linking: polling stops when the dialog closes and after ten minutes, the dialog staying', async () => {
  const page = await h.open('/?mock=in', { init: spy, clock: true });
  await shown(page, '#app');
  await page.click('#sideAvatar');
  await page.click('#dcUnlink');
  await page.click('#modalBox [data-answer=yes]');
  await page.waitForSelector('#dcLink');
  await gone(page, '#modal');
  const polls = () => page.evaluate(() => window.__calls.filter((c) => c[1] === '/qv/me').length);
  // From here on the page's time moves only when the test moves it: the polls
  // are counted from the moment the dialog opens.
  await holdClock(page);
  await page.click('#dcLink');
  await page.clock.runFor(250);
  await shown(page, '#modal');
  await page.clock.runFor(3300);
  assert.equal(await polls(), 1);
  await page.click('#modalBox [data-dc-close]');
  await page.clock.runFor(20000);
  assert.equal(await polls(), 1, 'closed: no further poll');

  await page.click('#dcLink');
  await page.clock.runFor(700000);
  const after = await polls();
  assert.ok(after > 150, `polled ${after - 1} times in ten minutes`);
  await page.clock.runFor(60000);
  assert.equal(await polls(), after, 'no poll after ten minutes');
  assert.equal(await page.isVisible('#modalBox [data-dc-close]'), true, 'the dialog stays');
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test("a field the browser refuses says why in the page's language, not the web view's", async () => {
  const message = (page) => page.$eval('#fLogin [name=identifier]', (f) => f.validationMessage);
  for (const [init, want] of [[undefined, 'กรุณากรอกช่องนี้'], [english, 'Please fill out this field']]) {
    const page = await h.open('/', { init });
    await shown(page, '#fLogin');
    await page.click('#fLogin button[type=submit]');
    assert.equal(await message(page), want);
    // Typing clears the page's text, so the field's own rules decide again.
    await page.fill('#fLogin [name=identifier]', 'tester');
    assert.equal(await message(page), '');
    await page.context().close();
  }
});
