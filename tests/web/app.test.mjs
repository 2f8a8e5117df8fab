// The web edition as a web application, served by nginx: the keys the browser keeps
// and those the game takes, the focus in and out of the screen, no question before
// leaving a game, a new game on Enter after the end (also in full screen), one tone for
// a burst of refused keys, the changed lines said to screen readers, a failed load and
// its retry, the served headers and the hashed names, offline play after one visit, and
// a new build taken at the next load.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { execFileSync } from 'node:child_process';
import { cpSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync, appendFileSync } from 'node:fs';
import { request } from 'node:http';
import { gunzipSync, gzipSync } from 'node:zlib';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { serveSite, launchBrowser, siteDir, whileServing, spaces } from './harness.mjs';
import { Player, MENU } from './player.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const webDir = path.join(here, '../../web');
const FIXED = ['index.html', 'manifest.webmanifest', 'service_worker.js'];
const HASHED = /^(.+)\.([0-9a-f]{10})(\.[A-Za-z0-9]+)$/;

let server;
let browser;
before(async () => { server = await serveSite(); browser = await launchBrowser(); });
after(async () => { await browser?.close(); server?.close(); });

// A page that counts the tones it plays and records, for every keydown, whether the
// page cancelled it; the keys it kept are then cancelled here, so that no reload or
// zoom really happens.
async function openCounting(context = browser.context) {
  const page = await context.newPage();
  await page.addInitScript(() => {
    window.tones = [];
    const start = OscillatorNode.prototype.start;
    OscillatorNode.prototype.start = function (...args) {
      window.tones.push(performance.now());
      return start.apply(this, args);
    };
    window.cancelled = [];
    window.addEventListener('keydown', (e) => {
      window.cancelled.push(e.defaultPrevented);
      e.preventDefault();
    });
  });
  const p = new Player(page);
  await page.goto(server.url);
  return p;
}

const focused = (p) => p.page.evaluate(() => document.activeElement?.id || document.activeElement?.tagName);

async function atBuyPrompt(p) {
  await p.select(2);
  await p.until('buy prompt', (s) => s.rows[16] === 'What would you like to buy?' && p.typingAt(s, 17, 29));
}

// The game-over screen by way of Q inside the price list.
async function atGameOver(p) {
  await p.select(1);
  await p.until('price list', (s) => s.rows[16] === 'Press <ENTER> to continue' && p.typingAt(s, 17, 26));
  await p.press('q');
  await p.press('Enter');
  await p.until('game-over screen', (s) => s.rows[17] === 'Hit <ENTER> to continue?' && p.typingAt(s, 18, 26));
}

const KEPT = ['F5', 'Control+r', 'Control+Shift+R', 'Control+Shift+Equal', 'Control+Equal',
  'Control+Minus', 'Control+0', 'F6', 'F11', 'F12', 'Control+Shift+I', 'Control+Shift+J', 'Control+l'];
const TAKEN = ['Space', 'Backspace', 'Tab', 'Shift+Tab', 'ArrowDown', 'F1', 'F3', 'F7', 'F9', 'F10',
  'Escape', 'Control+d', 'Control+f', 'Control+p', 'Control+s', 'Control+Shift+C', 'Alt+f', 'Control+1'];

async function cancelledBy(p, keys) {
  const seen = [];
  for (const key of keys) {
    await p.page.evaluate(() => { window.cancelled = []; });
    await p.press(key);
    const flags = await p.page.evaluate(() => window.cancelled);
    seen.push(`${key}:${flags.at(-1)}`);  // the last keydown is the key's own, after its modifiers
  }
  return seen;
}

