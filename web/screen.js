// The 80x25 screen of the web edition as the PC's VGA text mode shows it: 9x16 cells
// from the screen font, 720x400 pixels in the 16 colours of the palette, drawn into the
// canvas only where the presented cells changed and shown at 4:3 by the browser without
// smoothing. The cursor and the blinking cells blink by CSS animations over the canvas.
import { ROWS, COLUMNS, mirrorRows } from './screen_text.js';
import { GLYPHS, GLYPH_HEIGHT } from './screen_font.js';

export const CELL_WIDTH = 9;
export const CELL_HEIGHT = GLYPH_HEIGHT;
export const WIDTH = COLUMNS * CELL_WIDTH;  // 720
export const HEIGHT = ROWS * CELL_HEIGHT;  // 400
export const PALETTE = [
  '#000000', '#0000AA', '#00AA00', '#00AAAA', '#AA0000', '#AA00AA', '#AA5500', '#AAAAAA',
  '#555555', '#5555FF', '#55FF55', '#55FFFF', '#FF5555', '#FF55FF', '#FFFF55', '#FFFFFF',
];
const CURSOR_TOP = 13;  // the PC's cursor: scan lines 13 and 14 of the cell's 16
const CURSOR_LINES = 2;

// The palette as canvas pixels (RGBA bytes in memory order).
const PIXELS = PALETTE.map((hex) => {
  const v = parseInt(hex.slice(1), 16);
  return (0xFF000000 | ((v & 0xFF) << 16) | (v & 0xFF00) | (v >> 16)) >>> 0;
});

const screenBox = document.getElementById('screen-box');
const canvas = document.getElementById('screen');
const blinkLayer = document.getElementById('screen-blink');
const cursorMark = document.getElementById('screen-cursor');
const ctx = canvas.getContext('2d', { alpha: false });
const rowImage = ctx.createImageData(WIDTH, CELL_HEIGHT);
const rowPixels = new Uint32Array(rowImage.data.buffer);

const presented = new Uint32Array(ROWS * COLUMNS);  // code | attribute << 8 | glyph << 16
const painted = new Uint32Array(ROWS * COLUMNS).fill(0xFFFFFFFF);
const cursor = { row: 0, column: 0, shown: false };
const layout = { width: 0, height: 0, left: 0, top: 0 };  // the canvas's box in device pixels
let frameRequested = false;
let frames = 0;  // frames painted, for the tests: the canvas's data-frame
let heldBack = 0;
let blinkKey = '';

// ---- Cells into the canvas. ----------------------------------------------------------

// One cell into the row image: the glyph's 8 columns, and a ninth that repeats the
// eighth for the line-drawing codes 0xC0..0xDF (so that their lines join) and is
// background for the others.
function drawCell(column, word) {
  const code = word & 0xFF;
  const attribute = (word >> 8) & 0xFF;
  const fg = PIXELS[attribute & 0x0F];
  const bg = PIXELS[(attribute >> 4) & 0x07];
  const joins = code >= 0xC0 && code <= 0xDF;
  let at = column * CELL_WIDTH;
  for (let y = 0; y < CELL_HEIGHT; ++y, at += WIDTH) {
    const bits = GLYPHS[code * CELL_HEIGHT + y];
    for (let x = 0; x < 8; ++x) rowPixels[at + x] = bits & (0x80 >> x) ? fg : bg;
    rowPixels[at + 8] = joins && (bits & 1) ? fg : bg;
  }
}

// The changed cells of each row: the span from its first to its last changed cell
// drawn and put in one piece; returns the rows.
function drawChangedCells() {
  const rows = new Set();
  for (let row = 0; row < ROWS; ++row) {
    const start = row * COLUMNS;
    let first = -1;
    let last = -1;
    for (let column = 0; column < COLUMNS; ++column) {
      if (presented[start + column] === painted[start + column]) continue;
      if (first < 0) first = column;
      last = column;
    }
    if (first < 0) continue;
    for (let column = first; column <= last; ++column) {
      drawCell(column, presented[start + column]);
      painted[start + column] = presented[start + column];
    }
    ctx.putImageData(rowImage, 0, row * CELL_HEIGHT, first * CELL_WIDTH, 0,
      (last - first + 1) * CELL_WIDTH, CELL_HEIGHT);
    rows.add(row);
  }
  return rows;
}

// ---- The blinking cells: their off state as a still image over the canvas. -----------

// The canvas shows blinking cells on; an image of their background, shown and hidden by
// a CSS animation, hides their glyphs half the time. Made anew only when they change;
// it goes over the canvas once decoded (data-cells then counts its cells).
function updateBlinkLayer() {
  const cells = [];
  for (let i = 0; i < presented.length; ++i) {
    if (presented[i] & 0x8000) cells.push([i, (presented[i] >> 12) & 7]);
  }
  const key = cells.join(';');
  if (key === blinkKey) return;
  blinkKey = key;
  blinkLayer.hidden = true;
  delete blinkLayer.dataset.cells;
  if (cells.length === 0) {
    blinkLayer.style.backgroundImage = '';
    return;
  }
  const off = document.createElement('canvas');  // never in the page: only its image is
  off.width = WIDTH;
  off.height = HEIGHT;
  const g = off.getContext('2d');
  for (const [i, bg] of cells) {
    g.fillStyle = PALETTE[bg];
    g.fillRect((i % COLUMNS) * CELL_WIDTH, Math.floor(i / COLUMNS) * CELL_HEIGHT, CELL_WIDTH, CELL_HEIGHT);
  }
  const url = off.toDataURL('image/png');
  const image = new Image();
  image.src = url;
  image.decode().then(() => {
    if (blinkKey !== key) return;  // overtaken by another frame
    blinkLayer.style.backgroundImage = `url(${url})`;
    blinkLayer.hidden = false;
    blinkLayer.dataset.cells = String(cells.length);
  }, () => {});
}

