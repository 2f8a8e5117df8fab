import { chromium } from '/work/wt-18/tests/web/node_modules/playwright-core/index.mjs';
import { serveSite } from '/work/wt-18/tests/web/harness.mjs';
import { Player } from '/work/wt-18/tests/web/player.mjs';
import { mkdtempSync } from 'node:fs';
import { inflateSync } from 'node:zlib';
const server = await serveSite();
const ratio = Number(process.argv[2]);
const context = await chromium.launchPersistentContext(mkdtempSync('/tmp/prof'), { executablePath: '/usr/bin/chromium', headless: true, viewport: null,
  args: ['--headless', '--disable-gpu', '--no-sandbox', '--window-size=1024,800', `--force-device-scale-factor=${ratio}`] });
const page = await context.newPage();
await page.goto(server.url);
const p = new Player(page);
await p.startGame();
await page.waitForTimeout(300);
const cdp = await context.newCDPSession(page);
const info = await page.evaluate(() => { const c = document.getElementById('screen'); const r = c.getBoundingClientRect(); const d = c.getContext('2d').getImageData(0,0,720,400).data; return { r: [r.left*devicePixelRatio, r.top*devicePixelRatio, r.width*devicePixelRatio, r.height*devicePixelRatio], img: Array.from(d) }; });
const { data } = await cdp.send('Page.captureScreenshot', { format: 'png' });
// decode via imagemagick
import { execFileSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';
writeFileSync('/tmp/f4.png', Buffer.from(data, 'base64'));
const raw = execFileSync('convert', ['/tmp/f4.png', 'rgb:-'], { maxBuffer: 1e9 });
const W = Number(execFileSync('identify', ['-format', '%w', '/tmp/f4.png']));
const [x0, y0, w, h] = info.r.map(Math.round);
console.log(info.r);
const src = (sx, sy) => (info.img[(sy*720+sx)*4] << 16) | (info.img[(sy*720+sx)*4+1] << 8) | info.img[(sy*720+sx)*4+2];
const counts = {};
for (const oy of [-1,0,1]) for (const ox of [-1,0,1]) { let bad = 0;
  for (let y = 0; y < h; ++y) for (let x = 0; x < w; ++x) {
    const sy = Math.min(399, Math.max(0, Math.floor(((y + oy + 0.5) * 400) / h))); const sx = Math.min(719, Math.max(0, Math.floor(((x + ox + 0.5) * 720) / w)));
    const i = ((y0+y)*W + x0 + x)*3; const v = (raw[i] << 16) | (raw[i+1] << 8) | raw[i+2];
    if (v !== src(sx, sy)) ++bad; }
  counts[`${ox},${oy}`] = bad; }
console.log(JSON.stringify(counts));
await context.close(); server.close();
