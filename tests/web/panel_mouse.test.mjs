// The touch panel played with a mouse: a key held with the left button repeats, and the
// left button's release ends it whatever the other buttons do, whether another was
// pressed and let go meanwhile or is still down (a right button still down sends no
// pointerup for the left one).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { serveSite, launchBrowser } from './harness.mjs';
import { Player } from './player.mjs';

let server;
let browser;
before(async () => { server = await serveSite(); browser = await launchBrowser(); });
after(async () => { await browser?.close(); server?.close(); });

test("the left button's release ends the held key, whatever the other buttons do", async () => {
  const p = await Player.open(browser.context, server.url);
  await p.startGame();
  await p.page.click('#touch-toggle');
  await p.page.evaluate(() => {
    window.keyLog = [];
    for (const type of ['keydown', 'keyup']) {
      document.addEventListener(type, (e) => window.keyLog.push({ type, code: e.code, repeat: e.repeat }), { capture: true });
    }
  });
  const log = () => p.page.evaluate(() => window.keyLog.filter((e) => e.code === 'Numpad2'));
  const box = await p.page.locator('#touch [aria-label="Down"]').boundingBox();
  await p.page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  // After the left button's press and repeats: the other buttons meanwhile, the left's
  // release among them, and what follows the check.
  const cases = [
    { what: 'the left alone', meanwhile: [['up', 'left']] },
    { what: 'a right button pressed and let go before', meanwhile: [['down', 'right'], ['up', 'right'], ['up', 'left']] },
    { what: 'a right button still down', meanwhile: [['down', 'right'], ['up', 'left']], after: [['up', 'right']] },
    { what: 'a middle button still down', meanwhile: [['down', 'middle'], ['up', 'left']], after: [['up', 'middle']] },
  ];
  for (const c of cases) {
    await p.page.evaluate(() => { window.keyLog = []; });
    await p.page.mouse.down({ button: 'left' });
    await p.page.waitForFunction(() => window.keyLog.filter((e) => e.code === 'Numpad2' && e.repeat).length >= 2, null, { timeout: 30000 });
    for (const [action, button] of c.meanwhile) await p.page.mouse[action]({ button });
    const released = (await log()).length;
    await p.page.waitForTimeout(700);  // beyond the repeat's delay and several of its intervals
    const events = await log();
    assert.equal(events.length, released, `${c.what}: ${events.length - released} events after the release`);
    assert.deepEqual(events.at(-1), { type: 'keyup', code: 'Numpad2', repeat: false }, c.what);
    assert.equal(events.filter((e) => e.type === 'keyup').length, 1, c.what);
    for (const [action, button] of c.after ?? []) await p.page.mouse[action]({ button });
  }
  assert.deepEqual(p.errors, []);
  await p.page.close();
});
