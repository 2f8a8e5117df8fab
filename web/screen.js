// The 80x25 screen of the web edition on a canvas: what the program presented, painted
// cell by cell where it changed, with the PC's colours, blinking and cursor, at the PC's
// 4:3 inside its box.
import { ROWS, COLUMNS, mirrorRows } from './screen_text.js';

const PALETTE = [
  '#000000', '#0000AA', '#00AA00', '#00AAAA', '#AA0000', '#AA00AA', '#AA5500', '#AAAAAA',
  '#555555', '#5555FF', '#55FF55', '#55FFFF', '#FF5555', '#FF55FF', '#FFFF55', '#FFFFFF',
];
const BLINK_MS = 267;  // the PC's blink: 16 frames of 60 Hz on, 16 off

// Box-drawing characters 179..218 by their arms: up, right, down, left; 1 a single
// line, 2 a double line.
const BOX_ARMS = {
  179: [1, 0, 1, 0], 180: [1, 0, 1, 1], 181: [1, 0, 1, 2], 182: [2, 0, 2, 1],
  183: [0, 0, 2, 1], 184: [0, 0, 1, 2], 185: [2, 0, 2, 2], 186: [2, 0, 2, 0],
  187: [0, 0, 2, 2], 188: [2, 0, 0, 2], 189: [2, 0, 0, 1], 190: [1, 0, 0, 2],
  191: [0, 0, 1, 1], 192: [1, 1, 0, 0], 193: [1, 1, 0, 1], 194: [0, 1, 1, 1],
  195: [1, 1, 1, 0], 196: [0, 1, 0, 1], 197: [1, 1, 1, 1], 198: [1, 2, 1, 0],
  199: [2, 1, 2, 0], 200: [2, 2, 0, 0], 201: [0, 2, 2, 0], 202: [2, 2, 0, 2],
  203: [0, 2, 2, 2], 204: [2, 2, 2, 0], 205: [0, 2, 0, 2], 206: [2, 2, 2, 2],
  207: [1, 2, 0, 2], 208: [2, 1, 0, 1], 209: [0, 2, 1, 2], 210: [0, 1, 2, 1],
  211: [2, 1, 0, 0], 212: [1, 2, 0, 0], 213: [0, 2, 1, 0], 214: [0, 1, 2, 0],
  215: [2, 1, 2, 1], 216: [1, 2, 1, 2], 217: [1, 0, 0, 1], 218: [0, 1, 1, 0],
};

const screenBox = document.getElementById('screen-box');
const canvas = document.getElementById('screen');
const ctx = canvas.getContext('2d', { alpha: false });

const presented = new Uint32Array(ROWS * COLUMNS);  // code | attribute << 8 | glyph << 16
const painted = new Uint32Array(ROWS * COLUMNS);
const cursor = { row: 0, column: 0, shown: false };
const paintedCursor = { row: 0, column: 0, shown: false, on: false };
let cellWidth = 0;
let cellHeight = 0;
let glyphScale = 1;
let frameRequested = false;
let blinkOn = true;
let blinkTimer = 0;
let anyBlink = false;

function forgetPainted() {
  painted.fill(0xFFFFFFFF);
  paintedCursor.shown = false;
}

// Whole cells in device pixels, the canvas shown at the PC's 4:3 inside the window.
function layOut() {
  const width = Math.max(160, Math.min(screenBox.clientWidth, screenBox.clientHeight * 4 / 3));
  const height = width * 3 / 4;
  const ratio = window.devicePixelRatio || 1;
  cellHeight = Math.max(8, Math.floor(height * ratio / ROWS));
  cellWidth = Math.max(4, Math.round(cellHeight * (4 / 3) * ROWS / COLUMNS));
  canvas.width = cellWidth * COLUMNS;
  canvas.height = cellHeight * ROWS;
  canvas.style.width = `${width}px`;
  canvas.style.height = `${height}px`;
  ctx.font = `${Math.round(cellHeight * 0.85)}px monospace`;
  glyphScale = cellWidth / Math.max(1, ctx.measureText('M').width);
  ctx.textBaseline = 'middle';
  ctx.textAlign = 'left';
  forgetPainted();
  requestFrame();
}

function drawArms(x, y, arms) {
  const t = Math.max(1, Math.round(cellHeight / 16));  // line width
  const g = Math.max(t + 1, Math.round(cellWidth / 4));  // half the gap of a double line
  const cx = x + Math.floor(cellWidth / 2);
  const cy = y + Math.floor(cellHeight / 2);
  const right = x + cellWidth;
  const bottom = y + cellHeight;
  const vertical = (from, to, kind) => {
    if (kind === 1) ctx.fillRect(cx, Math.min(from, to), t, Math.abs(to - from) + t);
    if (kind === 2) {
      ctx.fillRect(cx - g, Math.min(from, to), t, Math.abs(to - from) + t);
      ctx.fillRect(cx + g, Math.min(from, to), t, Math.abs(to - from) + t);
    }
  };
  const horizontal = (from, to, kind) => {
    if (kind === 1) ctx.fillRect(Math.min(from, to), cy, Math.abs(to - from) + t, t);
    if (kind === 2) {
      ctx.fillRect(Math.min(from, to), cy - g, Math.abs(to - from) + t, t);
      ctx.fillRect(Math.min(from, to), cy + g, Math.abs(to - from) + t, t);
    }
  };
  const [up, east, down, west] = arms;
  const reachV = (up === 2 || down === 2) ? g : 0;  // a double line meets the other at its far line
  const reachH = (east === 2 || west === 2) ? g : 0;
  if (up) vertical(y, cy + reachH, up);
  if (down) vertical(bottom - t, cy - reachH, down);
  if (west) horizontal(x, cx + reachV, west);
  if (east) horizontal(right - t, cx - reachV, east);
}

