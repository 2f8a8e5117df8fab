// The 80x25 screen of the web edition as the PC's VGA text mode shows it: 9x16 cells
// from the screen font, 720x400 pixels in the 16 colours of the palette, drawn into the
// canvas only where the presented cells changed and scaled by the browser without
// smoothing to a 4:3 box of whole device pixels that follows the pixel ratio. The
// cursor and the blinking cells blink as animated images over the canvas; for reduced
// motion the title's blank frames are held back. On a phone, where the whole screen's
// letters would be too small to read, the box shows the part of the screen that holds
// something, larger, at fixed zoom steps that follow the frames (the view, below).
import { ROWS, COLUMNS, mirrorRows } from './screen_text.js';
import { GLYPHS, GLYPH_HEIGHT } from './screen_font.js';

const CELL_WIDTH = 9;
const CELL_HEIGHT = GLYPH_HEIGHT;
const WIDTH = COLUMNS * CELL_WIDTH;  // 720
const HEIGHT = ROWS * CELL_HEIGHT;  // 400
const PALETTE = [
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
const area = { width: 0, height: 0, originX: 0, originY: 0, ratio: 1 };  // the screen's box, device pixels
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

// ---- The blinking cells: their off state as an animated image over the canvas. -------

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function pngChunk(type, data) {
  const out = new Uint8Array(12 + data.length);
  const view = new DataView(out.buffer);
  view.setUint32(0, data.length);
  for (let i = 0; i < 4; ++i) out[4 + i] = type.charCodeAt(i);
  out.set(data, 8);
  let crc = 0xFFFFFFFF;
  for (let i = 4; i < 8 + data.length; ++i) crc = CRC_TABLE[(crc ^ out[i]) & 0xFF] ^ (crc >>> 8);
  view.setUint32(8 + data.length, (crc ^ 0xFFFFFFFF) >>> 0);
  return out;
}

// The chunks of a canvas's PNG: { IHDR, IDAT (all of them, joined) }.
function canvasPng(c) {
  const bytes = Uint8Array.from(atob(c.toDataURL('image/png').split(',')[1]), (ch) => ch.charCodeAt(0));
  const view = new DataView(bytes.buffer);
  const parts = { IHDR: null, IDAT: [] };
  for (let at = 8; at < bytes.length;) {
    const length = view.getUint32(at);
    const type = String.fromCharCode(...bytes.subarray(at + 4, at + 8));
    const data = bytes.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') parts.IHDR = data;
    if (type === 'IDAT') parts.IDAT.push(data);
    at += 12 + length;
  }
  return parts;
}

// A frame control of an animated PNG: sequence number, size, delay in 1/70 s, disposal.
function frameControl(sequence, width, height, delay, dispose) {
  const data = new Uint8Array(26);
  const view = new DataView(data.buffer);
  view.setUint32(0, sequence);
  view.setUint32(4, width);
  view.setUint32(8, height);
  view.setUint16(20, delay);
  view.setUint16(22, 70);
  data[24] = dispose;
  return pngChunk('fcTL', data);
}

// An animated PNG that loops two frames of 16/70 s each (the PC's blink): the image of
// the canvas `off`, then nothing (a transparent pixel, the first frame cleared).
function blinkingPng(off) {
  const first = canvasPng(off);
  const empty = document.createElement('canvas');
  empty.width = 1;
  empty.height = 1;
  const second = canvasPng(empty);
  if (first.IHDR[9] !== second.IHDR[9]) return null;  // not of one colour type
  const control = new Uint8Array(8);
  new DataView(control.buffer).setUint32(0, 2);  // two frames, looped for ever
  const sequenceData = (sequence, data) => {
    const out = new Uint8Array(4 + data.length);
    new DataView(out.buffer).setUint32(0, sequence);
    out.set(data, 4);
    return out;
  };
  const joined = (list) => {
    const out = new Uint8Array(list.reduce((n, a) => n + a.length, 0));
    let at = 0;
    for (const a of list) { out.set(a, at); at += a.length; }
    return out;
  };
  const png = joined([
    Uint8Array.of(0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A),
    pngChunk('IHDR', first.IHDR), pngChunk('acTL', control),
    frameControl(0, WIDTH, HEIGHT, 16, 1), pngChunk('IDAT', joined(first.IDAT)),
    frameControl(1, 1, 1, 16, 0), pngChunk('fdAT', sequenceData(2, joined(second.IDAT))),
    pngChunk('IEND', new Uint8Array(0)),
  ]);
  let binary = '';
  for (let i = 0; i < png.length; i += 0x8000) binary += String.fromCharCode(...png.subarray(i, i + 0x8000));
  return `data:image/png;base64,${btoa(binary)}`;
}

// The canvas shows blinking cells on; an animated image of their background over it
// hides their glyphs half the time. Made anew only when they change; it goes over the
// canvas once decoded (data-cells then counts its cells).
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
  blinkLayer.style.backgroundImage = '';
  if (cells.length === 0) return;
  const off = document.createElement('canvas');  // never in the page: only its image is
  off.width = WIDTH;
  off.height = HEIGHT;
  const g = off.getContext('2d');
  for (const [i, bg] of cells) {
    g.fillStyle = PALETTE[bg];
    g.fillRect((i % COLUMNS) * CELL_WIDTH, Math.floor(i / COLUMNS) * CELL_HEIGHT, CELL_WIDTH, CELL_HEIGHT);
  }
  const url = blinkingPng(off);
  if (!url) return;
  const image = new Image();
  image.src = url;
  image.decode().then(() => {
    if (blinkKey !== key) return;  // overtaken by another frame
    blinkLayer.style.backgroundImage = `url(${url})`;
    blinkLayer.hidden = false;
    blinkLayer.dataset.cells = String(cells.length);
  }, () => {});
}

