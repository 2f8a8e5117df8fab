// The game kept in the origin's storage as it is played, served by nginx: a reload in
// the middle of a typed answer, a tab closed and opened again, a reload offline and
// one that takes a new build, each bringing back the screen as it stood and the same
// game on; stored games that cannot be resumed (another replay version, cut short,
// damaged, a replay that goes another way) told and kept for download; two tabs; storage
// refused or full; "New game" during a game; the game's own ends; the keyboard's states
// at the hand-over; and journals recorded natively and in the page, replayed here.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { appendFileSync, cpSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { serveSite, launchBrowser, siteDir, whileServing } from './harness.mjs';
import { Player } from './player.mjs';
import { TouchPlayer } from './touch_player.mjs';
import { records, storedJournal, storeJournal } from './journal_records.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const dataDir = path.join(here, 'data');

let server;
before(async () => { server = await serveSite(); });
after(() => server?.close());

// Each test in a browser of its own: a fresh profile, so storage starts empty.
async function inBrowser(fn, options = {}) {
  const b = await launchBrowser({ ...options, keptGames: true });
  try {
    return await fn(b);
  } finally {
    await b.close();
  }
}

const sameScreen = (a, b) => JSON.stringify([a.rows, a.cursor]) === JSON.stringify([b.rows, b.cursor]);
const show = (s) => s.rows.map((r, i) => `${String(i + 1).padStart(2)}|${r}`).join('\n') + `\ncursor ${JSON.stringify(s.cursor)}`;

function watchDialogs(p) {
  const dialogs = [];
  p.page.on('dialog', async (d) => { dialogs.push(d.type()); await d.dismiss(); });
  return dialogs;
}

const noteText = (p) => p.page.evaluate(() => {
  const note = document.getElementById('journal-note');
  return note.hidden ? null : document.getElementById('journal-text').textContent;
});

async function awaitNote(p, pattern) {
  const end = Date.now() + 30000;
  for (;;) {
    const text = await noteText(p);
    if (text !== null && pattern.test(text)) return text;
    if (Date.now() > end) throw new Error(`no note ${pattern} (the note: ${text})`);
    await new Promise((r) => setTimeout(r, 10));
  }
}

// The note of a resume and the screen as it stood when the page was left (painted in
// the next animation frame).
async function awaitResumed(p, day, stood) {
  await awaitNote(p, new RegExp(`^Resumed: day ${day}$`));
  let s;
  try {
    s = await p.until('the screen as it stood', (now) => sameScreen(now, stood));
  } catch {
    s = await p.screen();
    assert.fail(`resumed on\n${show(s)}\nnot on\n${show(stood)}`);
  }
  assert.equal(s.state, 'running');
}

// From the main screen: the buy screen's first question.
async function buyPrompt(p) {
  await p.select(2);
  return p.until('buy prompt', (s) => s.rows[16] === 'What would you like to buy?' && p.typingAt(s, 17, 29));
}

// The bytes of the last game kept, as the page's download link saves them.
async function downloaded(p) {
  if (!(await p.page.isVisible('#journal-download'))) return null;
  const [download] = await Promise.all([p.page.waitForEvent('download', { timeout: 30000 }), p.page.click('#journal-download')]);
  assert.equal(download.suggestedFilename(), 'lockertrade-game.journal');
  return [...readFileSync(await download.path())];
}

// ---- Resumes. -------------------------------------------------------------------------

test('a reload in the middle of a typed answer brings back the same screen, and the same game goes on', async () => inBrowser(async (b) => {
  const p = await Player.open(b.context, server.url);
  const dialogs = watchDialogs(p);
  await p.startGame();
  await buyPrompt(p);
  await p.type('7');
  const stood = await p.until('the typed 7', (s) => s.rows[16] === 'What would you like to buy? 7' && p.typingAt(s, 17, 30));
  await p.page.reload();
  await awaitResumed(p, 0, stood);
  await p.type('\r');
  const quantity = await p.until('quantity prompt', (s) => s.rows[18] === 'How many would you like?' && p.typingAt(s, 19, 26));
  assert.deepEqual(quantity.rows.slice(0, 17), stood.rows.slice(0, 17));
  await p.type('2');
  const typed = await p.until('the typed 2', (s) => s.rows[18] === 'How many would you like? 2' && p.typingAt(s, 19, 27));
  await p.page.reload();  // a resumed game resumed again
  await awaitResumed(p, 0, typed);
  await p.type('\r');
  await p.until('purchase', (s) => s.rows[19] === 'Press <ENTER> to continue' && p.typingAt(s, 20, 26));
  await p.pressEnterForMainScreen();
  const desk = await p.readDesk();
  assert.deepEqual(desk.held, [0, 0, 0, 0, 0, 0, 0, 2]);
  assert.deepEqual(dialogs, [], 'a reload asked first');
  assert.deepEqual(p.errors, []);
}));

