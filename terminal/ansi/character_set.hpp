// The character sets the terminal edition meets outside UTF-8: which one a locale
// names, how a byte typed in a single-byte set becomes a code page 437 character, and
// how every code page 437 character is drawn with 7-bit bytes only (the DEC Special
// Graphics set for the box lines, a reverse-video space for the full block, ASCII
// stand-ins for the rest).
#pragma once

#include <cstdint>
#include <string_view>

namespace lt::terminal {

enum class CharacterSet {
  kUtf8,
  kAscii,   // bytes above 127 stand for nothing
  kLatin1,  // ISO-8859-1
  kLatin9,  // ISO-8859-15
  kCp437,   // the PC's own set: a byte is its code
};

// The set a locale name stands for: UTF-8 when the name says UTF-8 (or utf8, in any
// case), the set its codeset part names where it is one of the above, else ASCII
// (so also for C, POSIX and an empty name).
CharacterSet CharacterSetOfLocale(std::string_view name);

// The code page 437 code (128..255) of a byte above 127 typed in a single-byte set;
// -1 where the set has no such character or code page 437 does not have it.
int TypedByteToCp437(CharacterSet set, std::uint8_t byte);

// How one code page 437 code is drawn on a terminal that gets 7-bit bytes only.
struct SevenBitGlyph {
  char byte = ' ';
  bool graphics = false;  // the byte is of the DEC Special Graphics set (ESC ( 0)
  bool reverse = false;   // drawn in reverse video (the full block as a space)
};
SevenBitGlyph SevenBitGlyphOf(std::uint8_t code);

}  // namespace lt::terminal
