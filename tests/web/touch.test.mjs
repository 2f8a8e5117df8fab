// Touch play in the browser, on emulated phones and tablets: the layouts at ten sizes
// (screen, keys, controls and help inside the window, apart, large enough, nothing
// scrolls), each screen's content inside the box and its cell width, the view holding
// still while an answer is typed and the marker walks, the arrows' meaning at the menu,
// on the map and after a walk, a game played by taps on the panel alone (every frame's
// content inside the box), answers typed through the hidden field with the device's
// keyboard, the guarded Q and Ctrl+Break, and the panel for keyboard and mouse players.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { serveSite, launchBrowser, spaces } from './harness.mjs';
import { Player, amount, at } from './player.mjs';
import { TouchPlayer } from './touch_player.mjs';

let server;
let phone;
before(async () => {
  server = await serveSite();
  phone = await launchBrowser({
    context: { viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true, deviceScaleFactor: 2 },
  });
});
after(async () => { await phone?.close(); server?.close(); });

// Phones upright (the whole window, then less the browser's bars) and on their side
// (with bars), and the tablets.
const SIZES = [
  { size: '390x844', width: 390, height: 844, portrait: true },
  { size: '390x664', width: 390, height: 664, portrait: true },
  { size: '375x553', width: 375, height: 553, portrait: true },
  { size: '360x640', width: 360, height: 640, portrait: true },
  { size: '844x390', width: 844, height: 390, portrait: false },
  { size: '844x300', width: 844, height: 300, portrait: false },
  { size: '740x360', width: 740, height: 360, portrait: false },
  { size: '667x375', width: 667, height: 375, portrait: false },
  { size: '820x1180', width: 820, height: 1180, portrait: true, tablet: true },
  { size: '1180x820', width: 1180, height: 820, portrait: false, tablet: true },
];

const KEY_NAMES = ['Up', 'Down', 'Left', 'Right', 'Space', 'Enter', 'Backspace', 'Esc',
  '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', '.', '-', 'Q', 'Ctrl+Break', 'Keyboard'];

const settle = (page) => page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));