test('a tab closed after a purchase and a move, then opened again, resumes on the day it stood', async () => inBrowser(async (b) => {
  const first = await Player.open(b.context, server.url);
  const dialogs = watchDialogs(first);
  await first.startGame();
  await first.buy(7, 2);
  await first.move();
  const stood = await first.awaitMainScreen(1);
  const closed = first.page.waitForEvent('close', { timeout: 30000 });
  await first.page.close({ runBeforeUnload: true });
  await closed;
  assert.deepEqual(dialogs, [], 'leaving asked first');
  const p = await Player.open(b.context, server.url);
  p.day = 1;
  await awaitResumed(p, 1, stood);
  await p.openPriceList();  // after a move the space bar opens it first
  assert.deepEqual((await p.readDesk()).held, [0, 0, 0, 0, 0, 0, 0, 2]);
  await p.sell(7, 2);
  assert.deepEqual((await p.readDesk()).held, [0, 0, 0, 0, 0, 0, 0, 0]);
  assert.deepEqual(p.errors, []);
}));

test('a reload with the network gone resumes the game from the kept build', async (t) => {
  if (!server.nginx) { t.skip('served by nginx only under tests/web/run'); return; }
  await inBrowser(async (b) => {
    const p = await Player.open(b.context, server.url);
    await p.startGame();
    await p.page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: 30000 });
    await buyPrompt(p);
    await p.type('7');
    const stood = await p.until('the typed 7', (s) => s.rows[16] === 'What would you like to buy? 7' && p.typingAt(s, 17, 30));
    await b.context.setOffline(true);
    const answer = await p.page.reload();
    assert.ok(answer.fromServiceWorker());
    await awaitResumed(p, 0, stood);
    await p.type('\r1\r');
    await p.until('purchase', (s) => s.rows[19] === 'Press <ENTER> to continue' && p.typingAt(s, 20, 26));
    assert.deepEqual(p.errors, []);
  });
});

// A copy of the site built again with a change of the page only: the program, and so
// the replay version, stays.
function nextBuild() {
  const webDir = path.join(here, '../../web');
  const sources = mkdtempSync(path.join(tmpdir(), 'lt-web-'));
  const next = mkdtempSync(path.join(tmpdir(), 'lt-site-'));
  cpSync(webDir, sources, { recursive: true });
  appendFileSync(path.join(sources, 'beep.js'), "document.documentElement.dataset.build = 'next';\n");
  const list = /set\(LT_PAGE_FILES ([^)]*)\)/.exec(readFileSync(path.join(webDir, 'CMakeLists.txt'), 'utf8'))[1].split(/\s+/).filter(Boolean);
  execFileSync(process.execPath, [path.join(sources, 'build_site.mjs'), next, sources,
    path.join(siteDir, '../program'), 'lockertrade.js', 'lockertrade.wasm', ...list]);
  rmSync(sources, { recursive: true, force: true });
  return next;
}

test('a new build deployed in the middle of a game replays its journal at the next load', async (t) => {
  if (!server.nginx) { t.skip('served by nginx only under tests/web/run'); return; }
  const next = nextBuild();
  try {
    await inBrowser(async (b) => {
      const p = await Player.open(b.context, server.url);
      await p.startGame();
      await p.page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: 30000 });
      await p.buy(7, 1);
      await buyPrompt(p);
      await p.type('7');
      const stood = await p.until('the typed 7', (s) => s.rows[16] === 'What would you like to buy? 7' && p.typingAt(s, 17, 30));
      await whileServing(next, async () => {
        await p.page.reload();
        await awaitResumed(p, 0, stood);
        const loaded = await p.page.evaluate(() => document.querySelector('script[type=module]').src);
        assert.equal(await p.page.evaluate(() => document.documentElement.dataset.build), 'next', `the old build ran (${loaded})`);
        await p.type('\r1\r');
        await p.until('purchase', (s) => s.rows[19] === 'Press <ENTER> to continue' && p.typingAt(s, 20, 26));
        await p.pressEnterForMainScreen();
        assert.deepEqual((await p.readDesk()).held, [0, 0, 0, 0, 0, 0, 0, 2]);
      });
      assert.deepEqual(p.errors, []);
    });
  } finally {
    rmSync(next, { recursive: true, force: true });
  }
});

