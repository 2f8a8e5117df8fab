// Writes the web edition's site: every file of the page and the program but three under
// a name that carries a hash of its content (NAME.HASH.EXT, cached for a year by the
// server), a file named only after those it refers to; the icons drawn in the PC
// palette; index.html, the manifest and the service worker under fixed names, with the
// hashed names written into them; beside each file that compresses, its gzip -9 copy
// NAME.gz for a server that sends it as it is (web/nginx.conf: gzip_static).
//
//   node build_site.mjs SITE_DIR SOURCE_DIR PROGRAM_DIR FILE...
//
// FILE: the page's modules and data files, found in SOURCE_DIR (NAME=PATH: the file
// PATH there, named NAME in the site), and the program's glue and wasm, found in
// PROGRAM_DIR. A reference is a quoted string that is exactly one of these names,
// optionally after "./": `import x from './screen.js'`, `fetch("font.bin")`.
import { createHash } from 'node:crypto';
import { existsSync, mkdirSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { deflateSync, gzipSync } from 'node:zlib';

const TEXT = /\.(js|mjs|json|css|html|svg|txt|webmanifest)$/;
const COMPRESSES = /\.(js|mjs|json|css|html|svg|txt|webmanifest|wasm)$/;
const REFERENCE = /(['"`])(\.\/)?([A-Za-z0-9_][A-Za-z0-9_.-]*)\1/g;

const hashOf = (bytes) => createHash('sha256').update(bytes).digest('hex').slice(0, 10);

function hashedName(name, bytes) {
  const dot = name.lastIndexOf('.');
  return `${name.slice(0, dot)}.${hashOf(bytes)}${name.slice(dot)}`;
}

// The names of `names` that a text refers to.
function referencesIn(text, names) {
  const found = new Set();
  for (const m of text.matchAll(REFERENCE)) if (names.has(m[3])) found.add(m[3]);
  return found;
}

function rewrite(text, renamed) {
  return text.replace(REFERENCE, (whole, quote, dot, name) =>
    renamed.has(name) ? `${quote}${dot ?? ''}${renamed.get(name)}${quote}` : whole);
}

// ---- The icons: a locker in the PC palette, drawn from a 16x16 map. -----------------

const ICON_COLOURS = { '.': [0x00, 0x00, 0x00], 'g': [0xAA, 0xAA, 0xAA], 'd': [0x55, 0x55, 0x55],
  'r': [0xAA, 0x00, 0x00], 'y': [0xFF, 0xFF, 0x55] };
const ICON = [
  '................',
  '..gggggggggggg..',
  '..gddddddddddg..',
  '..gdggggggggdg..',
  '..gdgddddddgdg..',
  '..gdggggggggdg..',
  '..gdgddddddgdg..',
  '..gdggggggggdg..',
  '..gdgggggyygdg..',
  '..gdgggggyygdg..',
  '..gdggggggggdg..',
  '..gdrrrrrrrrdg..',
  '..gdrrrrrrrrdg..',
  '..gddddddddddg..',
  '..gggggggggggg..',
  '................',
];

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc32(bytes) {
  let c = 0xFFFFFFFF;
  for (const b of bytes) c = CRC_TABLE[(c ^ b) & 0xFF] ^ (c >>> 8);
  return (c ^ 0xFFFFFFFF) >>> 0;
}

function pngChunk(type, data) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(data.length, 0);
  head.write(type, 4, 'ascii');
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])), 0);
  return Buffer.concat([head, data, crc]);
}

