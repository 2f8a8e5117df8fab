// The page of the web edition: loads the program (lockertrade.js and .wasm; a failed
// load shown, with a retry) and is its host: the key queue that the program's waits
// sleep on (a typed text handed over in slices, a task each), the screen (screen.js),
// the beep (beep.js), the journal (journal.js, the game kept in the origin's storage as
// it is played and resumed at the next load), and the page around the screen. The keys:
// those the browser keeps, and the rest and the touch panel's (touch.js, as key events
// on the screen) to the game through one function, a fresh Enter after the end for a
// new game. Also what the arrows do now, on the panel and in the help; the controls; the
// journal's notes (a resume, a kept game to download, storage that keeps nothing, the
// question before a new game, another tab that plays the game, and its take-over); the
// question before leaving a game whose journal is not kept; the service worker of
// offline play.
import { presentScreen, paintPending, startScreen } from './screen.js';
import { beep, allowSound } from './beep.js';
import { startTouchPanel } from './touch.js';
import { JournalStore, GameJournal, claimGame, downloadUrl } from './journal.js';

const GLUE = './lockertrade.js';  // the build writes the hashed names into both
const WASM = 'lockertrade.wasm';

const screenBox = document.getElementById('screen-box');
const controls = document.getElementById('controls');
const exactControl = document.getElementById('exact');
const fullScreenButton = document.getElementById('full-screen');
const newGameButton = document.getElementById('new-game');
const endMessage = document.getElementById('end-message');
const loadError = document.getElementById('load-error');
const loadErrorText = document.getElementById('load-error-text');
const retryButton = document.getElementById('retry');
document.getElementById('page-start').hidden = true;  // the page's modules have loaded

// ---- Loading the program. -------------------------------------------------------------

let loading = null;  // the glue and the compiled wasm, loaded once for every game
let attempts = 0;

class LoadFailure extends Error {}

async function loadOnce() {
  const again = attempts++ > 0;  // past the browser's caches: a failure there is not reused
  const fetched = fetch(WASM, { cache: again ? 'reload' : 'default' });  // beside the import
  fetched.catch(() => {});  // reported below, once the import has succeeded
  const glue = await import(new URL(GLUE, import.meta.url).href + (again ? `?attempt=${attempts}` : ''))
    .catch((e) => {
      throw new LoadFailure(`The program's script ${GLUE.slice(2)} did not load (${e.message}).`);
    });
  const response = await fetched.catch((e) => {
    throw new LoadFailure(`The program ${WASM} could not be fetched (${e.message}).`);
  });
  if (!response.ok) {
    throw new LoadFailure(`The program ${WASM} could not be fetched: the server answered ${response.status} ${response.statusText}.`);
  }
  const bytes = await response.arrayBuffer();
  const compiled = await WebAssembly.compile(bytes).catch((e) => {
    throw new LoadFailure(`The program ${WASM} is damaged (${e.message}).`);
  });
  return { createProgram: glue.default, compiled };
}

function loadProgram() {
  if (!loading) {
    loading = loadOnce();
    loading.catch(() => { loading = null; });  // no failure is kept: the next try loads anew
  }
  return loading;
}

function showFailure(text) {
  game = null;
  loadErrorText.textContent = text;
  loadError.hidden = false;
  document.body.dataset.state = 'failed';
  if (screenBox.contains(document.activeElement)) retryButton.focus();  // Enter tries again
}

// ---- One run of the program and its host. -------------------------------------------

let game = null;
let workerAsked = false;

// A typed text goes to the program in slices, one task each, sized so that a slice
// takes about SLICE_MS: a paste of any size leaves the page painting and answering.
const SLICE_MS = 10;
const SLICE_MIN = 64;  // characters
const SLICE_MAX = 65536;
const slices = new MessageChannel();  // the next task at once, with no timer's clamping
slices.port1.onmessage = () => game?.slice();

class Game {
  constructor(saved) {
    this.queue = [];  // key events, and typed texts: { typed, at, fields }
    this.wake = null;
    this.timer = 0;
    this.ended = false;
    this.endedAt = Infinity;
    this.allowance = 0;  // characters of typed text the program may take in this slice
    this.sliceSize = 4096;
    this.sliceStart = 0;
    this.sliceDue = false;  // the next slice is posted
    this.stopped = false;  // dropped for a new game or taken by another tab: never wakes
    this.journal = new GameJournal(journalStore, saved, journalListener(this));
  }