test('the layouts: keys, controls and help inside the window, apart, at least 44x44, nothing scrolls', async () => {
  const p = await TouchPlayer.open(phone.context, server.url);
  await p.until('introduction', Player.showsIntroduction);
  // Each size during a game and at its end, where the page shows its end message and
  // "New game" as well.
  const cases = SIZES.flatMap((s) => [{ ...s, ended: false }, { ...s, size: `${s.size} at the end`, ended: true }]);
  for (const { size, width, height, portrait, ended } of cases) {
    await p.page.evaluate((end) => {
      document.getElementById('new-game').hidden = !end;
      document.getElementById('end-message').hidden = !end;
      document.body.dataset.state = end ? 'ended' : 'running';
      // The longest thing the help says of the arrows, as after the first move.
      document.getElementById('arrows-help').textContent =
        "Arrows: \u2191\u2193 move the menu's highlight; \u2190\u2192 walk the last move's marker.";
    }, ended);
    await p.page.setViewportSize({ width, height });
    await settle(p.page);
    const layout = await p.page.evaluate((names) => {
      const rect = (e) => { const r = e.getBoundingClientRect(); return { x: r.x, y: r.y, w: r.width, h: r.height }; };
      const shown = (e) => e.getClientRects().length > 0 && getComputedStyle(e).display !== 'none';
      const buttons = [...document.querySelectorAll('#touch button, #controls button:not([hidden])')];
      const help = document.getElementById('help');
      return {
        box: rect(document.getElementById('screen-box')),
        message: document.getElementById('end-message').hidden ? null : rect(document.getElementById('end-message')),
        help: shown(help) ? { ...rect(help), cut: help.scrollHeight > help.clientHeight + 1 } : null,
        keys: buttons.map((b) => ({ name: b.getAttribute('aria-label') ?? b.textContent.trim(), panel: b.closest('#touch') !== null,
          cut: b.scrollWidth > b.clientWidth + 1 || b.scrollHeight > b.clientHeight + 1, ...rect(b) })),
        names: names.filter((n) => !buttons.some((b) => (b.getAttribute('aria-label') ?? b.textContent.trim()) === n)),
      };
    }, KEY_NAMES);
    assert.deepEqual(layout.names, [], `${size}: keys missing from the panel`);
    const { box, keys, message, help } = layout;
    const inside = (r) => r.x >= -0.5 && r.y >= -0.5 && r.x + r.w <= width + 0.5 && r.y + r.h <= height + 0.5;
    const apart = (a, b, gap = 0) => a.x + a.w + gap <= b.x + 0.5 || b.x + b.w + gap <= a.x + 0.5 ||
      a.y + a.h + gap <= b.y + 0.5 || b.y + b.h + gap <= a.y + 0.5;
    assert.ok(inside(box) && box.w > 0 && box.h > 0, `${size}: the screen's box ${JSON.stringify(box)} leaves the window`);
    assert.equal(message !== null, ended);
    for (const [what, r] of [['the end message', message], ['the help', help]]) {
      if (!r) continue;
      assert.ok(inside(r) && apart(r, box), `${size}: ${what} ${JSON.stringify(r)}`);
      assert.ok(!r.cut, `${size}: ${what} is cut off`);
      for (const k of keys) assert.ok(apart(r, k), `${size}: ${what} lies over ${k.name}`);
    }
    for (const k of keys) {
      assert.ok(inside(k), `${size}: ${k.name} ${JSON.stringify(k)} leaves the window`);
      assert.ok(k.w >= 44 && k.h >= 44, `${size}: ${k.name} is ${k.w}x${k.h}`);
      assert.ok(!k.cut, `${size}: ${k.name}'s label does not fit its button`);
      assert.ok(apart(k, box), `${size}: ${k.name} lies over the screen's box`);
      for (const other of keys) {
        if (other !== k) assert.ok(apart(k, other, 4), `${size}: ${k.name} is not 4 px apart from ${other.name}`);
      }
      if (!k.panel) continue;
      if (portrait) {
        assert.ok(k.y >= box.y + box.h, `${size}: ${k.name} is not below the screen`);
      } else {
        assert.ok(k.x + k.w <= box.x + 0.5 || k.x >= box.x + box.w - 0.5, `${size}: ${k.name} is not beside the screen`);
      }
    }
    // Upright, the screen's box spans the width but for a few pixels; on its side more
    // than a third of it, the rest the two pads.
    if (portrait) {
      assert.ok(box.x <= 6 && box.x + box.w >= width - 6, `${size}: a box of ${box.w} px from ${box.x} in a width of ${width}`);
    } else {
      assert.ok(box.w >= width / 3, `${size}: a box of ${box.w} px in a width of ${width}`);
    }
    assert.deepEqual(await p.pageScroll(), { x: 0, y: 0, overflowX: 0, overflowY: 0, zoom: 1 }, size);
  }
  assert.deepEqual(p.errors, []);
  await p.page.close();
});

// The screens of the main menu the tests visit, each reached from a fresh main screen by
// taps and left again (the map is last: it leaves by the walk).
const VISITS = {
  'main menu': { open: async () => {}, close: async () => {} },
  'price list': {
    open: async (p) => { await p.select(1); await p.until('price list', (s) => s.rows[16] === 'Press <ENTER> to continue' && p.typingAt(s, 17, 26)); },
    close: async (p) => p.pressEnterForMainScreen(),
  },
  buy: {
    open: async (p) => { await p.select(2); await p.until('buy prompt', (s) => s.rows[16] === 'What would you like to buy?' && p.typingAt(s, 17, 29)); },
    close: async (p) => { await p.type('8\r'); await p.awaitMainScreen(1); },
  },
  map: {
    open: async (p) => {
      await p.select(4);
      await p.until('instruction screen', (s) => s.rows[10] === spaces(29) + 'USE THE NUMPAD ARROWS' && p.typingAt(s, 12, 53));
      await p.tap('Enter');
      await p.until('map', (s) => p.showsMap(s, 11, 40));
    },
    close: async () => {},
  },
};