// Blocks, shades and lines fill and join at every size: drawn as shapes.
function drawShape(code, x, y) {
  const w = cellWidth;
  const h = cellHeight;
  switch (code) {
    case 176: case 177: case 178:
      ctx.globalAlpha = (code - 175) / 4;
      ctx.fillRect(x, y, w, h);
      ctx.globalAlpha = 1;
      return true;
    case 219: ctx.fillRect(x, y, w, h); return true;
    case 220: ctx.fillRect(x, y + Math.floor(h / 2), w, h - Math.floor(h / 2)); return true;
    case 221: ctx.fillRect(x, y, Math.ceil(w / 2), h); return true;
    case 222: ctx.fillRect(x + Math.floor(w / 2), y, w - Math.floor(w / 2), h); return true;
    case 223: ctx.fillRect(x, y, w, Math.floor(h / 2)); return true;
    case 254:
      ctx.fillRect(x + Math.round(w / 4), y + Math.round(h / 3), Math.round(w / 2), Math.round(h / 3));
      return true;
    default:
      break;
  }
  const arms = BOX_ARMS[code];
  if (!arms) return false;
  drawArms(x, y, arms);
  return true;
}

function paintCell(index, withCursor) {
  const word = presented[index];
  const code = word & 0xFF;
  const attribute = (word >> 8) & 0xFF;
  const glyph = word >>> 16;
  const x = (index % COLUMNS) * cellWidth;
  const y = Math.floor(index / COLUMNS) * cellHeight;
  const foreground = PALETTE[attribute & 0x0F];
  ctx.fillStyle = PALETTE[(attribute >> 4) & 0x07];
  ctx.fillRect(x, y, cellWidth, cellHeight);
  const visible = (attribute & 0x80) === 0 || blinkOn;
  ctx.fillStyle = foreground;
  if (visible && code !== 32 && code !== 0 && code !== 255 && !drawShape(code, x, y)) {
    ctx.save();
    ctx.beginPath();
    ctx.rect(x, y, cellWidth, cellHeight);
    ctx.clip();
    ctx.translate(x, y + cellHeight / 2);
    ctx.scale(glyphScale, 1);
    ctx.fillText(String.fromCharCode(glyph), 0, 0);
    ctx.restore();
  }
  if (withCursor) {  // the PC's cursor: the cell's two lowest scan lines of sixteen
    const lines = Math.max(1, Math.round(cellHeight / 8));
    ctx.fillRect(x, y + cellHeight - lines - Math.floor(cellHeight / 16), cellWidth, lines);
  }
}

function cursorIndex(c) { return (c.row - 1) * COLUMNS + Math.min(c.column, COLUMNS) - 1; }

function paintFrame() {
  frameRequested = false;
  const cursorOn = cursor.shown && blinkOn;
  const changedRows = new Set();
  let blinking = false;
  for (let i = 0; i < presented.length; ++i) {
    if ((presented[i] >> 8) & 0x80) blinking = true;
    if (presented[i] !== painted[i]) {
      paintCell(i, false);
      painted[i] = presented[i];
      changedRows.add(Math.floor(i / COLUMNS));
    }
  }
  const moved = paintedCursor.row !== cursor.row || paintedCursor.column !== cursor.column ||
    paintedCursor.shown !== cursor.shown || paintedCursor.on !== cursorOn;
  if (moved || changedRows.size > 0) {
    if (paintedCursor.shown && paintedCursor.row >= 1) paintCell(cursorIndex(paintedCursor), false);
    if (cursorOn) paintCell(cursorIndex(cursor), true);
    Object.assign(paintedCursor, cursor, { on: cursorOn });
  }
  mirrorRows(presented, changedRows, cursor);
  anyBlink = blinking;
  updateBlinkTimer();
}

function requestFrame() {
  if (frameRequested) return;
  frameRequested = true;
  requestAnimationFrame(paintFrame);
}

// Blinking cells and the cursor blink on a timer that runs only while there are any.
function updateBlinkTimer() {
  const wanted = anyBlink || cursor.shown;
  if (wanted && !blinkTimer) {
    blinkTimer = setInterval(() => {
      blinkOn = !blinkOn;
      for (let i = 0; i < presented.length; ++i) {
        if ((presented[i] >> 8) & 0x80) painted[i] = 0xFFFFFFFF;
      }
      requestFrame();
    }, BLINK_MS);
  } else if (!wanted && blinkTimer) {
    clearInterval(blinkTimer);
    blinkTimer = 0;
    blinkOn = true;
  }
}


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

// The screen follows its box's size.
export function startScreen() {
  new ResizeObserver(layOut).observe(screenBox);
  layOut();
}
