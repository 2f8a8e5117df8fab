// Handlers nested to the console's limit in the web edition's program, each level
// asleep in a line input: the nesting probe under node, fed Q and Enter at every wait
// from a timer (so that every wait really unwinds the whole stack into Asyncify's data).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { probeDir } from './harness.mjs';

const LIMIT = 200;  // KeyTraps::kMaxDepth

test('handlers nest to the limit, each asleep in a wait, and unwind', async () => {
  const file = path.join(probeDir, 'nesting_probe.js');
  const createProgram = createRequire(import.meta.url)(file);
  const queue = [];
  const press = (down, key, code) => ({ key, code, fields: down ? 1 << 4 : 0 });
  let sleeps = 0;
  let beeps = 0;
  const errors = [];
  const ended = new Promise((resolve) => {
    createProgram({
      wasmBinary: readFileSync(file.replace(/\.js$/, '.wasm')),
      printErr: (text) => errors.push(text),
      onAbort: (what) => { errors.push(`abort: ${what}`); resolve(null); },
      ltHost: {
        takeKey: () => queue.shift(),
        wait: (deadline, wake) => {
          if (queue.length > 0) { wake(); return; }
          ++sleeps;
          setTimeout(() => {
            queue.push(press(true, 'q', 'KeyQ'), press(false, 'q', 'KeyQ'),
              press(true, 'Enter', 'Enter'), press(false, 'Enter', 'Enter'));
            wake();
          }, 0);
        },
        present: () => {},
        beep: () => { ++beeps; },
        end: (deepest) => resolve(deepest),
      },
    }).catch((e) => { errors.push(String(e)); resolve(null); });
  });
  const deepest = await ended;
  assert.deepEqual(errors, []);
  assert.equal(deepest, LIMIT, 'deepest nesting reached, with everything unwound after it');
  assert.equal(sleeps, LIMIT + 1, 'one sleep at the start and one at every level');
  assert.equal(beeps, 1, 'the press beyond the limit is refused with a beep');
});
