// Touch play in figures, on an emulated phone in headless Chromium: the width of a
// character cell on each screen (main menu, price list, buy, map) at the phones' sizes,
// the touches of one day of play (a purchase, a sale, a walk to the Bathroom) by taps
// alone and with the walk's long stretch held, beside the key presses of the same day
// on a keyboard, and the hold's repeat. With --pictures it also writes the pictures of
// the layouts into doc/.
//
// Needs the built site and the browser tests' playwright-core: run tests/web/run first.
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { serveSite, launchBrowser, spaces } from '../tests/web/harness.mjs';
import { Player } from '../tests/web/player.mjs';
import { TouchPlayer } from '../tests/web/touch_player.mjs';

const docDir = path.join(path.dirname(fileURLToPath(import.meta.url)), '../doc');
const SPITWAD = 7;

// A keyboard player that counts its key presses (a typed character is one).
class CountingPlayer extends Player {
  presses = 0;
  async press(key, times = 1) { this.presses += times; await super.press(key, times); }
  async type(text) { this.presses += [...text].length; await super.type(text); }
}

// One day: a Spitwad Launcher bought, one sold, the walk; the count of each part.
async function playDay(p, count, walk) {
  const parts = {};
  let before = count();
  for (const [name, play] of [['purchase', () => p.buy(SPITWAD, 1)], ['sale', () => p.sell(SPITWAD, 1)], ['walk', walk]]) {
    await play();
    parts[name] = count() - before;
    before = count();
  }
  parts.day = parts.purchase + parts.sale + parts.walk;
  return parts;
}

const frames = (page) => page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));

const PHONES = [[390, 844], [390, 664], [375, 553], [360, 640], [844, 390], [844, 300], [740, 360], [667, 375]];

// A screen of the main menu reached by taps from a fresh main screen, and left again.
const SCREENS = {
  'main menu': { open: async () => {}, close: async () => {} },
  'price list': {
    open: async (p) => { await p.select(1); await p.until('price list', (s) => s.rows[16] === 'Press <ENTER> to continue'); },
    close: async (p) => p.pressEnterForMainScreen(),
  },
  buy: {
    open: async (p) => { await p.select(2); await p.until('buy prompt', (s) => s.rows[16] === 'What would you like to buy?'); },
    close: async (p) => { await p.type('8\r'); await p.awaitMainScreen(1); },
  },
  map: {
    open: async (p) => {
      await p.select(4);
      await p.until('instruction screen', (s) => s.rows[10] === spaces(29) + 'USE THE NUMPAD ARROWS');
      await p.tap('Enter');
      await p.until('map', (s) => p.showsMap(s, 11, 40));
    },
    close: async () => {},
  },
};

// The cell width in CSS pixels of each screen at each phone size.
async function cellWidths(context, url) {
  const p = await TouchPlayer.open(context, url);
  await p.watchView();
  await p.startGame();
  const widths = {};
  for (const [screen, visit] of Object.entries(SCREENS)) {
    await visit.open(p);
    for (const [width, height] of PHONES) {
      await p.page.setViewportSize({ width, height });
      await frames(p.page);
      (widths[`${width}x${height}`] ??= {})[screen] = (await p.view()).cell;
    }
    await p.page.setViewportSize({ width: 390, height: 844 });
    await visit.close(p);
  }
  if (p.errors.length > 0) throw new Error(p.errors.join('\n'));
  await p.page.close();
  return widths;
}

async function pictures(context, url) {
  const p = await TouchPlayer.open(context, url);
  await p.page.setViewportSize({ width: 390, height: 664 });  // upright, less the browser's bars
  await p.startGame();
  await frames(p.page);
  await p.page.screenshot({ path: path.join(docDir, 'touch-phone-portrait.png') });
  await SCREENS.map.open(p);
  for (let column = 39; column >= 30; --column) {
    await p.tap('Left');
    await p.until('marker', (s) => p.showsMap(s, 11, column));
  }
  await frames(p.page);
  await p.page.screenshot({ path: path.join(docDir, 'touch-phone-portrait-map.png') });
  await p.page.setViewportSize({ width: 844, height: 300 });  // on its side, with the bars
  await frames(p.page);
  await p.page.screenshot({ path: path.join(docDir, 'touch-phone-landscape.png') });

  const q = await TouchPlayer.open(context, url);
  await q.page.setViewportSize({ width: 820, height: 1180 });
  await q.startGame();
  await SCREENS['price list'].open(q);
  await frames(q.page);
  await q.page.screenshot({ path: path.join(docDir, 'touch-tablet.png'), scale: 'css' });
  if (p.errors.length + q.errors.length > 0) throw new Error([...p.errors, ...q.errors].join('\n'));
  console.log(`pictures written to ${docDir}`);
}

const server = await serveSite();
const phone = await launchBrowser({
  context: { viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true, deviceScaleFactor: 2 },
});
const desk = await launchBrowser();
try {
  const widths = await cellWidths(phone.context, server.url);
  console.log('the width of a character cell, CSS pixels (the whole screen across 390 px: 4.8)');
  console.log(`  ${'size'.padEnd(9)}${Object.keys(SCREENS).map((n) => n.padStart(11)).join('')}`);
  for (const [size, byScreen] of Object.entries(widths)) {
    console.log(`  ${size.padEnd(9)}${Object.values(byScreen).map((w) => w.toFixed(2).padStart(11)).join('')}`);
  }
  const tapper = await TouchPlayer.open(phone.context, server.url);
  await tapper.startGame();
  const taps = await playDay(tapper, () => tapper.touches, () => tapper.walkToBathroom(0));
  const holder = await TouchPlayer.open(phone.context, server.url);
  await holder.startGame();
  let held = [];
  const withHold = await playDay(holder, () => holder.touches, async () => { held = (await holder.walkToBathroom(24)).hold; });
  const typist = new CountingPlayer(await desk.context.newPage());
  await typist.page.goto(server.url);
  await typist.startGame();
  const keys = await playDay(typist, () => typist.presses, () => typist.move());
  for (const p of [tapper, holder, typist]) if (p.errors.length > 0) throw new Error(p.errors.join('\n'));

  const downs = held.filter((e) => e.type === 'keydown');
  console.log('one day of play: touches on the panel against key presses on a keyboard');
  console.log('                      purchase  sale  walk  day');
  const row = (name, c) => console.log(`  ${name.padEnd(20)}${String(c.purchase).padStart(8)}${String(c.sale).padStart(6)}` +
    `${String(c.walk).padStart(6)}${String(c.day).padStart(5)}`);
  row('taps alone', taps);
  row('taps, Left held', withHold);
  row('keyboard presses', keys);
  console.log(`  the hold: ${downs.length} presses of Left in ${((held.at(-1).t - downs[0].t) / 1000).toFixed(2)} s ` +
    `(first repeat after ${Math.round(downs[1].t - downs[0].t)} ms)`);
  if (process.argv.includes('--pictures')) await pictures(phone.context, server.url);
} finally {
  await phone.close();
  await desk.close();
  server.close();
}
