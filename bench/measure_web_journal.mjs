// What keeping the game costs the web edition in headless Chromium, printed as figures:
// a whole game played in the page (a purchase and a sale, 46 moves, the game-over
// screen), the journal's bytes and arrivals, the page's time per append (the bytes of
// the records into the origin's storage before the game acts on them) early and late
// in the game and after a resume, and the resume of the whole game at five reloads:
// from the program's start of the replay to the hand-over, the copy of the journal
// under the new session's id, and from the start of the load to the resumed screen;
// then the whole handling of a key at the main menu (the game and the journal, to the
// next wait) in a page that keeps the game and in one whose storage is refused, whose
// journal is encoded but stored nowhere. The page's clock has a resolution of 0.1 ms:
// single appends are counted in it, their mean and batches of keys measure below it.
// Needs the built site and the browser tests' playwright-core: run tests/web/run
// first. No figure is asserted. LT_WEB_SITE names another built site.
import { serveSite, launchBrowser } from '../tests/web/harness.mjs';
import { Player } from '../tests/web/player.mjs';
import { records, storedJournal } from '../tests/web/journal_records.mjs';

const sorted = (values) => [...values].sort((a, b) => a - b);
const median = (values) => sorted(values)[Math.floor(values.length / 2)];
const percentile = (values, p) => sorted(values)[Math.min(values.length - 1, Math.floor(values.length * p))];
const ms = (v) => `${v.toFixed(3)} ms`;

// From before the page's first script: when the screen's text first shows the
// game-over screen.
function watchScreen() {
  window.ltGameOver = 0;
  document.addEventListener('DOMContentLoaded', () => {
    const text = document.getElementById('screen-text');
    new MutationObserver(() => {
      if (!window.ltGameOver && text.textContent.includes('Game Over')) window.ltGameOver = performance.now();
    }).observe(text, { childList: true, characterData: true, subtree: true });
  });
}

// Times every append of the page's journal from now on (the module's own class, as
// the page imported it).
async function timeAppends(page) {
  await page.evaluate(async () => {
    const url = performance.getEntriesByType('resource').map((e) => e.name).find((n) => /\/journal\.[0-9a-f]{10}\.js$/.test(n));
    const { GameJournal } = await import(url);
    const append = GameJournal.prototype.append;
    window.ltAppends = [];
    GameJournal.prototype.append = function (bytes) {
      const start = performance.now();
      const stored = append.call(this, bytes);
      window.ltAppends.push({ ms: performance.now() - start, bytes: bytes.length, stored });
      return stored;
    };
  });
}

const appends = (page) => page.evaluate(() => window.ltAppends.splice(0));

function summary(list) {
  const times = list.map((a) => a.ms);
  const mean = times.reduce((a, b) => a + b, 0) / times.length;
  return `mean ${ms(mean)}, 99th percentile ${ms(percentile(times, 0.99))}, max ${ms(Math.max(...times))} ` +
    `(${list.length} appends, ${(list.reduce((n, a) => n + a.bytes, 0) / list.length).toFixed(1)} bytes each)`;
}

// The mean time of one arrival's whole handling at the main menu: Down and Up pressed
// and released 400 times as page key events, each one arrival that the game takes,
// acts on and waits after, within the event's dispatch. Median of five batches.
async function keyCost(context, refuse) {
  const page = await context.newPage();
  if (refuse) {
    await page.addInitScript(() => {
      Object.defineProperty(window, 'localStorage', { get() { throw new DOMException('refused', 'SecurityError'); } });
    });
  }
  const p = new Player(page);
  await page.goto(server.url);
  await p.startGame();
  const batches = [];
  for (let i = 0; i < 5; ++i) {
    batches.push(await page.evaluate(() => {
      const box = document.getElementById('screen-box');
      const send = (type, key) => box.dispatchEvent(new KeyboardEvent(type, { key, code: key, bubbles: true, cancelable: true }));
      const start = performance.now();
      for (let n = 0; n < 400; ++n) {
        for (const key of ['ArrowDown', 'ArrowUp']) {
          send('keydown', key);
          send('keyup', key);
        }
      }
      return (performance.now() - start) / 1600;
    }));
  }
  await page.close();
  return median(batches);
}

const server = await serveSite();
const browser = await launchBrowser({ keptGames: true });
try {
  const page = await browser.context.newPage();
  await page.addInitScript(watchScreen);
  const p = new Player(page);
  await page.goto(server.url);
  await timeAppends(page);
  const started = Date.now();
  await p.startGame();
  await p.buy(7, 2);
  await p.move();
  await p.openPriceList();
  await p.sell(7, 2);
  const early = await appends(page);
  await p.move();
  for (let day = 2; day <= 45; ++day) {
    await p.openPriceList();
    await p.move(day % 2 ? undefined : { left: 'Numpad4', up: 'Numpad8' });
  }
  await p.until('game-over screen', (s) => s.rows[17] === 'Hit <ENTER> to continue?');
  const whole = await appends(page);
  const late = whole.slice(-early.length);
  const bytes = await page.evaluate(storedJournal);
  const list = records(bytes).records;
  const arrivals = list.filter((r) => r.kind === 'arrival').length;
  console.log(`a whole game played in ${((Date.now() - started) / 1000).toFixed(0)} s: journal ${bytes.length} bytes ` +
    `(${(bytes.length / 1024).toFixed(1)} KB), ${list.length} records, ${arrivals} arrivals ` +
    `(${(bytes.length / arrivals).toFixed(1)} bytes per arrival, waits and clock readings included)`);
  console.log(`append, the first days (purchase, move, sale): ${summary(early)}`);
  console.log(`append, the last ${late.length} of the game: ${summary(late)}`);

  const resumes = [];
  for (let i = 0; i < 5; ++i) {
    await page.reload();
    await p.until('the game-over screen resumed', (s) => s.rows[17] === 'Hit <ENTER> to continue?');
    resumes.push(await page.evaluate(() => {
      const at = (name) => performance.getEntriesByName(name)[0]?.startTime ?? NaN;
      return { replay: at('lt-resumed') - at('lt-replay'), copy: at('lt-journal-copied') - at('lt-resumed'),
        load: window.ltGameOver, note: document.getElementById('journal-text').textContent };
    }));
  }
  console.log(`resume of the whole game (${resumes[0].note}), median of 5 (range):`);
  for (const [key, what] of [['replay', 'replay, the program reading the journal to the hand-over'],
    ['copy', "the journal copied under the session's id, at the first append"],
    ['load', 'from the start of the load to the resumed screen in the page']]) {
    const values = resumes.map((r) => r[key]);
    console.log(`  ${what}: ${ms(median(values))} (${ms(Math.min(...values))}-${ms(Math.max(...values))})`);
  }
  await timeAppends(page);
  await p.press('Enter');  // the game's end after the resume: appends to the copied journal
  await p.until('the end', (s) => s.state === 'ended');
  console.log(`append after a resume: ${summary(await appends(page))}`);
  await page.close();

  const kept = await keyCost(browser.context, false);
  const unkept = await keyCost(browser.context, true);
  console.log(`a key's whole handling at the main menu, per arrival (median of 5 batches of 1600): ` +
    `${ms(kept)} with the game kept, ${ms(unkept)} with storage refused (the journal encoded, not stored): ` +
    `storing ${ms(kept - unkept)} per arrival, beside a frame of 16.7 ms`);
} finally {
  await browser.close();
  server.close();
}
