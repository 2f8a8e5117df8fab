// The PC keyboard in the browser: the exact-keyboard control, Shift+Q and Caps Lock
// with Q typed as letters, lone modifiers ending the introduction's wait, Ctrl+C and
// Ctrl+Pause as Ctrl+Break, the beep and full screen with the keyboard locked.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { serveSite, launchBrowser } from './harness.mjs';
import { Player } from './player.mjs';

let server;
let browser;
before(async () => { server = await serveSite(); browser = await launchBrowser(); });
after(async () => { await browser?.close(); server?.close(); });

const settle = (ms = 300) => new Promise((resolve) => setTimeout(resolve, ms));

async function startedGame() {
  const p = await Player.open(browser.context, server.url);
  await p.startGame();
  return p;
}

test('the exact keyboard: the cursor block does not move the highlight, the keypad does', async () => {
  const p = await startedGame();
  await p.page.click('#exact');
  await p.press('ArrowDown', 3);  // the separate cursor block: no trap catches it
  await p.press('Numpad2');       // the first press shows line 1 again
  await p.press('Numpad2');
  await p.awaitMainScreen(2);
  await settle();
  assert.ok(p.showsMainScreen(await p.screen(), 2), 'the cursor block moved the highlight');
  await p.page.click('#exact');  // back to the default: the cursor block is the keypad
  await p.press('ArrowDown');
  await p.awaitMainScreen(3);
  assert.deepEqual(p.errors, []);
});

test('Shift+Q and Q with Caps Lock on are typed as letters, not captured', async () => {
  const p = await startedGame();
  await p.page.keyboard.down('Shift');
  await p.press('Q');
  await p.page.keyboard.up('Shift');
  await p.press('CapsLock');  // the model's Caps Lock: the browser's own stays as it was
  await p.press('q');
  await settle();
  assert.ok(p.showsMainScreen(await p.screen(), 1), 'a Q quit the game');
  await p.press('ArrowDown');  // a handler runs: the menu loop clears the states again
  await p.awaitMainScreen(1);
  await p.openPriceList('QQ');
  assert.deepEqual(p.errors, []);
});

test("a lone Shift, Ctrl, Alt or Caps Lock ends the introduction's wait and types nothing", async () => {
  for (const key of ['Shift', 'Control', 'Alt', 'CapsLock']) {
    const p = await Player.open(browser.context, server.url);
    await p.watchTitle();
    await p.page.keyboard.down(key);
    await p.page.keyboard.up(key);
    await p.until(`main screen after ${key}, well before the 15 seconds run out`,
      (s) => p.showsMainScreen(s, 1), 12000);
    await p.openPriceList('');
    assert.deepEqual(p.errors, []);
    await p.page.close();
  }
});

test('Ctrl+C and Ctrl+Pause in a line input are Ctrl+Break', async () => {
  for (const key of ['Control+c', 'Control+Pause']) {
    const p = await startedGame();
    await p.select(2);
    await p.until('buy prompt', (s) => p.typingAt(s, 17, 29));
    await p.type('12');
    await p.until('typed text', (s) => p.typingAt(s, 17, 31));
    await p.press(key);
    const s = await p.until('the end of the program', (s) => s.state === 'ended');
    assert.equal(s.rows[16], 'What would you like to buy? 12*Break*', key);
    assert.deepEqual(p.errors, []);
  }
});

test('the beep is a short tone once a key has been pressed', async () => {
  const page = await browser.context.newPage();
  await page.addInitScript(() => {
    window.tones = 0;
    const start = OscillatorNode.prototype.start;
    OscillatorNode.prototype.start = function (...args) { ++window.tones; return start.apply(this, args); };
  });
  const p = new Player(page);
  await page.goto(server.url);
  await p.startGame();
  await p.select(2);
  await p.until('buy prompt', (s) => p.typingAt(s, 17, 29));
  assert.equal(await page.evaluate(() => window.tones), 0);
  await p.press('Control+g');  // the line input's bell
  await page.waitForFunction(() => window.tones === 1, null, { timeout: 30000 });
  assert.deepEqual(p.errors, []);
});

test('full screen locks the keyboard where the browser can', async () => {
  const page = await browser.context.newPage();
  await page.addInitScript(() => {
    window.locks = 0;
    if (navigator.keyboard?.lock) {
      const lock = navigator.keyboard.lock.bind(navigator.keyboard);
      navigator.keyboard.lock = (...args) => { ++window.locks; return lock(...args); };
    }
  });
  const p = new Player(page);
  await page.goto(server.url);
  await p.watchTitle();
  await page.click('#full-screen');
  await page.waitForFunction(() => document.fullscreenElement !== null, null, { timeout: 30000 });
  const hasLock = await page.evaluate(() => Boolean(navigator.keyboard?.lock));
  await page.waitForFunction((want) => window.locks === want, hasLock ? 1 : 0, { timeout: 30000 });
  assert.ok(!(await page.isVisible('#controls')), 'the controls leave the screen to the game');
  await p.press('F9');  // the keyboard still plays
  await p.awaitMainScreen(1);
  await page.evaluate(() => document.exitFullscreen());
  assert.deepEqual(p.errors, []);
});
