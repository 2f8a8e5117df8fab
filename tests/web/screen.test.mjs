// The screen's pixels in the browser: the canvas's backing store holds exactly the
// image that the screen font's table and the presented cells give (title, main menu, a
// line input, the map); on screenshots at three window sizes and pixel ratios 1 and 2
// every pixel of the screen is a palette colour, placed by nearest-neighbour scaling,
// in a 4:3 box of whole device pixels that follows a change of the ratio; the cursor's
// rows and blink; blinking cells; the banner held steady for reduced motion. Every
// sample names the frame it reads.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { inflateSync } from 'node:zlib';
import { serveSite, launchBrowser, setWindowSize, spaces, loadScreenModule } from './harness.mjs';
import { Player } from './player.mjs';
import { GLYPHS } from '../../web/screen_font.js';

// The PC's 16 colours, as the text mode shows them.
const PC_COLOURS = [
  0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
  0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
];
const PALETTE_SET = new Set(PC_COLOURS);
const hex = (v) => '#' + v.toString(16).padStart(6, '0').toUpperCase();

// The 720x400 image of 80x25 cells (code | attribute << 8): 9x16 cells, the ninth column
// a copy of the eighth for codes 0xC0..0xDF, blinking cells in their visible state.
function expectedImage(cells) {
  const image = new Uint32Array(720 * 400);
  cells.forEach((word, i) => {
    const code = word & 0xFF;
    const fg = PC_COLOURS[(word >> 8) & 0x0F];
    const bg = PC_COLOURS[(word >> 12) & 0x07];
    const x0 = (i % 80) * 9;
    const y0 = Math.floor(i / 80) * 16;
    for (let y = 0; y < 16; ++y) {
      const bits = GLYPHS[code * 16 + y];
      for (let x = 0; x < 9; ++x) {
        const on = x < 8 ? (bits >> (7 - x)) & 1 : code >= 0xC0 && code <= 0xDF && (bits & 1);
        image[(y0 + y) * 720 + x0 + x] = on ? fg : bg;
      }
    }
  });
  return image;
}

// The screen's text rows (trailing spaces dropped) and cursor, as the Player reads them.
function screenOf({ text, cursor, state }) {
  const rows = text.split('\n').map((r) => r.replace(/\s+$/, ''));
  while (rows.length < 25) rows.push('');
  const [row, column] = (cursor || '0,0').split(',').map(Number);
  return { rows, cursor: cursor ? { row, column } : null, state };
}

// The canvas's backing store, the cells of the frame it shows, and that frame's text,
// all read in one task of the page.
async function snapshot(page) {
  const s = await page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let binary = '';
    for (let i = 0; i < data.length; i += 0x8000) binary += String.fromCharCode(...data.subarray(i, i + 0x8000));
    const text = document.getElementById('screen-text');
    return { ...window.ltScreen.describeScreen(), width: canvas.width, height: canvas.height,
      pixels: btoa(binary), text: text.textContent, cursor: text.dataset.cursor };
  });
  const rgba = Buffer.from(s.pixels, 'base64');
  const image = new Uint32Array(s.width * s.height);
  for (let i = 0; i < image.length; ++i) image[i] = (rgba[4 * i] << 16) | (rgba[4 * i + 1] << 8) | rgba[4 * i + 2];
  return { ...s, image, screen: screenOf(s) };
}

