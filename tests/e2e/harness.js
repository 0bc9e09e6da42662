// The browser harness of the page tests: a small HTTP server for src/ (and the
// fixtures under /fixtures/), Debian's chromium through playwright-core, and
// pages that may reach nothing but that server.
const http = require('node:http');
const fs = require('node:fs');
const path = require('node:path');
const { chromium } = require('playwright-core');

const ROOTS = { '/fixtures/': path.join(__dirname, 'fixtures'), '/': path.join(__dirname, '../../src') };
const TYPES = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.css': 'text/css; charset=utf-8', '.png': 'image/png' };

function serve() {
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://x');
    const prefix = Object.keys(ROOTS).find((p) => url.pathname.startsWith(p));
    const rel = decodeURIComponent(url.pathname.slice(prefix.length)) || 'index.html';
    const root = ROOTS[prefix];
    const file = path.join(root, rel);
    if (!file.startsWith(root + path.sep)) { res.writeHead(403).end(); return; }
    fs.readFile(file, (err, data) => {
      if (err) { res.writeHead(404).end(); return; }
      res.writeHead(200, { 'content-type': TYPES[path.extname(file)] || 'application/octet-stream', 'cache-control': 'no-store' });
      res.end(data);
    });
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// Runs before the page's scripts: every toast the page shows is logged in
// __toasts as [class, text] when it is added, so a test can ask what was shown
// however long ago (a toast leaves after a few seconds, a slow run may read later).
function logToasts() {
  window.__toasts = [];
  // The whole document from its start: a boot failure can toast before the page has finished loading.
  new MutationObserver((ms) => {
    for (const m of ms) {
      if (m.target.id !== 'toasts') continue;
      for (const n of m.addedNodes) window.__toasts.push([n.className, n.textContent]);
    }
  }).observe(document, { childList: true, subtree: true });
}

// Every toast shown so far, oldest first, as [class, text].
const toastsShown = (page) => page.evaluate(() => window.__toasts);
// Waits until a toast with this text has been shown.
const waitToast = (page, text) => page.waitForFunction((t) => window.__toasts.some((x) => x[1] === t), text);

// For a page opened with { clock: true }: from here on its time moves only when
// the test moves it, so no poll, reload, toast or preview delay ends on its own
// while the test sets state or looks at it.
// The pause is aimed a little ahead of the clock, which runs on until the pause
// lands; a slow machine may overtake the aim ("Cannot fast-forward to the
// past"): then it is aimed further, and said so.
async function holdClock(page) {
  for (let ahead = 1000; ; ahead *= 2) {
    const now = await page.evaluate(() => Date.now());
    try {
      await page.clock.pauseAt(now + ahead);
      return;
    } catch (e) {
      if (!/to the past/.test(String(e && e.message))) throw e;
      console.log(`# the page's clock ran past its pause ${ahead} ms ahead; aiming further`);
    }
  }
}
// Runs fn in a held page while its clock moves ms on: for a step that waits on the page's time.
async function during(page, ms, fn) {
  const done = page.evaluate(fn);
  await page.clock.runFor(ms);
  return done;
}

// Starts the server and the browser; `open(pathAndQuery, opts)` gives a page
// on it with every other request aborted, and records the page's errors.
async function start() {
  const server = await serve();
  const base = `http://127.0.0.1:${server.address().port}`;
  // launch() gives the browser a fresh profile folder of its own, removed on close.
  const browser = await chromium.launch({
    executablePath: process.env.QV_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', '--autoplay-policy=no-user-gesture-required'],
  });
  const blocked = [];

  async function open(target, opts = {}) {
    const context = await browser.newContext({ viewport: opts.viewport || { width: 1280, height: 760 }, reducedMotion: opts.reducedMotion });
    const page = await context.newPage();
    await page.route('**/*', (route) => {
      const url = route.request().url();
      if (url.startsWith(base + '/') || url.startsWith('data:')) return route.continue();
      blocked.push(url);
      return route.abort();
    });
    page.errors = [];
    page.on('pageerror', (e) => page.errors.push(String(e)));
    await page.addInitScript(logToasts);
    if (opts.init) await page.addInitScript(opts.init, opts.initArg);
    if (opts.clock) await page.clock.install();
    if (target !== null) await page.goto(base + target);
    return page;
  }

  async function stop() {
    await browser.close();
    await new Promise((r) => server.close(r));
  }
  return { base, open, stop, blocked };
}

module.exports = { start, toastsShown, waitToast, holdClock, during };