  // The program's side, called through web/library.js.
  host() {
    return {
      takeKey: (capacity) => this.take(capacity),
      wait: (deadline, wake) => {
        if (this.stopped) return;
        if (this.ready()) { wake(); return; }
        this.wake = wake;
        if (this.queue.length > 0) this.postSlice();  // a typed text waits for its next slice
        if (deadline >= 0) {
          this.timer = setTimeout(() => this.resume(), Math.max(0, deadline - performance.now()));
        }
      },
      present: presentScreen,
      arrows: showArrows,
      beep,
      end: () => this.end(),
      journal: this.journal,
    };
  }

  stop() {
    this.stopped = true;
    this.journal.stop();
    clearTimeout(this.timer);
    this.wake = null;
  }

  resume() {
    clearTimeout(this.timer);
    this.timer = 0;
    const wake = this.wake;
    this.wake = null;
    if (wake) wake();
  }

  key(event) {
    if (this.stopped) return;
    this.queue.push(event);
    this.resume();
  }

  // The next key event, or up to `capacity` characters of the typed text in front,
  // within this slice's allowance.
  take(capacity) {
    const next = this.queue[0];
    if (next?.typed === undefined) return this.queue.shift();
    const count = Math.min(capacity, this.allowance, next.typed.length - next.at);
    if (count <= 0) return undefined;
    this.allowance -= count;
    next.at += count;
    if (next.at === next.typed.length) this.queue.shift();
    return { typed: next.typed.subarray(next.at - count, next.at), fields: next.fields };
  }

  ready() {
    return this.queue.length > 0 && (this.queue[0].typed === undefined || this.allowance > 0);
  }

  type(typed, fields) {
    if (this.stopped) return;
    this.queue.push({ typed, at: 0, fields });
    if (!this.sliceDue) this.startSlice();
  }

  startSlice() {
    this.allowance = this.sliceSize;
    this.sliceStart = performance.now();
    this.resume();
  }

  // The slice is spent: the next one, sized after this one's time, in a task of its own.
  postSlice() {
    if (this.sliceDue) return;
    const spent = Math.max(performance.now() - this.sliceStart, 0.1);
    const size = this.sliceSize * Math.min(2, Math.max(0.25, SLICE_MS / spent));
    this.sliceSize = Math.round(Math.min(SLICE_MAX, Math.max(SLICE_MIN, size)));
    this.sliceDue = true;
    slices.port2.postMessage(null);
  }

  slice() {
    if (!this.sliceDue) return;
    this.sliceDue = false;
    this.startSlice();
  }

  end() {
    paintPending();  // the last screen is on the page before the end is
    this.ended = true;
    this.journal.finish();
    offerLastGame('The game just played');
    this.queue.length = 0;
    endMessage.hidden = false;
    newGameButton.hidden = false;
    document.body.dataset.state = 'ended';
    this.endedAt = performance.now();  // only a key pressed after this starts a new game
  }
}

// resume: the game that storage holds goes on, if there is one; false for a new game.
async function startGame({ resume = true } = {}) {
  game?.stop();
  game = null;
  newGameButton.hidden = true;
  endMessage.hidden = true;
  loadError.hidden = true;
  hideJournalNotes();
  document.body.dataset.state = 'loading';
  if (!ownsGame) {
    showElsewhere('The game is open in another tab.');
    return;
  }
  let program;
  try {
    program = await loadProgram();
  } catch (failure) {
    showFailure(failure instanceof LoadFailure ? failure.message : `The game did not load (${failure}).`);
    return;
  }
  if (!workerAsked) {  // offline play: the worker keeps the build once the program has loaded
    workerAsked = true;
    navigator.serviceWorker?.register('service_worker.js').catch(() => {});  // a bonus: no error
  }
  if (!ownsGame) {  // taken by another tab while the program loaded
    showElsewhere('The game is open in another tab.');
    return;
  }
  const current = new Game(resume ? savedGame() : null);
  game = current;
  document.body.dataset.state = 'running';
  newGameButton.hidden = false;
  const stopped = (what) => { if (game === current) showFailure(`The program stopped: ${what}.`); };
  try {
    await program.createProgram({
      ltHost: current.host(),
      instantiateWasm: (imports, receive) => {
        WebAssembly.instantiate(program.compiled, imports).then(receive, stopped);
        return {};
      },
      onAbort: stopped,
    });
  } catch (failure) {
    stopped(failure.message ?? failure);
  }
}