async function snapshotWhen(page, what, check) {
  const end = Date.now() + 30000;
  for (;;) {
    const s = await snapshot(page);
    if (check(s.screen)) return s;
    if (Date.now() > end) throw new Error(`no ${what} on\n${s.screen.rows.join('\n')}`);
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

function assertImageOfCells(s, what) {
  assert.equal(`${s.width}x${s.height}`, '720x400', `${what}: the backing store`);
  const expected = expectedImage(s.cells);
  for (let i = 0; i < expected.length; ++i) {
    if (s.image[i] !== expected[i]) {
      const x = i % 720;
      const y = Math.floor(i / 720);
      assert.fail(`${what}, frame ${s.frame}: pixel ${x},${y} (cell ${Math.floor(y / 16) + 1},${Math.floor(x / 9) + 1}) ` +
        `is ${hex(s.image[i])}, the font and the cells give ${hex(expected[i])}`);
    }
  }
}

const attributeAt = (s, row, column) => (s.cells[(row - 1) * 80 + column - 1] >> 8) & 0xFF;

// ---- Screenshots: device pixels through the DevTools protocol. ----------------------

// A PNG of 8-bit RGB or RGBA, not interlaced, as Chromium writes them.
function decodePng(png) {
  let at = 8;
  let width = 0;
  let height = 0;
  let channels = 0;
  const chunks = [];
  while (at < png.length) {
    const length = png.readUInt32BE(at);
    const type = png.toString('latin1', at + 4, at + 8);
    const body = png.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      channels = { 2: 3, 6: 4 }[body[9]];
      if (body[8] !== 8 || !channels || body[12] !== 0) throw new Error('unexpected PNG format');
    } else if (type === 'IDAT') {
      chunks.push(body);
    }
    at += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(chunks));
  const stride = width * channels;
  const out = new Uint32Array(width * height);
  let previous = new Uint8Array(stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = Uint8Array.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let i = 0; i < stride; ++i) {
      const a = i >= channels ? line[i - channels] : 0;
      const b = previous[i];
      const c = i >= channels ? previous[i - channels] : 0;
      const p = a + b - c;
      const predictor = [0, a, b, (a + b) >> 1,
        Math.abs(p - a) <= Math.abs(p - b) && Math.abs(p - a) <= Math.abs(p - c) ? a : Math.abs(p - b) <= Math.abs(p - c) ? b : c][filter];
      line[i] = (line[i] + predictor) & 0xFF;
    }
    for (let x = 0; x < width; ++x) {
      out[y * width + x] = (line[x * channels] << 16) | (line[x * channels + 1] << 8) | line[x * channels + 2];
    }
    previous = line;
  }
  return { width, height, pixels: out };
}

// Waits until the screen is laid out for the window's size and ratio: returns the
// canvas's box and its area in device pixels.
async function laidOut(page, ratio) {
  return page.waitForFunction((r) => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => {
    if (window.devicePixelRatio !== r) { resolve(null); return; }
    const c = document.getElementById('screen').getBoundingClientRect();
    const a = document.getElementById('screen-box').getBoundingClientRect();
    const box = window.ltScreen.describeScreen().box;
    const same = Math.abs(c.width * r - box.width) < 0.01 && Math.abs(c.height * r - box.height) < 0.01;
    resolve(same ? { x: c.left * r, y: c.top * r, w: c.width * r, h: c.height * r, areaW: a.width * r, areaH: a.height * r } : null);
  }))), ratio, { timeout: 30000 }).then((h) => h.jsonValue());
}

// A page of the game in a browser whose screen has `ratio` device pixels per CSS pixel,
// in a window of the given CSS size; fn(page, cdp, size(width, height)).
async function onScreenOfRatio(ratio, fn) {
  const own = await launchBrowser({ deviceScaleFactor: ratio });
  try {
    const p = await Player.open(own.context, server.url);
    const cdp = await own.context.newCDPSession(p.page);
    await loadScreenModule(p.page);
    const size = async (width, height) => {
      await setWindowSize(own.context, p.page, width, height);
      return laidOut(p.page, ratio);
    };
    await fn(p, cdp, size);
    assert.deepEqual(p.errors, []);
  } finally {
    await own.close();
  }
}

// The ratio as DevTools emulates it, at a CSS size (for a change of the ratio).
async function emulate(page, cdp, width, height, ratio) {
  await cdp.send('Emulation.setDeviceMetricsOverride', { width, height, deviceScaleFactor: ratio, mobile: false });
  return laidOut(page, ratio);
}

async function screenshot(cdp) {
  const { data } = await cdp.send('Page.captureScreenshot', { format: 'png', captureBeyondViewport: false });
  return decodePng(Buffer.from(data, 'base64'));
}

