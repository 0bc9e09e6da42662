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

module.exports = { start };