// ---- The cursor: an element over the cell, blinking by its CSS animation. -------------

// The device pixel where nearest-neighbour scaling starts to show a source pixel.
const deviceStart = (source, sourceSize, deviceSize) => Math.ceil((source * deviceSize) / sourceSize - 0.5);

function placeCursor() {
  if (!cursor.shown || cursor.row < 1 || layout.width === 0) {
    cursorMark.hidden = true;
    return;
  }
  const row = cursor.row - 1;
  const column = Math.min(cursor.column, COLUMNS) - 1;
  const attribute = (presented[row * COLUMNS + column] >> 8) & 0xFF;
  const ratio = window.devicePixelRatio || 1;
  const x0 = deviceStart(column * CELL_WIDTH, WIDTH, layout.width);
  const x1 = deviceStart((column + 1) * CELL_WIDTH, WIDTH, layout.width);
  const y0 = deviceStart(row * CELL_HEIGHT + CURSOR_TOP, HEIGHT, layout.height);
  const y1 = Math.max(y0 + 1, deviceStart(row * CELL_HEIGHT + CURSOR_TOP + CURSOR_LINES, HEIGHT, layout.height));
  const s = cursorMark.style;
  s.left = `${(layout.left + x0) / ratio}px`;
  s.top = `${(layout.top + y0) / ratio}px`;
  s.width = `${(x1 - x0) / ratio}px`;
  s.height = `${(y1 - y0) / ratio}px`;
  s.backgroundColor = PALETTE[attribute & 0x0F];
  cursorMark.hidden = false;
}

// ---- Frames. -------------------------------------------------------------------------

// With reduced motion the title's banner stays on the screen: the wholly blank frames
// between its flashes are not painted until the title has given way to another screen.
const reducedMotion = window.matchMedia('(prefers-reduced-motion: reduce)');
let titleScreen = null;  // the first screen with anything on it, while it is the only one
let titleOver = false;

function blank(word) {
  const code = word & 0xFF;
  return (code === 0 || code === 32 || code === 255) && (word & 0x7000) === 0;
}

function holdsBack() {
  if (titleOver) return false;
  if (presented.every(blank) && !cursor.shown) return reducedMotion.matches && titleScreen !== null;
  if (titleScreen === null) {
    titleScreen = presented.slice();
  } else if (presented.some((w, i) => w !== titleScreen[i])) {
    titleOver = true;
    titleScreen = null;
  }
  return false;
}

function paintFrame() {
  frameRequested = false;
  if (holdsBack()) {
    ++heldBack;
    return;
  }
  const rows = drawChangedCells();
  updateBlinkLayer();
  placeCursor();
  mirrorRows(presented, rows, cursor);
  canvas.dataset.frame = String(++frames);
}

function requestFrame() {
  if (frameRequested) return;
  frameRequested = true;
  requestAnimationFrame(paintFrame);
}

// ---- The canvas's box: 4:3, whole device pixels, inside the screen's box. -------------

let resolutionQuery = null;

function layOut() {
  const ratio = window.devicePixelRatio || 1;
  const area = screenBox.getBoundingClientRect();
  const areaWidth = Math.floor(area.width * ratio);
  const areaHeight = Math.floor(area.height * ratio);
  const width = Math.max(4, Math.min(areaWidth, Math.floor((areaHeight * 4) / 3)) & ~3);
  const height = (width * 3) / 4;
  // Whole device pixels from the page's origin, so that no edge falls inside a pixel.
  const originX = area.left * ratio;
  const originY = area.top * ratio;
  Object.assign(layout, {
    width, height,
    left: Math.round(originX + (areaWidth - width) / 2) - originX,
    top: Math.round(originY + (areaHeight - height) / 2) - originY,
  });
  for (const element of [canvas, blinkLayer]) {
    const s = element.style;
    s.left = `${layout.left / ratio}px`;
    s.top = `${layout.top / ratio}px`;
    s.width = `${width / ratio}px`;
    s.height = `${height / ratio}px`;
  }
  placeCursor();
  watchResolution(ratio);
}

// A change of devicePixelRatio at the same CSS size resizes nothing: a media query on
// the present resolution tells it.
function watchResolution(ratio) {
  resolutionQuery?.removeEventListener('change', layOut);
  resolutionQuery = window.matchMedia(`(resolution: ${ratio}dppx)`);
  resolutionQuery.addEventListener('change', layOut);
}

// ---- The page's side. ----------------------------------------------------------------

// Hands the program's frame to the screen: cells as code | attribute << 8 | glyph << 16.
export function presentScreen(cells, row, column, shown) {
  presented.set(cells);
  Object.assign(cursor, { row, column, shown });
  requestFrame();
}

// The last frame on the canvas now, if one waits for the next animation frame.
export function paintPending() {
  if (frameRequested) paintFrame();
}

// What the canvas shows, for the tests: the cells of the last painted frame (code |
// attribute << 8), that frame's number, the frames held back and the canvas's box.
export function describeScreen() {
  return {
    frame: frames, heldBack, cells: Array.from(painted, (w) => w & 0xFFFF),
    cursor: { ...cursor }, box: { ...layout },
  };
}

// The screen follows its box's size and the device's pixel ratio.
export function startScreen() {
  canvas.width = WIDTH;
  canvas.height = HEIGHT;
  new ResizeObserver(layOut).observe(screenBox);
  layOut();
}