// ---- What the arrows do now, as the console's traps say: the help line, the panel. --

const ARROWS = ['up', 'down', 'left', 'right'];
const ARROW_GLYPHS = { up: '\u2191', down: '\u2193', left: '\u2190', right: '\u2192' };
const ARROW_CAPTIONS = { menu: 'menu', map: 'walk', edit: 'edit', '': '' };
const arrowsHelp = document.getElementById('arrows-help');

// A trap's handler label ("menu up", "map left") by its place; a trap that is off lets
// the key through to answers ("edit"), one with no handler yet does nothing ("").
const meaningOf = (label) => (label === '' ? 'edit' : label === '-' ? '' : label.split(' ')[0]);

function arrowsSentence(meanings) {
  const groups = new Map();
  ARROWS.forEach((arrow, i) => {
    if (meanings[i] !== '') groups.set(meanings[i], [...(groups.get(meanings[i]) ?? []), arrow]);
  });
  const parts = [...groups].map(([meaning, arrows]) => {
    const keys = arrows.map((a) => ARROW_GLYPHS[a]).join('');
    if (meaning === 'menu') return `${keys} move the menu's highlight`;
    if (meaning === 'edit') return `${keys} move in an answer`;
    const kept = arrows.includes('up') || arrows.includes('down');  // until Space after a move
    return `${keys} walk ${kept ? "the map's marker (after a move too, until Space)" : "the last move's marker"}`;
  });
  return parts.length > 0 ? `Arrows: ${parts.join('; ')}.` : '';
}

// The program's word before each changed frame: four labels, each ended by a newline.
function showArrows(labels) {
  const meanings = labels.split('\n').slice(0, ARROWS.length).map(meaningOf);
  ARROWS.forEach((arrow, i) => {
    const button = document.querySelector(`#touch [data-arrow="${arrow}"]`);
    button.dataset.meaning = meanings[i];
    button.querySelector('small').textContent = ARROW_CAPTIONS[meanings[i]];
  });
  arrowsHelp.textContent = arrowsSentence(meanings);
  arrowsHelp.dataset.arrows = meanings.join(' ');
}


// ---- The journal: the game kept as it is played, resumed at the next load. ----------

const journalStore = new JournalStore();
const journalNote = document.getElementById('journal-note');
const journalText = document.getElementById('journal-text');
const journalDownload = document.getElementById('journal-download');
const journalNew = document.getElementById('journal-new');
const journalWarning = document.getElementById('journal-warning');
const journalAsk = document.getElementById('journal-ask');
const journalYes = document.getElementById('journal-yes');
const journalNo = document.getElementById('journal-no');
const journalElsewhere = document.getElementById('journal-elsewhere');
const journalElsewhereText = document.getElementById('journal-elsewhere-text');
const journalTake = document.getElementById('journal-take');
let ownsGame = false;  // this tab holds the origin's one game (claimGame)
let downloadHref = null;

// The game storage holds for this load, or null; one whose storage is damaged is set
// aside and said so.
function savedGame() {
  const saved = journalStore.open();
  if (saved?.damaged) {
    journalStore.setAside();
    showNote('The saved game could not be resumed: its storage holds what no journal can. A new game has begun.', false);
    return null;
  }
  return saved;
}

// What the journal of one run tells the page.
function journalListener(run) {
  return {
    resumed: (day) => {
      if (game !== run) return;
      showNote(`Resumed: day ${day}`, false);
      journalNew.hidden = false;
      performance.mark('lt-resumed');
    },
    notResumed: (why, stopped) => {
      if (game !== run) return;
      const said = stopped ? `The saved game did not replay as it was played (${why})` :
        `The saved game could not be resumed: ${why}`;
      showNote(`${said}. A new game has begun; the saved one is kept as the last game:`, true);
      // A replay that went another way has ended its program: the new game is another.
      if (stopped) setTimeout(() => { if (game === run) startNewKeepingNote(); }, 0);
    },
    failed: (why) => {
      journalWarning.textContent = `This game is not being kept: ${why}. Leaving or reloading the page ends it.`;
      journalWarning.hidden = false;
    },
  };
}