// ---- The cursor: an element over the cell, blinking as an animated image. -------------

// A 1x1 GIF that loops two frames: the colour for `on` hundredths of a second, then
// nothing for `off` (the PC's 16 frames of 70 Hz in all). The browser runs it, no script.
function blinkingGif(hex, on, off) {
  const [r, g, b] = [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16));
  const frame = (delay, flags, pixel) => [
    0x21, 0xF9, 4, flags, delay & 0xFF, delay >> 8, 1, 0,  // control: disposal, delay, transparent index 1
    0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0,  // the 1x1 image
    2, 2, pixel === 0 ? 0x44 : 0x4C, 0x01, 0];  // LZW: clear, the pixel, end
  const bytes = [
    0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 1, 0, 1, 0, 0x80, 0, 0,  // GIF89a, 1x1, 2 colours
    r, g, b, 0, 0, 0,
    0x21, 0xFF, 11, ...[...'NETSCAPE2.0'].map((c) => c.charCodeAt(0)), 3, 1, 0, 0, 0,  // loop for ever
    ...frame(on, 0x08, 0), ...frame(off, 0x09, 1), 0x3B];
  return `data:image/gif;base64,${btoa(String.fromCharCode(...bytes))}`;
}
const CURSOR_IMAGES = PALETTE.map((hex) => `url(${blinkingGif(hex, 11, 12)})`);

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
  s.backgroundImage = CURSOR_IMAGES[attribute & 0x0F];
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
  followContent();
  placeCursor();
  mirrorRows(presented, rows, cursor);
  canvas.dataset.frame = String(++frames);
}

function requestFrame() {
  if (frameRequested) return;
  frameRequested = true;
  requestAnimationFrame(paintFrame);
}

// ---- The canvas's box: 4:3, whole device pixels, in the screen's box. ------------------

// The view. Where the whole screen would be drawn with cells narrower than LEGIBLE_CELL
// CSS pixels and the touch layout shows (a phone), the canvas is drawn larger than the
// box, which shows the columns (and, where the height binds, the rows) that hold
// something: a character, a background other than black, or the cursor where it is
// shown. The canvas takes the largest of a few fixed sizes (VIEW_COLUMNS: how many
// columns span the box's width; VIEW_ROWS: how many rows its height) that holds all
// of them, with cells no wider than MAX_CELL CSS pixels; the whole screen is always
// one of the sizes. The view follows
// frames, not screens: a frame that holds something outside it widens it at once, it
// narrows only at a frame whose content fits a larger size, and a frame whose content
// lies inside it (an answer typed, the highlight or the marker moved, a blank frame)
// leaves it where it is.
const VIEW_COLUMNS = [34, 40, 46, 52, 58, 64, 70, 76, 80];
const VIEW_ROWS = [12, 14, 16, 18, 20, 22, 24, 25];
const LEGIBLE_CELL = 9;
const MAX_CELL = 12;
const view = { width: 0, columns: 0 };  // the size chosen (0: none yet)
const EPSILON = 0.01;  // device pixels

// The columns and rows (0-based, inclusive) that hold something, or null.
function contentOf(cells) {
  let c0 = COLUMNS;
  let c1 = -1;
  let r0 = ROWS;
  let r1 = -1;
  const take = (row, column) => {
    c0 = Math.min(c0, column); c1 = Math.max(c1, column);
    r0 = Math.min(r0, row); r1 = Math.max(r1, row);
  };
  for (let i = 0; i < cells.length; ++i) {
    const code = cells[i] & 0xFF;
    if ((code !== 0 && code !== 32 && code !== 255) || (cells[i] & 0x7000) !== 0) take(Math.floor(i / COLUMNS), i % COLUMNS);
  }
  if (cursor.shown && cursor.row >= 1) take(cursor.row - 1, Math.min(cursor.column, COLUMNS) - 1);
  return c1 < 0 ? null : { c0, c1, r0, r1 };
}

