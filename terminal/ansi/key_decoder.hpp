// Terminal bytes to PC key events. Pure: bytes come in through Feed, the time that
// passes with no byte through Elapse, and key events go out; no clock, no file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "pc/key_event.hpp"
#include "terminal/ansi/character_set.hpp"
#include "terminal/ansi/keyboard_protocol.hpp"

namespace lt::terminal {

// A terminal cannot tell the numeric keypad from the separate cursor block, so the
// cursor, Home, End, Ins, Del, PgUp and PgDn keys come out as the keypad's keys (not
// extended), where traps 11 to 14 catch them; so are the keypad's application-mode
// forms (ESC O p..y, j..o, M, X), keypad Enter and / extended as on the PC. Modifiers
// of a sequence (CSI 1;m X) come out as presses and releases of Shift, Ctrl and Alt
// around the key. An ESC before another byte is Alt held around that byte's key.
// Unknown sequences are dropped whole; a sequence that grows beyond kMaxSequence bytes
// is dropped and the rest of it skipped up to its final byte. The kitty keyboard
// protocol's key reports (CSI ... u, and sub-fields in the legacy forms) are understood
// at all times; the terminal's answers to queries come out apart from the keys.
// Control strings (OSC, DCS, APC, PM, SOS: answers to other programs' queries) are
// read to their BEL or ST and dropped however long they are, as long as their bytes
// keep coming. One that is cut short, by a pause of the time limit or by an ESC that
// begins no ST, was no answer (a terminal's answer always ends so and holds no other
// ESC): its introducer and the bytes after it are given back, decoded as the keys they
// are, unless it grew past kMaxString bytes (then it was an answer whose end was lost,
// and nothing of it is typed). ESC and one of ] P _ ^ X alone are Alt with that key once
// the time is up. The 8-bit introducers (and ST) count only in UTF-8, outside a
// character, and in Latin-1 and Latin-9, where no typed character holds those bytes;
// 8-bit CSI and SS3 decode there as their 7-bit forms. Ctrl+Z, in whatever form, is no
// key: it asks for the program's suspension.
class KeyDecoder {
 public:
  // A lone ESC becomes the Esc key once this long has passed without a next byte.
  // The same time limit ends any unfinished sequence or UTF-8 character.
  static constexpr int kEscapeTimeoutMs = 50;
  static constexpr std::size_t kMaxSequence = 64;
  // The most bytes of a control string kept to be given back if it turns out to be
  // none; one that grows beyond this without a pause is no typing but an answer, and
  // is dropped to its end without keeping more.
  static constexpr std::size_t kMaxString = 4096;

  // typed: the set of the bytes above 127 that the terminal sends for characters.
  // keptMost: the most bytes of a control string kept to be given back, kMaxString but
  // where a test wants to reach the limit with short inputs.
  explicit KeyDecoder(CharacterSet typed = CharacterSet::kUtf8, std::size_t keptMost = kMaxString)
      : typed_(typed), keptMost_(keptMost) {}

  void Feed(std::uint8_t byte);
  // Time passed since the last byte fed (adds up over calls until the next byte).
  void Elapse(int milliseconds);
  // True while an unfinished sequence (an ESC, a CSI or SS3 sequence, a control
  // string, or part of a UTF-8 character) is held back.
  bool Holding() const;

  // The events decoded so far, oldest first; the decoder forgets them.
  std::vector<pc::KeyEvent> TakeEvents();
  // The terminal's answers decoded so far, oldest first; the decoder forgets them.
  std::vector<TerminalAnswer> TakeAnswers();
  // True once after a Ctrl+Z key was decoded (it gives no events).
  bool TakeSuspend();
  // How many typed characters were refused (no code page 437 code, or broken
  // UTF-8) since the last call.
  int TakeRefusals();
  // Where the terminal sends a line feed for its keypad Enter (and so for Ctrl+J as
  // well), the line feed is the keypad's Enter; elsewhere it is Ctrl+Enter.
  void SetLineFeedIsEnter(bool isEnter) { lineFeedIsEnter_ = isEnter; }

 private:
  void Emit(const std::vector<pc::KeyEvent>& events);
  void Start(std::uint8_t byte);  // a byte with nothing held
  void ContinueEscape(std::uint8_t byte);
  void AfterEscape(std::uint8_t byte);
  bool ContinuePastFinal(std::uint8_t byte);
  void ContinueSequence(std::uint8_t byte);
  void ContinueUtf8(std::uint8_t byte);
  void FinishEscape();  // the held sequence ends: decode what it is
  void DecodeSequence();
  bool DecodeAnswer(char final, std::string_view body);
  void Refuse();
  bool C1Controls() const;
  bool StartC1(std::uint8_t control);
  void TimeOut();  // the time limit has passed after every byte held
  void BeginString(char introducer);
  void EndString();
  void CutString();  // the string was none: give it back (or drop a long one)
  void ContinueString(std::uint8_t byte);
  bool EndsStringEightBit(std::uint8_t byte);

  CharacterSet typed_;
  std::size_t keptMost_;
  std::string held_;  // bytes of an unfinished sequence
  int heldMs_ = 0;
  bool skipping_ = false;    // inside an overlong sequence, up to its final byte
  bool eightBit_ = false;    // held_ began with an 8-bit introducer, not an Alt key
  bool brokenUtf8_ = false;  // held_ is a UTF-8 character with a byte out of range
  // A control string under way: its introducer (the byte after ESC, or 0 for an 8-bit
  // one), the bytes after it kept up to kMaxString, and the state of its end.
  bool inString_ = false;
  char stringIntroducer_ = 0;
  std::vector<std::uint8_t> stringKept_;
  bool stringLong_ = false;      // grew past kMaxString: an answer, nothing kept
  bool stringEscape_ = false;    // an ESC inside it: ST when a backslash follows
  std::uint8_t stringLead_ = 0;  // UTF-8: the lead byte of the character under way in it
  int stringRest_ = 0;           // and the continuation bytes that character still has
  bool givingBack_ = false;      // decoding a string's bytes given back
  std::vector<pc::KeyEvent> events_;
  std::vector<TerminalAnswer> answers_;
  bool suspend_ = false;
  int refusals_ = 0;
  bool lineFeedIsEnter_ = false;
};

}  // namespace lt::terminal
