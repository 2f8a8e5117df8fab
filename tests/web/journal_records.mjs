// The journal's records as the browser tests and figures need them: where each record
// of a journal's bytes begins and ends and what kind it is (doc/journal.md has the
// format; the program's own reader is terminal/journal/journal_format.cpp), and the
// page's storage of a journal (web/journal.js): its index and chunks, read and written.
export const KINDS = { 1: 'arrival', 2: 'clock', 3: 'time', 4: 'wait', 5: 'mark', 6: 'end' };

// { header: { version, end }, records: [{ kind, start, end, count }] } of well-formed bytes.
export function records(bytes) {
  let at = 0;
  const varint = () => {
    let value = 0;
    for (let shift = 0; ; shift += 7) {
      const b = bytes[at++];
      if (b === undefined) throw new Error('cut short');
      value += (b & 0x7F) * 2 ** shift;
      if ((b & 0x80) === 0) return value;
    }
  };
  if (String.fromCharCode(bytes[0], bytes[1], bytes[2]) !== 'LTJ') throw new Error('not a journal');
  at = 4;
  const version = varint();
  at += 8;  // the game id
  const header = { version, versionAt: 4, end: at };
  const list = [];
  while (at < bytes.length) {
    const start = at;
    const tag = bytes[at++];
    const kind = KINDS[tag >> 5];
    const small = tag & 0x1F;
    let count = 0;
    if (['arrival', 'clock', 'time', 'wait', 'end'].includes(kind)) varint();  // the empty polls
    if (kind === 'arrival') {
      count = small === 31 ? 31 + varint() : small;
      varint();  // the stamp
      for (let i = 0; i < count; ++i) {
        const item = varint();
        if ((item & 0xFF) === 0) ++at;  // a character without a key
      }
    } else if (kind === 'clock' || kind === 'mark') {
      if (small === 31) varint();
    } else if (kind === 'time') {
      varint();
    } else if (kind === 'wait') {
      at += 2;  // the screen's check value
    } else if (kind !== 'end') {
      throw new Error(`unknown record at ${start}`);
    }
    list.push({ kind, start, end: at, count });
  }
  return { header, records: list };
}

// ---- The page's storage, inside the page (page.evaluate). ---------------------------

// The bytes of the current journal (or the last game's, `which`), as an array.
export function storedJournal(which = 'current') {
  const index = JSON.parse(localStorage.getItem('lockertrade.journal') ?? 'null');
  const id = index?.[which];
  if (!id) return null;
  const bytes = [];
  for (let n = 0; ; ++n) {
    const part = localStorage.getItem(`lockertrade.journal.${id}.${n}`);
    if (part === null) break;
    for (let i = 0; i < part.length; ++i) bytes.push(part.charCodeAt(i));
  }
  return bytes;
}

// Stores bytes (an array of numbers, or of char codes above 255 for a damaged store)
// as the current journal, alone, in chunks of 1024, as the page writes them.
export function storeJournal(bytes) {
  for (const key of Object.keys(localStorage)) if (key.startsWith('lockertrade.journal')) localStorage.removeItem(key);
  const id = 'fixture';
  for (let at = 0, n = 0; at < bytes.length; at += 1024, ++n) {
    localStorage.setItem(`lockertrade.journal.${id}.${n}`, String.fromCharCode(...bytes.slice(at, at + 1024)));
  }
  localStorage.setItem('lockertrade.journal', JSON.stringify({ current: id, last: null }));
}
