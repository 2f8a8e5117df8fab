// Damaged files and failed loads, served by nginx: a flipped byte in the service
// worker's cached wasm and a module replaced in its cache (the next load plays, and the
// cache holds the right files again); the requests whose cache mode asks for the
// network reaching the server past the worker; a page whose module did not load, with
// its message and its Try again, with and without a worker.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { cpSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { serveSite, launchBrowser, siteDir, whileServing } from './harness.mjs';
import { Player } from './player.mjs';

let server;
before(async () => { server = await serveSite(); });
after(() => server?.close());

const hashedFile = (base, ext) => readdirSync(siteDir).find((f) => f.startsWith(`${base}.`) && f.endsWith(ext));
const cacheName = () => `lockertrade-${/const BUILD = '([0-9a-f]+)'/.exec(readFileSync(path.join(siteDir, 'service_worker.js'), 'utf8'))[1]}`;
const accessLog = () => readFileSync(process.env.LT_WEB_ACCESS_LOG, 'utf8').split('\n').filter(Boolean);
const hashOf = (bytes) => createHash('sha256').update(bytes).digest('hex').slice(0, 10);
const hashInName = (file) => /\.([0-9a-f]{10})\.[a-z]+$/.exec(file)[1];

function copyOfSite() {
  const dir = mkdtempSync(path.join(tmpdir(), 'lt-site-'));
  cpSync(siteDir, dir, { recursive: true });
  return dir;
}

// A page controlled by the worker, whose cache holds the whole build.
async function controlledPage(browser) {
  const p = await Player.open(browser.context, server.url);
  await p.watchTitle();
  await p.page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: 30000 });
  return p;
}

// The bytes the worker's cache holds for a file, as a Buffer.
async function cached(p, cache, file) {
  const bytes = await p.page.evaluate(async ([c, f]) => {
    const response = await (await caches.open(c)).match(new URL(f, location).href);
    return response ? [...new Uint8Array(await response.arrayBuffer())] : null;
  }, [cache, file]);
  return bytes && Buffer.from(bytes);
}

// Puts what the server sends for `from` into the worker's cache as the file `file`: a
// response of the site, with the wrong content for its name.
async function replaceInCache(p, cache, file, from) {
  await p.page.evaluate(async ([c, f, other]) => {
    const response = await fetch(other, { cache: 'no-store' });
    await (await caches.open(c)).put(new URL(f, location).href, response);
  }, [cache, file, from]);
}

test('a damaged file in the worker\'s cache is fetched again: the next load plays', async (t) => {
  if (!server.nginx) { t.skip('served by nginx only under tests/web/run'); return; }
  const wasm = hashedFile('lockertrade', '.wasm');
  const screen = hashedFile('screen', '.js');
  const cases = [
    { what: 'a flipped byte in the wasm', file: wasm, damaged: 'flipped.wasm',
      damage: (bytes) => { const copy = Buffer.from(bytes); copy[copy.length >> 1] ^= 0x01; return copy; } },
    { what: 'a module replaced by another', file: screen, damaged: 'other.js',
      damage: () => readFileSync(path.join(siteDir, hashedFile('beep', '.js'))) },
  ];
  for (const c of cases) {
    const dir = copyOfSite();
    const b = await launchBrowser();
    try {
      await whileServing(dir, async () => {
        const original = readFileSync(path.join(siteDir, c.file));
        writeFileSync(path.join(dir, c.damaged), c.damage(original));
        const p = await controlledPage(b);
        assert.ok((await cached(p, cacheName(), c.file)).equals(original), c.what);
        await replaceInCache(p, cacheName(), c.file, c.damaged);
        assert.ok(!(await cached(p, cacheName(), c.file)).equals(original), `${c.what}: not damaged`);
        await p.reloadAsNew();
        await p.startGame();
        await p.openPriceList();
        assert.equal(await p.page.isVisible('#load-error'), false, c.what);
        assert.equal(hashOf(await cached(p, cacheName(), c.file)), hashInName(c.file), `${c.what}: the cache not mended`);
        assert.deepEqual(p.errors, [], c.what);
      });
    } finally {
      await b.close();
      rmSync(dir, { recursive: true, force: true });
    }
  }
});

test('a request that asks for the network gets it past the worker; one that does not, the cache', async (t) => {
  if (!server.nginx) { t.skip('served by nginx only under tests/web/run'); return; }
  const wasm = hashedFile('lockertrade', '.wasm');
  const b = await launchBrowser();
  try {
    const p = await controlledPage(b);
    const asked = async (cache) => {
      const before = accessLog().length;
      const status = await p.page.evaluate(async ([f, mode]) => (await fetch(f, { cache: mode })).status, [wasm, cache]);
      assert.equal(status, 200, cache);
      return accessLog().slice(before).filter((line) => line.includes(`"GET /${wasm} `)).length;
    };
    assert.deepEqual({ default: await asked('default'), 'force-cache': await asked('force-cache'),
      reload: await asked('reload'), 'no-cache': await asked('no-cache'), 'no-store': await asked('no-store') },
    { default: 0, 'force-cache': 0, reload: 1, 'no-cache': 1, 'no-store': 1 });
    assert.deepEqual(p.errors, []);
  } finally {
    await b.close();
  }
});

test("a page whose module did not load says so and plays after its Try again", async (t) => {
  if (!server.nginx) { t.skip('served by nginx only under tests/web/run'); return; }
  const screen = hashedFile('screen', '.js');
  const cases = [
    { what: 'no worker yet, the module missing on the server', worker: false },
    { what: "the worker's copy damaged and the server's missing", worker: true },
  ];
  for (const c of cases) {
    const dir = copyOfSite();
    const b = await launchBrowser();
    try {
      await whileServing(dir, async () => {
        let p;
        if (c.worker) {
          p = await controlledPage(b);
          writeFileSync(path.join(dir, 'other.js'), readFileSync(path.join(siteDir, hashedFile('beep', '.js'))));
          await replaceInCache(p, cacheName(), screen, 'other.js');
          rmSync(path.join(dir, screen));
          const cdp = await b.context.newCDPSession(p.page);
          await cdp.send('Network.clearBrowserCache');  // no sound copy anywhere
          await p.reloadAsNew();
        } else {
          rmSync(path.join(dir, screen));
          p = await Player.open(b.context, server.url);
        }
        const link = p.page.getByRole('link', { name: 'Try again' });
        await link.waitFor({ state: 'visible', timeout: 30000 });
        assert.match(await p.page.textContent('#page-start'), /If it does not start/, c.what);
        assert.equal(await p.page.evaluate(() => document.body.dataset.state), undefined, c.what);
        cpSync(path.join(siteDir, screen), path.join(dir, screen));  // the server mended
        await Promise.all([p.page.waitForEvent('load'), link.click()]);
        await p.startGame();
        assert.equal(await p.page.isVisible('#page-start'), false, c.what);
        assert.deepEqual(p.errors.filter((e) => !/404|Failed to (load|fetch)|request failed|not found|does not provide/i.test(e)), [], c.what);
      });
    } finally {
      await b.close();
      rmSync(dir, { recursive: true, force: true });
    }
  }
});