// The icon map scaled to size x size pixels, as a PNG of the map's palette.
export function iconPng(size) {
  const keys = Object.keys(ICON_COLOURS);
  const rows = [];
  for (let y = 0; y < size; ++y) {
    const row = Buffer.alloc(1 + size);  // filter byte 0, then one palette index a pixel
    for (let x = 0; x < size; ++x) {
      row[1 + x] = keys.indexOf(ICON[Math.floor(y * 16 / size)][Math.floor(x * 16 / size)]);
    }
    rows.push(row);
  }
  const header = Buffer.alloc(13);
  header.writeUInt32BE(size, 0);
  header.writeUInt32BE(size, 4);
  header.set([8, 3, 0, 0, 0], 8);  // 8 bits, palette, deflate, no filter, no interlace
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A]),
    pngChunk('IHDR', header), pngChunk('PLTE', Buffer.from(keys.flatMap((k) => ICON_COLOURS[k]))),
    pngChunk('IDAT', deflateSync(Buffer.concat(rows), { level: 9 })), pngChunk('IEND', Buffer.alloc(0))]);
}

// ---- The site. ---------------------------------------------------------------------

// Names every file after its content, those it refers to first; a cycle of references
// cannot be named so and is an error.
function nameAll(files) {
  const names = new Set(files.keys());
  const renamed = new Map();
  const output = new Map();
  const pending = new Map();
  for (const [name, bytes] of files) {
    pending.set(name, TEXT.test(name) ? referencesIn(bytes.toString('utf8'), names) : new Set());
    pending.get(name).delete(name);
  }
  while (pending.size > 0) {
    const ready = [...pending].filter(([, refs]) => [...refs].every((r) => renamed.has(r)));
    if (ready.length === 0) throw new Error(`files that refer to each other: ${[...pending.keys()].join(', ')}`);
    for (const [name] of ready) {
      let bytes = files.get(name);
      if (TEXT.test(name)) bytes = Buffer.from(rewrite(bytes.toString('utf8'), renamed));
      renamed.set(name, hashedName(name, bytes));
      output.set(renamed.get(name), bytes);
      pending.delete(name);
    }
  }
  return { renamed, output };
}

function main([siteDir, sourceDir, programDir, ...list]) {
  const files = new Map();
  for (const entry of list) {
    const [name, source = name] = entry.split('=');
    const inProgram = path.join(programDir, source);
    files.set(name, readFileSync(existsSync(inProgram) ? inProgram : path.join(sourceDir, source)));
  }
  files.set('icon-192.png', iconPng(192));
  files.set('icon-512.png', iconPng(512));
  const { renamed, output } = nameAll(files);

  const manifest = rewrite(readFileSync(path.join(sourceDir, 'manifest.webmanifest'), 'utf8'), renamed);
  const index = rewrite(readFileSync(path.join(sourceDir, 'index.html'), 'utf8'), renamed);
  const hashed = [...output.keys()].sort();
  const build = hashOf(Buffer.from(hashed.join('\n') + manifest + index));
  const worker = readFileSync(path.join(sourceDir, 'service_worker.js'), 'utf8')
    .replace("const BUILD = '';", `const BUILD = '${build}';`)
    .replace('const FILES = [];', `const FILES = ${JSON.stringify(hashed)};`);
  output.set('index.html', Buffer.from(index));
  output.set('manifest.webmanifest', Buffer.from(manifest));
  output.set('service_worker.js', Buffer.from(worker));
  for (const [name, bytes] of [...output]) {
    if (!COMPRESSES.test(name)) continue;
    const packed = gzipSync(bytes, { level: 9 });  // no name and no time in it: the same every build
    if (packed.length < bytes.length) output.set(`${name}.gz`, packed);
  }

  mkdirSync(siteDir, { recursive: true });
  for (const old of readdirSync(siteDir)) {  // the files of earlier builds go
    if (!output.has(old)) rmSync(path.join(siteDir, old), { recursive: true, force: true });
  }
  for (const [name, bytes] of output) {
    const file = path.join(siteDir, name);
    if (!existsSync(file) || !readFileSync(file).equals(bytes)) writeFileSync(file, bytes);
  }
  console.log(`site: ${output.size} files, build ${build}`);
}

if (import.meta.url === `file://${process.argv[1]}`) main(process.argv.slice(2));