test('each screen at each size: all it holds inside the box, the cells as wide as that allows', async (t) => {
  const cellWidths = {};  // CSS pixels, by size and screen
  const p = await TouchPlayer.open(phone.context, server.url);
  await p.watchView();
  await p.startGame();
  for (const [screen, visit] of Object.entries(VISITS)) {
    await visit.open(p);
    for (const { size, width, height, tablet } of SIZES) {
      await p.page.setViewportSize({ width, height });
      await settle(p.page);
      const v = await p.view();
      const what = `${screen} at ${size}`;
      assert.deepEqual(v.outside, [], `${what}: cells outside the box ${JSON.stringify(v.box)}`);
      // Never smaller than the whole screen in the box would be, and on a tablet the whole
      // screen, inside its box.
      const whole = Math.min(v.box.w, (v.box.h * 4) / 3) / 80;
      assert.ok(v.cell >= whole - 0.05, `${what}: cells of ${v.cell} px, the whole screen's would be ${whole}`);
      if (tablet) {
        assert.ok(v.canvas.x >= v.box.x - 0.5 && v.canvas.x + v.canvas.w <= v.box.x + v.box.w + 0.5 &&
          v.canvas.y >= v.box.y - 0.5 && v.canvas.y + v.canvas.h <= v.box.y + v.box.h + 0.5, `${what}: not the whole screen`);
      }
      // Upright at 390 px, a screen whose content fits 58 columns (the menu in 34, the
      // buy screen in 51) is drawn with cells of 6.5 px or more; the map over the width.
      if (width === 390 && (screen === 'main menu' || screen === 'buy')) {
        assert.ok(v.cell >= 6.5, `${what}: cells of ${v.cell} px`);
      }
      if (screen === 'map' && width < height && !tablet) {
        assert.ok(v.canvas.w >= v.box.w - 2, `${what}: the map ${v.canvas.w} px wide in a box of ${v.box.w}`);
      }
      (cellWidths[size] ??= {})[screen] = Number(v.cell.toFixed(2));
    }
    await p.page.setViewportSize({ width: 390, height: 844 });
    await visit.close(p);
  }
  t.diagnostic(`cell widths in CSS px: ${JSON.stringify(cellWidths)}`);
  assert.deepEqual(p.errors, []);
  await p.page.close();
});

test('the view holds still while an answer is typed and while the marker walks', async () => {
  const p = await TouchPlayer.open(phone.context, server.url);
  await p.page.setViewportSize({ width: 390, height: 664 });
  await p.watchView();
  await p.startGame();
  const still = (frames, what) => {
    assert.ok(frames.length > 0, `${what}: frames were painted`);
    const first = JSON.stringify(frames[0].canvas);
    for (const f of frames) {
      assert.equal(JSON.stringify(f.canvas), first, `${what}: the view moved at frame ${f.frame}`);
      assert.deepEqual(f.outside, [], `${what}: frame ${f.frame}`);
    }
  };
  await VISITS.buy.open(p);
  await p.frames();
  const typed = '1234567890';
  for (let i = 1; i <= typed.length; ++i) {
    await p.tap(typed[i - 1]);
    await p.until(`${i} typed`, (s) => p.typingAt(s, 17, 29 + i));
  }
  for (let i = typed.length - 1; i >= 0; --i) {
    await p.tap('Backspace');
    await p.until(`${i} left`, (s) => p.typingAt(s, 17, 29 + i));
  }
  still(await p.frames(), 'an answer typed and erased');
  await VISITS.buy.close(p);
  await VISITS.map.open(p);
  await p.frames();
  for (let column = 39; column >= 30; --column) {
    await p.tap('Left');
    await p.until(`marker at 11,${column}`, (s) => p.showsMap(s, 11, column));
  }
  for (let row = 10; row >= 8; --row) {
    await p.tap('Up');
    await p.until(`marker at ${row},30`, (s) => p.showsMap(s, row, 30));
  }
  still(await p.frames(), 'the marker walking');
  assert.deepEqual(p.errors, []);
  await p.page.close();
});

