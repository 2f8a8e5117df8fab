// A whole game in the browser, played from the screen's text as a player plays it: the
// title, a purchase and a sale with the money checked, a loan, moves over the map with
// the keypad and with the cursor block, 46 days to the game-over screen and its net
// total; then the end of the program (the last screen and the end message kept) and a
// new game from the page's button.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { serveSite, launchBrowser, spaces } from './harness.mjs';
import { Player, dollars, rightAligned } from './player.mjs';

let server;
let browser;
before(async () => { server = await serveSite(); browser = await launchBrowser(); });
after(async () => { await browser?.close(); server?.close(); });

const SPITWAD = 7;

test('a whole game from the title to the net total, then a new game', async () => {
  const p = await Player.open(browser.context, server.url);
  await p.watchTitle();
  await p.press('x');  // ends the introduction's wait and stays queued for the next line input
  await p.awaitMainScreen(1);
  const dayZero = await p.openPriceList('x');
  const books = { cash: dayZero.money, debt: 0 };
  assert.equal(books.cash, 10000);

  const price = dayZero.prices[SPITWAD];
  const bought = Math.min(5, Math.floor(books.cash / price));
  assert.ok(bought >= 2, `a Spitwad Launcher costs ${price}`);
  await p.buy(SPITWAD, bought);
  books.cash -= bought * price;
  const desk = await p.readDesk();
  assert.deepEqual(desk.held, [0, 0, 0, 0, 0, 0, 0, bought]);
  assert.equal(desk.paid[SPITWAD], price);
  assert.equal(desk.money, books.cash);

  await p.sell(SPITWAD, 1);
  books.cash += price;
  assert.equal(await p.borrow(2500), 5000);
  books.cash += 2500;
  books.debt = 7500;
  assert.equal((await p.readDesk()).money, books.cash);

  await p.move({ left: 'Numpad4', up: 'Numpad8' });
  const dayOne = await p.openPriceList();
  assert.equal(dayOne.money, books.cash);
  await p.sell(SPITWAD, bought - 1);
  books.cash += (bought - 1) * dayOne.prices[SPITWAD];
  await p.move();  // the cursor block, which counts as the keypad by default
  for (let day = 2; day <= 45; ++day) {
    assert.equal((await p.openPriceList()).money, books.cash);  // a move ends at the space bar
    await p.move(day % 2 ? undefined : { left: 'Numpad4', up: 'Numpad8' });
  }

  const over = await p.until('game-over screen', (s) => s.rows[17] === 'Hit <ENTER> to continue?' && p.typingAt(s, 18, 26));
  assert.equal(over.rows[10], spaces(35) + 'Game Over');
  assert.equal(over.rows[11], spaces(9) + 'Your Net Total = ' + rightAligned(dollars(books.cash), 14));
  assert.equal(over.rows[12], spaces(9) + 'Money owed     = ' + spaces(4) + rightAligned(dollars(books.debt), 10));
  assert.equal(over.rows[15], spaces(26) + rightAligned(dollars(books.cash - books.debt), 14));
  assert.equal(await p.pixel(11, 36, 0.5, 0.05), '#000000');
  assert.ok((await p.cellColours(11, 36)).includes('#AA0000'), 'the heading in red');

  await p.press('Enter');
  const last = await p.until('the end of the program', (s) => s.state === 'ended');
  assert.equal(last.rows[10], spaces(35) + 'Game Over', 'the last screen stays');
  assert.ok(await p.page.isVisible('#new-game'));
  assert.ok(await p.page.isVisible('#end-message'));
  await p.press('a');  // keys after the end do not reach the ended game
  assert.equal((await p.screen()).rows[10], spaces(35) + 'Game Over');

  await p.page.click('#new-game');
  p.day = 0;
  await p.watchTitle();
  assert.equal((await p.screen()).state, 'running');
  assert.ok(await p.page.isVisible('#new-game'), 'no "New game" during a game');
  await p.press('F9');
  await p.awaitMainScreen(1);
  assert.deepEqual(p.errors, []);
});