// ---- Stored games that are not resumed. ------------------------------------------------

// A game played to a purchase and to the buy prompt; returns the stored journal.
async function playSome(p) {
  await p.startGame();
  await p.buy(7, 1);
  await buyPrompt(p);
  return p.page.evaluate(storedJournal);
}

test('a stored game that cannot be resumed is told, kept for download, and a new game begins', async () => {
  const cases = [
    { what: 'another replay version', damage: (bytes, list) => { bytes[list.header.versionAt] += 1; return bytes; },
      says: /^The saved game could not be resumed: it was recorded by another version of the game \(replay version \d+; this one replays version \d+\)\. A new game has begun; the saved one is kept as the last game:$/ },
    { what: 'cut short', damage: (bytes, list) => bytes.slice(0, list.records.at(-1).start + 1),
      says: /^The saved game could not be resumed: it is cut short inside a record at byte \d+\. A new game/ },
    { what: 'not a journal', damage: () => [...Buffer.from('{"saved": "game"}')], says: /could not be resumed: it is not a Lockertrade journal\./ },
    { what: 'a record of an unknown kind', damage: (bytes, list) => { bytes[list.records.at(-1).start] = 0xE0; return bytes; },
      says: /could not be resumed: it is damaged: an unknown record at byte \d+\./ },
    { what: 'storage holding what is no byte', damage: (bytes) => [...bytes, 0x2603], download: false,
      says: /^The saved game could not be resumed: its storage holds what no journal can\. A new game has begun\.$/ },
  ];
  for (const c of cases) {
    await inBrowser(async (b) => {
      const p = await Player.open(b.context, server.url);
      const played = await playSome(p);
      const stored = c.damage([...played], records(played));
      await p.page.evaluate(storeJournal, stored);
      await p.page.reload();
      assert.match(await awaitNote(p, /saved game/), c.says, c.what);
      await p.watchTitle();  // the new game
      assert.deepEqual(await downloaded(p), c.download === false ? null : stored, `${c.what}: the file is not the stored game`);
      await p.press('F9');
      await p.awaitMainScreen(1);
      await p.page.reload();  // the new game is the one resumed now
      await awaitResumed(p, 0, await p.awaitMainScreen(1));
      assert.deepEqual(p.errors, [], c.what);
    });
  }
});

test('a replay that arrives at another screen stops, says so, keeps the journal, and a new game begins', async () => inBrowser(async (b) => {
  const p = await Player.open(b.context, server.url);
  const played = await playSome(p);
  const list = records(played);
  const waits = list.records.filter((r) => r.kind === 'wait');
  const changed = [...played];
  changed[waits[Math.floor(waits.length / 2)].end - 1] ^= 0x55;  // its screen's check value
  await p.page.evaluate(storeJournal, changed);
  await p.page.reload();
  assert.match(await awaitNote(p, /saved game/),
    /^The saved game did not replay as it was played \(the screen before the wait of record \d+ is not the one recorded\)\. A new game has begun; the saved one is kept as the last game:$/);
  await p.watchTitle();
  assert.deepEqual(await downloaded(p), changed);
  await p.press('F9');
  await p.awaitMainScreen(1);
  assert.deepEqual(p.errors, []);
}));

// ---- Two tabs. --------------------------------------------------------------------------