const arrowsOf = (p) => p.page.evaluate(() => ({
  buttons: ['Up', 'Down', 'Left', 'Right'].map((name) => {
    const b = document.querySelector(`#touch [aria-label="${name}"]`);
    return `${b.dataset.meaning}:${b.querySelector('small').textContent}`;
  }),
  help: document.getElementById('arrows-help').textContent,
}));

test("the arrows' meaning: the menu, the map, after a walk before Space, after Space", async () => {
  const p = await TouchPlayer.open(phone.context, server.url);
  await p.startGame();
  const menu = ['menu:menu', 'menu:menu', 'edit:edit', 'edit:edit'];
  const map = ['map:walk', 'map:walk', 'map:walk', 'map:walk'];
  let seen = await arrowsOf(p);
  assert.deepEqual(seen.buttons, menu, 'at the main menu');
  assert.match(seen.help, /↑↓ move the menu's highlight; ←→ move in an answer/);
  // The walk, its long stretch with Left held, the arrival, and the main menu again:
  // the arrows still walk the marker, hidden now.
  await p.walkToBathroom(3, async () => {
    seen = await arrowsOf(p);
    assert.deepEqual(seen.buttons, map, 'on the map');
    assert.match(seen.help, /↑↓←→ walk the map's marker/);
  });
  seen = await arrowsOf(p);
  assert.deepEqual(seen.buttons, map, 'at the main menu after the walk, before Space');
  // Space opens the price list: the prices settle and, back at the menu, up and down
  // move the highlight again; left and right walk the last move's marker from now on.
  await VISITS['price list'].open(p);
  assert.deepEqual((await arrowsOf(p)).buttons, map, 'in the price list after the walk');
  await VISITS['price list'].close(p);
  seen = await arrowsOf(p);
  assert.deepEqual(seen.buttons, ['menu:menu', 'menu:menu', 'map:walk', 'map:walk'], 'after Space');
  assert.match(seen.help, /↑↓ move the menu's highlight; ←→ walk the last move's marker/);
  assert.deepEqual(p.errors, []);
  await p.page.close();
});

test("Q takes a second tap on the panel; the device's keyboard types q at once", async () => {
  const p = await TouchPlayer.open(phone.context, server.url);
  await p.startGame();
  const q = () => p.page.evaluate(() => {
    const b = document.getElementById('touch-q');
    return { armed: 'armed' in b.dataset, hint: b.querySelector('small').textContent };
  });
  assert.deepEqual(await q(), { armed: false, hint: 'tap twice' });
  await p.tap('Q');
  assert.deepEqual(await q(), { armed: true, hint: 'tap again' });
  assert.ok(!(await p.keyLog()).some((e) => e.code === 'KeyQ'), 'the first tap sent nothing');
  await p.tap('Down');  // another key in between disarms it; the game goes on
  await p.awaitMainScreen(1);
  assert.deepEqual(await q(), { armed: false, hint: 'tap twice' });
  await p.tap('Q');
  await p.page.waitForFunction(() => !('armed' in document.getElementById('touch-q').dataset), null, { timeout: 30000 });
  await p.tap('Q');  // after the wait ran out: a first tap again
  assert.equal((await p.screen()).state, 'running');
  await p.tap('Q');
  await p.until('the end of the program', (s) => s.state === 'ended');  // Q at the main menu: no game-over screen
  await p.tap('Enter');
  p.day = 0;
  await p.startGame();
  await p.tap('Keyboard');
  await p.page.keyboard.insertText('q');
  await p.until('the end of the program by the typed q', (s) => s.state === 'ended');
  assert.deepEqual(p.errors, []);
  await p.page.close();
});

const SPITWAD = 7;

test('a game played by taps alone: trades, a loan, the piggy bank, a walk, Q and a new game', async () => {
  const p = await TouchPlayer.open(phone.context, server.url);
  await p.page.setViewportSize({ width: 390, height: 664 });  // upright, less the browser's bars
  await p.watchView();
  await p.startGame();
  assert.equal(await p.activeElement(), 'screen-box', 'a tap takes the focus from the screen');

  const prices = await p.openPriceList();
  const books = { cash: prices.money };
  const price = prices.prices[SPITWAD];
  const bought = Math.min(3, Math.floor(books.cash / price));
  await p.buy(SPITWAD, bought);
  books.cash -= bought * price;
  let desk = await p.readDesk();
  assert.deepEqual(desk.held, [0, 0, 0, 0, 0, 0, 0, bought]);
  assert.equal(desk.money, books.cash);
  await p.sell(SPITWAD, 1);
  books.cash += price;
  assert.equal(await p.borrow(1500), 5000);
  books.cash += 1500;
  desk = await p.readDesk();
  assert.equal(desk.held[SPITWAD], bought - 1);
  assert.equal(desk.money, books.cash);

  // The piggy bank: a deposit of 800, then 300 taken out, the balance read from its screen.
  const piggyMenu = (s) => s.rows[3] === spaces(23) + '│           Piggy Bank          │' &&
    s.rows[11] === spaces(16) + 'What is your choice?' && p.typingAt(s, 12, 38);
  await p.select(6);
  await p.until('piggy bank', piggyMenu);
  await p.type('1\r');
  await p.until('deposit question', (s) => s.rows[11] === spaces(25) + 'Money in the piggy is  0' && p.typingAt(s, 14, 57));
  await p.type('800\r');
  await p.until('piggy bank again', piggyMenu);
  await p.type('2\r');
  await p.until('balance of 800', (s) => s.rows[11] === spaces(25) + 'Money in the piggy is  800' && p.typingAt(s, 14, 58));
  await p.type('300\r');
  await p.until('piggy bank again', piggyMenu);
  await p.type('3\r');
  await p.until('leaving the piggy bank', (s) => s.rows[12] === 'Hit <ENTER> to continue' && p.typingAt(s, 13, 24));
  await p.pressEnterForMainScreen();
  books.cash += -800 + 300;
  assert.equal((await p.readDesk()).money, books.cash);

  // The walk, with Left held: one press, then repeats after a delay at about ten a second.
  const { hold, after } = await p.walkToBathroom();
  const downs = hold.filter((e) => e.type === 'keydown');
  assert.deepEqual([...new Set(hold.map((e) => e.code))], ['Numpad4'], 'the keypad\'s 4');
  assert.equal(downs[0].repeat, false);
  assert.ok(downs.slice(1).every((e) => e.repeat));
  assert.ok(downs[1].t - downs[0].t >= 499, `the first repeat ${downs[1].t - downs[0].t} ms after the press`);
  for (let i = 2; i < downs.length; ++i) assert.ok(downs[i].t - downs[i - 1].t >= 99, 'repeats at most ten a second');
  assert.equal(hold.at(-1).type, 'keyup');
  const log = await p.keyLog();
  assert.ok(log.slice(after).every((e) => e.code !== 'Numpad4' || e.repeat === false), 'the repeat went on after the lift');

  // Day 1: Q inside the price list, then its Enter: the game-over screen.
  const dayOne = await p.openPriceList();
  assert.equal(dayOne.money, books.cash);
  await p.select(1);
  await p.until('price list', (s) => s.rows[16] === 'Press <ENTER> to continue' && p.typingAt(s, 17, 26));
  await p.tap('Q');
  await p.tap('Q');
  await p.tap('Enter');
  const over = await p.until('game-over screen', (s) => s.rows[17] === 'Hit <ENTER> to continue?' && p.typingAt(s, 18, 26));
  assert.equal(over.rows[10], spaces(35) + 'Game Over');
  assert.equal(amount(at(over, 12, 27, 14)), books.cash);
  await p.tap('Enter');
  await p.until('the end of the program', (s) => s.state === 'ended');

  // A new game with the panel's Enter, as with a keyboard's.
  await p.tap('Enter');
  p.day = 0;
  await p.startGame();
  assert.equal(await p.activeElement(), 'screen-box');
  assert.deepEqual(await p.pageScroll(), { x: 0, y: 0, overflowX: 0, overflowY: 0, zoom: 1 });
  // Every frame painted from the first menu on showed all that the screen held.
  const frames = await p.frames();
  assert.ok(frames.length > 50, `${frames.length} frames`);
  for (const f of frames) assert.deepEqual(f.outside, [], `frame ${f.frame} of\n${f.text}`);
  assert.deepEqual(p.errors, []);
  await p.page.close();
});

test("answers typed through the hidden field with the device's keyboard", async () => {
  const p = await TouchPlayer.open(phone.context, server.url);
  await p.startGame();
  await p.select(2);
  await p.until('buy prompt', (s) => s.rows[16] === 'What would you like to buy?' && p.typingAt(s, 17, 29));
  await p.tap('Keyboard');
  assert.equal(await p.activeElement(), 'touch-field');
  assert.equal(await p.button('Keyboard').getAttribute('aria-pressed'), 'true');
  const answer = async (typed) => p.until(`"${typed}" typed`, (s) =>
    s.rows[16] === ('What would you like to buy? ' + typed).trimEnd() && p.typingAt(s, 17, 29 + typed.length));
  const fieldText = () => p.page.evaluate(() => document.getElementById('touch-field').value);

  await p.page.keyboard.insertText('12');  // a virtual keyboard's text, without key events
  await answer('12');
  assert.equal(await fieldText(), '');
  // A composition: each change sent as it comes, a shrinking one as Backspace.
  for (const text of ['a', 'ab', 'abc', 'ab']) {
    await p.cdp.send('Input.imeSetComposition', { text, selectionStart: text.length, selectionEnd: text.length });
    await answer('12' + text);
  }
  await p.cdp.send('Input.insertText', { text: 'aB' });  // committed, with a capital
  await answer('12aB');
  assert.equal(await fieldText(), '');
  // Deleting in the empty field is Backspace; a keyboard's own keys on the field count once.
  await p.page.evaluate(() => document.getElementById('touch-field').dispatchEvent(
    new InputEvent('beforeinput', { inputType: 'deleteContentBackward', bubbles: true, cancelable: true })));
  await answer('12a');
  await p.page.keyboard.press('Backspace');
  await answer('12');
  await p.page.keyboard.type('x5');
  await answer('12x5');
  assert.equal(await fieldText(), '');
  await p.tap('Esc');  // a panel key leaves the focus in the field
  await answer('');
  assert.equal(await p.activeElement(), 'touch-field');
  await p.page.keyboard.insertText(String(SPITWAD));
  await p.tap('Enter');
  await p.until('quantity prompt', (s) => s.rows[18] === 'How many would you like?' && p.typingAt(s, 19, 26));
  await p.page.keyboard.insertText('1');
  await p.page.keyboard.press('Enter');
  await p.until('purchase', (s) => s.rows[19] === 'Press <ENTER> to continue' && p.typingAt(s, 20, 26));
  await p.tap('Keyboard');  // the device's keyboard goes away, the screen has the keys again
  assert.equal(await p.activeElement(), 'screen-box');
  assert.equal(await p.button('Keyboard').getAttribute('aria-pressed'), 'false');
  await p.tap('Keyboard');
  assert.equal(await p.activeElement(), 'touch-field');
  await p.page.locator('#screen-box').tap();  // a tap on the screen puts it away as well
  assert.equal(await p.activeElement(), 'screen-box');
  assert.equal(await p.button('Keyboard').getAttribute('aria-pressed'), 'false');
  await p.tap('Enter');
  await p.awaitMainScreen(1);
  assert.equal((await p.readDesk()).held[SPITWAD], 1);
  assert.deepEqual(p.errors, []);
  await p.page.close();
});

test('Ctrl+Break takes a second tap, and only one right after the first', async () => {
  const p = await TouchPlayer.open(phone.context, server.url);
  await p.startGame();
  await p.select(2);
  const answer = async (typed) => p.until(`"${typed}" typed`, (s) =>
    s.rows[16] === ('What would you like to buy? ' + typed).trimEnd() && p.typingAt(s, 17, 29 + typed.length));
  await answer('');
  const armed = () => p.page.evaluate(() => 'armed' in document.getElementById('touch-break').dataset);
  await p.tap('Ctrl+Break');
  assert.ok(await armed());
  await p.tap('1');  // another key in between: the first tap is forgotten
  await answer('1');
  assert.ok(!(await armed()));
  await p.tap('Ctrl+Break');
  await p.page.waitForFunction(() => !('armed' in document.getElementById('touch-break').dataset), null, { timeout: 30000 });
  await p.tap('Ctrl+Break');  // after the wait ran out: a first tap again
  await p.tap('2');
  await answer('12');
  await p.tap('Left');  // in an answer the arrows edit: back over the 2, and 3 typed on it
  await p.tap('3');
  await answer('13');
  await p.tap('Ctrl+Break');
  await p.tap('Ctrl+Break');
  const s = await p.until('the end of the program', (s) => s.state === 'ended');
  assert.equal(s.rows[16], 'What would you like to buy? 13*Break*');
  assert.equal(await p.activeElement(), 'screen-box');
  await p.page.getByRole('button', { name: 'New game', exact: true }).tap();  // the page's button
  p.day = 0;
  await p.startGame();
  assert.equal(await p.activeElement(), 'screen-box');
  assert.deepEqual(p.errors, []);
  await p.page.close();
});

test('keyboard players see no panel until they ask; a mouse or the first touch plays it too', async () => {
  const desk = await launchBrowser();
  try {
    const p = await Player.open(desk.context, server.url);
    await p.startGame();
    assert.ok(!(await p.page.isVisible('#touch')), 'a panel for a fine pointer');
    assert.ok(await p.page.isVisible('#help .keys-help'));
    await p.page.click('#touch-toggle');
    assert.ok(await p.page.isVisible('#touch'));
    assert.equal(await p.page.evaluate(() => document.activeElement.id), 'screen-box');
    await p.page.click('#touch [aria-label="Down"]');  // the mouse: one press, its click ignored
    await p.press('ArrowDown');
    await p.awaitMainScreen(2);
    await p.page.locator('#touch [aria-label="Down"]').dispatchEvent('click');  // assistive technology
    await p.awaitMainScreen(3);
    await p.page.click('#touch-toggle');
    assert.ok(!(await p.page.isVisible('#touch')));
    await p.page.click('#exact');  // the cursor block is no keypad now; the panel's arrows are
    await p.page.click('#touch-toggle');
    await p.press('ArrowDown');
    await p.page.click('#touch [aria-label="Down"]');
    await p.awaitMainScreen(4);
    await p.press('Numpad2');
    await p.awaitMainScreen(5);
    await p.page.click('#touch-toggle');
    assert.ok(await p.page.isVisible('#help .keys-help'));

    const q = await Player.open(desk.context, server.url);
    await q.watchTitle();
    await q.page.evaluate(() => document.getElementById('screen-box').dispatchEvent(
      new PointerEvent('pointerdown', { pointerType: 'touch', bubbles: true })));
    assert.ok(await q.page.isVisible('#touch'), 'the first touch shows the panel');
    assert.ok(await q.page.isVisible('#help .touch-help'));
    assert.deepEqual([...p.errors, ...q.errors], []);
  } finally {
    await desk.close();
  }
});

