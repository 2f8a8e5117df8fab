// What the web edition costs in headless Chromium, printed as figures: the first load's
// requests and response bytes on the wire through the tree's nginx (the service
// worker's included), the bytes of the page (html, js, wasm, font; raw and gzip -9),
// page load to the first banner frame, script and task time over 10 s idle at the main
// menu and 10 s in a line input after a beep (DevTools performance metrics), the CPU of
// every browser process over those 10 s against a blank page in the same run
// (SystemInfo.getProcessInfo), key press to painted frame, memory (wasm memory, JS
// heap, the canvas's backing store), and the processes' memory at two window sizes.
//
// Needs the built site and the browser tests' playwright-core: run tests/web/run first.
// No figure is asserted. LT_WEB_SITE names another built site; --bytes prints the bytes
// alone.
import { readFileSync } from 'node:fs';
import { gzipSync } from 'node:zlib';
import path from 'node:path';
import { serveSite, launchBrowser, siteDir, startNginx } from '../tests/web/harness.mjs';
import { Player } from '../tests/web/player.mjs';
import { chromium } from '../tests/web/node_modules/playwright-core/index.mjs';

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const kb = (bytes) => `${(bytes / 1024).toFixed(1)} KB`;

// Watches the page from before its first script: when the screen's text changes, the
// key presses, the frames, and the program's wasm memory.
function watch() {
  window.lt = { firstBanner: 0, keyAt: 0, keyFrame: 0, paints: [], frame: 0, memories: [] };
  const instantiate = WebAssembly.instantiate;
  WebAssembly.instantiate = async (...args) => {
    const result = await instantiate.apply(WebAssembly, args);
    const instance = result.instance ?? result;
    for (const value of Object.values(instance.exports)) {
      if (value instanceof WebAssembly.Memory) window.lt.memories.push(value);
    }
    return result;
  };
  window.addEventListener('keydown', () => { window.lt.keyAt = performance.now(); window.lt.keyFrame = window.lt.frame; }, true);
  document.addEventListener('DOMContentLoaded', () => {
    const text = document.getElementById('screen-text');
    new MutationObserver(() => {
      const now = performance.now();
      if (!window.lt.firstBanner && text.textContent.includes('ZORBLAX')) window.lt.firstBanner = now;
      if (window.lt.keyAt) {
        window.lt.paints.push({ ms: now - window.lt.keyAt, frames: window.lt.frame - window.lt.keyFrame });
        window.lt.keyAt = 0;
      }
    }).observe(text, { childList: true, characterData: true, subtree: true });
  });
}

// A frame counter, only on the page that measures key presses.
function countFrames() {
  const tick = () => { ++window.lt.frame; requestAnimationFrame(tick); };
  requestAnimationFrame(tick);
}

async function pageBytes(context, url) {
  const page = await context.newPage();
  const files = new Set();
  page.on('request', (r) => files.add(new URL(r.url()).pathname));
  await page.goto(url);
  await new Player(page).watchTitle();
  await page.close();
  let raw = 0;
  let gzip = 0;
  const lines = [];
  for (const name of [...files].sort()) {
    const local = name === '/' ? 'index.html' : name.slice(1);
    const body = readFileSync(path.join(siteDir, local));
    const packed = gzipSync(body, { level: 9 }).length;
    raw += body.length;
    gzip += packed;
    lines.push(`  ${local.padEnd(18)} ${kb(body.length).padStart(9)} raw ${kb(packed).padStart(9)} gzip`);
  }
  return { raw, gzip, lines };
}

// The first visit through the tree's nginx, in a fresh profile, until the service
// worker has kept the build: every request the access log shows, with the bytes of its
// response body on the wire (compressed as sent).
async function firstLoad() {
  const nginx = await startNginx();
  const browser = await launchBrowser();
  const logLines = () => readFileSync(nginx.accessLog, 'utf8').split('\n').filter(Boolean);
  const before = logLines().length;  // nginx's own start
  try {
    const page = await browser.context.newPage();
    await page.goto(nginx.url);
    await new Player(page).watchTitle();
    await page.evaluate(() => navigator.serviceWorker.ready);
    await sleep(1000);  // the log written
    const requests = logLines().slice(before).map((line) => {
      const m = /"GET (\S+) [^"]*" (\d{3}) (\d+)/.exec(line);
      return m ? { path: m[1], status: Number(m[2]), bytes: Number(m[3]) } : null;
    }).filter(Boolean);
    return requests;
  } finally {
    await browser.close();
    await nginx.close();
  }
}

async function loadToBanner(context, url, runs = 5) {
  const times = [];
  for (let i = 0; i < runs; ++i) {
    const page = await context.newPage();
    await page.addInitScript(watch);
    await page.goto(url);
    await page.waitForFunction(() => window.lt.firstBanner > 0, null, { timeout: 30000 });
    times.push(await page.evaluate(() => window.lt.firstBanner));
    await page.close();
  }
  return times;
}