test('a second tab says the game is open in another; "Play here" takes it over, and the first stops', async () => inBrowser(async (b) => {
  const first = await Player.open(b.context, server.url);
  await first.startGame();
  await buyPrompt(first);
  await first.type('7');
  const stood = await first.until('the typed 7', (s) => s.rows[16] === 'What would you like to buy? 7');

  const second = await Player.open(b.context, server.url);
  await second.page.waitForSelector('#journal-elsewhere', { state: 'visible', timeout: 30000 });
  assert.equal(await second.page.textContent('#journal-elsewhere-text'), 'The game is open in another tab.');
  assert.equal((await second.screen()).state, 'elsewhere');
  await first.page.bringToFront();
  await first.type('\r');  // the first tab plays on meanwhile
  const asked = await first.until('quantity prompt', (s) => s.rows[18] === 'How many would you like?' && first.typingAt(s, 19, 26));
  assert.notEqual(stood.rows[18], asked.rows[18]);

  await second.page.bringToFront();
  await second.page.click('#journal-take');
  await awaitResumed(second, 0, asked);
  await first.page.waitForSelector('#journal-elsewhere', { state: 'visible', timeout: 30000 });
  assert.equal(await first.page.textContent('#journal-elsewhere-text'), 'The game was taken over by another tab.');
  await first.page.bringToFront();
  const left = await first.screen();
  await first.press('9');  // a key in the first tab changes nothing any more
  await second.page.bringToFront();
  await second.type('1\r');
  await second.until('purchase', (s) => s.rows[19] === 'Press <ENTER> to continue' && second.typingAt(s, 20, 26));
  await second.pressEnterForMainScreen();

  assert.ok(sameScreen(await first.screen(), left), 'the first tab played on');
  await first.page.bringToFront();
  await first.page.click('#journal-take');  // and back: the game as the second tab left it
  const main = await second.screen();
  await awaitResumed(first, 0, main);
  assert.deepEqual((await first.readDesk()).held, [0, 0, 0, 0, 0, 0, 0, 1]);
  assert.deepEqual([...first.errors, ...second.errors], []);
}));

// ---- Storage that keeps nothing. ---------------------------------------------------------

test('where storage is refused or full the page says so once, and leaving asks first', async () => {
  const cases = [
    { what: 'refused', says: /^This game is not being kept: the browser keeps no storage for this site \(its data is blocked\)\. Leaving or reloading the page ends it\.$/,
      script: () => {
        Object.defineProperty(window, 'localStorage', { get() { throw new DOMException('The storage is blocked.', 'SecurityError'); } });
      } },
    { what: 'full after some keys', says: /^This game is not being kept: the browser's storage for this site is full\. Leaving or reloading/,
      script: () => {
        const setItem = Storage.prototype.setItem;
        let writes = 0;
        Storage.prototype.setItem = function (key, value) {
          if (++writes > 20) throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
          return setItem.call(this, key, value);
        };
      } },
  ];
  for (const c of cases) {
    await inBrowser(async (b) => {
      const page = await b.context.newPage();
      await page.addInitScript(c.script);
      const p = new Player(page);
      await page.goto(server.url);
      await p.startGame();
      await p.buy(7, 1);
      await p.page.waitForSelector('#journal-warning', { state: 'visible', timeout: 30000 });
      assert.match(await p.page.textContent('#journal-warning'), c.says, c.what);
      const dialogs = [];
      let asked;
      const question = new Promise((resolve) => { asked = resolve; });
      p.page.on('dialog', async (dialog) => { dialogs.push(dialog.type()); await dialog.dismiss(); asked(); });
      await p.page.close({ runBeforeUnload: true });
      await question;
      assert.deepEqual(dialogs, ['beforeunload'], c.what);
      assert.equal(p.page.isClosed(), false, `${c.what}: the dismissed question kept the page`);
      await buyPrompt(p);  // the game goes on
      assert.deepEqual(p.errors, [], c.what);
    });
  }
});

// ---- New games and the game's own ends. ------------------------------------------------

test('"New game" during a game asks first; the game set aside is kept as the last game', async () => inBrowser(async (b) => {
  const p = await Player.open(b.context, server.url);
  await p.startGame();
  await p.buy(7, 1);
  const played = await p.page.evaluate(storedJournal);
  assert.ok(await p.page.isVisible('#new-game'));
  await p.page.click('#new-game');
  assert.ok(await p.page.isVisible('#journal-ask'));
  await p.page.click('#journal-no');
  assert.equal(await p.page.isVisible('#journal-ask'), false);
  await p.readDesk();  // the game goes on, with the keyboard
  await p.page.click('#new-game');
  await p.page.click('#journal-yes');
  p.day = 0;
  await p.watchTitle();
  assert.equal(await p.page.isVisible('#journal-ask'), false);
  const kept = await p.page.evaluate(storedJournal, 'last');
  assert.deepEqual(kept.slice(0, played.length), played, 'the game set aside is not the one played');
  await p.press('F9');
  const fresh = await p.awaitMainScreen(1);
  await p.page.reload();
  await awaitResumed(p, 0, fresh);  // the new game, with nothing bought
  assert.deepEqual((await p.readDesk()).held, [0, 0, 0, 0, 0, 0, 0, 0]);
  assert.deepEqual(p.errors, []);
}));

