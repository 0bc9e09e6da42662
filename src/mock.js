'use strict';
// Browser preview back end. Opened in a plain browser the page has no shell
// object; this file then puts a fake one in its place that answers every
// command from an in-memory sample database, plays the back end's events with
// made-up timings and answers the server paths from a fake server. Inside the
// launcher the shell's bridge has defined __SHELL__ before any page script
// runs, and this file does nothing at all. Nothing here outlives a reload.
(function (root) {
  const MiB = 1048576;
  const HOUR = 3600000;
  const DAY = 24 * HOUR;

  // A 1280 × 720 picture drawn as SVG data, so the preview needs no network.
  function samplePicture(c1, c2, label) {
    let rings = '';
    for (let i = 0; i < 14; i++)
      rings += `<circle cx="${980 - 30 * i}" cy="${260 + 12 * i}" r="${60 + 34 * i}" fill="none" stroke="#fff" stroke-opacity="0.08" stroke-width="2"/>`;
    const svg = '<svg xmlns="http://www.w3.org/2000/svg" width="1280" height="720" viewBox="0 0 1280 720">' +
      `<defs><linearGradient id="g" x1="0" y1="0" x2="1" y2="1"><stop offset="0" stop-color="${c1}"/><stop offset="1" stop-color="${c2}"/></linearGradient></defs>` +
      '<rect width="1280" height="720" fill="url(#g)"/>' + rings +
      `<text x="80" y="640" font-family="Arial Black,Arial" font-size="120" fill="#fff" fill-opacity="0.18">${label}</text></svg>`;
    return 'data:image/svg+xml;utf8,' + encodeURIComponent(svg);
  }

  function monthText(d) {
    return String(d.getFullYear()) + String(d.getMonth() + 1).padStart(2, '0');
  }

  function sampleAccount(now) {
    const d = new Date(now);
    const before = new Date(d.getFullYear(), d.getMonth() - 1, 1);
    return {
      id: 7, username: 'tester', email: 'tester@example.com', emailVerified: true,
      avatar: null, customAvatar: false, hasPassword: true,
      discord: { id: '1234', name: 'TesterDC', avatar: null },
      tiktok: 'tester.live', tiktokChangeAt: null, createdVia: 'register', dev: false, beta: false,
      rankup: [
        { month: monthText(d), updatedAt: new Date(now).toISOString(), tier: 1, lastTier: 3, status: 'below',
          diamonds: 8931, diamondsTarget: 40000, lastMonthDiamonds: 20501, days: 2, daysTarget: 7,
          minutes: 285, minutesTarget: 900, potential: true, graduated: false,
          bonus: { minDays: 8, minHours: 25, ok: false } },
        { month: monthText(before), updatedAt: new Date(now - 6 * DAY).toISOString(), tier: 3, lastTier: 2, status: 'upgrade',
          diamonds: 41250, diamondsTarget: 40000, lastMonthDiamonds: 18000, days: 9, daysTarget: 7,
          minutes: 1620, minutesTarget: 900, potential: false, graduated: false,
          bonus: { minDays: 8, minHours: 25, ok: true } },
      ],
    };
  }

  function sampleGames() {
    const tag = (icon, color, th, en) => ({ icon, color, th, en });
    return [
      { id: 'jx-cedar-3d', name: 'JX-Cedar 3D', productName: 'JX-Cedar 3D', exe: 'jx-cedar-play.exe',
        tagline: 'ป่าซีดาร์ในคืนไลฟ์ที่ผู้ชมเป็นคนคุมเกม',
        description: 'ผู้ชมส่งของขวัญเพื่อปล่อยสัตว์ป่า เปลี่ยนสภาพอากาศ และช่วยหรือแกล้งสตรีมเมอร์\nรองรับ TikTok LIVE เต็มรูปแบบ',
        cover: samplePicture('#7a1d0c', '#1b0a05', 'CEDAR'),
        screenshots: [samplePicture('#a8431a', '#2a0d06', 'CEDAR 1'), samplePicture('#5c2a10', '#120604', 'CEDAR 2')],
        video: null,
        tags: [tag('flame', 'orange', 'มาแรง', 'Trending'), tag('users', 'gold', 'ยอดเยอะ', 'Popular')],
        status: 'online', updater: 'https://updates.preview.invalid/jx-cedar-3d/latest.json', pubkey: 'x' },
      { id: 'jx-alder-3d', name: 'JX-Alder 3D', productName: 'JX-Alder 3D', exe: 'jx-alder3d-play.exe',
        tagline: 'วิ่งหนีผ่านป่าอัลเดอร์ ทุกของขวัญคืออุปสรรคใหม่',
        description: 'เกมวิ่งหลบสิ่งกีดขวางที่ผู้ชมเป็นคนวาง\nยิ่งผู้ชมเยอะ ยิ่งวุ่น',
        cover: samplePicture('#0c4a7a', '#050f1b', 'ALDER'),
        screenshots: [samplePicture('#1a6ea8', '#06142a', 'ALDER 1'), samplePicture('#10405c', '#040b12', 'ALDER 2'),
          samplePicture('#3a1a8a', '#0a0520', 'ALDER 3')],
        // A host that cannot exist: the trailer never loads in the preview.
        video: 'https://trailer.preview.invalid/trailer.mp4',
        tags: [tag('spark', 'cyan', 'NEW', 'NEW'), tag('trend', 'purple', 'ฟีดดี', 'Great reach'), tag('smile', 'green', 'เล่นง่าย', 'Easy to play')],
        status: 'online', updater: 'https://updates.preview.invalid/jx-alder-3d/latest.json', pubkey: 'x' },
      { id: 'jx-birch-3d', name: 'JX-Birch 3D', productName: 'JX-Birch 3D', exe: 'jx-birch3d-play.exe',
        tagline: 'สร้างบ้านต้นเบิร์ชกับผู้ชมทั้งไลฟ์',
        description: 'เกมสร้างและเอาตัวรอดแบบสบาย ๆ ที่ผู้ชมช่วยกันเลือกสิ่งที่จะสร้างต่อ',
        cover: samplePicture('#2f6b1c', '#07140a', 'BIRCH'),
        screenshots: [], video: null, tags: [],
        status: 'online', updater: 'https://updates.preview.invalid/jx-birch-3d/latest.json', pubkey: 'x' },
    ];
  }

  function sampleTopics(g) {
    return [
      { id: 1, title: 'ตั้งค่าการเชื่อมต่อ TikTok LIVE',
        body: 'เปิดเกม → เมนูตั้งค่า → ใส่ชื่อบัญชี TikTok แล้วกด เชื่อมต่อ\n' +
          'ถ้าขึ้น "ออฟไลน์" ให้เริ่มไลฟ์ก่อน แล้วกดเชื่อมต่ออีกครั้ง\n' +
          'ดูรายละเอียดเพิ่ม: https://www.example.com/qv-game',
        video: { type: 'youtube', id: 'aqz-KE-bpKQ', url: 'https://youtu.be/aqz-KE-bpKQ' } },
      { id: 2, title: 'ตั้งค่าของขวัญ (Actions & Events)',
        body: 'เลือกของขวัญ → เลือกคำสั่งที่ต้องการ → กดบันทึก\nตั้งจำนวนครั้งต่อของขวัญได้', video: null },
      { id: 3, title: 'ตั้งค่า OBS', body: 'เพิ่ม Window Capture แล้วเลือกหน้าต่างเกม\nแนะนำ 1920×1080 · 60 FPS',
        video: { type: 'file', url: g.video || '' } },
    ];
  }

  const wait = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  const ok = (members) => Object.assign({ success: true }, members);
  const failure = (code, message, extra) => Object.assign({ success: false, code, message }, extra);
  const copy = (v) => (v === undefined ? null : JSON.parse(JSON.stringify(v)));

  // Builds the fake shell object for one page load. `query` is the page
  // address's query; `host` receives the inspection globals and the window's
  // "resize" events (the window in a browser); `log` writes the console lines.
  function createPreview(opts) {
    const query = String(opts.query || '');
    const host = opts.host;
    const log = opts.log || (() => {});
    const params = new URLSearchParams(query);
    const has = (s) => query.includes(s);

    const db = {
      session: has('mock=in'),
      account: sampleAccount(Date.now()),
      games: sampleGames(),
      local: {
        'JX-Cedar 3D': { installed: true, version: '1.1.7', dir: 'C:\\x', exe: 'C:\\x\\a.exe', running: false },
        'JX-Alder 3D': { installed: true, version: '1.0.8', dir: 'C:\\y', exe: 'C:\\y\\b.exe', running: false },
        'JX-Birch 3D': { installed: false, running: false },
      },
      remote: {},
      historySet: false,
    };
    const versions = { 'jx-cedar-3d': '1.1.7', 'jx-alder-3d': '1.0.9', 'jx-birch-3d': '1.0.5' };
    for (const g of db.games) db.remote[g.updater] = versions[g.id];
    if (params.get('dev') === '1') db.account.dev = true;
    if (params.get('beta') === '1') db.account.beta = true;
    for (const pair of (params.get('closed') || '').split(',')) {
      const at = pair.indexOf(':');
      if (at < 0) continue;
      const g = db.games.find((x) => x.id === pair.slice(0, at));
      const status = pair.slice(at + 1);
      if (g && status) g.status = status;
    }

    host.__hidden = null;
    host.__liveBeats = [];
    host.__mockMax = false;
    host.__dcCancel = false;
    host.__linkTaken = false;

    const listeners = {};
    function emit(name, payload) {
      for (const h of (listeners[name] || []).slice()) h({ payload });
    }

    const gameById = (id) => db.games.find((g) => g.id === id);
    const localOf = (name) => db.local[name] || { installed: false, running: false };

    function setHistory() {
      if (db.historySet) return;
      db.historySet = true;
      if (has('order=none')) return;
      const now = Date.now();
      gameById('jx-alder-3d').played = { n30: 2, lastAt: new Date(now - HOUR).toISOString() };
      gameById('jx-cedar-3d').played = { n30: 9, lastAt: new Date(now - 30 * HOUR).toISOString() };
    }

    function liveList() {
      if (has('live=none')) return [];
      const now = Date.now();
      const entry = (tiktok, name, gameId, viewers, minutes, mine) => {
        const g = gameById(gameId) || db.games[0];
        const since = new Date(now - minutes * 60000).toISOString();
        return { tiktok, name, avatar: null, title: '', game: { id: g.id, name: g.name, cover: g.cover },
          viewers, liveSince: since, playingSince: since, mine };
      };
      return [
        entry('tester.stream', 'Tester (เทสเตอร์)', 'jx-alder-3d', 1284, 95, true),
        entry('guest.host', 'Guest Host', 'jx-cedar-3d', 312, 22, false),
        entry('thai.host', 'โฮสต์ไทย', 'jx-birch-3d', 7, 3, false),
      ];
    }

    function tiktokRule(body) {
      const a = db.account;
      const name = String(body.tiktok ?? '').replace(/^@/, '').toLowerCase();
      if (a.tiktok && a.tiktok === name) return failure('TIKTOK_SAME', 'บัญชีนี้ใช้ชื่อ TikTok นี้อยู่แล้ว');
      if (a.tiktok && a.tiktokChangeAt)
        return failure('TIKTOK_LOCKED', 'ชื่อ TikTok เปลี่ยนได้ทุก 7 วัน — ยังเปลี่ยนตอนนี้ไม่ได้', { nextChangeAt: a.tiktokChangeAt });
      if (a.tiktok) a.tiktokChangeAt = new Date(Date.now() + 7 * DAY).toISOString();
      a.tiktok = name;
      return ok({ account: copy(a) });
    }

    // The fake maker's server: every answer comes 250 ms after the call and
    // reads the state as it is then.
    const server = {
      '/qv/login': (b) => {
        if (b.password === 'tulip') return failure('WRONG_LOGIN', 'อีเมล / ชื่อผู้ใช้ หรือรหัสผ่านไม่ถูกต้อง');
        db.session = true;
        return ok({ account: copy(db.account) });
      },
      '/qv/register': (b) => {
        db.session = true;
        db.account.username = b.username;
        db.account.email = b.email;
        return ok({ account: copy(db.account), created: true });
      },
      '/qv/forgot': () => ok({ message: 'ถ้าอีเมลนี้มีบัญชีอยู่ เราส่งรหัสไปให้แล้ว (อายุ 15 นาที) — ดูในกล่องจดหมายขยะด้วย' }),
      '/qv/reset': (b) => (b.code === '804137'
        ? ok({ message: 'ตั้งรหัสผ่านใหม่แล้ว — เข้าสู่ระบบด้วยรหัสใหม่ได้เลย' })
        : failure('INVALID_CODE', 'รหัสไม่ถูกต้องหรือหมดอายุ — ขอรหัสใหม่อีกครั้ง')),
      '/qv/library': () => {
        setHistory();
        return db.session ? ok({ account: copy(db.account), games: copy(db.games) }) : failure('NO_SESSION', 'กรุณาเข้าสู่ระบบ');
      },
      '/qv/me': () => ok({ account: copy(db.account) }),
      '/qv/logout': () => { db.session = false; return ok({}); },
      '/qv/account/tiktok': tiktokRule,
      '/qv/account/update': (b) => {
        if (b.currentPassword !== 'marmoset4') return failure('WRONG_LOGIN', 'รหัสผ่านปัจจุบันไม่ถูกต้อง');
        if (b.email !== null && b.email !== undefined) db.account.email = b.email;
        if (typeof b.username === 'string' && b.username !== '') db.account.username = b.username;
        return ok({ account: copy(db.account) });
      },
      '/qv/account/avatar': (b) => {
        db.account.avatar = b.image;
        db.account.customAvatar = true;
        return ok({ account: copy(db.account) });
      },
      '/qv/account/avatar/remove': () => {
        db.account.avatar = null;
        db.account.customAvatar = false;
        return ok({ account: copy(db.account) });
      },
      '/qv/discord/link': () => ok({ url: 'https://discord.com/oauth2/authorize?mock' }),
      '/qv/discord/unlink': () => {
        if (!db.account.hasPassword)
          return failure('NEEDS_PASSWORD_FIRST', 'ตั้งรหัสผ่านของบัญชีก่อน แล้วค่อยยกเลิกการเชื่อม Discord');
        db.account.discord = null;
        return ok({ account: copy(db.account) });
      },
      '/qv/guides': (b) => {
        const g = gameById(b.game);
        return g ? ok({ game: g.id, topics: sampleTopics(g) }) : failure('GAME_NOT_FOUND', 'ไม่พบเกมนี้');
      },
      '/qv/live/beat': (b) => { host.__liveBeats.push(b.game); return ok({ tracked: true }); },
      '/qv/live/list': () => ok({ at: new Date().toISOString(), live: liveList() }),
    };

    async function gallery(idText) {
      await wait(200);
      let id;
      try { id = decodeURIComponent(idText); } catch (e) { id = null; }
      const g = gameById(id);
      if (!g) return failure('GAME_NOT_FOUND', 'ไม่พบเกมนี้');
      const pics = [g.cover, ...g.screenshots].filter(Boolean);
      const images = [];
      for (let i = 0; i < 3 * pics.length; i++) {
        const url = pics[i % pics.length];
        images.push({ id: i + 1, url, thumb: url, name: `${g.name} ${i + 1}.jpg`, w: 1920, h: 1080, size: 400000 });
      }
      return ok({ images });
    }

    async function install(a) {
      const total = 84 * MiB;
      // 26 steps from 0 to exactly the total; counted by step so that rounding
      // never drops the last one.
      for (let step = 0; step <= 25; step++) {
        emit('qv://progress', { game: a.gameId, phase: 'download', received: (total * step) / 25, total });
        await wait(90);
      }
      emit('qv://progress', { game: a.gameId, phase: 'verify' });
      await wait(500);
      emit('qv://progress', { game: a.gameId, phase: 'install' });
      await wait(1200);
      db.local[a.productName] = { installed: true, version: db.remote[a.updater], dir: 'C:\\z', exe: 'C:\\z\\g.exe', running: false };
      return copy(db.local[a.productName]);
    }

    const commands = {
      async qv_api(a) {
        const path = String(a.path);
        const body = a.body && typeof a.body === 'object' ? a.body : {};
        await wait(250);
        const handler = Object.prototype.hasOwnProperty.call(server, path) ? server[path] : null;
        return handler ? handler(body) : failure('MOCK', 'mock: ' + path);
      },
      async qv_get(a) {
        const m = /^\/qv\/games\/([^/]+)\/gallery$/.exec(String(a.path));
        return m ? gallery(m[1]) : ok({ games: copy(db.games) });
      },
      async qv_has_session() { return db.session; },
      async qv_discord_login() {
        host.__dcCancel = false;
        for (let i = 0; i < 20 && !host.__dcCancel; i++) await wait(100);
        if (host.__dcCancel) return failure('CANCELLED', 'ยกเลิกแล้ว');
        db.session = true;
        const created = has('discord=new');
        if (created)
          Object.assign(db.account, { username: 'newbie.dc', email: 'newbie@example.com', hasPassword: false,
            discord: { id: '9', name: 'Newbie', avatar: null }, avatar: null, customAvatar: false,
            tiktok: null, tiktokChangeAt: null, createdVia: 'discord' });
        return ok({ account: copy(db.account), created, via: 'discord' });
      },
      async qv_discord_cancel() { host.__dcCancel = true; return null; },
      async game_local(a) { return copy(localOf(a.productName)); },
      async game_remote(a) {
        return { version: db.remote[a.updater] ?? '', notes: 'แก้บั๊กและเพิ่มฟีเจอร์ใหม่', pub_date: new Date().toISOString() };
      },
      game_install: install,
      async game_uninstall(a) {
        await wait(800);
        db.local[a.productName] = { installed: false, running: false };
        return copy(db.local[a.productName]);
      },
      async game_launch(a) {
        const st = db.local[a.productName];
        if (st) {
          st.running = true;
          setTimeout(() => { st.running = false; }, 15000);
        }
        return null;
      },
      async game_close(a) {
        const st = db.local[a.productName];
        if (!st || !st.running) return false;
        await wait(1200);
        st.running = false;
        return true;
      },
      async games_hide_shortcuts(a) { host.__hidden = copy(a.productNames); return 0; },
      async download_files(a) {
        const items = Array.isArray(a.items) ? a.items : [];
        for (let i = 0; i < items.length; i++) {
          await wait(120);
          emit('qv://dl', { done: i + 1, total: items.length });
        }
        return items.map((it) => `C:\\Users\\you\\Downloads\\QV-GAME\\${a.game}\\${it.name}`);
      },
      async reveal_path(a) { log('[mock] reveal', a.path); return null; },
      async deep_link_take() {
        const m = /link=open:([A-Za-z0-9-]+)/.exec(query);
        if (!m || host.__linkTaken) return null;
        host.__linkTaken = true;
        return { action: 'open', game: m[1] };
      },
      async app_version() { return '1.0.0 (preview)'; },
      async launcher_update_check() { return has('update') ? { version: '1.0.1', notes: 'ทดสอบ' } : null; },
      async launcher_update_install() {
        for (let pct = 0; pct <= 100; pct += 10) {
          emit('qv://self-update', pct);
          await wait(100);
        }
        return null;
      },
    };

    const fakeWindow = {
      minimize() { log('[mock] minimize'); return Promise.resolve(); },
      toggleMaximize() {
        host.__mockMax = !host.__mockMax;
        host.dispatchEvent(new Event('resize'));
        return Promise.resolve();
      },
      close() { log('[mock] close'); return Promise.resolve(); },
      isMaximized() { return Promise.resolve(host.__mockMax); },
      onResized(handler) {
        host.addEventListener('resize', handler);
        return Promise.resolve(() => host.removeEventListener('resize', handler));
      },
    };

    return {
      core: {
        invoke(cmd, args) {
          if (!Object.prototype.hasOwnProperty.call(commands, cmd)) return Promise.reject('mock: no ' + cmd);
          return commands[cmd](args && typeof args === 'object' ? args : {});
        },
      },
      event: {
        listen(name, handler) {
          (listeners[name] || (listeners[name] = [])).push(handler);
          return Promise.resolve(() => {
            const list = listeners[name];
            const at = list.indexOf(handler);
            if (at >= 0) list.splice(at, 1);
          });
        },
      },
      opener: { openUrl(url) { log('[mock] open', url); return Promise.resolve(); } },
      window: { getCurrentWindow: () => fakeWindow },
    };
  }

  // The page loads this file as a classic script; node's tests load it as a module.
  if (typeof module === 'object' && module.exports) module.exports = { createPreview, samplePicture };
  else if (!root.__SHELL__)
    root.__SHELL__ = createPreview({ query: root.location.search, host: root, log: (...a) => console.log(...a) });
})(globalThis);