async function idleAndMemory(context, url) {
  const page = await context.newPage();
  await page.addInitScript(watch);
  await page.goto(url);
  const p = new Player(page);
  await p.startGame();
  await new Promise((resolve) => setTimeout(resolve, 1000));  // let the last frame settle
  const cdp = await context.newCDPSession(page);
  await cdp.send('Performance.enable');
  const metric = async () => Object.fromEntries((await cdp.send('Performance.getMetrics')).metrics.map((m) => [m.name, m.value]));
  const before = await metric();
  await new Promise((resolve) => setTimeout(resolve, 10000));
  const after = await metric();
  await cdp.send('HeapProfiler.collectGarbage');
  const heap = await cdp.send('Runtime.getHeapUsage');
  const wasm = await page.evaluate(() => window.lt.memories.reduce((sum, m) => sum + m.buffer.byteLength, 0));
  const canvas = await page.evaluate(() => [...document.querySelectorAll('canvas')].reduce((sum, c) => sum + c.width * c.height * 4, 0));
  await page.close();
  const ms = (name) => (after[name] - before[name]) * 1000;
  return { script: ms('ScriptDuration'), task: ms('TaskDuration'), layouts: after.LayoutCount - before.LayoutCount, wasm, heap: heap.usedSize, canvas };
}

// The CPU time of every process of the browser, by its kind, in ms.
async function processTimes(browserSession) {
  const { processInfo } = await browserSession.send('SystemInfo.getProcessInfo');
  return processInfo.map((p) => ({ key: `${p.type} ${p.id}`, type: p.type, ms: p.cpuTime * 1000 }));
}