test("the browser's keys keep their default and never reach the game; every other key is the game's", async () => {
  const p = await openCounting();
  await p.startGame();
  await atBuyPrompt(p);
  const kept = KEPT.map((k) => `${k}:false`);
  assert.deepEqual(await cancelledBy(p, KEPT), kept, 'during a game');
  await p.type('1');  // none of them typed or edited anything (Ctrl+minus would type code 31)
  await p.until('the one typed digit', (s) => s.rows[16] === 'What would you like to buy? 1' && p.typingAt(s, 17, 30));
  assert.deepEqual(await p.page.evaluate(() => window.tones), [], 'Ctrl+L rang the line input bell');
  assert.equal(await focused(p), 'screen-box');
  await p.press('Control+c');
  await p.until('the end', (s) => s.state === 'ended');
  assert.deepEqual(await cancelledBy(p, KEPT), kept, 'after the end');
  assert.deepEqual(await cancelledBy(p, TAKEN), TAKEN.map((k) => `${k}:true`), 'after the end');
  assert.equal(await focused(p), 'screen-box', 'Tab left the screen after the end');
  assert.equal(await p.page.isChecked('#exact'), false);
  assert.deepEqual(p.errors, []);
  await p.page.close();
});

test('the game takes the other keys in its screen, Tab too', async () => {
  const p = await openCounting();
  await p.startGame();
  assert.deepEqual(await cancelledBy(p, TAKEN.filter((k) => k !== 'Space')),
    TAKEN.filter((k) => k !== 'Space').map((k) => `${k}:true`));
  assert.equal(await focused(p), 'screen-box');
  await p.page.close();
});

test('F6 or a click outside takes the keyboard out of the screen; Tab and Shift+Tab lead back', async () => {
  const p = await Player.open(browser.context, server.url);
  await p.startGame();
  const shiftTabUntil = async (id) => {
    for (let i = 0; i < 12 && (await focused(p)) !== id; ++i) await p.press('Shift+Tab');
    assert.equal(await focused(p), id);
  };
  await p.press('Tab');  // the game's
  assert.equal(await focused(p), 'screen-box');

  await p.page.click('#help');  // outside the screen: its keys are the page's
  assert.equal(await focused(p), 'BODY');
  await p.type('7');
  await shiftTabUntil('exact');
  await p.press('Space');  // the focused, visible control keeps its key, then hands the keyboard back
  assert.equal(await p.page.isChecked('#exact'), true);
  assert.equal(await focused(p), 'screen-box');
  await p.page.click('#exact');
  assert.equal(await p.page.isChecked('#exact'), false);

  await p.page.click('#help');
  await shiftTabUntil('screen-box');  // back in the screen by the keyboard alone
  await p.select(2);  // the Tab typed in the screen waits at the question, the 7 typed outside does not
  await p.until('buy prompt after a Tab', (s) => s.rows[16] === 'What would you like to buy?' && p.typingAt(s, 17, 37));
  assert.deepEqual(p.errors, []);
  await p.page.close();
});

test('leaving during a game does not ask: the journal keeps the game (journal.test.mjs: where it cannot)', async () => {
  const p = await Player.open(browser.context, server.url);
  await p.startGame();  // keys pressed: the browser would ask only after the player did something
  const dialogs = [];
  p.page.on('dialog', async (dialog) => { dialogs.push(dialog.type()); await dialog.dismiss(); });
  const closed = p.page.waitForEvent('close', { timeout: 30000 });
  await p.page.close({ runBeforeUnload: true });
  await closed;
  assert.deepEqual(dialogs, []);
});

