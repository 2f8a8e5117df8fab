// Makes the screen's font table (web/screen_font.js) from the 8x16 bitmap font beside
// this script: one 16-byte glyph per code page 437 code, taken from the font by the
// code's Unicode character in pc/code_page_437.cpp. The font is Terminus Font 8x16 bold
// (ter-u16b_unicode.pcf.gz of Debian's xfonts-terminus), under the SIL Open Font
// License 1.1 (LICENCE.txt here); its name is reserved, so the converted table is
// called "Lockertrade 8x16".
//
// Run from anywhere:
//   node web/font/convert.mjs
import { readFileSync, writeFileSync } from 'node:fs';
import { gunzipSync } from 'node:zlib';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '../..');
const FONT = 'ter-u16b_unicode.pcf.gz';
const WIDTH = 8;
const HEIGHT = 16;

// ---- The PCF file: its metrics, bitmaps and encodings tables. -----------------------

const PCF_METRICS = 1 << 2;
const PCF_BITMAPS = 1 << 3;
const PCF_BDF_ENCODINGS = 1 << 5;
const PCF_BDF_ACCELERATORS = 1 << 8;

function readPcf(bytes) {
  if (bytes.toString('latin1', 0, 4) !== '\x01fcp') throw new Error('not a PCF file');
  const tables = new Map();
  const count = bytes.readInt32LE(4);
  for (let i = 0; i < count; ++i) {
    const at = 8 + i * 16;
    tables.set(bytes.readInt32LE(at), { format: bytes.readInt32LE(at + 4), offset: bytes.readInt32LE(at + 12) });
  }
  // Each table starts with its format word; bit 2 says the numbers are big-endian.
  const table = (type) => {
    const t = tables.get(type);
    if (!t) throw new Error(`no table ${type}`);
    const format = bytes.readInt32LE(t.offset);
    const big = (format & 4) !== 0;
    return {
      format,
      i16: (at) => (big ? bytes.readInt16BE(t.offset + at) : bytes.readInt16LE(t.offset + at)),
      u16: (at) => (big ? bytes.readUInt16BE(t.offset + at) : bytes.readUInt16LE(t.offset + at)),
      i32: (at) => (big ? bytes.readInt32BE(t.offset + at) : bytes.readInt32LE(t.offset + at)),
      u8: (at) => bytes[t.offset + at],
      base: t.offset,
    };
  };

  const acc = table(PCF_BDF_ACCELERATORS);
  const fontAscent = acc.i32(12);

  const m = table(PCF_METRICS);
  const metrics = [];
  if (m.format & 0x100) {  // compressed: five bytes less 0x80 each
    const n = m.i16(4);
    for (let i = 0; i < n; ++i) {
      const at = 6 + i * 5;
      const v = (k) => m.u8(at + k) - 0x80;
      metrics.push({ left: v(0), right: v(1), ascent: v(3), descent: v(4) });
    }
  } else {
    const n = m.i32(4);
    for (let i = 0; i < n; ++i) {
      const at = 8 + i * 12;
      metrics.push({ left: m.i16(at), right: m.i16(at + 2), ascent: m.i16(at + 6), descent: m.i16(at + 8) });
    }
  }

  const b = table(PCF_BITMAPS);
  if ((b.format & 8) === 0) throw new Error('bitmaps with the least significant bit first');
  const pad = 1 << (b.format & 3);
  const glyphs = b.i32(4);
  const offsets = (i) => b.i32(8 + i * 4);
  const data = b.base + 8 + glyphs * 4 + 16;

  const e = table(PCF_BDF_ENCODINGS);
  const [minB2, maxB2, minB1, maxB1] = [e.i16(4), e.i16(6), e.i16(8), e.i16(10)];
  const glyphOf = (codePoint) => {
    const b1 = codePoint >> 8;
    const b2 = codePoint & 0xFF;
    if (b1 < minB1 || b1 > maxB1 || b2 < minB2 || b2 > maxB2) return -1;
    const index = e.u16(14 + 2 * ((b1 - minB1) * (maxB2 - minB2 + 1) + (b2 - minB2)));
    return index === 0xFFFF ? -1 : index;
  };

  // The glyph of a character as 16 rows of 8 bits (bit 7 the left column) in the cell.
  return (codePoint) => {
    const index = glyphOf(codePoint);
    if (index < 0) return null;
    const g = metrics[index];
    const rows = new Uint8Array(HEIGHT);
    const stride = Math.ceil((g.right - g.left) / (8 * pad)) * pad;
    for (let y = 0; y < g.ascent + g.descent; ++y) {
      const cellRow = fontAscent - g.ascent + y;
      for (let x = 0; x < g.right - g.left; ++x) {
        const byte = bytes[data + offsets(index) + y * stride + (x >> 3)];
        const cellColumn = g.left + x;
        if ((byte >> (7 - (x & 7))) & 1) {
          if (cellRow < 0 || cellRow >= HEIGHT || cellColumn < 0 || cellColumn >= WIDTH) {
            throw new Error(`U+${codePoint.toString(16)} leaves the 8x16 cell`);
          }
          rows[cellRow] |= 0x80 >> cellColumn;
        }
      }
    }
    return rows;
  };
}

// ---- Code page 437 as the PC model maps it. -----------------------------------------

function cp437() {
  const source = readFileSync(path.join(root, 'pc/code_page_437.cpp'), 'utf8');
  const body = source.match(/kCp437\[256\]\s*=\s*\{([^}]*)\}/);
  if (!body) throw new Error('no kCp437 table in pc/code_page_437.cpp');
  const codes = body[1].match(/0x[0-9A-Fa-f]+/g).map(Number);
  if (codes.length !== 256) throw new Error(`kCp437 has ${codes.length} entries`);
  return codes;
}

const glyph = readPcf(gunzipSync(readFileSync(path.join(here, FONT))));
const unicode = cp437();
const table = new Uint8Array(256 * HEIGHT);
const blank = new Set([0, 32, 255]);  // nothing drawn: the PC shows them as blanks
for (let code = 0; code < 256; ++code) {
  if (blank.has(code)) continue;
  const rows = glyph(unicode[code]);
  if (!rows) throw new Error(`the font has no glyph for code ${code} (U+${unicode[code].toString(16)})`);
  if (rows.every((r) => r === 0)) throw new Error(`code ${code} is blank in the font`);
  table.set(rows, code * HEIGHT);
}

const base64 = Buffer.from(table).toString('base64');
const lines = base64.match(/.{1,96}/g).map((l) => `  '${l}'`).join(' +\n');
const out = `// Generated by web/font/convert.mjs from ${FONT}: do not edit.
// Lockertrade 8x16, the screen's font: 256 glyphs of code page 437, 16 rows of one
// byte each (bit 7 the left column), code 0, 32 and 255 blank.
// Converted from Terminus Font 8x16 bold, Copyright (c) 2010-2014 Dimitar Toshkov Zhekov,
// licensed under the SIL Open Font License, Version 1.1: its text is the site's file
// 'font-licence.txt' (web/font/LICENCE.txt in the source).
export const GLYPH_HEIGHT = ${HEIGHT};

export const GLYPHS = Uint8Array.from(atob(
${lines}), (c) => c.charCodeAt(0));
`;
writeFileSync(path.join(root, 'web/screen_font.js'), out);
console.log(`web/screen_font.js: ${table.length} bytes of glyphs`);
