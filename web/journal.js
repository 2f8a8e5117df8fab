// The journal of the web edition in the origin's storage (localStorage, which a page
// writes synchronously: each append is stored before the program acts on its keys).
// A journal is stored in chunks of at most CHUNK_BYTES bytes, one character per byte,
// under keys of its own id; an append rewrites only the last chunk, so that it costs
// the same late in a game as early. The index names the journal of the game being
// played (current) and the one kept beside it (last: the game that ended, was set
// aside by a new game, or could not be resumed), which the page offers for download.
//
// Every page session writes a journal of its own: a resumed game is copied under a new
// id at its first append, and only then does the index name it, so that a tab that has
// lost the game to another, and still writes for a moment, writes where nobody reads.
// One tab plays at a time (claimGame, a Web Lock); what storage holds is read as
// hostile input.
const KEY = 'lockertrade.journal';  // the index; the chunks are KEY.ID.N
const CHUNK_BYTES = 1024;
const MAX_BYTES = 16 << 20;  // a journal's bound in the journal's own reader
const MAX_CHUNKS = 1 << 16;
const ID = /^[0-9a-z]{1,24}$/;
const LOCK = 'lockertrade-game';

const chunkKey = (id, n) => `${KEY}.${id}.${n}`;

function newId() {
  return [...crypto.getRandomValues(new Uint32Array(2))].map((v) => v.toString(36)).join('');
}

// Bytes as a string of one character per byte, and back.
function text(bytes) {
  let s = '';
  for (let i = 0; i < bytes.length; i += 8192) s += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
  return s;
}

function describe(failure) {
  if (failure?.name === 'QuotaExceededError') return "the browser's storage for this site is full";
  if (failure?.name === 'SecurityError') {
    return 'the browser keeps no storage for this site (its data is blocked)';
  }
  return `the browser's storage failed (${failure?.name ?? failure})`;
}

export class JournalStore {
  constructor(storage) {
    this.failure = null;  // why nothing is stored, once that is known
    try {
      this.storage = storage ?? window.localStorage;
      this.storage.getItem(KEY);
    } catch (failure) {
      this.storage = null;
      this.failure = describe(failure);
    }
  }

  // The index as stored, with anything that is not an id dropped.
  index() {
    let value = null;
    try {
      value = JSON.parse(this.storage.getItem(KEY) ?? 'null');
    } catch {
      value = null;
    }
    const id = (v) => (typeof v === 'string' && ID.test(v) ? v : null);
    return { current: id(value?.current), last: id(value?.last) };
  }

  writeIndex(index) {
    this.storage.setItem(KEY, JSON.stringify({ current: index.current, last: index.last }));
  }

  // A stored journal's bytes, its chunks read in order up to the first missing one;
  // at most one byte more than a journal may hold (which the program refuses as too
  // large). A character that is no byte: { damaged: true }.
  read(id) {
    const parts = [];
    let size = 0;
    for (let n = 0; n < MAX_CHUNKS && size <= MAX_BYTES; ++n) {
      const part = this.storage.getItem(chunkKey(id, n));
      if (part === null) break;
      parts.push(part);
      size += part.length;
    }
    const bytes = new Uint8Array(Math.min(size, MAX_BYTES + 1));
    let at = 0;
    for (const part of parts) {
      for (let i = 0; i < part.length && at < bytes.length; ++i) {
        const c = part.charCodeAt(i);
        if (c > 255) return { damaged: true };
        bytes[at++] = c;
      }
    }
    return { bytes };
  }

  // Removes the chunks of every journal but those named.
  sweep(keep) {
    const prefix = `${KEY}.`;
    const drop = [];
    for (let i = 0; i < this.storage.length; ++i) {
      const key = this.storage.key(i);
      if (!key?.startsWith(prefix)) continue;
      const id = key.slice(prefix.length).split('.')[0];
      if (!keep.includes(id)) drop.push(key);
    }
    for (const key of drop) this.storage.removeItem(key);
  }

  // The unfinished game to resume: { id, bytes }, or null; { damaged } for one whose
  // storage holds what no journal can. Leftovers of earlier sessions are removed.
  open() {
    if (!this.storage) return null;
    try {
      const index = this.index();
      this.sweep([index.current, index.last]);
      if (!index.current) return null;
      const found = this.read(index.current);
      if (found.damaged) return { id: index.current, damaged: true };
      return found.bytes.length > 0 ? { id: index.current, bytes: found.bytes } : null;
    } catch {
      return null;  // unreadable: a new game, whose first write will say what fails
    }
  }

  // The game being played is kept beside as the last one (the one kept before goes),
  // and none is current.
  setAside() {
    if (!this.storage) return;
    try {
      const index = this.index();
      if (!index.current) return;
      this.writeIndex({ current: null, last: index.current });
      this.sweep([index.current]);
    } catch {
      // Nothing more can be done: the next load finds what there is.
    }
  }

