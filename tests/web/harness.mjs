// The browser tests' harness: the built web edition served on 127.0.0.1 (by the nginx
// that tests/web/run starts, else by a small server of its own; for the figures an
// nginx of its own with the tree's configuration), and another folder served for a
// while in its place; Debian's Chromium headless through playwright-core with a fresh
// profile (and the context options of a touch screen on request; a game of its own in
// each tab unless a test keeps games, as the journal's tests do); the page's screen
// module, and the page's screen as text rows, its cursor, its pixels and its keyboard,
// and a reload that begins a new game.
import { createServer } from 'node:http';
import { readFile, mkdtemp, mkdir, rm, symlink, rename, readlink, writeFile } from 'node:fs/promises';
import { existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { execFileSync, spawn } from 'node:child_process';
import { chromium } from 'playwright-core';

const here = path.dirname(fileURLToPath(import.meta.url));
export const siteDir = path.resolve(process.env.LT_WEB_SITE ?? path.join(here, '../../build-web/site'));
export const probeDir = path.join(siteDir, '../probe');

const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.webmanifest': 'application/manifest+json', '.png': 'image/png', '.css': 'text/css', '.txt': 'text/plain; charset=utf-8' };

// nginx serving the site (tests/web/run), or a static server of the site folder on
// 127.0.0.1 only; resolves to its base URL.
export async function serveSite() {
  if (process.env.LT_WEB_URL) return { url: process.env.LT_WEB_URL, close: () => {}, nginx: true };
  const server = createServer(async (request, response) => {
    const name = new URL(request.url, 'http://x').pathname.replace(/^\/$/, '/index.html');
    const file = path.join(siteDir, path.normalize(name));
    if (!file.startsWith(siteDir)) { response.writeHead(403).end(); return; }
    try {
      const body = await readFile(file);
      response.writeHead(200, { 'content-type': TYPES[path.extname(file)] ?? 'application/octet-stream' });
      response.end(body);
    } catch {
      response.writeHead(404).end();
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { url: `http://127.0.0.1:${server.address().port}/`, close: () => server.close() };
}

// nginx with the tree's web/nginx.conf serving a site on 127.0.0.1 at a free port, as
// tests/web/run starts it, for the figures: its folder holds the configuration, the
// logs and "site", a link to the site. Resolves to its URL, its access log and close().
export async function startNginx(site = siteDir) {
  const nginx = ['/usr/sbin/nginx', '/usr/local/sbin/nginx'].find(existsSync) ?? 'nginx';
  const prefix = await mkdtemp(path.join(tmpdir(), 'lt-nginx-'));
  await mkdir(path.join(prefix, 'temp'));
  await symlink(site, path.join(prefix, 'site'));
  const conf = await readFile(path.join(here, '../../web/nginx.conf'), 'utf8');
  const freePort = () => new Promise((resolve) => {
    const s = createServer().listen(0, '127.0.0.1', () => { const { port } = s.address(); s.close(() => resolve(port)); });
  });
  for (let attempt = 0; attempt < 5; ++attempt) {
    const port = await freePort();
    await writeFile(path.join(prefix, 'nginx.conf'), conf.replace('listen 127.0.0.1:8080;', `listen 127.0.0.1:${port};`));
    const server = spawn(nginx, ['-p', `${prefix}/`, '-c', `${prefix}/nginx.conf`, '-e', `${prefix}/error.log`,
      '-g', 'daemon off; master_process off;'], { stdio: 'ignore' });
    const exited = new Promise((resolve) => server.on('exit', resolve));
    const url = `http://127.0.0.1:${port}/`;
    for (let i = 0; i < 100 && server.exitCode === null; ++i) {
      const ok = await fetch(url).then((r) => r.ok, () => false);
      if (ok) {
        return { url, accessLog: path.join(prefix, 'access.log'),
          close: async () => { server.kill(); await exited; await rm(prefix, { recursive: true, force: true }); } };
      }
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
    server.kill();
    await exited;
  }
  await rm(prefix, { recursive: true, force: true });
  throw new Error('nginx did not start');
}

// While fn runs, nginx serves the folder dir in place of the built site.
export async function whileServing(dir, fn) {
  const link = process.env.LT_WEB_SERVED;
  if (!link) throw new Error('no nginx: run the browser tests with tests/web/run');
  const original = await readlink(link);
  const swap = async (target) => {
    await symlink(target, `${link}.next`);
    await rename(`${link}.next`, link);  // at once: a request sees one site or the other
  };
  await swap(dir);
  try {
    return await fn();
  } finally {
    await swap(original);
  }
}

function chromiumPath() {
  if (process.env.LT_CHROMIUM) return process.env.LT_CHROMIUM;
  try {
    return execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();
  } catch {
    return '/usr/bin/chromium';
  }
}

// Each tab of a browser of the tests that are not about the journal begins a game of its
// own: its first load finds no stored game (a reload still resumes), and the one-tab
// lock is left out, so that a tab a test left open plays on beside the next.
function freshGamePerTab() {
  try {
    if (!sessionStorage.getItem('lt-test-tab')) {
      sessionStorage.setItem('lt-test-tab', '1');
      for (const key of Object.keys(localStorage)) if (key.startsWith('lockertrade.journal')) localStorage.removeItem(key);
    }
  } catch {
    // No storage here: nothing is kept anyway.
  }
  Object.defineProperty(Navigator.prototype, 'locks', { get: () => undefined });
}

// Chromium with a profile of its own that is thrown away afterwards. With a device
// scale factor the screen itself has that many pixels per CSS pixel (not an emulation
// of it), and the window is sized through setWindowSize; `context` adds to the browser
// context's options (a touch screen: hasTouch, isMobile, viewport). `keptGames`: the
// page's journal and its one-tab lock as a player's browser has them (see
// freshGamePerTab for the others).
export async function launchBrowser({ deviceScaleFactor = 0, remoteDebugging = false, context: contextOptions = {}, keptGames = false } = {}) {
  const profile = await mkdtemp(path.join(tmpdir(), 'lt-chromium-'));
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--autoplay-policy=no-user-gesture-required'];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  if (remoteDebugging) args.push('--remote-debugging-address=127.0.0.1', '--remote-debugging-port=0');  // for the measurements
  if (deviceScaleFactor) args.push(`--force-device-scale-factor=${deviceScaleFactor}`, '--window-size=1024,800');
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: chromiumPath(), headless: true, args,
    viewport: deviceScaleFactor ? null : { width: 1024, height: 800 }, ...contextOptions,
  });
  if (!keptGames) await context.addInitScript(freshGamePerTab);
  return {
    context,
    profile,
    close: async () => { await context.close(); await rm(profile, { recursive: true, force: true }); },
  };
}

// The window of a browser launched with a device scale factor, resized so that the
// page's CSS viewport is width x height.
export async function setWindowSize(context, page, width, height) {
  const cdp = await context.newCDPSession(page);
  const { windowId } = await cdp.send('Browser.getWindowForTarget');
  for (let i = 0; i < 5; ++i) {
    const [w, h] = await page.evaluate(() => [innerWidth, innerHeight]);
    if (w === width && h === height) break;
    const { bounds } = await cdp.send('Browser.getWindowBounds', { windowId });
    await cdp.send('Browser.setWindowBounds', { windowId, bounds: { width: bounds.width + width - w, height: bounds.height + height - h } });
    await page.waitForFunction(([w0, h0]) => innerWidth !== w0 || innerHeight !== h0, [w, h], { timeout: 5000 }).catch(() => {});
  }
  await cdp.detach();
}

const DEADLINE_MS = 30000;  // generous: a loaded two-core machine is slow, never wrong

// One page of the game, with every console error and page error recorded.
export class GamePage {
  static async open(context, url) {
    const page = await context.newPage();
    const g = new GamePage(page);
    await page.goto(url);
    return g;
  }

  constructor(page) {
    this.page = page;
    this.errors = [];
    page.on('console', (m) => { if (m.type() === 'error') this.errors.push(m.text()); });
    page.on('pageerror', (e) => this.errors.push(String(e)));
    page.on('requestfailed', (r) => this.errors.push(`request failed: ${r.url()}`));
  }

  // The screen as 25 rows of text, trailing spaces dropped, and the cursor; with
  // points ([row, column, fx, fy], fx and fy where in the cell, 0..1), their colours as
  // "#rrggbb" read in the same moment, so of the same frame as the text.
  async screen(points = []) {
    return this.page.evaluate((where) => {
      const text = document.getElementById('screen-text');
      const rows = text.textContent.split('\n').map((r) => r.replace(/\s+$/, ''));
      while (rows.length < 25) rows.push('');
      const [row, column] = (text.dataset.cursor || '0,0').split(',').map(Number);
      const canvas = document.getElementById('screen');
      const w = canvas.width / 80;
      const h = canvas.height / 25;
      const pixels = where.map(([r, c, x = 0.5, y = 0.5]) => {
        const d = canvas.getContext('2d').getImageData(Math.floor((c - 1 + x) * w), Math.floor((r - 1 + y) * h), 1, 1).data;
        return '#' + [d[0], d[1], d[2]].map((v) => v.toString(16).padStart(2, '0')).join('').toUpperCase();
      });
      return { rows, cursor: text.dataset.cursor ? { row, column } : null,
        state: document.body.dataset.state, pixels };
    }, points);
  }

  // Waits until check(screen) holds; fails with the screen in the message.
  async until(what, check, deadlineMs = DEADLINE_MS, points = []) {
    const end = Date.now() + deadlineMs;
    let screen;
    for (;;) {
      screen = await this.screen(points);
      if (check(screen)) return screen;
      if (Date.now() > end) {
        throw new Error(`no ${what} on\n${screen.rows.map((r, i) => `${String(i + 1).padStart(2)}|${r}`).join('\n')}`);
      }
      await new Promise((resolve) => setTimeout(resolve, 10));
    }
  }

  // The colour of one pixel of a cell, as "#rrggbb"; fx, fy: where in the cell (0..1).
  async pixel(row, column, fx = 0.5, fy = 0.5) {
    return this.page.evaluate(([r, c, x, y]) => {
      const canvas = document.getElementById('screen');
      const w = canvas.width / 80;
      const h = canvas.height / 25;
      const d = canvas.getContext('2d').getImageData(Math.floor((c - 1 + x) * w), Math.floor((r - 1 + y) * h), 1, 1).data;
      return '#' + [d[0], d[1], d[2]].map((v) => v.toString(16).padStart(2, '0')).join('').toUpperCase();
    }, [row, column, fx, fy]);
  }

  // Every distinct colour of a cell's pixels.
  async cellColours(row, column) {
    return this.page.evaluate(([r, c]) => {
      const canvas = document.getElementById('screen');
      const w = canvas.width / 80;
      const h = canvas.height / 25;
      const d = canvas.getContext('2d').getImageData((c - 1) * w, (r - 1) * h, w, h).data;
      const colours = new Set();
      for (let i = 0; i < d.length; i += 4) colours.add((d[i] << 16) | (d[i + 1] << 8) | d[i + 2]);
      return [...colours].map((v) => '#' + v.toString(16).padStart(6, '0').toUpperCase());
    }, [row, column]);
  }

  // A reload that begins a new game, for the tests of loading rather than of the kept
  // game: the journal's storage emptied first, so that the load finds no game to resume.
  async reloadAsNew() {
    await this.page.evaluate(() => {
      for (const key of Object.keys(localStorage)) if (key.startsWith('lockertrade.journal')) localStorage.removeItem(key);
    });
    return this.page.reload();
  }

  async press(key, times = 1) {
    for (let i = 0; i < times; ++i) await this.page.keyboard.press(key);
  }

  async type(text) { await this.page.keyboard.type(text); }
}

// The page's screen module, found among the page's scripts, kept on the window as
// window.ltScreen (its describeScreen tells the cells, the canvas's box and the view).
export async function loadScreenModule(page) {
  await page.evaluate(async () => {
    const url = performance.getEntriesByType('resource').map((e) => e.name)
      .find((n) => /\/screen(?:[.-]\w+)?\.js$/.test(new URL(n).pathname));
    window.ltScreen = await import(url);
  });
}

export const spaces = (n) => ' '.repeat(n);

export { existsSync };
