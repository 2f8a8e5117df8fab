// Touch play: the panel of the PC's keys beside the screen, when it shows, and the
// hidden text field that the device's own keyboard types into. Each panel key sends the
// browser key events of the physical key it stands for (down when the finger goes down,
// up when it comes up, repeated while held as a PC keyboard repeats; with a mouse, the
// left button let go ends the hold whatever its other buttons do); the field's text
// goes as the same characters typed, in bulk (a long paste straight from its input
// event). The page's key handler maps them all, as it maps the keyboard's. The keys
// that end the game, Ctrl+Break and Q, take a second tap.

const REPEAT_DELAY_MS = 500;    // a PC keyboard's typematic delay...
const REPEAT_INTERVAL_MS = 100; // ...and its rate, ten presses a second
const GUARD_MS = 3000;          // the second tap of a guarded key counts within this time

const panel = document.getElementById('touch');
const field = document.getElementById('touch-field');
const keyboardButton = document.getElementById('touch-keyboard');
const toggle = document.getElementById('touch-toggle');
const breakButton = document.getElementById('touch-break');
const screenBox = document.getElementById('screen-box');

let send = () => {};
let typeText = () => {};
let chosen = false;  // the player showed or hid the panel: no automatic showing any more

// ---- Key events as a physical key sends them. ----------------------------------------

function keyInit(type, key, code, { location = 0, shift = false, ctrl = false, repeat = false } = {}) {
  return { type, key, code, location, shiftKey: shift, ctrlKey: ctrl, repeat };
}

function keyOf(button) {
  return { key: button.dataset.key, code: button.dataset.code, location: Number(button.dataset.location ?? 0) };
}

function press(button, repeat = false) {
  const k = keyOf(button);
  send(keyInit('keydown', k.key, k.code, { location: k.location, repeat }));
}

function release(button) {
  const k = keyOf(button);
  send(keyInit('keyup', k.key, k.code, { location: k.location }));
}

// Ctrl+Break as the keyboard gives it: Ctrl down, Pause (Break) down and up, Ctrl up.
function pressBreak() {
  send(keyInit('keydown', 'Control', 'ControlLeft', { location: 1, ctrl: true }));
  send(keyInit('keydown', 'Cancel', 'Pause', { ctrl: true }));
}

function releaseBreak() {
  send(keyInit('keyup', 'Cancel', 'Pause', { ctrl: true }));
  send(keyInit('keyup', 'Control', 'ControlLeft', { location: 1 }));
}

function typeEnter() {
  send(keyInit('keydown', 'Enter', 'Enter'));
  send(keyInit('keyup', 'Enter', 'Enter'));
}

// A text as the characters it types, for the page to hand over in bulk: code points,
// a capital marked (CAPITAL), which the program types under a held Shift.
const CAPITAL = 1 << 24;

function isCapital(c) {
  if (c < 128) return c >= 65 && c <= 90;
  const s = String.fromCodePoint(c);
  return s !== s.toLowerCase() && s === s.toUpperCase();
}

function typedCharacters(text) {
  const typed = new Uint32Array(text.length);
  let count = 0;
  for (let i = 0; i < text.length; ++i) {
    const code = text.codePointAt(i);
    if (code > 0xFFFF) ++i;  // a surrogate pair
    typed[count++] = isCapital(code) ? code | CAPITAL : code;
  }
  return typed.subarray(0, count);
}

function typeBackspace() {
  send(keyInit('keydown', 'Backspace', 'Backspace'));
  send(keyInit('keyup', 'Backspace', 'Backspace'));
}

// ---- The panel's keys: pressed on pointerdown, released on pointerup. ---------------

const held = new Map();  // pointerId -> { button, timer, sent: false for a guard's first tap }
let repeating = null;    // the held key that repeats: the last one pressed, as on a PC
let armed = null;        // { button, timer }: the guarded key (data-guard) tapped once

function stopRepeat() {
  if (repeating) clearTimeout(repeating.timer);
  repeating = null;
}

function startRepeat(hold) {
  stopRepeat();
  repeating = hold;
  const next = (delay) => {
    hold.timer = setTimeout(() => {
      press(hold.button, true);
      next(REPEAT_INTERVAL_MS);
    }, delay);
  };
  next(REPEAT_DELAY_MS);
}

// The guarded keys, Ctrl+Break and Q, which end the game: the first tap only arms the
// key ("tap again"), a second tap of it within GUARD_MS sends it, any other key disarms.
const isGuarded = (button) => button.dataset.guard !== undefined;

function disarmGuard() {
  if (!armed) return;
  clearTimeout(armed.timer);
  delete armed.button.dataset.armed;
  armed.button.querySelector('small').textContent = 'tap twice';
  armed = null;
}

// True when this press is the second tap of the armed key.
function guardPasses(button) {
  if (armed?.button === button) {
    disarmGuard();
    return true;
  }
  disarmGuard();
  armed = { button, timer: setTimeout(disarmGuard, GUARD_MS) };
  button.dataset.armed = '';
  button.querySelector('small').textContent = 'tap again';
  return false;
}

function onPointerDown(event) {
  const button = event.target.closest('button[data-code]');
  if (!button || event.button !== 0) return;  // a finger, a pen or the main mouse button
  event.preventDefault();  // the focus stays where it is; no mouse events, no selection
  button.setPointerCapture?.(event.pointerId);
  const hold = { button, timer: 0, sent: true };
  held.set(event.pointerId, hold);
  button.classList.add('down');
  if (isGuarded(button)) {
    hold.sent = guardPasses(button);
    if (hold.sent && button === breakButton) pressBreak(); else if (hold.sent) press(button);
    return;
  }
  disarmGuard();
  press(button);
  startRepeat(hold);
}