  // The bytes of the last game kept, or null.
  lastGame() {
    if (!this.storage) return null;
    try {
      const id = this.index().last;
      const found = id ? this.read(id) : null;
      return found?.bytes?.length ? found.bytes : null;
    } catch {
      return null;
    }
  }
}

// One run of the program's journal: what the program reads and appends through
// web/library.js. `saved` is the game it resumes ({ id, bytes }) or null; the
// listener hears of the resume, of a game that could not be resumed and, once, of
// the first write that failed.
export class GameJournal {
  constructor(store, saved, listener) {
    this.store = store;
    this.saved = saved;
    this.listener = listener;
    this.writer = null;  // { id, n, text }: the chunk being written
    this.begun = null;   // 'new' once the program has said so
    this.indexed = false;  // the index names this journal
    this.stopped = false;
    this.failed = store.failure;
    this.toldFailure = false;
    this.appended = 0;
  }

  // ---- The program's side.
  size() {
    if (!this.saved) return 0;
    performance.mark('lt-replay');  // the program begins the replay (for the figures)
    return this.saved.bytes.length;
  }
  bytes() { return this.saved.bytes; }
  failure() { return this.failed; }

  news(kind, day, what) {
    if (this.stopped) return;
    if (kind === 0) this.begun = 'new';
    else if (kind === 1) this.listener.resumed(day);
    else if (kind === 2 || kind === 3) {
      this.store.setAside();
      this.saved = null;
      this.listener.notResumed(what, kind === 3);
    }
  }

  append(bytes) {
    if (this.stopped) return false;
    if (this.failed) { this.tell(); return false; }
    const storage = this.store.storage;
    try {
      if (!this.writer) this.start();
      const s = text(bytes);
      const w = this.writer;
      if (w.text.length > 0 && w.text.length + s.length > CHUNK_BYTES) {
        w.n += 1;
        w.text = '';
      }
      const chunk = w.text + s;
      storage.setItem(chunkKey(w.id, w.n), chunk);
      w.text = chunk;
      this.appended += bytes.length;
      if (!this.indexed) this.index();
      return true;
    } catch (failure) {
      this.failed = describe(failure);
      this.tell();
      return false;
    }
  }

  // The first append: a new game's journal begins under a new id; a resumed one is
  // first copied there whole.
  start() {
    const id = newId();
    this.writer = { id, n: 0, text: '' };
    this.indexed = false;
    if (this.begun === 'new' || !this.saved) return;
    const bytes = this.saved.bytes;
    for (let at = 0, n = 0; at < bytes.length; at += CHUNK_BYTES, ++n) {
      const part = text(bytes.subarray(at, at + CHUNK_BYTES));
      this.store.storage.setItem(chunkKey(id, n), part);
      this.writer.n = n;
      this.writer.text = part;
    }
    this.index();
    performance.mark('lt-journal-copied');  // for the figures
  }

  // The index names this journal once it holds its first bytes (a new game's header,
  // or the resumed game's copy): a new game sets aside the one current before it, a
  // resumed game's earlier copy goes.
  index() {
    const store = this.store;
    const index = store.index();
    const resumed = this.begun !== 'new' && this.saved;
    const last = resumed ? index.last : (index.current ?? index.last);
    store.writeIndex({ current: this.writer.id, last });
    this.indexed = true;
    try {
      store.sweep([this.writer.id, last]);
    } catch {
      // Leftovers go at the next load.
    }
  }

  tell() {
    if (this.toldFailure || this.stopped) return;
    this.toldFailure = true;
    this.listener.failed(this.failed);
  }

  // ---- The page's side.
  // Whether what is played is kept: a tab closed or reloaded now loses nothing.
  saving() { return !this.failed && !this.stopped && this.store.storage !== null; }

  // The game ended by its own rules: its journal becomes the last game.
  finish() {
    if (this.stopped || !this.writer || !this.indexed) return;
    this.store.setAside();
  }

  // Another tab took the game, or a new game replaces this one: nothing more is written.
  stop() { this.stopped = true; }
}

// Takes the one game of the origin for this tab (a Web Lock held while the page lives):
// true when granted, false while another tab holds it (unless `steal`, which takes it
// from that tab). onLost runs when another tab takes it away. Without Web Locks the
// tab plays.
export function claimGame({ steal = false, onLost = () => {} } = {}) {
  if (!navigator.locks?.request) return Promise.resolve(true);
  return new Promise((resolve) => {
    let granted = false;
    navigator.locks.request(LOCK, steal ? { steal: true } : { ifAvailable: true }, (lock) => {
      if (!lock) {
        resolve(false);
        return null;
      }
      granted = true;
      resolve(true);
      return new Promise(() => {});  // held until the page goes or another tab steals it
    }).catch(() => {
      if (granted) onLost();
      else resolve(true);  // no lock to be had here: the tab plays
    });
  });
}

// A journal's bytes as a file to save.
export function downloadUrl(bytes) {
  return URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
}
