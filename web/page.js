// The page of the web edition: runs the program (lockertrade.js and .wasm) and is its
// host: the key queue that the program's waits sleep on, the screen (screen.js), the beep
// (beep.js), and the controls outside the screen (exact keyboard, full screen, a new game).
import createProgram from './lockertrade.js';
import { presentScreen, paintPending, startScreen } from './screen.js';
import { beep, allowSound } from './beep.js';

const screenBox = document.getElementById('screen-box');
const exactControl = document.getElementById('exact');
const fullScreenButton = document.getElementById('full-screen');
const newGameButton = document.getElementById('new-game');

// ---- One run of the program and its host. -------------------------------------------

let wasmModule = null;  // compiled once; every new game is a fresh instance of it

function compiledProgram() {
  wasmModule ??= fetch('lockertrade.wasm')
    .then((response) => response.arrayBuffer())
    .then((bytes) => WebAssembly.compile(bytes));
  return wasmModule;
}

let game = null;

class Game {
  constructor() {
    this.queue = [];
    this.wake = null;
    this.timer = 0;
    this.ended = false;
  }

  // The program's side, called through web/library.js.
  host() {
    return {
      takeKey: () => this.queue.shift(),
      wait: (deadline, wake) => {
        if (this.queue.length > 0) { wake(); return; }
        this.wake = wake;
        if (deadline >= 0) {
          this.timer = setTimeout(() => this.resume(), Math.max(0, deadline - performance.now()));
        }
      },
      present: presentScreen,
      beep,
      end: () => this.end(),
    };
  }

  resume() {
    clearTimeout(this.timer);
    this.timer = 0;
    const wake = this.wake;
    this.wake = null;
    if (wake) wake();
  }

  key(event) {
    if (this.ended) return;
    this.queue.push(event);
    this.resume();
  }

  end() {
    paintPending();  // the last screen is on the page before the end is
    this.ended = true;
    newGameButton.hidden = false;
    document.body.dataset.state = 'ended';
  }
}

async function startGame() {
  newGameButton.hidden = true;
  document.body.dataset.state = 'running';
  game = new Game();
  const compiled = await compiledProgram();
  await createProgram({
    ltHost: game.host(),
    instantiateWasm: (imports, receive) => {
      WebAssembly.instantiate(compiled, imports).then((instance) => receive(instance));
      return {};
    },
  });
}

// ---- The keyboard. ------------------------------------------------------------------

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

function onKey(event) {
  if (event.target.closest && event.target.closest('#controls')) return;  // the page's own controls
  if (!game || game.ended || event.metaKey) return;
  event.preventDefault();  // Space does not scroll, Backspace does not navigate
  const down = event.type === 'keydown';
  if (down) allowSound();
  game.key({ key: event.key, code: event.code, fields: fieldsOf(event, down) });
}

document.addEventListener('keydown', onKey);
document.addEventListener('keyup', onKey);

// The controls hand the keyboard back to the game once used.
for (const control of [exactControl, fullScreenButton, newGameButton]) {
  control.addEventListener('click', () => screenBox.focus());
}
newGameButton.addEventListener('click', () => startGame());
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
});
startScreen();
screenBox.focus();
startGame();
