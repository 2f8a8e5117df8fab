// A player of the web edition, as the browser tests play: each step presses its keys
// and waits until the page's screen text shows their effect, like a person reading
// the screen. The texts and positions are the game's own.
import { GamePage, spaces } from './harness.mjs';

export const MENU = ['1. Price List', '2. Buy', '3. Sell', '4. Move', '5. Lunch Lady(loan shark)',
  '6. Penny Bank', '7. Desk', '8. Quit'];
export const INTRODUCTION = [
  'In this game, you are a SCHOOL TEACHER, and you sell/buy',
  'confiscated materials to other teachers and/or',
  'students. You have 45 days to make as much money',
  'as possible.  Beware of the principal, or you',
  'might get caught.  Also, you may sell inside the',
  'office for higher prices, but your chance of being',
  'is greater.  Take Caution, and Sell Well',
];
export const ITEMS = [
  { name: 'Rolex', base: 200000, range: 400001 },
  { name: 'Gold Earrings', base: 140000, range: 40001 },
  { name: 'Stereo System', base: 80000, range: 20001 },
  { name: 'T.V.', base: 40000, range: 20001 },
  { name: 'Portable Cd Player', base: 16000, range: 20001 },
  { name: 'Miniuature T.V.', base: 9000, range: 2001 },
  { name: 'Spitwad Launcher', base: 2000, range: 2001 },
];

const BLOCKS = '█'.repeat(11);

// A whole number in free format without its trailing space: " 45", "-2".
export const free = (n) => (n < 0 ? '-' : ' ') + String(Math.abs(Math.round(n)));

// The value of a money or quantity field as the screen shows it ("$ 12,345.00").
export function amount(text) {
  const digits = text.replace(/[ ,$]/g, '');
  if (!/^-?\d+(\.\d+)?$/.test(digits)) throw new Error(`no amount in: "${text}"`);
  return Number(digits);
}

export const at = (screen, row, column, width) =>
  screen.rows[row - 1].padEnd(80).substring(column - 1, column - 1 + width);

export class Player extends GamePage {
  day = 0;

  static async open(context, url) {
    const page = await context.newPage();
    const p = new Player(page);
    await page.goto(url);
    return p;
  }

  typingAt(screen, row, column) {
    return screen.cursor !== null && screen.cursor.row === row && screen.cursor.column === column;
  }

  static showsBanner(s) {
    return s.rows[10] === spaces(23) + BLOCKS + '    BY    ' + BLOCKS &&
      s.rows[11] === spaces(23) + BLOCKS + '  ZORBLAX ' + BLOCKS &&
      s.rows[9] === spaces(23) + '█'.repeat(32) && s.rows[12] === s.rows[9];
  }

  static showsIntroduction(s) {
    return s.rows[3] === spaces(28) + 'Welcome the Lockertrade' &&
      INTRODUCTION.every((line, i) => s.rows[6 + i] === spaces(14) + line) &&
      s.rows[13] === '' && s.cursor === null;
  }

  // The banner is seen in a painted frame, then the introduction follows.
  async watchTitle() {
    const banner = await this.until('red banner', Player.showsBanner);
    await this.until('introduction', Player.showsIntroduction);
    return banner;
  }

  showsMainScreen(s, line) {
    if (s.rows[3] !== spaces(22) + '│          Lockertrade           │') return false;
    if (s.rows[6] !== spaces(35) + 'Day = ' + free(this.day)) return false;
    for (let n = 1; n <= 8; ++n) {
      if (s.rows[7 + n] !== spaces(28) + (n === line ? '* ' : '  ') + MENU[n - 1]) return false;
    }
    return s.rows[16] === '' && s.cursor === null;
  }

  async awaitMainScreen(line) {
    return this.until(`main screen of day ${this.day} with line ${line}`, (s) => this.showsMainScreen(s, line));
  }

  async startGame() {
    await this.watchTitle();
    await this.press('F12');  // no trap catches it and no line input reads it
    await this.awaitMainScreen(1);
  }

  // From a fresh main screen: down to the line (the first press shows line 1 again),
  // then the space bar.
  async select(line, down = 'ArrowDown') {
    if (line > 1) {
      await this.press(down);
      await this.awaitMainScreen(1);
    }
    for (let n = 2; n <= line; ++n) {
      await this.press(down);
      await this.awaitMainScreen(n);
    }
    await this.press('Space');
  }

  async pressEnterForMainScreen() {
    await this.press('Enter');
    await this.awaitMainScreen(1);
  }
}