test('after the end, in full screen too, the page says so and a fresh Enter, also with nothing focused, starts a new game', async () => {
  const p = await Player.open(browser.context, server.url);
  await p.startGame();
  await p.page.click('#full-screen');
  await p.page.waitForFunction(() => document.fullscreenElement !== null, null, { timeout: 30000 });
  await atGameOver(p);
  assert.equal(await p.page.isVisible('#end-message'), false);
  await p.page.keyboard.down('Enter');  // the Enter that ends the game
  const last = await p.until('the end', (s) => s.state === 'ended');
  assert.equal(last.rows[10], spaces(35) + 'Game Over', 'the last screen stays');
  assert.ok(await p.page.isVisible('#end-message'), 'no word of the end in full screen');
  assert.match(await p.page.textContent('#end-message'), /ended.*Enter/);
  await p.page.keyboard.down('Enter');  // the automatic repeat of the ending Enter
  assert.equal((await p.screen()).state, 'ended', 'a repeat of the ending Enter started a game');
  await p.page.keyboard.up('Enter');
  await p.page.click('#end-message');  // a click on the message: nothing has the keyboard
  assert.equal(await focused(p), 'BODY');
  await p.press('Enter');
  p.day = 0;
  await p.watchTitle();
  assert.equal((await p.screen()).state, 'running');
  assert.equal(await p.page.isVisible('#end-message'), false);
  assert.equal(await focused(p), 'screen-box', 'the new game has the keyboard');
  await p.press('F9');
  await p.awaitMainScreen(1);
  await p.page.evaluate(() => document.exitFullscreen());
  assert.deepEqual(p.errors, []);
  await p.page.close();
});

test('a burst of refused keys rings one tone; the next after 100 ms rings again', async () => {
  const p = await openCounting();
  await p.startGame();
  await atBuyPrompt(p);
  const burst = await p.page.evaluate(() => {  // 60 Ctrl+G, each the line input's bell
    const box = document.getElementById('screen-box');
    const start = performance.now();
    for (let i = 0; i < 60; ++i) {
      for (const type of ['keydown', 'keyup']) {
        box.dispatchEvent(new KeyboardEvent(type, { key: 'g', code: 'KeyG', ctrlKey: true, bubbles: true, cancelable: true }));
      }
    }
    return { ms: performance.now() - start, tones: window.tones.length };
  });
  assert.ok(burst.tones >= 1, 'no tone at all');
  if (burst.ms < 100) assert.equal(burst.tones, 1, `${burst.ms} ms of keys`);
  else assert.ok(burst.tones <= 1 + Math.floor(burst.ms / 100), `${burst.tones} tones in ${burst.ms} ms`);
  const times = await p.page.evaluate(() => window.tones);
  for (let i = 1; i < times.length; ++i) assert.ok(times[i] - times[i - 1] >= 100, 'two tones closer than 100 ms');
  await p.page.waitForFunction(() => performance.now() > window.tones.at(-1) + 100, null, { timeout: 30000 });
  await p.press('Control+g');
  assert.equal(await p.page.evaluate(() => window.tones.length), times.length + 1);
  assert.deepEqual(p.errors, []);
  await p.page.close();
});

test('screen readers hear the changed lines; the whole screen stays as text, row by row', async () => {
  const p = await Player.open(browser.context, server.url);
  await p.startGame();
  const news = () => p.page.evaluate(() => document.getElementById('screen-news').textContent);
  await p.page.waitForFunction(() => document.getElementById('screen-news').textContent.includes('8. Quit'), null, { timeout: 30000 });
  assert.deepEqual((await news()).split('\n'), [spaces(22) + '┌────────────────────────────────┐',
    spaces(22) + '│          Lockertrade           │', spaces(22) + '└────────────────────────────────┘',
    spaces(35) + 'Day =  0', ...MENU.map((m, i) => spaces(28) + (i === 0 ? '* ' : '  ') + m)]);
  await p.press('ArrowDown');
  await p.press('ArrowDown');
  await p.awaitMainScreen(2);
  await p.page.waitForFunction(() => document.getElementById('screen-news').textContent.includes('* 2. Buy'), null, { timeout: 30000 });
  assert.deepEqual((await news()).split('\n'), [spaces(30) + MENU[0], spaces(28) + '* ' + MENU[1]]);
  const mirror = await p.page.evaluate(() => {
    const e = document.getElementById('screen-text');
    return { live: e.getAttribute('aria-live'), rows: e.textContent.split('\n').length };
  });
  assert.deepEqual(mirror, { live: null, rows: 25 });
  assert.equal(await p.page.getAttribute('#screen-news', 'aria-live'), 'polite');
  await p.page.close();
});

