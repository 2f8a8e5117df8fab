// The screen's text for screen readers and the tests: each row of the presented cells
// as characters, rewritten only where a row changed, and the cursor's place.
export const ROWS = 25;
export const COLUMNS = 80;

const screenText = document.getElementById('screen-text');
const rowTexts = new Array(ROWS).fill('');

// Rows of cells (code | attribute << 8 | glyph << 16) that changed, written as text.
export function mirrorRows(presented, changedRows, cursor) {
  for (const row of changedRows) {
    let text = '';
    for (let c = 0; c < COLUMNS; ++c) {
      const glyph = presented[row * COLUMNS + c] >>> 16;
      text += glyph < 32 || glyph === 0xA0 ? ' ' : String.fromCharCode(glyph);
    }
    rowTexts[row] = text;
  }
  if (changedRows.size > 0) screenText.textContent = rowTexts.join('\n');
  screenText.dataset.cursor = cursor.shown ? `${cursor.row},${cursor.column}` : '';
}