async function startNewKeepingNote() {
  const [text, download] = [journalText.textContent, !journalDownload.hidden];
  await startGame({ resume: false });
  showNote(text, download);
}

// A note outside the screen; with the link that saves the last game kept as a file.
function showNote(text, download) {
  journalText.textContent = text;
  journalDownload.hidden = true;
  journalNew.hidden = true;
  if (download) offerLastGame(null);
  journalNote.hidden = false;
}

// The link to the last game kept, as a file; with a text, the note says it alone.
function offerLastGame(text) {
  const bytes = journalStore.lastGame();
  if (!bytes) return;
  if (downloadHref) URL.revokeObjectURL(downloadHref);
  downloadHref = downloadUrl(bytes);
  journalDownload.href = downloadHref;
  journalDownload.hidden = false;
  if (text !== null) {
    journalText.textContent = `${text} is kept as the last game:`;
    journalNote.hidden = false;
  }
}

function hideJournalNotes() {
  journalNote.hidden = true;
  journalAsk.hidden = true;
  journalElsewhere.hidden = true;
  journalWarning.hidden = true;
}

function askNewGame() {
  journalAsk.hidden = false;
  journalNo.focus();
}

journalYes.addEventListener('click', () => startGame({ resume: false }));
journalNew.addEventListener('click', () => askNewGame());
journalNo.addEventListener('click', () => { journalAsk.hidden = true; screenBox.focus(); });

// Another tab plays: this one says so, and takes the game over on request.
function showElsewhere(text) {
  game?.stop();
  game = null;
  hideJournalNotes();
  newGameButton.hidden = true;
  endMessage.hidden = true;
  journalElsewhereText.textContent = text;
  journalElsewhere.hidden = false;
  document.body.dataset.state = 'elsewhere';
  if (screenBox.contains(document.activeElement) || document.activeElement === document.body) journalTake.focus();
}

function lostGame() {
  ownsGame = false;
  showElsewhere('The game was taken over by another tab.');
}

journalTake.addEventListener('click', async () => {
  ownsGame = await claimGame({ steal: true, onLost: lostGame });
  screenBox.focus();
  startGame();
});

// ---- Keys: every key of the page and of the touch panel goes through sendKey. ---------

// Bits of the fields word the program reads (web/web_terminal.cpp).
function fieldsOf(event, down) {
  return (event.location & 0x0F) |
    (down ? 1 << 4 : 0) |
    (event.shiftKey ? 1 << 5 : 0) |
    (event.ctrlKey ? 1 << 6 : 0) |
    (event.altKey ? 1 << 7 : 0) |
    (event.getModifierState('AltGraph') ? 1 << 8 : 0) |
    (event.getModifierState('CapsLock') ? 1 << 9 : 0) |
    (event.getModifierState('NumLock') ? 1 << 10 : 0) |
    (exactControl.checked ? 1 << 11 : 0);
}

// One key for the game: { key, code, fields, down, repeat, timeStamp } as a KeyboardEvent
// gives them (fields as fieldsOf makes them). While a game runs it goes to the program;
// after the end, a fresh Enter press (not a repeat, pressed after the end) starts the next.
export function sendKey(press) {
  if (!game) return;  // loading, or a failed load
  if (!game.ended) {
    if (press.down) {
      allowSound();
      journalNote.hidden = true;  // the note of a resume has been seen
      journalAsk.hidden = true;
    }
    game.key({ key: press.key, code: press.code, fields: press.fields });
  } else if (press.down && press.key === 'Enter' && !press.repeat && press.timeStamp >= game.endedAt) {
    startGame();
  }
}

// Characters typed into the page's field (code point | capital << 24, as web_terminal.cpp
// reads them): each becomes the key events that type it, as a key of the field would,
// taken by the program in bulk.
export function sendText(typed) {
  if (!game || game.ended || typed.length === 0) return;
  allowSound();
  game.type(typed, exactControl.checked ? 1 << 11 : 0);
}

