// The PC's beep in the page: a short square tone through Web Audio, once the page may
// play sound (after the first key), at most one per 100 ms as in the terminal edition:
// the beeps of a burst of refused keys within that gap are one tone. The audio context
// runs only while a tone sounds: suspended after it, a tab that beeped costs nothing
// more idle.
const GAP_MS = 100;
let audio = null;
let lastTone = -Infinity;
let sounding = 0;

export function beep() {
  if (!audio) return;
  const now = performance.now();
  if (now - lastTone < GAP_MS) return;
  lastTone = now;
  if (audio.state === 'suspended') audio.resume();
  const tone = audio.createOscillator();
  const volume = audio.createGain();
  tone.type = 'square';
  tone.frequency.value = 800;
  volume.gain.value = 0.08;
  tone.connect(volume).connect(audio.destination);
  tone.onended = () => {
    tone.disconnect();
    if (--sounding === 0) audio.suspend();
  };
  ++sounding;
  tone.start();
  tone.stop(audio.currentTime + 0.25);
}

// Sound is allowed from the first key on: the audio context is made then, and waits
// suspended for the first tone.
export function allowSound() {
  if (audio || !window.AudioContext) return;
  audio = new AudioContext();
  audio.suspend();
}
