// The functions the browser backend imports, linked into the program's glue with
// --js-library: take a key or a part of a typed text, wait (an Asyncify sleep),
// present, the arrows' meaning, the clocks, the beep, the end, and the last sleep after
// it; and the journal's: the unfinished game's bytes, the records appended (stored when
// the call returns), a random game id, why storing failed, news of the game. Each one
// hands over to the page's host object (Module.ltHost, set by
// web/page.js), so the page keeps the key queue, the canvas and the audio.
mergeInto(LibraryManager.library, {
  // The next key event, or the next part of a typed text: at most typedCapacity of its
  // characters (code point | capital << 24) copied to `typed`, their count in bit 13 up.
  lt_take_key: function (key, keySize, code, codeSize, typed, typedCapacity) {
    var e = Module['ltHost'].takeKey(typedCapacity);
    if (!e) return -1;
    if (e.typed) {
      HEAPU32.set(e.typed, typed >> 2);
      return e.fields | (1 << 12) | (e.typed.length << 13);
    }
    stringToUTF8(e.key, key, keySize);
    stringToUTF8(e.code, code, codeSize);
    return e.fields;
  },

  // Ends when a key event is queued or performance.now() reaches the deadline
  // (negative: no deadline). An Asyncify import: the program sleeps in it.
  lt_wait: function (deadline) {
    return Asyncify.handleSleep(function (wakeUp) {
      Module['ltHost'].wait(deadline, wakeUp);
    });
  },

  lt_present: function (cells, cursorRow, cursorColumn, cursorShown) {
    Module['ltHost'].present(HEAPU32.subarray(cells >> 2, (cells >> 2) + 2000), cursorRow,
                             cursorColumn, cursorShown !== 0);
  },

  lt_now: function () { return performance.now(); },

  lt_local_time: function (fields) {
    var d = new Date();
    HEAP32[fields >> 2] = d.getHours();
    HEAP32[(fields >> 2) + 1] = d.getMinutes();
    HEAP32[(fields >> 2) + 2] = d.getSeconds();
    HEAP32[(fields >> 2) + 3] = Math.floor(d.getMilliseconds() / 10);
  },

  lt_beep: function () { Module['ltHost'].beep(); },

  lt_end: function (status) { Module['ltHost'].end(status); },

  // The program's last sleep, after lt_end in a build without exceptions: nothing
  // wakes it. An Asyncify import.
  lt_halt: function () {
    return Asyncify.handleSleep(function () {});
  },

  lt_arrows: function (labels, length) { Module['ltHost'].arrows(UTF8ToString(labels, length)); },

  // The journal (web/journal.js keeps it in the origin's storage): the bytes of the
  // unfinished game found, the records appended (stored when the call returns), the
  // page's random source for a game id, why storing failed, and news of the game.
  lt_journal_size: function () { return Module['ltHost'].journal.size(); },

  lt_journal_read: function (out, size) {
    HEAPU8.set(Module['ltHost'].journal.bytes().subarray(0, size), out);
  },

  lt_journal_append: function (bytes, size) {
    return Module['ltHost'].journal.append(HEAPU8.subarray(bytes, bytes + size)) ? 1 : 0;
  },

  lt_journal_random: function (out, size) { crypto.getRandomValues(HEAPU8.subarray(out, out + size)); },

  lt_journal_failure: function (out, size) {
    return stringToUTF8(Module['ltHost'].journal.failure() ?? '', out, size);
  },

  lt_journal_news: function (news, day, text, length) {
    Module['ltHost'].journal.news(news, day, UTF8ToString(text, length));
  },
});
