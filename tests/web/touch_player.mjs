// A player of the web edition with fingers only, for the touch tests and the touch
// figures: every key is a tap on the panel's button of that name, taps and holds are
// touches sent to Chromium as a touch screen sends them, the walk goes with a held
// arrow, and the page's key events are logged for the checks of the repeat, with what
// the screen's box shows of each frame.
import assert from 'node:assert/strict';
import { spaces, loadScreenModule } from './harness.mjs';
import { Player } from './player.mjs';

// The player's keys as the panel's buttons, by their accessible names.
const PANEL = {
  ArrowUp: 'Up', ArrowDown: 'Down', ArrowLeft: 'Left', ArrowRight: 'Right', Space: 'Space',
  Enter: 'Enter', Escape: 'Esc', Backspace: 'Backspace', '\r': 'Enter', q: 'Q',
};

// A player with fingers only: every key is a tap on the panel. A tap is the touch's start
// and end sent together, as a quick finger gives them, so that no repeat comes between.
export class TouchPlayer extends Player {
  static async open(context, url) {
    const page = await context.newPage();
    const p = new TouchPlayer(page);
    p.cdp = await context.newCDPSession(page);
    await page.goto(url);
    await page.evaluate(() => {
      // Every key event the page's key handler gets from the panel and the field.
      window.keyLog = [];
      for (const type of ['keydown', 'keyup']) {
        document.addEventListener(type, (e) => window.keyLog.push(
          { type, code: e.code, key: e.key, repeat: e.repeat, t: e.timeStamp }), { capture: true });
      }
    });
    return p;
  }

  button(name) { return this.page.getByRole('button', { name: PANEL[name] ?? name, exact: true }); }

  // What the screen's box shows, read in one task of the page, in CSS pixels: the box,
  // the canvas, the cell width, and the cells that hold something (a character, a
  // background other than black, the cursor where it is shown) that lie outside the
  // box, as "row,column". From the first painted frame seen on, every painted frame's
  // view is recorded too (frames()).
  async watchView() {
    await loadScreenModule(this.page);
    await this.page.evaluate(() => {
      window.ltView = () => {
        const rect = (e) => { const r = e.getBoundingClientRect(); return { x: r.x, y: r.y, w: r.width, h: r.height }; };
        const box = rect(document.getElementById('screen-box'));
        const canvas = rect(document.getElementById('screen'));
        const d = window.ltScreen.describeScreen();
        const w = canvas.w / 80;
        const h = canvas.h / 25;
        const off = (row, column) => canvas.x + column * w < box.x - 0.5 || canvas.x + (column + 1) * w > box.x + box.w + 0.5 ||
          canvas.y + row * h < box.y - 0.5 || canvas.y + (row + 1) * h > box.y + box.h + 0.5;
        const outside = [];
        d.cells.forEach((word, i) => {
          const code = word & 0xFF;
          const holds = (code !== 0 && code !== 32 && code !== 255) || (word & 0x7000) !== 0;
          if (holds && off(Math.floor(i / 80), i % 80)) outside.push(`${Math.floor(i / 80) + 1},${(i % 80) + 1}`);
        });
        if (d.cursor.shown && d.cursor.row >= 1 && off(d.cursor.row - 1, Math.min(d.cursor.column, 80) - 1)) outside.push('cursor');
        const text = document.getElementById('screen-text').textContent;
        return { frame: d.frame, box, canvas, cell: w, outside, text };
      };
      window.ltFrames = [];
      new MutationObserver(() => window.ltFrames.push(window.ltView()))
        .observe(document.getElementById('screen'), { attributes: true, attributeFilter: ['data-frame'] });
    });
  }

  async view() { return this.page.evaluate(() => window.ltView()); }

  // The views of the painted frames recorded since the last call.
  async frames() {
    return this.page.evaluate(() => window.ltFrames.splice(0));
  }

  async centre(name) {
    const box = await this.button(name).boundingBox();
    assert.ok(box, `no button ${name}`);
    return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
  }

  touches = 0;  // taps and holds so far

  async tap(name) {
    ++this.touches;
    const point = await this.centre(name);
    await Promise.all([
      this.cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [point] }),
      this.cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] }),
    ]);
  }

  // A finger held on a key; the result lifts it.
  async hold(name) {
    ++this.touches;
    const point = await this.centre(name);
    await this.cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [point] });
    return () => this.cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  }

  async press(key, times = 1) {
    for (let i = 0; i < times; ++i) await this.tap(key);
  }

  async type(text) {
    for (const c of text) await this.tap(c);
  }

  // The introduction's wait ended by Esc, which the next line input gets and which
  // erases nothing there.
  async startGame() {
    await this.watchTitle();
    await this.tap('Esc');
    await this.awaitMainScreen(1);
  }

  async activeElement() {
    return this.page.evaluate(() => document.activeElement?.id ?? '');
  }

  async keyLog() { return this.page.evaluate(() => window.keyLog); }

  async pageScroll() {
    return this.page.evaluate(() => {
      const s = document.scrollingElement;
      return { x: window.scrollX, y: window.scrollY, overflowX: s.scrollWidth - innerWidth,
        overflowY: s.scrollHeight - innerHeight, zoom: window.visualViewport.scale };
    });
  }

  // The walk from row 11, column 40 to the word "Bathroom" by taps, with Left held on the
  // way until it has repeated `repeats` times (0: no hold), onMap() run once the map shows:
  // returns the hold's key events and where the page's key log stood after them.
  async walkToBathroom(repeats = 3, onMap = async () => {}) {
    const p = this;
    await p.select(4);
    await p.until('instruction screen', (s) => s.rows[10] === spaces(29) + 'USE THE NUMPAD ARROWS' && p.typingAt(s, 12, 53));
    await p.tap('Enter');
    const where = { row: 11, column: 40 };
    await p.until('map', (s) => p.showsMap(s, where.row, where.column));
    await onMap();

    const logged = (await p.keyLog()).length;
    let hold = [];
    if (repeats > 0) {
      const lift = await p.hold('Left');
      await p.page.waitForFunction((from) => window.keyLog.slice(from.logged).filter((e) => e.repeat).length >= from.repeats,
        { logged, repeats }, { timeout: 30000 });
      await lift();
      await p.page.waitForFunction((from) => window.keyLog.slice(from).some((e) => e.type === 'keyup'), logged, { timeout: 30000 });
      hold = (await p.keyLog()).slice(logged);
      where.column -= hold.filter((e) => e.type === 'keydown').length;
      await p.until(`marker at ${where.row},${where.column} after the hold`, (s) => p.showsMap(s, where.row, where.column));
    }

    const step = async (key, times, move) => {
      for (let i = 0; i < times; ++i) {
        move();
        await p.tap(key);
        await p.until(`marker at ${where.row},${where.column}`, (s) => p.showsMap(s, where.row, where.column));
      }
    };
    await step('Left', Math.max(0, where.column - 13), () => --where.column);
    await step('Right', Math.max(0, 13 - where.column), () => ++where.column);
    await step('Up', 5, () => --where.row);
    await step('Left', 2, () => --where.column);
    await p.tap('Up');
    await p.until('arrival', (s) => s.rows.every((r, i) => r === (i === 12 ? spaces(36) + 'Bathroom' : '')) && s.cursor === null);
    ++p.day;
    await p.tap('Esc');  // ends the arrival's wait; the next line input erases nothing with it
    await p.awaitMainScreen(1);
    return { hold, after: logged + hold.length };
  }
}