// ---- The site and its server. ----------------------------------------------------------

function get(url, headers = {}) {
  return new Promise((resolve, reject) => {
    request(url, { headers }, (response) => {
      const chunks = [];
      response.on('data', (c) => chunks.push(c));
      response.on('end', () => resolve({ status: response.statusCode, headers: response.headers, body: Buffer.concat(chunks) }));
    }).on('error', reject).end();
  });
}

// The site's files but the build's gzip copies (NAME.gz), which the server sends for them.
const siteFiles = () => readdirSync(siteDir).filter((f) => !f.endsWith('.gz'));
const hashedFile = (base, ext) => siteFiles().find((f) => f.startsWith(`${base}.`) && f.endsWith(ext) && HASHED.test(f));

test('the site: hashed names of their content, and the fixed names that name them', () => {
  const files = siteFiles();
  for (const file of files) {
    if (FIXED.includes(file)) continue;
    const named = HASHED.exec(file);
    assert.ok(named, `${file} has no hash in its name`);
    const hash = createHash('sha256').update(readFileSync(path.join(siteDir, file))).digest('hex').slice(0, 10);
    assert.equal(named[2], hash, `${file}: not the hash of its content`);
  }
  for (const fixed of FIXED) assert.ok(files.includes(fixed), `no ${fixed}`);
  // Every name a text file of the site gives is one of the site's files, and no file
  // is referred to by its plain name.
  const plain = new Set(files.filter((f) => !FIXED.includes(f)).map((f) => f.replace(HASHED, '$1$3')));
  for (const file of files.filter((f) => /\.(js|html|webmanifest)$/.test(f))) {
    const text = readFileSync(path.join(siteDir, file), 'utf8');
    for (const [, , name] of text.matchAll(/(['"`])(?:\.\/)?([A-Za-z0-9_][A-Za-z0-9_.-]*\.[a-z]+)\1/g)) {
      assert.ok(!plain.has(name), `${file} names ${name} without its hash`);
      if (HASHED.test(name)) assert.ok(files.includes(name), `${file} names ${name}, which is not in the site`);
    }
  }
  const index = readFileSync(path.join(siteDir, 'index.html'), 'utf8');
  assert.match(index, new RegExp(`<script type="module" src="${hashedFile('page', '.js')}">`));
  const manifest = JSON.parse(readFileSync(path.join(siteDir, 'manifest.webmanifest'), 'utf8'));
  assert.equal(manifest.display, 'standalone');
  for (const icon of manifest.icons) assert.ok(files.includes(icon.src), icon.src);
  const worker = readFileSync(path.join(siteDir, 'service_worker.js'), 'utf8');
  const listed = JSON.parse(/const FILES = (\[.*\]);/.exec(worker)[1]);
  assert.deepEqual(listed, files.filter((f) => !FIXED.includes(f)).sort());
  // Each gzip copy is its file's content, and every file that compresses has one.
  const copies = readdirSync(siteDir).filter((f) => f.endsWith('.gz'));
  for (const copy of copies) {
    const file = copy.slice(0, -3);
    assert.ok(files.includes(file), `${copy} of no file`);
    assert.ok(gunzipSync(readFileSync(path.join(siteDir, copy))).equals(readFileSync(path.join(siteDir, file))), `${copy} is not ${file}`);
  }
  const compressing = files.filter((f) => /\.(js|html|webmanifest|wasm|css|txt)$/.test(f));
  assert.deepEqual(copies.map((c) => c.slice(0, -3)).sort(), compressing.sort(), 'the files with a gzip copy');
});

test('the served headers: types, compression, cache lifetimes, the content security policy', async (t) => {
  if (!server.nginx) { t.skip('served by nginx only under tests/web/run'); return; }
  const index = readFileSync(path.join(siteDir, 'index.html'), 'utf8');
  const policy = /http-equiv="Content-Security-Policy"\s+content="([^"]+)"/.exec(index)[1];
  const YEAR = 'public, max-age=31536000, immutable';
  const cases = [
    { file: '', type: 'text/html', cache: 'no-cache' },
    { file: 'index.html', type: 'text/html', cache: 'no-cache' },
    { file: 'manifest.webmanifest', type: 'application/manifest+json', cache: 'no-cache' },
    { file: 'service_worker.js', type: 'text/javascript', cache: 'no-cache' },
    { file: hashedFile('lockertrade', '.wasm'), type: 'application/wasm', cache: YEAR, gzip: true },
    { file: hashedFile('lockertrade', '.js'), type: 'text/javascript', cache: YEAR, gzip: true },
    { file: hashedFile('page', '.js'), type: 'text/javascript', cache: YEAR, gzip: true },
    { file: hashedFile('icon-192', '.png'), type: 'image/png', cache: YEAR },
  ];
  for (const c of cases) {
    const r = await get(server.url + c.file, { 'accept-encoding': 'gzip' });
    assert.equal(r.status, 200, c.file);
    assert.equal(r.headers['content-type'].split(';')[0], c.type, c.file);
    assert.equal(r.headers['cache-control'], c.cache, c.file);
    assert.equal(r.headers['content-security-policy'], `${policy}; frame-ancestors 'none'`, c.file);
    assert.equal(r.headers['x-content-type-options'], 'nosniff', c.file);
    if (c.gzip) assert.equal(r.headers['content-encoding'], 'gzip', c.file);
  }
  const missing = await get(`${server.url}lockertrade.0123456789.wasm`);
  assert.equal(missing.status, 404);
  assert.equal(missing.headers['cache-control'], 'no-store', 'an error kept for a year');
});

// ---- Loading, offline, a new build. ----------------------------------------------------

const fresh = async () => launchBrowser();  // a profile of its own: no service worker yet

function copyOfSite() {
  const dir = mkdtempSync(path.join(tmpdir(), 'lt-site-'));
  cpSync(siteDir, dir, { recursive: true });
  return dir;
}

test('a failed load says what failed and plays after the retry', async (t) => {
  if (!server.nginx) { t.skip('served by nginx only under tests/web/run'); return; }
  const wasm = hashedFile('lockertrade', '.wasm');
  const glue = hashedFile('lockertrade', '.js');
  // A file and its gzip copy, which the server sends in its place, missing or damaged alike.
  const missing = (f) => { rmSync(f); rmSync(`${f}.gz`); };
  const damaged = (f) => {
    writeFileSync(f, readFileSync(f).subarray(0, 5000));
    writeFileSync(`${f}.gz`, gzipSync(readFileSync(f)));
  };
  const cases = [
    { what: 'the wasm missing', file: wasm, damage: missing, says: new RegExp(`${wasm.replace(/\./g, '\\.')}.*404`) },
    { what: 'the wasm damaged', file: wasm, damage: damaged, says: /damaged/ },
    { what: 'the glue missing', file: glue, damage: missing, says: new RegExp(`script ${glue.replace(/\./g, '\\.')} did not load`) },
  ];
  for (const c of cases) {
    const dir = copyOfSite();
    const b = await fresh();
    try {
      await whileServing(dir, async () => {
        c.damage(path.join(dir, c.file));
        const p = await Player.open(b.context, server.url);
        await p.page.waitForSelector('#load-error', { state: 'visible', timeout: 30000 });
        assert.match(await p.page.textContent('#load-error-text'), c.says, c.what);
        assert.equal((await p.screen()).state, 'failed', c.what);
        for (const f of [c.file, `${c.file}.gz`]) cpSync(path.join(siteDir, f), path.join(dir, f));  // the file mended
        assert.equal(await focused(p), 'retry', c.what);
        await p.press('Enter');  // the keyboard alone tries again
        await p.startGame();
        assert.equal(await p.page.isVisible('#load-error'), false, c.what);
        assert.deepEqual(p.errors.filter((e) => !/404|Failed to load|request failed/.test(e)), [], c.what);
      });
    } finally {
      await b.close();
      rmSync(dir, { recursive: true, force: true });
    }
  }
});

const accessLog = () => readFileSync(process.env.LT_WEB_ACCESS_LOG, 'utf8').split('\n');

async function controlled(page) {
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: 30000 });
}

