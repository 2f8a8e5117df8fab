// The PC's beep in the page: a short square tone, once the page may play sound (after
// the first key), at most one per 100 ms as in the terminal edition: the beeps of a
// burst of refused keys within that gap are one tone.
const GAP_MS = 100;
let audio = null;
let lastTone = -Infinity;

export function beep() {
  if (!audio) return;
  const now = performance.now();
  if (now - lastTone < GAP_MS) return;
  lastTone = now;
  const tone = audio.createOscillator();
  const volume = audio.createGain();
  tone.type = 'square';
  tone.frequency.value = 800;
  volume.gain.value = 0.08;
  tone.connect(volume).connect(audio.destination);
  tone.start();
  tone.stop(audio.currentTime + 0.25);
}

// Sound is allowed from the first key on: the audio context is made then.
export function allowSound() {
  if (!audio && window.AudioContext) audio = new AudioContext();
}