// The box is 4:3 and whole device pixels, fills its area, and every device pixel in it
// is the backing store's pixel that nearest-neighbour scaling puts there (give or take
// one source pixel where the rounding of a boundary falls either way).
function assertScaledScreen(shot, box, s, what) {
  for (const v of [box.x, box.y, box.w, box.h]) assert.ok(Math.abs(v - Math.round(v)) < 0.01, `${what}: ${JSON.stringify(box)} not whole device pixels`);
  const [x0, y0, w, h] = [box.x, box.y, box.w, box.h].map(Math.round);
  assert.equal(w * 3, h * 4, `${what}: ${w}x${h} is not 4:3`);
  assert.ok(w >= box.areaW - 4 || h >= box.areaH - 3, `${what}: ${w}x${h} does not fill ${box.areaW}x${box.areaH}`);
  assert.ok(x0 + w <= shot.width && y0 + h <= shot.height, `${what}: the screenshot ${shot.width}x${shot.height} holds the box`);
  for (let y = 0; y < h; ++y) {
    const sy = Math.floor(((y + 0.5) * 400) / h);
    for (let x = 0; x < w; ++x) {
      const v = shot.pixels[(y0 + y) * shot.width + x0 + x];
      if (!PALETTE_SET.has(v)) assert.fail(`${what}: device pixel ${x},${y} of the screen is ${hex(v)}, not a palette colour`);
      const sx = Math.floor(((x + 0.5) * 720) / w);
      let near = false;
      for (let dy = -1; dy <= 1 && !near; ++dy) {
        for (let dx = -1; dx <= 1 && !near; ++dx) {
          const px = Math.min(719, Math.max(0, sx + dx));
          const py = Math.min(399, Math.max(0, sy + dy));
          near = s.image[py * 720 + px] === v;
        }
      }
      if (!near) assert.fail(`${what}: device pixel ${x},${y} is ${hex(v)}, not what source pixel ${sx},${sy} shows`);
    }
  }
}

// The first device pixel of a box that shows a source pixel, by nearest-neighbour scaling.
const deviceStart = (source, size, device) => Math.ceil((source * device) / size - 0.5);

// The device pixels of a cell's rectangle (row, column 1-based) in a box; line(n) and
// column(n): where its scan line or pixel column n starts, from the cell's top or left.
function cellRect(box, row, column) {
  const w = Math.round(box.w);
  const h = Math.round(box.h);
  const y0 = Math.round(box.y) + deviceStart((row - 1) * 16, 400, h);
  const x0 = Math.round(box.x) + deviceStart((column - 1) * 9, 720, w);
  return {
    x0, x1: Math.round(box.x) + deviceStart(column * 9, 720, w),
    y0, y1: Math.round(box.y) + deviceStart(row * 16, 400, h),
    line: (n) => Math.round(box.y) + deviceStart((row - 1) * 16 + n, 400, h) - y0,
    column: (n) => Math.round(box.x) + deviceStart((column - 1) * 9 + n, 720, w) - x0,
  };
}

// The rows of a cell in which every pixel has the colour, as offsets from its top.
function rowsOf(shot, rect, colour) {
  const rows = [];
  for (let y = rect.y0; y < rect.y1; ++y) {
    let all = true;
    for (let x = rect.x0; x < rect.x1; ++x) all &&= shot.pixels[y * shot.width + x] === colour;
    if (all) rows.push(y - rect.y0);
  }
  return rows;
}

// A cell's rectangle less its edge pixels, where the rounding of two scalings may differ.
const inset = (r) => ({ x0: r.x0 + 1, x1: r.x1 - 1, y0: r.y0 + 1, y1: r.y1 - 1 });

function coloursOf(shot, rect) {
  const set = new Set();
  for (let y = rect.y0; y < rect.y1; ++y) {
    for (let x = rect.x0; x < rect.x1; ++x) set.add(hex(shot.pixels[y * shot.width + x]));
  }
  return [...set].sort();
}

