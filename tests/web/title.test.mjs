// The title and the main menu in the browser: the red banner in the palette's red, the
// introduction, its wait ended by a key, the highlight moved by the cursor block and by
// the keypad, the highlighted line black on light grey, the screen scaled to the window
// at the PC's proportions with its box lines joined at their cells' edges at every
// size, and zooming the page in (80 to 200 % in two wide windows) never shrinking its
// device pixels.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { serveSite, launchBrowser } from './harness.mjs';
import { Player } from './player.mjs';

let server;
let browser;
before(async () => { server = await serveSite(); browser = await launchBrowser(); });
after(async () => { await browser?.close(); server?.close(); });

test('the title, the introduction and the main menu', async () => {
  const p = await Player.open(browser.context, server.url);
  // The pixels of the frame whose text shows the banner: it flickers 50 ms apart.
  const banner = await p.until('red banner', Player.showsBanner, undefined, [[10, 24], [11, 34], [13, 55], [11, 36]]);
  assert.deepEqual(banner.pixels, ['#AA0000', '#AA0000', '#AA0000', '#000000'],
    'banner cells 10,24 11,34 13,55 red, the gap around BY at 11,36 black');
  await p.until('introduction', Player.showsIntroduction);
  await p.press('F9');
  await p.awaitMainScreen(1);

  // The highlighted line: light grey behind black letters; the others grey on black.
  assert.equal(await p.pixel(9, 30), '#AAAAAA');
  const letter = await p.cellColours(9, 31);
  assert.ok(letter.includes('#000000') && letter.includes('#AAAAAA'), letter.join(' '));
  assert.equal(await p.pixel(10, 30), '#000000');

  for (const key of ['ArrowDown', 'ArrowDown', 'Numpad2', 'ArrowUp', 'Numpad8']) await p.press(key);
  await p.awaitMainScreen(2);
  assert.equal(await p.pixel(10, 30), '#AAAAAA');
  assert.equal(await p.pixel(9, 30), '#000000');
  assert.deepEqual(p.errors, []);
});

test("the screen scales to the window and keeps the PC's proportions", async () => {
  const p = await Player.open(browser.context, server.url);
  await p.until('introduction', Player.showsIntroduction);
  for (const [width, height] of [[640, 480], [1600, 500], [500, 1200]]) {
    await p.page.setViewportSize({ width, height });
    const frame = () => p.page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => resolve(true))));
    await frame();  // the resize is seen, the screen laid out and painted anew
    await frame();
    const box = await p.page.evaluate(() => {
      const r = document.getElementById('screen').getBoundingClientRect();
      const area = document.getElementById('screen-box').getBoundingClientRect();
      return { w: r.width, h: r.height, areaW: area.width, areaH: area.height };
    });
    const size = `${width}x${height}`;
    assert.ok(Math.abs(box.w / box.h - 4 / 3) < 0.01, `${size}: ${box.w}x${box.h} is not 4:3`);
    assert.ok(box.w <= box.areaW + 0.5 && box.h <= box.areaH + 0.5, `${size}: ${box.w}x${box.h} larger than its area ${box.areaW}x${box.areaH}`);
    // A whole 4:3 box of device pixels is 4 pixels by 3 at a time: up to 3 short of its area.
    assert.ok(box.w >= box.areaW - 4 || box.h >= box.areaH - 3, `${size}: does not fill its area`);
    // Repainted whole at the new size: the introduction's letters and the black around them.
    assert.ok((await p.cellColours(7, 15)).includes('#AAAAAA'), `${size}: the introduction's letters`);
    assert.equal(await p.pixel(2, 2), '#000000');
  }
  assert.deepEqual(p.errors, []);
});

test('box lines join at the edges of their cells, at every size', async () => {
  const p = await Player.open(browser.context, server.url);
  await p.startGame();
  for (const [width, height] of [[1024, 800], [700, 560], [1500, 1100]]) {
    await p.page.setViewportSize({ width, height });
    await p.page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
    const edge = await p.page.evaluate(() => {
      const canvas = document.getElementById('screen');
      return 1 - 0.5 / (canvas.width / 80);  // the last pixel column of a cell
    });
    const size = `${width}x${height}`;
    // Row 3 is the top of the title box: ┌ in column 23, ─ from 24 to 55, ┐ in 56.
    for (const column of [24, 40, 55]) {
      assert.equal(await p.pixel(3, column, 0, 0.5), '#AAAAAA', `${size}: ─ at ${column}, left edge`);
      assert.equal(await p.pixel(3, column, edge, 0.5), '#AAAAAA', `${size}: ─ at ${column}, right edge`);
    }
    assert.equal(await p.pixel(3, 23, edge, 0.5), '#AAAAAA', `${size}: ┌ reaches right`);
    assert.equal(await p.pixel(3, 23, 0, 0.5), '#000000', `${size}: ┌ stops at its corner`);
    assert.equal(await p.pixel(4, 23, 0.5, 0), '#AAAAAA', `${size}: │ under ┌ reaches up`);
  }
  assert.deepEqual(p.errors, []);
});

// Zooming the page: at each factor the window's CSS size is its device size divided by
// the factor (rounded up, as near as DevTools' whole CSS pixels come) and the device
// pixel ratio the factor. The screen's size in device pixels never falls as the factor
// rises, in the wide windows where the controls sit beside it.
test('zooming in never makes the screen smaller in device pixels', async () => {
  const p = await Player.open(browser.context, server.url);
  const cdp = await browser.context.newCDPSession(p.page);
  await p.startGame();
  for (const [width, height] of [[1366, 768], [1920, 1080]]) {
    const seen = [];
    for (const factor of [0.8, 1, 1.25, 1.5, 2]) {
      await cdp.send('Emulation.setDeviceMetricsOverride',
        { width: Math.ceil(width / factor), height: Math.ceil(height / factor), deviceScaleFactor: factor, mobile: false });
      await p.page.waitForFunction((f) => Math.abs(window.devicePixelRatio - f) < 0.001, factor, { timeout: 30000 });
      const box = await p.page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => {
        const r = document.getElementById('screen').getBoundingClientRect();
        const s = document.scrollingElement;
        // Whole device pixels by design (the screenshot tests hold it): rounded off here.
        resolve({ w: Math.round(r.width * devicePixelRatio), h: Math.round(r.height * devicePixelRatio),
          overflow: s.scrollHeight - innerHeight });
      }))));
      seen.push({ factor, ...box });
    }
    const what = `${width}x${height}: ${seen.map((x) => `${x.factor}: ${x.w}x${x.h}`).join(', ')}`;
    for (let i = 1; i < seen.length; ++i) assert.ok(seen[i].w >= seen[i - 1].w && seen[i].h >= seen[i - 1].h, what);
    assert.ok(seen.every((x) => x.overflow <= 0), `${what}: the page scrolls`);
    assert.ok(seen[0].h >= height - 3, `${what}: the screen takes the whole height`);
  }
  await cdp.send('Emulation.clearDeviceMetricsOverride');
  assert.deepEqual(p.errors, []);
});
