// The screen's text for screen readers and the tests: each row of the presented cells
// as a line of text, rewritten only where a row changed, and the cursor's place; the
// rows that changed, once the screen has settled, are said in a live region of their own.
export const ROWS = 25;
export const COLUMNS = 80;
const SETTLE_MS = 150;  // a new screen or a burst of changes is said once, when it rests

const screenText = document.getElementById('screen-text');
const screenNews = document.getElementById('screen-news');
const rowTexts = new Array(ROWS).fill('');
const rowNodes = [];
for (let row = 0; row < ROWS; ++row) {  // one text node per row, a line break between
  rowNodes.push(document.createTextNode(''));
  screenText.append(rowNodes[row]);
  if (row + 1 < ROWS) screenText.append('\n');
}

const unsaid = new Set();
let newsTimer = 0;

function sayChanges() {
  newsTimer = 0;
  const lines = [...unsaid].sort((a, b) => a - b).map((row) => rowTexts[row].trimEnd())
    .filter((line) => line !== '');
  unsaid.clear();
  if (lines.length > 0) screenNews.textContent = lines.join('\n');
}

// Rows of cells (code | attribute << 8 | glyph << 16) that changed, written as text.
export function mirrorRows(presented, changedRows, cursor) {
  for (const row of changedRows) {
    let text = '';
    for (let c = 0; c < COLUMNS; ++c) {
      const glyph = presented[row * COLUMNS + c] >>> 16;
      text += glyph < 32 || glyph === 0xA0 ? ' ' : String.fromCharCode(glyph);
    }
    if (text === rowTexts[row]) continue;
    rowTexts[row] = text;
    rowNodes[row].data = text;
    unsaid.add(row);
  }
  if (unsaid.size > 0) {
    clearTimeout(newsTimer);
    newsTimer = setTimeout(sayChanges, SETTLE_MS);
  }
  screenText.dataset.cursor = cursor.shown ? `${cursor.row},${cursor.column}` : '';
}