// The keys whose default the browser keeps and that never reach the game: reload,
// zoom, the focus on the browser's toolbars, full screen, the developer tools and the
// address bar.
const BROWSER_KEYS = new Set(['F5', 'F6', 'F11', 'F12']);
const ZOOM_KEYS = new Set(['+', '=', '-', '0']);
const ZOOM_CODES = new Set(['Equal', 'Minus', 'Digit0', 'NumpadAdd', 'NumpadSubtract']);

function letterOf(event) {  // by the character, or by the key where it types no Latin letter
  if (/^[a-z]$/i.test(event.key)) return event.key.toLowerCase();
  return /^Key[A-Z]$/.test(event.code) ? event.code.slice(3).toLowerCase() : '';
}

function browserKeeps(event) {
  if (BROWSER_KEYS.has(event.key) || BROWSER_KEYS.has(event.code)) return true;
  if (!event.ctrlKey || event.altKey || event.metaKey) return false;
  if (ZOOM_KEYS.has(event.key) || ZOOM_CODES.has(event.code)) return true;
  const letter = letterOf(event);
  if (letter === 'r') return true;  // Ctrl+R and Ctrl+Shift+R
  return event.shiftKey ? letter === 'i' || letter === 'j' : letter === 'l';
}

const keptByBrowser = new Set();  // keys whose press the browser took: their release too

function onKey(event) {
  const down = event.type === 'keydown';
  if (down ? browserKeeps(event) : keptByBrowser.has(event.code)) {
    if (down) keptByBrowser.add(event.code); else keptByBrowser.delete(event.code);
    return;
  }
  if (event.metaKey) return;  // the system's
  // A key is the screen's when it has the keyboard (or the key was sent to it, as the
  // touch panel does); otherwise it is the focused control's, or the page's.
  const inScreen = event.target instanceof Node && screenBox.contains(event.target);
  const endMessageEnter = game?.ended && event.key === 'Enter' && event.target === document.body;
  if (!inScreen && !endMessageEnter) return;
  event.preventDefault();  // Space does not scroll, Backspace does not navigate, Tab stays
  if (!inScreen) screenBox.focus();  // the end message's Enter, with nothing focused: back to the game
  sendKey({ key: event.key, code: event.code, fields: fieldsOf(event, down), down,
    repeat: event.repeat, timeStamp: event.timeStamp });
}

document.addEventListener('keydown', onKey);
document.addEventListener('keyup', onKey);

// ---- The page around the screen. -----------------------------------------------------

// The controls hand the keyboard back to the game once used.
for (const control of [exactControl, fullScreenButton, newGameButton, retryButton]) {
  control.addEventListener('click', () => screenBox.focus());
}
newGameButton.addEventListener('click', () => {
  if (game && !game.ended) askNewGame();
  else startGame({ resume: false });
});
retryButton.addEventListener('click', () => startGame());
fullScreenButton.addEventListener('click', async () => {
  try {
    await document.documentElement.requestFullscreen();
    await navigator.keyboard?.lock?.();  // Ctrl+W and the like reach the game
  } catch {
    // No full screen here, or no lock: the game plays on in the window.
  }
});
document.addEventListener('fullscreenchange', () => {
  if (!document.fullscreenElement) navigator.keyboard?.unlock?.();
  if (controls.contains(document.activeElement)) screenBox.focus();  // no key for a hidden control
});

// Leaving or reloading the page during a game loses nothing while the journal keeps
// it; where storage failed it asks first.
window.addEventListener('beforeunload', (event) => {
  if (game && !game.ended && !game.journal.saving()) {
    event.preventDefault();
    event.returnValue = '';
  }
});

// The touch panel's keys are key events sent to the screen, handled as the keyboard's.
startTouchPanel({
  send: (init) => screenBox.dispatchEvent(new KeyboardEvent(init.type, { ...init, bubbles: true, cancelable: true })),
  type: sendText,
});
startScreen();
screenBox.focus();
claimGame({ onLost: lostGame }).then((granted) => {
  ownsGame = granted;
  startGame();
});