// The animated image of an element's background: its frames' delays in ms.
async function imageDelays(page, id) {
  const url = await page.evaluate((which) => getComputedStyle(document.getElementById(which)).backgroundImage, id);
  const bytes = Buffer.from(url.match(/base64,([^")]*)/)[1], 'base64');
  const delays = [];
  if (bytes.toString('latin1', 0, 3) === 'GIF') {
    for (let i = 0; i + 5 < bytes.length; ++i) {  // graphic control extensions
      if (bytes[i] === 0x21 && bytes[i + 1] === 0xF9 && bytes[i + 2] === 4) delays.push(bytes.readUInt16LE(i + 4) * 10);
    }
  } else {
    for (let at = 8; at < bytes.length; at += 12 + bytes.readUInt32BE(at)) {
      if (bytes.toString('latin1', at + 4, at + 8) === 'fcTL') {
        delays.push((1000 * bytes.readUInt16BE(at + 8 + 20)) / bytes.readUInt16BE(at + 8 + 22));
      }
    }
  }
  return delays;
}

// Screenshots until both states of a blinking thing were seen; state(shot) names the
// state a screenshot shows, or fails on one that is neither. Returns a shot of each.
async function bothStates(cdp, state) {
  const seen = {};
  const end = Date.now() + 30000;
  while (!(seen.on && seen.off)) {
    if (Date.now() > end) throw new Error(`only ${Object.keys(seen)} seen`);
    const shot = await screenshot(cdp);
    seen[state(shot)] ??= shot;
  }
  return seen;
}

let server;
let browser;
before(async () => { server = await serveSite(); browser = await launchBrowser(); });
after(async () => { await browser?.close(); server?.close(); });

test('the canvas holds the image that the font and the cells give', async () => {
  const p = await Player.open(browser.context, server.url);
  await loadScreenModule(p.page);
  const title = await snapshotWhen(p.page, 'red banner', Player.showsBanner);
  assert.equal(attributeAt(title, 10, 24), 0x04, 'the banner is red on black');
  assertImageOfCells(title, 'the title');

  await p.until('introduction', Player.showsIntroduction);
  await p.press('F9');
  await p.awaitMainScreen(1);
  const menu = await snapshotWhen(p.page, 'main menu', (s) => p.showsMainScreen(s, 1));
  assert.equal(attributeAt(menu, 9, 29), 0x70, 'the highlight is black on light grey');
  assert.equal(attributeAt(menu, 10, 29), 0x07);
  assertImageOfCells(menu, 'the main menu');

  await p.select(2);
  await p.until('buy prompt', (s) => s.rows[16] === 'What would you like to buy?' && p.typingAt(s, 17, 29));
  await p.type('tv 4');
  const input = await snapshotWhen(p.page, 'typed answer', (s) => s.rows[16] === 'What would you like to buy? tv 4' && p.typingAt(s, 17, 33));
  assertImageOfCells(input, 'a line input');
  assert.deepEqual(p.errors, []);
});

test('the map: its box lines join across the cells', async () => {
  const p = await Player.open(browser.context, server.url);
  await loadScreenModule(p.page);
  await p.startGame();
  await p.select(4);
  await p.until('instruction screen', (s) => s.rows[10] === spaces(29) + 'USE THE NUMPAD ARROWS');
  await p.press('Enter');
  const map = await snapshotWhen(p.page, 'map', (s) => p.showsMap(s, 11, 40));
  assertImageOfCells(map, 'the map');
  // Row 2 is a line of 78 ─: its line's pixels are lit without a gap from cell to cell.
  const lit = [];
  for (let y = 16; y < 32; ++y) {
    if (map.image.subarray(y * 720, y * 720 + 78 * 9).every((v) => v === 0xAAAAAA)) lit.push(y - 16);
  }
  assert.ok(lit.length > 0, 'the map\'s top line is unbroken');
  assert.deepEqual(p.errors, []);
});

// Lit device pixels in a run along a line through the screenshot, from a start point.
function runLength(shot, x, y, dx, dy, colour) {
  let n = 0;
  while (shot.pixels[(y + n * dy) * shot.width + x + n * dx] === colour) ++n;
  return n;
}

test('screenshots: palette colours only, nearest-neighbour, 4:3 in whole device pixels', async () => {
  for (const ratio of [1, 2]) {
    await onScreenOfRatio(ratio, async (p, cdp, size) => {
      await p.startGame();
      const menu = await snapshotWhen(p.page, 'main menu', (s) => p.showsMainScreen(s, 1));
      for (const [width, height] of [[640, 480], [1024, 800], [1920, 1080]]) {
        const what = `${width}x${height} at ratio ${ratio}`;
        const box = await size(width, height);
        const shot = await screenshot(cdp);
        assert.equal(shot.width, width * ratio, `${what}: the screenshot is in device pixels`);
        assertScaledScreen(shot, box, menu, what);
        assert.ok(coloursOf(shot, cellRect(box, 9, 30)).includes('#AAAAAA'), `${what}: the highlight`);
        if (box.w < 720 || box.h < 400) continue;  // scaled down: strokes may thin
        // Each font pixel k or k+1 device pixels: the title box's two-pixel lines, seen.
        const kx = Math.floor(box.w / 720);
        const ky = Math.floor(box.h / 400);
        const top = cellRect(box, 3, 40);  // ─ lights scan lines 7 and 8
        const across = runLength(shot, (top.x0 + top.x1) >> 1, top.y0 + top.line(7), 0, 1, 0xAAAAAA);
        assert.ok(across >= 2 * ky && across <= 2 * ky + 2, `${what}: ─ is ${across} device rows, font pixels ${ky} or ${ky + 1}`);
        const side = cellRect(box, 4, 23);  // │ lights columns 3 and 4
        const down = runLength(shot, side.x0 + side.column(3), (side.y0 + side.y1) >> 1, 1, 0, 0xAAAAAA);
        assert.ok(down >= 2 * kx && down <= 2 * kx + 2, `${what}: │ is ${down} device columns, font pixels ${kx} or ${kx + 1}`);
      }
    });
  }
});

test('a change of the pixel ratio lays the screen out anew', async () => {
  const p = await Player.open(browser.context, server.url);
  const cdp = await browser.context.newCDPSession(p.page);
  await loadScreenModule(p.page);
  await p.startGame();
  const menu = await snapshotWhen(p.page, 'main menu', (s) => p.showsMainScreen(s, 1));
  // DevTools' emulation of a ratio tells the page nothing at the same CSS size, so the
  // width moves by a pixel with each ratio; the canvas keeps its 720x400.
  for (const [ratio, width] of [[0.25, 1023], [1, 1024], [2, 1023], [1, 1024]]) {
    const box = await emulate(p.page, cdp, width, 800, ratio);
    assertScaledScreen(await screenshot(cdp), box, menu, `${width}x800 at ratio ${ratio}`);
  }
  assert.equal(await p.page.evaluate(() => document.getElementById('screen').width), 720, 'the backing store keeps its size');
  await cdp.send('Emulation.clearDeviceMetricsOverride');
  assert.deepEqual(p.errors, []);
});

test("the cursor: the PC's underline on the cell's scan lines 13 and 14, blinking on and off", async () => {
  for (const ratio of [1, 2]) {
    await onScreenOfRatio(ratio, async (p, cdp, size) => {
      await p.startGame();
      await p.select(2);
      await p.until('buy prompt', (s) => s.rows[16] === 'What would you like to buy?' && p.typingAt(s, 17, 29));
      const box = await size(1024, 800);
      const delays = await imageDelays(p.page, 'screen-cursor');
      const period = delays.reduce((a, b) => a + b, 0);
      assert.ok(delays.length === 2 && period > 200 && period < 300, `about 4 Hz, on and off: ${delays}`);
      const rect = cellRect(box, 17, 29);
      const [top, bottom] = [rect.line(13), rect.line(15)];
      const underline = Array.from({ length: bottom - top }, (_, i) => top + i);
      // Every screenshot shows the cursor wholly on, on its rows, or wholly off.
      await bothStates(cdp, (shot) => {
        const lit = rowsOf(shot, rect, 0xAAAAAA);
        if (lit.length === 0) {
          assert.deepEqual(coloursOf(shot, rect), ['#000000'], `ratio ${ratio}: the cursor off`);
          return 'off';
        }
        assert.deepEqual(lit, underline, `ratio ${ratio}: the cursor's rows of the cell`);
        return 'on';
      });
      // The cursor follows the typing.
      await p.type('12');
      await p.until('typed answer', (s) => p.typingAt(s, 17, 31));
      await laidOut(p.page, ratio);
      const moved = await bothStates(cdp, (shot) => (rowsOf(shot, cellRect(box, 17, 31), 0xAAAAAA).length > 0 ? 'on' : 'off'));
      assert.equal(rowsOf(moved.on, cellRect(box, 17, 29), 0xAAAAAA).length, 0, 'no longer under column 29');
    });
  }
});

test('blinking cells: the glyph on and off at about 2 Hz, the background stays', async () => {
  const p = await Player.open(browser.context, server.url);
  const cdp = await browser.context.newCDPSession(p.page);
  await loadScreenModule(p.page);
  await p.startGame();  // the main menu waits without presenting: the frame below stays
  const frame = await p.page.evaluate(() => {
    const { cells, frame: painted } = window.ltScreen.describeScreen();
    cells[4 * 80 + 4] = 0x41 | (0x87 << 8);  // A, light grey blinking on black
    cells[4 * 80 + 5] = 0x42 | (0x9F << 8);  // B, white blinking on blue
    window.ltScreen.presentScreen(Uint32Array.from(cells), 0, 0, false);
    return painted + 1;
  });
  let s = await snapshot(p.page);
  while (s.frame < frame) s = await snapshot(p.page);  // the frame after the present
  assertImageOfCells(s, 'blinking cells, as the canvas holds them');
  await p.page.waitForFunction(() => document.getElementById('screen-blink').dataset.cells === '2');
  const box = await laidOut(p.page, 1);
  const delays = await imageDelays(p.page, 'screen-blink');
  const period = delays.reduce((a, b) => a + b, 0);
  assert.ok(delays.length === 2 && period > 400 && period < 550, `about 2 Hz, on and off: ${delays}`);
  const offImage = { image: expectedImage(s.cells.map((w, i) => (i === 4 * 80 + 4 ? 0x20 : i === 4 * 80 + 5 ? 0x1F20 : w))) };
  await bothStates(cdp, (shot) => {
    const a = coloursOf(shot, inset(cellRect(box, 5, 5)));
    const b = coloursOf(shot, inset(cellRect(box, 5, 6)));
    if (a.length === 1) {
      assert.deepEqual([a, b], [['#000000'], ['#0000AA']], 'A and B hidden, their backgrounds shown');
      assertScaledScreen(shot, box, offImage, 'the off state');
      return 'off';
    }
    assert.deepEqual([a, b], [['#000000', '#AAAAAA'], ['#0000AA', '#FFFFFF']], 'A and B shown');
    assertScaledScreen(shot, box, s, 'the on state');
    return 'on';
  });
  assert.deepEqual(p.errors, []);
});

// Every frame the page paints during the title, as the canvas shows it: the banner's
// cell 10,24 and whether the text shows the banner, recorded when the frame's number
// changes.
function recordFrames() {
  window.ltFrames = [];
  document.addEventListener('DOMContentLoaded', () => {
    const canvas = document.getElementById('screen');
    new MutationObserver(() => {
      const d = canvas.getContext('2d').getImageData(23 * 9 + 4, 9 * 16 + 8, 1, 1).data;
      const text = document.getElementById('screen-text').textContent;
      window.ltFrames.push({ frame: canvas.dataset.frame, red: d[0] === 0xAA && d[1] === 0 && d[2] === 0,
        banner: text.includes('ZORBLAX'), introduction: text.includes('Welcome the Lockertrade') });
    }).observe(canvas, { attributes: true, attributeFilter: ['data-frame'] });
  });
}

test('reduced motion: the banner stays on the screen for the whole title', async () => {
  const painted = {};
  for (const motion of ['reduce', 'no-preference']) {
    const page = await browser.context.newPage();
    await page.emulateMedia({ reducedMotion: motion });
    await page.addInitScript(recordFrames);
    const p = new Player(page);
    await page.goto(server.url);
    await loadScreenModule(page);
    await p.watchTitle();
    const frames = await page.evaluate(() => window.ltFrames);
    const title = frames.slice(0, frames.findIndex((f) => f.introduction));
    assert.ok(title.length > 0, `${motion}: frames of the title were painted`);
    painted[motion] = { frames: title, held: await page.evaluate(() => window.ltScreen.describeScreen().heldBack) };
    await page.close();
  }
  const steady = painted.reduce;
  assert.ok(steady.frames.every((f) => f.red && f.banner), `every frame of the title shows the banner: ${JSON.stringify(steady.frames)}`);
  assert.ok(steady.held > 0, 'the blank frames were held back');
  assert.equal(painted['no-preference'].held, 0, 'without the preference every frame is painted');
});
