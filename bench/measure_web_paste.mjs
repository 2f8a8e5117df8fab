// What a large paste into the page's Keyboard field costs the web edition in headless
// Chromium, printed as figures for several sizes: one letter repeated (as
// bench/measure_paste.sh pastes into the terminal edition), inserted as a virtual
// keyboard or a paste inserts text, at the main menu and in the buy screen's answer,
// with the next key pressed at once behind it. For each: the time until the game
// answers that key (the whole paste taken before it), the main thread's task and script
// time meanwhile (DevTools performance metrics), the longest task (PerformanceObserver
// longtask, which reports tasks of 50 ms and more), and the frames the page painted
// meanwhile.
//
// No figure is asserted. Needs the built site and the browser tests' playwright-core
// (run tests/web/run first); LT_WEB_SITE names another built site.
//   node bench/measure_web_paste.mjs [KILOBYTES...]     (default: 64 256 1024)
import { serveSite, launchBrowser } from '../tests/web/harness.mjs';
import { Player } from '../tests/web/player.mjs';

const sizes = (process.argv.length > 2 ? process.argv.slice(2) : ['64', '256', '1024']).map(Number);

// Counts the page's animation frames and its long tasks from now on.
function watchTasks() {
  window.paste = { frames: 0, longest: 0, longTasks: 0 };
  const tick = () => { ++window.paste.frames; requestAnimationFrame(tick); };
  requestAnimationFrame(tick);
  new PerformanceObserver((list) => {
    for (const e of list.getEntries()) {
      ++window.paste.longTasks;
      window.paste.longest = Math.max(window.paste.longest, e.duration);
    }
  }).observe({ type: 'longtask' });
  document.getElementById('touch-field').focus();
}

// The paste at the place `reach` leads to, the key `next` at once behind it, and the
// figures until `answered(screen)` shows that key's effect.
async function measure(browser, url, kilobytes, { reach, next, answered }) {
  const p = await Player.open(browser.context, url);
  await p.startGame();
  await reach(p);
  const cdp = await browser.context.newCDPSession(p.page);
  await cdp.send('Performance.enable');
  const metric = async () => Object.fromEntries((await cdp.send('Performance.getMetrics')).metrics.map((m) => [m.name, m.value]));
  await p.page.evaluate(watchTasks);
  const text = 'a'.repeat(kilobytes * 1024);
  const before = await metric();
  const start = Date.now();
  await cdp.send('Input.insertText', { text });
  const inserted = Date.now() - start;
  await p.page.keyboard.press(next);
  await p.until('the answer to the key after the paste', answered, 600000);
  const wall = Date.now() - start;
  const after = await metric();
  const watched = await p.page.evaluate(() => window.paste);
  await p.page.close();
  const ms = (name) => Math.round((after[name] - before[name]) * 1000);
  return { inserted, wall, task: ms('TaskDuration'), script: ms('ScriptDuration'), ...watched };
}

const PLACES = [
  {
    name: 'main menu',
    reach: async () => {},
    next: 'Space',  // the paste's letters fill the type-ahead; Space opens the price list
    answered: (s) => s.rows[16].startsWith('Press <ENTER> to continue'),
  },
  {
    name: 'buy answer',
    reach: async (p) => {
      await p.select(2);
      await p.until('buy prompt', (s) => s.rows[16] === 'What would you like to buy?' && p.typingAt(s, 17, 29));
    },
    next: 'Backspace',  // the line holds the first 255 letters, the rest are refused
    answered: (s) => s.cursor !== null && s.cursor.row === 20 && s.cursor.column === 43,
  },
];

const server = await serveSite();
const browser = await launchBrowser();
try {
  console.log('paste into the Keyboard field, then the next key at once');
  console.log('place        size      insert  answered   task ms  script ms  longest task  long tasks  frames');
  for (const place of PLACES) {
    for (const kilobytes of sizes) {
      const r = await measure(browser, server.url, kilobytes, place);
      const longest = r.longTasks === 0 ? '< 50 ms' : `${Math.round(r.longest)} ms`;
      console.log(`${place.name.padEnd(12)} ${`${kilobytes} KB`.padStart(7)} ${`${r.inserted} ms`.padStart(9)} ` +
        `${`${r.wall} ms`.padStart(9)} ${String(r.task).padStart(9)} ${String(r.script).padStart(10)} ` +
        `${longest.padStart(13)} ${String(r.longTasks).padStart(11)} ${String(r.frames).padStart(7)}`);
    }
  }
  console.log('target: the next key answered within 200 ms of a 1 MB paste; no task longer than a frame or two');
} finally {
  await browser.close();
  server.close();
}