test("the game's own ends finish its journal: the next load begins a new game, the finished one kept", async () => {
  const cases = [
    { what: 'q at the main menu', end: async (p) => p.press('q') },
    { what: 'Ctrl+C in an answer', end: async (p) => { await buyPrompt(p); await p.type('12'); await p.press('Control+c'); } },
    { what: 'the game-over screen', end: async (p) => {
      await p.select(1);
      await p.until('price list', (s) => s.rows[16] === 'Press <ENTER> to continue');
      await p.press('q');
      await p.press('Enter');
      await p.until('game-over screen', (s) => s.rows[17] === 'Hit <ENTER> to continue?' && p.typingAt(s, 18, 26));
      await p.press('Enter');
    } },
  ];
  for (const c of cases) {
    await inBrowser(async (b) => {
      const p = await Player.open(b.context, server.url);
      await p.startGame();
      await c.end(p);
      await p.until('the end', (s) => s.state === 'ended');
      assert.match(await noteText(p), /^The game just played is kept as the last game:$/, c.what);
      const finished = await downloaded(p);
      assert.equal(records(finished).records.at(-1).kind, 'end', `${c.what}: no end in the journal`);
      await p.page.reload();
      await p.watchTitle();
      assert.equal(await noteText(p), null, `${c.what}: a note at a new game`);
      assert.deepEqual(await p.page.evaluate(storedJournal, 'last'), finished, c.what);
      assert.deepEqual(p.errors, [], c.what);
    });
  }
});

// ---- The keyboard at the hand-over. ------------------------------------------------------

test("at the hand-over the keys held are let go, and the game's Caps Lock follows the browser's", async () => inBrowser(async (b) => {
  const p = await Player.open(b.context, server.url);
  await p.startGame();
  await buyPrompt(p);
  const answer = (typed) => p.until(`"${typed}" typed`, (s) => s.rows[16] === `What would you like to buy? ${typed}`);
  await p.page.keyboard.down('Shift');
  await p.page.reload();  // with Shift held
  await awaitNote(p, /^Resumed/);
  await p.page.keyboard.up('Shift');
  await p.type('a');  // Shift was let go at the hand-over
  await answer('a');
  await p.press('CapsLock');  // the game's Caps Lock on; the browser's stays off here
  await p.type('b');
  await answer('aB');
  await p.page.reload();
  await awaitNote(p, /^Resumed/);
  await p.type('c');  // the browser's Caps Lock off: the game's goes off at the first key
  await answer('aBc');
  await p.press('CapsLock');
  await p.type('d');
  await answer('aBcD');
  await p.page.reload();
  await awaitNote(p, /^Resumed/);
  await p.page.evaluate(() => {  // a browser whose Caps Lock is on, as the game's
    const box = document.getElementById('screen-box');
    for (const type of ['keydown', 'keyup']) {
      box.dispatchEvent(new KeyboardEvent(type, { key: 'E', code: 'KeyE', modifierCapsLock: true, bubbles: true, cancelable: true }));
    }
  });
  await answer('aBcDE');
  assert.deepEqual(p.errors, []);
}));

// ---- Across the editions. --------------------------------------------------------------

// A committed journal and the screen it replays to: 25 rows without trailing blanks
// and the cursor ("cursor ROW,COLUMN" or "cursor none").
function readFixture(name) {
  const bytes = [...readFileSync(path.join(dataDir, `${name}.journal`))];
  const lines = readFileSync(path.join(dataDir, `${name}.screen`), 'utf8').split('\n');
  const cursor = /^cursor (\d+),(\d+)$/.exec(lines[25]);
  return { bytes, screen: { rows: lines.slice(0, 25), cursor: cursor ? { row: Number(cursor[1]), column: Number(cursor[2]) } : null } };
}

const screenFile = (s) => [...s.rows, s.cursor ? `cursor ${s.cursor.row},${s.cursor.column}` : 'cursor none', ''].join('\n');

