// A paste of 1 MB into the page's Keyboard field on an emulated phone: its characters
// reach the game as typed keys (capitals, shifted characters, a code page 437 letter,
// line breaks as the field makes them, a trapped Q near its end), the page paints while
// the game takes them, and the key pressed after the paste is answered once they are
// all taken. The time until that answer and the longest task are printed, not asserted.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { serveSite, launchBrowser } from './harness.mjs';
import { TouchPlayer } from './touch_player.mjs';

let server;
let phone;
before(async () => {
  server = await serveSite();
  phone = await launchBrowser({
    context: { viewport: { width: 390, height: 664 }, hasTouch: true, isMobile: true, deviceScaleFactor: 2 },
  });
});
after(async () => { await phone?.close(); server?.close(); });

const PROMPT = 'What would you like to buy? ';
const LINE_LIMIT = 255;  // characters of a line input

// The buy answer as the screen shows it, from the prompt's end over the rows below it.
const answerOf = (s) => [16, 17, 18, 19].map((r) => s.rows[r].padEnd(80)).join('').slice(PROMPT.length);

test('a paste of 1 MB: its keys as typed, a trapped Q too, the page painting, the next key answered', async () => {
  const p = await TouchPlayer.open(phone.context, server.url);
  await p.startGame();
  await p.select(2);
  await p.until('buy prompt', (s) => s.rows[16] === PROMPT.trimEnd() && p.typingAt(s, 17, 29));
  await p.tap('Keyboard');
  assert.equal(await p.activeElement(), 'touch-field');

  // Ж types nothing on the PC; the field makes each line break a space; the q near the
  // end is the main menu's quit key, caught by its trap inside the buy screen.
  const head = 'Lockertrade ÉTÉ: $1000 for "Ab" <&> {x}|~?\r\nЖ10%_+=\nend';
  const filler = 'xY7-';
  const text = head + filler.repeat((1024 * 1024 - head.length - 40) / filler.length) + 'q' + filler.repeat(9);
  const typed = head.replace(/\r\n|[\r\n]/g, ' ').replace(/Ж/g, '') + filler.repeat(LINE_LIMIT);

  await p.page.evaluate((answer) => {
    // From the paste on: the frames the page paints, its long tasks, and the moment
    // the screen shows the answer to the next key: the full line's cursor back by one.
    const field = document.getElementById('touch-field');
    const text = document.getElementById('screen-text');
    window.paste = { frames: 0, longest: 0, start: 0, answered: 0, framesBefore: -1 };
    field.addEventListener('beforeinput', () => { window.paste.start = performance.now(); }, { once: true, capture: true });
    new PerformanceObserver((list) => {
      for (const e of list.getEntries()) window.paste.longest = Math.max(window.paste.longest, e.duration);
    }).observe({ type: 'longtask' });
    new MutationObserver(() => {
      if (window.paste.framesBefore >= 0 || text.dataset.cursor !== answer) return;
      window.paste.answered = performance.now();
      window.paste.framesBefore = window.paste.frames;
    }).observe(text, { attributes: true, attributeFilter: ['data-cursor'] });
    const tick = () => {
      if (window.paste.start > 0) ++window.paste.frames;
      requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
  }, '20,43');
  await p.cdp.send('Input.insertText', { text });
  await p.page.keyboard.press('Backspace');
  const answered = await p.until('the Backspace after the paste', (s) =>
    answerOf(s).trimEnd().length === LINE_LIMIT - 1 && p.typingAt(s, 20, 43), 120000);
  assert.equal(answerOf(answered), typed.slice(0, LINE_LIMIT - 1).padEnd(answerOf(answered).length));
  assert.equal(await p.page.evaluate(() => document.getElementById('touch-field').value), '');
  const figures = await p.page.evaluate(() => window.paste);
  console.log(`1 MB pasted: the next key answered ${Math.round(figures.answered - figures.start)} ms after the paste ` +
    `(target 200 ms), longest task ${figures.longest ? `${Math.round(figures.longest)} ms` : 'under 50 ms'}, ` +
    `${figures.framesBefore} frames painted before the answer`);
  assert.ok(figures.framesBefore >= 2, `the page painted ${figures.framesBefore} frames while the game took the paste`);

  // The answer names no item; leaving the screen, the quit caught in the paste ends the game.
  await p.page.keyboard.press('Enter');
  await p.until('buy prompt again', (s) => s.rows[16] === PROMPT.trimEnd() && p.typingAt(s, 17, 29));
  await p.page.keyboard.type('8');
  await p.page.keyboard.press('Enter');
  await p.until('game-over screen', (s) => s.rows[17] === 'Hit <ENTER> to continue?' && p.typingAt(s, 18, 26));
  assert.deepEqual(p.errors, []);
  await p.page.close();
});