// The CPU each kind of process spent over the whole of `during` (ms by kind).
async function cpuOver(browserSession, during) {
  const before = new Map((await processTimes(browserSession)).map((p) => [p.key, p.ms]));
  await during();
  const spent = {};
  for (const p of await processTimes(browserSession)) spent[p.type] = (spent[p.type] ?? 0) + p.ms - (before.get(p.key) ?? 0);
  return spent;
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// 10 s with only a blank page open; then, with only the game open, 10 s of a line input
// that has just beeped (cursor up is refused with a beep), and 10 s at the main menu
// after it: the CPU of every process, and the game page's script and task time.
async function afterBeep(context, browserSession, url) {
  const blank = await context.newPage();
  await blank.goto('about:blank');
  await sleep(1000);
  const idleBlank = await cpuOver(browserSession, () => sleep(10000));
  await blank.close();

  const page = await context.newPage();
  await page.goto(url);
  const p = new Player(page);
  await p.startGame();
  await p.select(2);
  await p.until('buy prompt', (s) => s.rows[16] === 'What would you like to buy?');
  await p.press('ArrowUp');  // refused in a line input: a beep
  await sleep(1000);  // the tone has ended
  const cdp = await context.newCDPSession(page);
  await cdp.send('Performance.enable');
  const metric = async () => Object.fromEntries((await cdp.send('Performance.getMetrics')).metrics.map((m) => [m.name, m.value]));
  let before = await metric();
  const inputCpu = await cpuOver(browserSession, () => sleep(10000));
  let after = await metric();
  const ms = (name) => (after[name] - before[name]) * 1000;
  const input = { cpu: inputCpu, script: ms('ScriptDuration'), task: ms('TaskDuration') };
  await p.type('8\r');  // back to the main menu
  await p.awaitMainScreen(1);
  await sleep(1000);
  before = await metric();
  const menuCpu = await cpuOver(browserSession, () => sleep(10000));
  after = await metric();
  const menu = { cpu: menuCpu, script: ms('ScriptDuration'), task: ms('TaskDuration') };
  await page.close();
  return { idleBlank, input, menu };
}

// A second DevTools connection to the same browser, for the browser-wide domains.
async function browserSessionOf(profileDir) {
  const port = readFileSync(path.join(profileDir, 'DevToolsActivePort'), 'utf8').split('\n')[0];
  const remote = await chromium.connectOverCDP(`http://127.0.0.1:${port}`);
  return { session: await remote.newBrowserCDPSession(), close: () => remote.close() };
}

// The resident memory of the renderer and GPU processes (MB, by kind) with a page in a
// window of each size: the game at its main menu, or a blank page (game = false).
async function memoryAtSizes(context, browserSession, url, sizes, game) {
  const page = await context.newPage();
  await page.goto(game ? url : 'about:blank');
  if (game) await new Player(page).startGame();
  const resident = async () => {
    const mb = {};
    for (const { type, key } of await processTimes(browserSession)) {
      if (type !== 'renderer' && type !== 'GPU') continue;
      const status = readFileSync(`/proc/${key.split(' ')[1]}/status`, 'utf8');
      mb[type] = (mb[type] ?? 0) + Number(status.match(/VmRSS:\s+(\d+)/)[1]) / 1024;
    }
    return mb;
  };
  const out = [];
  for (const [width, height] of sizes) {
    await page.setViewportSize({ width, height });
    await page.screenshot({ clip: { x: 0, y: 0, width: 10, height: 10 } });  // a frame at the size
    await sleep(1000);
    out.push({ size: `${width}x${height}`, mb: await resident() });
  }
  await page.close();
  return out.map((x) => `${x.size} ${Object.entries(x.mb).map(([k, v]) => `${k} ${v.toFixed(0)}`).join(' + ')} MB`).join(', ');
}

const byKind = (spent) => Object.entries(spent).sort().map(([k, v]) => `${k} ${v.toFixed(0)}`).join(', ');
const total = (spent) => Object.values(spent).reduce((a, b) => a + b, 0);

async function keyToFrame(context, url, moves = 30) {
  const page = await context.newPage();
  await page.addInitScript(watch);
  await page.addInitScript(countFrames);
  await page.goto(url);
  const p = new Player(page);
  await p.startGame();
  await p.press('ArrowDown');  // the first press shows line 1 again
  await p.awaitMainScreen(1);
  const all = [];
  // Down to line 8 and up to line 1, again and again; a press that changes nothing (the
  // menu shows the same line twice at its turns) paints nothing and is not counted.
  for (let i = 0; all.length < moves && i < 4 * moves; ++i) {
    await page.evaluate(() => { window.lt.paints = []; });
    await p.press(Math.floor(i / 8) % 2 === 0 ? 'ArrowDown' : 'ArrowUp');
    try {
      await page.waitForFunction(() => window.lt.paints.length > 0, null, { timeout: 1000 });
    } catch {
      continue;
    }
    all.push(...await page.evaluate(() => window.lt.paints));
  }
  await page.close();
  return all;
}

const requests = await firstLoad();
console.log('first load through web/nginx.conf, service worker included (response bodies on the wire):');
for (const r of requests) console.log(`  ${r.path.padEnd(32)} ${String(r.status)} ${kb(r.bytes).padStart(9)}`);
const fetchedTwice = [...new Set(requests.map((r) => r.path))].filter((p) => requests.filter((r) => r.path === p && r.bytes > 0).length > 1);
console.log(`  total              ${kb(requests.reduce((n, r) => n + r.bytes, 0)).padStart(9)} in ${requests.length} requests` +
  `; fetched twice: ${fetchedTwice.length === 0 ? 'none' : fetchedTwice.join(', ')} (target at most 85 KB)`);

const server = await serveSite();
const browser = await launchBrowser({ remoteDebugging: true });
try {
  const bytes = await pageBytes(browser.context, server.url);
  console.log('page bytes (every file the page loads):');
  for (const line of bytes.lines) console.log(line);
  console.log(`  total              ${kb(bytes.raw).padStart(9)} raw ${kb(bytes.gzip).padStart(9)} gzip -9   (target at most 75 KB)`);
  if (process.argv.includes('--bytes')) process.exit(0);  // the bytes only

  const loads = await loadToBanner(browser.context, server.url);
  console.log(`page load to the first banner frame: median ${median(loads).toFixed(1)} ms of ${loads.map((t) => t.toFixed(0)).join(', ')} (target < 200 ms)`);

  const idle = await idleAndMemory(browser.context, server.url);
  console.log(`10 s idle at the main menu: ${idle.script.toFixed(1)} ms script, ${idle.task.toFixed(1)} ms of all tasks, ${idle.layouts} layouts (target 0 ms script)`);
  console.log(`memory: wasm ${kb(idle.wasm)} + JS heap ${kb(idle.heap)} + canvas ${kb(idle.canvas)} = ${((idle.wasm + idle.heap + idle.canvas) / 1048576).toFixed(2)} MB (target < 8 MB)`);

  const remote = await browserSessionOf(browser.profile);
  const beeped = await afterBeep(browser.context, remote.session, server.url);
  const sizes = [[1920, 1080], [8000, 8000]];
  const gameSizes = await memoryAtSizes(browser.context, remote.session, server.url, sizes, true);
  const blankSizes = await memoryAtSizes(browser.context, remote.session, server.url, sizes, false);
  await remote.close();
  console.log(`resident memory of all renderer and GPU processes, by window size: the game ${gameSizes}; a blank page ${blankSizes}`);
  const { input, menu, idleBlank } = beeped;
  console.log(`10 s in a line input after a beep: ${input.script.toFixed(1)} ms script, ${input.task.toFixed(1)} ms of all the tab's tasks (target 0 ms script)`);
  console.log(`  CPU of the browser's processes: ${total(input.cpu).toFixed(0)} ms (${byKind(input.cpu)})`);
  console.log(`10 s at the main menu after it: ${menu.script.toFixed(1)} ms script, ${menu.task.toFixed(1)} ms of all the tab's tasks`);
  console.log(`  CPU of the browser's processes: ${total(menu.cpu).toFixed(0)} ms (${byKind(menu.cpu)})`);
  console.log(`10 s of a blank page instead: CPU ${total(idleBlank).toFixed(0)} ms (${byKind(idleBlank)})`);

  const paints = await keyToFrame(browser.context, server.url);
  const ms = paints.map((x) => x.ms);
  const next = paints.filter((x) => x.frames <= 1).length;
  console.log(`key press to painted frame (${paints.length} highlight moves): median ${median(ms).toFixed(1)} ms, max ${Math.max(...ms).toFixed(1)} ms; ` +
    `${next} of ${paints.length} painted in the first animation frame after the key (target within one frame)`);
} finally {
  await browser.close();
  server.close();
}