test('the page can be installed, and after one visit it plays with the network gone', async (t) => {
  if (!server.nginx) { t.skip('served by nginx only under tests/web/run'); return; }
  const b = await fresh();
  try {
    const p = await Player.open(b.context, server.url);
    await p.watchTitle();
    await controlled(p.page);
    const cdp = await b.context.newCDPSession(p.page);  // the browser's own test of an installable app
    assert.deepEqual((await cdp.send('Page.getInstallabilityErrors')).installabilityErrors, []);
    await b.context.setOffline(true);
    const before = accessLog().length;
    const answer = await p.page.reload();
    assert.ok(answer.fromServiceWorker(), 'the page did not come from the service worker');
    await p.until('the introduction resumed', Player.showsIntroduction);
    await p.press('F9');
    await p.awaitMainScreen(1);
    await p.openPriceList();
    // Only the browser's own check for a new service worker passes the emulated offline.
    const asked = accessLog().slice(before - 1).filter((line) => line && !line.includes('"GET /service_worker.js '));
    assert.deepEqual(asked, [], 'the page asked the server while offline');
    assert.deepEqual(p.errors, []);
  } finally {
    await b.close();
  }
});

test('a new build on the server runs at the next load', async (t) => {
  if (!server.nginx) { t.skip('served by nginx only under tests/web/run'); return; }
  const sources = mkdtempSync(path.join(tmpdir(), 'lt-web-'));
  const next = mkdtempSync(path.join(tmpdir(), 'lt-site-'));
  const b = await fresh();
  try {
    cpSync(webDir, sources, { recursive: true });
    appendFileSync(path.join(sources, 'beep.js'), "document.documentElement.dataset.build = 'next';\n");
    const list = /set\(LT_PAGE_FILES ([^)]*)\)/.exec(readFileSync(path.join(webDir, 'CMakeLists.txt'), 'utf8'))[1].split(/\s+/).filter(Boolean);
    execFileSync(process.execPath, [path.join(sources, 'build_site.mjs'), next, sources,
      path.join(siteDir, '../program'), 'lockertrade.js', 'lockertrade.wasm', ...list]);

    const p = await Player.open(b.context, server.url);
    await p.watchTitle();
    await controlled(p.page);
    const build = () => p.page.evaluate(() => document.documentElement.dataset.build ?? 'first');
    assert.equal(await build(), 'first');
    await whileServing(next, async () => {
      await p.page.reload();
      await p.until('the introduction resumed', Player.showsIntroduction);
      assert.equal(await build(), 'next', 'the next load ran the old build');
      await p.press('F9');
      await p.awaitMainScreen(1);
      const cacheName = `lockertrade-${/const BUILD = '([0-9a-f]+)'/.exec(readFileSync(path.join(next, 'service_worker.js'), 'utf8'))[1]}`;
      // The new worker takes over and drops the old build's cache.
      let keys = [];
      for (const end = Date.now() + 30000; Date.now() < end; await new Promise((r) => setTimeout(r, 20))) {
        keys = await p.page.evaluate(() => caches.keys());
        if (keys.length === 1 && keys[0] === cacheName) break;
      }
      assert.deepEqual(keys, [cacheName]);
    });
    assert.deepEqual(p.errors, []);
  } finally {
    await b.close();
    rmSync(sources, { recursive: true, force: true });
    rmSync(next, { recursive: true, force: true });
  }
});
