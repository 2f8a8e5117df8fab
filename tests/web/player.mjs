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
    await this.press('F9');  // no trap catches it and no line input reads it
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

// ---- The screens of the main menu, as the whole-game tests use them. ----------------

const rightAligned = (text, width) => text.padStart(width);

// A number as the money templates show it, without the padding: 12,345.00 or -5.00.
export function dollars(value) {
  const cents = Math.round(Math.abs(value) * 100);
  const whole = String(Math.floor(cents / 100)).replace(/\B(?=(\d{3})+(?!\d))/g, ',');
  return (value < 0 ? '-' : '') + whole + '.' + String(cents % 100).padStart(2, '0');
}

Object.assign(Player.prototype, {
  // `queued`: what the type-ahead queue holds for the list's Enter wait.
  async openPriceList(queued = '') {
    await this.select(1);
    const s = await this.until('price list', (s) =>
      s.rows[14] === spaces(13) + 'Day = ' + free(this.day) &&
      s.rows[16] === 'Press <ENTER> to continue' + queued &&
      this.typingAt(s, 17, 26 + queued.length));
    const list = { prices: [0], money: amount(at(s, 14, 55, 15)), screen: s };
    ITEMS.forEach((item, i) => {
      if (at(s, 7 + i, 14, item.name.length) !== item.name) throw new Error(`no ${item.name}`);
      list.prices.push(amount(at(s, 7 + i, 60, 10)));
    });
    await this.pressEnterForMainScreen();
    return list;
  },

  async buy(item, quantity) {
    await this.select(2);
    await this.until('buy prompt', (s) => s.rows[16] === 'What would you like to buy?' && this.typingAt(s, 17, 29));
    await this.type(`${item}\r`);
    await this.until('quantity prompt', (s) => s.rows[18] === 'How many would you like?' && this.typingAt(s, 19, 26));
    await this.type(`${quantity}\r`);
    await this.until('purchase', (s) => s.rows[19] === 'Press <ENTER> to continue' && this.typingAt(s, 20, 26));
    await this.pressEnterForMainScreen();
  },

  async sell(item, quantity) {
    await this.select(3);
    await this.until('sell prompt', (s) => s.rows[16] === 'What would you like to sell?' && this.typingAt(s, 17, 30));
    await this.type(`${item}\r`);
    await this.until('quantity prompt', (s) => s.rows[17] === 'How many would you like to sell?' && this.typingAt(s, 18, 33));
    await this.type(`${quantity}\r`);
    await this.until('sale', (s) => s.rows[18] === 'Hit <ENTER> to continue' && this.typingAt(s, 19, 24));
    await this.pressEnterForMainScreen();
  },

  async readDesk() {
    await this.select(7);
    const s = await this.until('desk', (s) => s.rows[14] === 'Hit <ENTER> to continue' && this.typingAt(s, 15, 24));
    const desk = { held: [0], paid: [0], money: amount(at(s, 13, 55, 15)) };
    ITEMS.forEach((item, i) => {
      desk.held.push(amount(at(s, 5 + i, 35, 6)));
      desk.paid.push(amount(at(s, 5 + i, 46, 9)));
    });
    await this.pressEnterForMainScreen();
    return desk;
  },

  // Returns the debt the borrow screen shows before the loan.
  async borrow(sum) {
    await this.select(5);
    await this.until("Lunch Lady's menu", (s) =>
      s.rows[3] === spaces(22) + '│          Loan Shark            │' &&
      s.rows[11] === spaces(7) + 'What is your choice?' && this.typingAt(s, 12, 29));
    await this.type('1\r');
    const s = await this.until('borrow question', (s) =>
      s.rows[6] === spaces(15) + "Lunch Lady:  'How much would you like to borrow?'" && this.typingAt(s, 7, 66));
    const debt = amount(at(s, 5, 41, 9));
    await this.type(`${sum}\r`);
    await this.until('loan', (s) => s.rows[7] === spaces(38) + 'OK' &&
      s.rows[8] === 'Hit <ENTER> to continue' && this.typingAt(s, 9, 24));
    await this.pressEnterForMainScreen();
    return debt;
  },

  showsMap(s, row, column) {
    const line = '─'.repeat(78);
    const position = 'Col = ' + free(column) + '  Row = ' + free(row) + ' ';
    if (s.rows[1] !== line || s.rows[22] !== line) return false;
    if (s.rows[20] !== '│' + position.padEnd(76) + '│') return false;
    const text = s.rows.join('\n');
    return at(s, row, column, 1) === '*' && text.indexOf('*') === text.lastIndexOf('*') && s.cursor === null;
  },

  // Line 4, the instruction screen's Enter, the walk from row 11, column 40 through the
  // doorway onto the word "Bathroom" with the given keys; F9 ends the arrival's wait.
  async move(keys = { left: 'ArrowLeft', up: 'ArrowUp' }) {
    await this.select(4);
    await this.until('instruction screen', (s) =>
      s.rows[10] === spaces(29) + 'USE THE NUMPAD ARROWS' &&
      s.rows[11] === spaces(27) + 'HIT <ENTER> TO CONTINUE?' && this.typingAt(s, 12, 53));
    await this.press('Enter');
    const where = { row: 11, column: 40 };
    await this.until('map', (s) => this.showsMap(s, where.row, where.column));
    const step = async (key, times) => {
      for (let i = 0; i < times; ++i) {
        if (key === keys.left) --where.column; else --where.row;
        await this.press(key);
        await this.until(`marker at ${where.row},${where.column}`, (s) => this.showsMap(s, where.row, where.column));
      }
    };
    await step(keys.left, 27);
    await step(keys.up, 5);
    await step(keys.left, 2);
    await this.press(keys.up);
    await this.until('arrival', (s) => s.rows.every((r, i) => r === (i === 12 ? spaces(36) + 'Bathroom' : '')) && s.cursor === null);
    ++this.day;
    await this.press('F9');
    if (this.day <= 45) await this.awaitMainScreen(1);
  },
});

export { rightAligned };