test('a game recorded natively resumes in the page on the screen the native replay shows, and goes on', async () => inBrowser(async (b) => {
  const native = readFixture('native-game');
  const p = await Player.open(b.context, server.url);
  await p.watchTitle();
  await p.page.evaluate(storeJournal, native.bytes);
  await p.page.reload();
  p.day = 1;
  await awaitResumed(p, 1, native.screen);
  await p.type('\r1\r');  // what is left of the money after the native game's purchase
  await p.until('the refusal', (s) => s.rows[19] === "You can't afford that, stupid!!!" &&
    s.rows[20] === 'Hit <ENTER> to continue' && p.typingAt(s, 21, 24));
  assert.deepEqual(p.errors, []);
}));

// The game of the page-recorded journal: bought on day 0, a move, sold on day 1, a
// loan, the second move, and the price list of day 2 open (after a move the space bar
// opens it). With LT_WRITE_JOURNALS set
// to a folder, the test plays it and writes page-game.journal and page-game.screen
// there (the committed ones in tests/web/data/ are made so); otherwise it replays the
// committed one, which the native tests replay too, to the same screen.
async function playPageGame(p) {
  await p.startGame();
  await p.buy(7, 3);
  await p.move();
  await p.openPriceList();
  await p.sell(7, 2);
  await p.borrow(1000);
  await p.move({ left: 'Numpad4', up: 'Numpad8' });
  await p.select(1);
  return p.until('price list', (s) => s.rows[16] === 'Press <ENTER> to continue' && p.typingAt(s, 17, 26));
}

test('a game recorded in the page replays in the page to the screen the native replay shows', async () => inBrowser(async (b) => {
  const p = await Player.open(b.context, server.url);
  if (process.env.LT_WRITE_JOURNALS) {
    const stood = await playPageGame(p);
    mkdirSync(process.env.LT_WRITE_JOURNALS, { recursive: true });
    writeFileSync(path.join(process.env.LT_WRITE_JOURNALS, 'page-game.journal'), Buffer.from(await p.page.evaluate(storedJournal)));
    writeFileSync(path.join(process.env.LT_WRITE_JOURNALS, 'page-game.screen'), screenFile(stood));
  }
  const recorded = readFixture('page-game');
  await p.page.evaluate(storeJournal, recorded.bytes);
  await p.page.reload();
  p.day = 2;
  await awaitResumed(p, 2, recorded.screen);
  await p.pressEnterForMainScreen();
  assert.deepEqual((await p.readDesk()).held, [0, 0, 0, 0, 0, 0, 0, 1]);
  assert.deepEqual(p.errors, []);
}));

// ---- On a phone. -----------------------------------------------------------------------

test('on a phone a reload in a typed answer brings it back, the note under the screen and clear of the keys, with "New game"', async () => inBrowser(async (b) => {
  const p = await TouchPlayer.open(b.context, server.url);
  await p.startGame();
  await buyPrompt(p);
  await p.tap('7');
  const stood = await p.until('the typed 7', (s) => s.rows[16] === 'What would you like to buy? 7');
  await p.page.reload();
  await awaitResumed(p, 0, stood);
  assert.equal(await p.page.isVisible('#new-game'), false, 'no room for it beside the controls during a game');
  await p.page.screenshot({ path: path.join(tmpdir(), 'lt-journal-phone.png') });
  const layout = await p.page.evaluate(() => {
    const rect = (e) => e.getBoundingClientRect();
    const note = rect(document.getElementById('journal-note'));
    const screen = rect(document.getElementById('screen-box'));
    const keys = [...document.querySelectorAll('#touch button')].map(rect);
    return { note, screen, keys, width: innerWidth, height: innerHeight };
  });
  const apart = (a, c) => a.right <= c.left + 0.5 || c.right <= a.left + 0.5 || a.bottom <= c.top + 0.5 || c.bottom <= a.top + 0.5;
  assert.ok(layout.note.top >= layout.screen.bottom - 0.5, 'the note over the screen');
  assert.ok(layout.note.bottom <= layout.height + 0.5, 'the note outside the window');
  assert.ok(layout.keys.every((k) => apart(k, layout.note)), 'the note over a key');
  await p.page.tap('#journal-new');  // the note's "New game" asks first
  assert.ok(await p.page.isVisible('#journal-ask'));
  await p.page.tap('#journal-no');
  await p.tap('Enter');
  await p.until('quantity prompt', (s) => s.rows[18] === 'How many would you like?');
  assert.deepEqual(p.errors, []);
}, { context: { viewport: { width: 390, height: 664 }, hasTouch: true, isMobile: true, deviceScaleFactor: 2 } }));