// The canvas's sizes (device pixels of its width, 4:3, whole) largest first; the whole
// screen inside the box last.
function sizes() {
  const whole = Math.max(4, Math.min(area.width, Math.floor((area.height * 4) / 3)) & ~3);
  const zooms = document.body.classList.contains('touch') && whole / COLUMNS / area.ratio < LEGIBLE_CELL;
  const list = [];
  const add = (width, columns) => {
    if (width > whole && width / COLUMNS / area.ratio <= MAX_CELL && !list.some((size) => size.width === width)) {
      list.push({ width, columns });
    }
  };
  if (zooms) {
    for (const columns of VIEW_COLUMNS) add(Math.floor((area.width * COLUMNS) / columns) & ~3, columns);
    for (const rows of VIEW_ROWS) {
      const width = Math.floor((area.height * ROWS * 4) / rows / 3) & ~3;
      add(width, (area.width * COLUMNS) / width);
    }
  }
  list.sort((a, b) => b.width - a.width);
  list.push({ width: whole, columns: COLUMNS });
  return list;
}

// The device pixels of the content's cells on a canvas of that width.
function extent(content, width) {
  const height = (width * 3) / 4;
  return {
    x0: deviceStart(content.c0 * CELL_WIDTH, WIDTH, width), x1: deviceStart((content.c1 + 1) * CELL_WIDTH, WIDTH, width),
    y0: deviceStart(content.r0 * CELL_HEIGHT, HEIGHT, height), y1: deviceStart((content.r1 + 1) * CELL_HEIGHT, HEIGHT, height),
  };
}

const holds = (content, width) => {
  const e = extent(content, width);
  return e.x1 - e.x0 <= area.width && e.y1 - e.y0 <= area.height;
};

// Whether the canvas's present place shows all of the content.
function shows(content) {
  if (layout.width === 0) return false;
  const e = extent(content, layout.width);
  return e.x0 + layout.left >= -EPSILON && e.x1 + layout.left <= area.width + EPSILON &&
    e.y0 + layout.top >= -EPSILON && e.y1 + layout.top <= area.height + EPSILON;
}

// One axis: a canvas no larger than the box is centred in it; a larger one puts the
// content's centre (from..to on the canvas) at the box's, as far as the canvas reaches.
// Whole device pixels from the page's origin, so that no edge falls inside a pixel,
// and the content kept inside the box when that rounding would push it out.
function offset(size, boxSize, from, to, origin) {
  const wanted = size <= boxSize ? (boxSize - size) / 2
    : Math.min(0, Math.max(boxSize - size, (boxSize - from - to) / 2));
  let at = Math.round(origin + wanted) - origin;
  if (at + from < -EPSILON) at += 1;
  if (at + to > boxSize + EPSILON) at -= 1;
  return at;
}

function place(size, content) {
  const height = (size.width * 3) / 4;
  const e = content ? extent(content, size.width) : { x0: 0, x1: size.width, y0: 0, y1: height };
  Object.assign(view, size);
  Object.assign(layout, {
    width: size.width, height,
    left: offset(size.width, area.width, e.x0, e.x1, area.originX),
    top: offset(height, area.height, e.y0, e.y1, area.originY),
  });
  for (const element of [canvas, blinkLayer]) {
    const st = element.style;
    st.left = `${layout.left / area.ratio}px`;
    st.top = `${layout.top / area.ratio}px`;
    st.width = `${size.width / area.ratio}px`;
    st.height = `${height / area.ratio}px`;
  }
}

// The view for the frame being painted (or, anew = true, for a new box).
function followContent(anew = false) {
  const content = contentOf(painted);
  const list = sizes();
  const best = content ? list.find((size) => holds(content, size.width)) : list.at(-1);
  const current = list.find((size) => size.width === view.width);
  if (anew || !current) {
    place(best, content);
  } else if (content && !shows(content)) {
    place(best, content);  // widened at once (or moved to where the content now is)
  } else if (content && best.width > current.width) {
    place(best, content);  // narrowed: the content fits a larger size
  }
}

function layOut() {
  const ratio = window.devicePixelRatio || 1;
  const box = screenBox.getBoundingClientRect();
  // Whole device pixels; a hair under a whole one (a zoom's rounding) counts as whole.
  Object.assign(area, {
    width: Math.floor(box.width * ratio + 1 / 32), height: Math.floor(box.height * ratio + 1 / 32),
    originX: box.left * ratio, originY: box.top * ratio, ratio,
  });
  followContent(true);
  placeCursor();
  watchResolution(ratio);
}

let resolutionQuery = null;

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
    view: { columns: view.columns, cellWidth: layout.width / COLUMNS / area.ratio, area: { ...area } },
  };
}

// The screen follows its box's size and the device's pixel ratio.
export function startScreen() {
  canvas.width = WIDTH;
  canvas.height = HEIGHT;
  new ResizeObserver(layOut).observe(screenBox);
  layOut();
}