function onPointerUp(event) {
  const hold = held.get(event.pointerId);
  if (!hold) return;
  held.delete(event.pointerId);
  if (repeating === hold) stopRepeat();
  hold.button.classList.remove('down');
  if (!hold.sent) return;
  if (hold.button === breakButton) releaseBreak(); else release(hold.button);
}

// A mouse's left button let go while another button is down ends in no pointerup,
// only in a move whose buttons no longer include it: the key is released then.
function onPointerMove(event) {
  if ((event.buttons & 1) === 0 && held.has(event.pointerId)) onPointerUp(event);
}

// The click that follows a pointer's press and release is ignored; a click of no pointer
// (assistive technology activates a button so) is a whole tap.
function onClick(event) {
  const button = event.target.closest('button[data-code]');
  if (!button) return;
  event.preventDefault();
  if (event.pointerType || event.detail > 0) return;
  if (isGuarded(button)) {
    if (!guardPasses(button)) return;
    if (button === breakButton) { pressBreak(); releaseBreak(); } else { press(button); release(button); }
    return;
  }
  disarmGuard();
  press(button);
  release(button);
}

// ---- The hidden field: the device's keyboard types into it, the game gets the keys. --

let composing = false;
let echoed = '';  // the field's text already sent: a composition's text so far

// Sends what changed from the text already sent to the field's text: backspaces for what
// went away, the characters that came (a paste of any size in one piece). Outside a
// composition the field is emptied.
function sendFieldText() {
  const text = field.value;
  let same = 0;
  while (same < echoed.length && same < text.length && echoed[same] === text[same]) ++same;
  if (same > 0 && /[\uD800-\uDBFF]/.test(text[same - 1])) --same;  // not inside a pair
  for (let gone = [...echoed.slice(same)].length; gone > 0; --gone) typeBackspace();
  typeText(typedCharacters(text.slice(same)));
  echoed = text;
  if (!composing) {
    field.value = '';
    echoed = '';
  }
}

// The keyboard's own key events on the field go to the page's key handler as any key's;
// those of an input method (which types through the field's text) stop here.
function onFieldKey(event) {
  if (event.isComposing || event.keyCode === 229 || event.key === 'Unidentified' || event.key === 'Process') {
    event.stopPropagation();
  }
}

// A long text (a paste) goes to the game without going into the field first, which
// would cost the browser more than the game takes for its keys; its line breaks become
// spaces, as the field makes them.
const LONG_TEXT = 256;

function onBeforeInput(event) {
  if (composing || field.value !== '') return;
  if (event.inputType === 'deleteContentBackward') {  // nothing to delete in the field
    event.preventDefault();
    typeBackspace();
  } else if (event.inputType === 'insertLineBreak' || event.inputType === 'insertParagraph') {
    event.preventDefault();
    typeEnter();
  } else if (event.inputType === 'insertText' || event.inputType === 'insertFromPaste') {
    const text = event.data ?? event.dataTransfer?.getData('text/plain') ?? '';
    if (text.length < LONG_TEXT) return;
    event.preventDefault();
    typeText(typedCharacters(text.replace(/\r\n|[\r\n]/g, ' ')));
  }
}

function showKeyboard(shown) {
  if (shown) {
    field.focus({ preventScroll: true });
  } else {
    screenBox.focus({ preventScroll: true });
  }
}

function onFieldFocus() {
  keyboardButton.setAttribute('aria-pressed', String(document.activeElement === field));
}

// ---- Showing the panel. ---------------------------------------------------------------

function showPanel(shown, byPlayer = false) {
  if (byPlayer) chosen = true;
  else if (chosen) return;
  document.body.classList.toggle('touch', shown);
  toggle.setAttribute('aria-pressed', String(shown));
  toggle.textContent = shown ? 'Hide touch keys' : 'Touch keys';
}

// Starts the panel; `send(init)` hands one browser key event, given as the fields of a
// KeyboardEvent, to the page's key handling; `type(typed)` the field's new characters
// (typedCharacters).
export function startTouchPanel(options) {
  send = options.send;
  typeText = options.type;
  panel.addEventListener('pointerdown', onPointerDown);
  for (const type of ['pointerup', 'pointercancel', 'lostpointercapture']) {
    panel.addEventListener(type, onPointerUp);
  }
  panel.addEventListener('pointermove', onPointerMove);
  panel.addEventListener('click', onClick);
  panel.addEventListener('contextmenu', (event) => event.preventDefault());  // long presses
  keyboardButton.addEventListener('pointerdown', (event) => event.preventDefault());
  keyboardButton.addEventListener('click', () => showKeyboard(document.activeElement !== field));
  toggle.addEventListener('click', () => {
    showPanel(!document.body.classList.contains('touch'), true);
    screenBox.focus({ preventScroll: true });  // the keyboard plays on
  });
  field.addEventListener('keydown', onFieldKey);
  field.addEventListener('keyup', onFieldKey);
  field.addEventListener('beforeinput', onBeforeInput);
  field.addEventListener('input', sendFieldText);
  field.addEventListener('compositionstart', () => { composing = true; });
  field.addEventListener('compositionend', () => { composing = false; sendFieldText(); });
  field.addEventListener('focus', onFieldFocus);
  field.addEventListener('blur', () => keyboardButton.setAttribute('aria-pressed', 'false'));
  // Shown for a touch screen: a coarse primary pointer, or the first touch anywhere.
  if (window.matchMedia('(pointer: coarse)').matches) showPanel(true);
  window.addEventListener('pointerdown', (event) => {
    if (event.pointerType === 'touch' && event.target !== toggle) showPanel(true);
  }, { capture: true });
}
