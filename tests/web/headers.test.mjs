// The security headers that nginx sends with the site (web/nginx.conf), against the
// page's own policy: on every file and on an error, the content security policy with
// frame-ancestors, no referrer, no powerful feature but full screen for the page itself,
// the cross-origin policies, no sniffing, no HSTS over plain HTTP, and the font's licence
// as text the browser shows; a page of another origin that frames the game is refused.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import { createServer, request } from 'node:http';
import path from 'node:path';
import { serveSite, launchBrowser, siteDir } from './harness.mjs';
import { Player } from './player.mjs';

let server;
let browser;
before(async () => { server = await serveSite(); browser = await launchBrowser(); });
after(async () => { await browser?.close(); server?.close(); });

function get(url) {
  return new Promise((resolve, reject) => {
    request(url, (response) => {
      response.resume();
      response.on('end', () => resolve({ status: response.statusCode, headers: response.headers }));
    }).on('error', reject).end();
  });
}

const hashedFile = (base, ext) => readdirSync(siteDir).find((f) => f.startsWith(`${base}.`) && f.endsWith(ext));
const pagePolicy = () => /http-equiv="Content-Security-Policy"\s+content="([^"]+)"/.exec(readFileSync(path.join(siteDir, 'index.html'), 'utf8'))[1];

test('every response carries the security headers; the licence is text', async (t) => {
  if (!server.nginx) { t.skip('served by nginx only under tests/web/run'); return; }
  const policy = pagePolicy();
  for (const directive of ["object-src 'none'", "base-uri 'none'", "form-action 'none'", "style-src 'self';"]) {
    assert.ok(policy.includes(directive), `the page's policy lacks ${directive}`);
  }
  assert.ok(!policy.includes('unsafe-inline'), 'inline styles or scripts allowed');
  assert.ok(!policy.includes('frame-ancestors'), 'frame-ancestors in a <meta>, where browsers ignore it');
  const expected = {
    'content-security-policy': `${policy}; frame-ancestors 'none'`,
    'x-frame-options': 'DENY',
    'referrer-policy': 'no-referrer',
    'cross-origin-opener-policy': 'same-origin',
    'cross-origin-embedder-policy': 'require-corp',
    'cross-origin-resource-policy': 'same-origin',
    'x-content-type-options': 'nosniff',
    'x-permitted-cross-domain-policies': 'none',
  };
  const files = ['', 'index.html', 'manifest.webmanifest', 'service_worker.js', hashedFile('lockertrade', '.wasm'),
    hashedFile('page', '.js'), hashedFile('page', '.css'), hashedFile('icon-192', '.png'),
    hashedFile('font-licence', '.txt'), 'lockertrade.0123456789.wasm'];
  for (const file of files) {
    const r = await get(server.url + file);
    assert.equal(r.status, file.includes('0123456789') ? 404 : 200, file);
    for (const [name, value] of Object.entries(expected)) assert.equal(r.headers[name], value, `${file}: ${name}`);
    const permissions = r.headers['permissions-policy'].split(/,\s*/);
    assert.ok(permissions.includes('fullscreen=(self)'), `${file}: full screen`);
    for (const feature of ['camera', 'microphone', 'geolocation', 'payment', 'usb']) {
      assert.ok(permissions.includes(`${feature}=()`), `${file}: ${feature} allowed`);
    }
    assert.equal(r.headers['strict-transport-security'], undefined, `${file}: HSTS over plain HTTP`);
  }
  const licence = await get(server.url + hashedFile('font-licence', '.txt'));
  assert.equal(licence.headers['content-type'], 'text/plain; charset=utf-8');
  assert.equal(licence.headers['content-disposition'], undefined);
});

test('another origin cannot frame the game; the page itself may go full screen and use nothing else', async (t) => {
  if (!server.nginx) { t.skip('served by nginx only under tests/web/run'); return; }
  // A page of another origin on this machine (another port) with the game in a frame.
  const framing = createServer((req, res) => res.writeHead(200, { 'content-type': 'text/html' })
    .end(`<!doctype html><iframe src="${server.url}" width="800" height="600"></iframe>`));
  await new Promise((resolve) => framing.listen(0, '127.0.0.1', resolve));
  const page = await browser.context.newPage();
  try {
    const refused = page.waitForEvent('requestfailed', { predicate: (r) => r.url() === server.url, timeout: 30000 });
    await page.goto(`http://127.0.0.1:${framing.address().port}/`);
    assert.equal((await refused).failure().errorText, 'net::ERR_BLOCKED_BY_RESPONSE');
    const frame = page.frames().find((f) => f !== page.mainFrame());
    assert.equal(await frame.evaluate(() => document.getElementById('screen-box') !== null), false, 'the game ran in a frame');
  } finally {
    await page.close();
    framing.close();
  }

  const p = await Player.open(browser.context, server.url);
  await p.watchTitle();
  const allowed = await p.page.evaluate(() => {
    const policy = document.permissionsPolicy ?? document.featurePolicy;
    return Object.fromEntries(['fullscreen', 'camera', 'microphone', 'geolocation', 'clipboard-read']
      .map((f) => [f, policy.allowsFeature(f)]));
  });
  assert.deepEqual(allowed, { fullscreen: true, camera: false, microphone: false, geolocation: false, 'clipboard-read': false });
  assert.deepEqual(p.errors, []);
  await p.page.close();
});
