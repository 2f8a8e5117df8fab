// The conventions read from the environment and the character sets behind them: the
// locale names that mean UTF-8 or a single-byte set, the order of the locale's
// variables, NO_COLOR and TERM, typed bytes of Latin-1 and Latin-9, and the 7-bit
// drawing of every code page 437 character.
#include "terminal/ansi/conventions.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "pc/code_page_437.hpp"
#include "terminal/ansi/character_set.hpp"

namespace lt::terminal {
namespace {

TEST(CharacterSetOfLocale, NamesOfUtf8AndOfOtherSets) {
  struct Case {
    const char* name;
    CharacterSet set;
  };
  const Case kCases[] = {
      {"C.UTF-8", CharacterSet::kUtf8},
      {"en_US.UTF-8", CharacterSet::kUtf8},
      {"en_US.utf8", CharacterSet::kUtf8},
      {"de_DE.Utf8@euro", CharacterSet::kUtf8},
      {"UTF-8", CharacterSet::kUtf8},
      {"C", CharacterSet::kAscii},
      {"POSIX", CharacterSet::kAscii},
      {"", CharacterSet::kAscii},
      {"en_US", CharacterSet::kAscii},
      {"ru_RU.KOI8-R", CharacterSet::kAscii},
      {"ja_JP.eucJP", CharacterSet::kAscii},
      {"en_US.ANSI_X3.4-1968", CharacterSet::kAscii},
      {"fr_FR.ISO-8859-1", CharacterSet::kLatin1},
      {"de_DE.iso88591", CharacterSet::kLatin1},
      {"fr_FR.ISO-8859-15@euro", CharacterSet::kLatin9},
      {"de_DE@euro", CharacterSet::kLatin9},
      {"en_US.CP437", CharacterSet::kCp437},
      {"en_US.IBM437", CharacterSet::kCp437},
      {"en_US.ISO-8859-2", CharacterSet::kAscii},  // not 8859-1 by its prefix
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(CharacterSetOfLocale(c.name), c.set) << c.name;
  }
}

TEST(ConventionsOf, LocaleVariablesInOrderNoColorAndTerm) {
  using Variables = std::map<std::string, std::string>;
  struct Case {
    const char* name;
    Variables variables;
    CharacterSet characters;
    bool colour;
    bool cursorAddressing;
  };
  const Case kCases[] = {
      {"nothing set", {}, CharacterSet::kAscii, true, true},
      {"LANG alone", {{"LANG", "en_US.UTF-8"}}, CharacterSet::kUtf8, true, true},
      {"LC_CTYPE over LANG",
       {{"LC_CTYPE", "C"}, {"LANG", "en_US.UTF-8"}},
       CharacterSet::kAscii,
       true,
       true},
      {"LC_ALL over both",
       {{"LC_ALL", "C.UTF-8"}, {"LC_CTYPE", "C"}, {"LANG", "C"}},
       CharacterSet::kUtf8,
       true,
       true},
      {"an empty LC_ALL counts as unset",
       {{"LC_ALL", ""}, {"LC_CTYPE", "fr_FR.ISO-8859-1"}},
       CharacterSet::kLatin1,
       true,
       true},
      {"NO_COLOR set", {{"NO_COLOR", "1"}}, CharacterSet::kAscii, false, true},
      {"NO_COLOR with any text", {{"NO_COLOR", "no"}}, CharacterSet::kAscii, false, true},
      {"NO_COLOR empty", {{"NO_COLOR", ""}}, CharacterSet::kAscii, true, true},
      {"TERM=dumb", {{"TERM", "dumb"}}, CharacterSet::kAscii, true, false},
      {"TERM=xterm", {{"TERM", "xterm"}}, CharacterSet::kAscii, true, true},
      {"TERM empty", {{"TERM", ""}}, CharacterSet::kAscii, true, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const Conventions conventions = ConventionsOf([&](const char* name) -> const char* {
      const auto found = c.variables.find(name);
      return found == c.variables.end() ? nullptr : found->second.c_str();
    });
    EXPECT_EQ(conventions.characters, c.characters);
    EXPECT_EQ(conventions.colour, c.colour);
    EXPECT_EQ(conventions.cursorAddressing, c.cursorAddressing);
  }
}

TEST(TypedByteToCp437, SingleByteSetsWhereCodePage437HasTheCharacter) {
  struct Case {
    CharacterSet set;
    unsigned byte;
    int code;  // -1: refused
  };
  const Case kCases[] = {
      {CharacterSet::kLatin1, 0xE9, 130},  // é
      {CharacterSet::kLatin1, 0xC7, 128},  // Ç
      {CharacterSet::kLatin1, 0xA3, 156},  // £
      {CharacterSet::kLatin1, 0xBD, 171},  // ½
      {CharacterSet::kLatin1, 0xFF, 152},  // ÿ
      {CharacterSet::kLatin1, 0xA0, 255},  // no-break space
      {CharacterSet::kLatin1, 0xA4, -1},   // ¤
      {CharacterSet::kLatin1, 0xC0, -1},   // À
      {CharacterSet::kLatin1, 0x85, -1},   // a C1 control
      {CharacterSet::kLatin1, 0x41, -1},   // ASCII is not this table's
      {CharacterSet::kLatin9, 0xE9, 130},  // é, as in Latin-1
      {CharacterSet::kLatin9, 0xBD, -1},   // œ, where Latin-1 has ½
      {CharacterSet::kLatin9, 0xA4, -1},   // €
      {CharacterSet::kAscii, 0xE9, -1},
      {CharacterSet::kCp437, 0xE9, 0xE9},  // Θ: the byte is the code
      {CharacterSet::kCp437, 0x80, 0x80},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(TypedByteToCp437(c.set, static_cast<std::uint8_t>(c.byte)), c.code)
        << static_cast<int>(c.set) << " byte " << c.byte;
  }
}

// The DEC Special Graphics bytes of the line-drawing characters, by the character
// they draw.
char32_t DecGraphic(char byte) {
  switch (byte) {
    case 'j':
      return U'┘';
    case 'k':
      return U'┐';
    case 'l':
      return U'┌';
    case 'm':
      return U'└';
    case 'n':
      return U'┼';
    case 'q':
      return U'─';
    case 't':
      return U'├';
    case 'u':
      return U'┤';
    case 'v':
      return U'┴';
    case 'w':
      return U'┬';
    case 'x':
      return U'│';
    default:
      return 0;
  }
}

TEST(SevenBitGlyphOf, TheGamesCharactersAndEveryOtherCode) {
  // The seven the game draws: six box lines and the full block.
  struct Case {
    std::uint8_t code;
    SevenBitGlyph glyph;
  };
  const Case kGames[] = {
      {179, {'x', true, false}}, {191, {'k', true, false}}, {192, {'m', true, false}},
      {196, {'q', true, false}}, {217, {'j', true, false}}, {218, {'l', true, false}},
      {219, {' ', false, true}},
  };
  for (const Case& c : kGames) {
    const SevenBitGlyph g = SevenBitGlyphOf(c.code);
    EXPECT_EQ(g.byte, c.glyph.byte) << int{c.code};
    EXPECT_EQ(g.graphics, c.glyph.graphics) << int{c.code};
    EXPECT_EQ(g.reverse, c.glyph.reverse) << int{c.code};
  }
  for (int code = 0; code < 256; ++code) {
    SCOPED_TRACE(code);
    const SevenBitGlyph g = SevenBitGlyphOf(static_cast<std::uint8_t>(code));
    EXPECT_GE(g.byte, ' ');
    EXPECT_LT(g.byte, 0x7F);
    const char32_t shown = pc::Cp437ToUnicode(static_cast<std::uint8_t>(code));
    if (code >= 32 && code < 127) {
      EXPECT_EQ(static_cast<char32_t>(g.byte), shown);  // ASCII stays itself
    }
    // Every box line is line drawing, single lines as themselves; nothing else is.
    const bool boxLine = shown >= U'\u2500' && shown <= U'\u256C';
    EXPECT_EQ(g.graphics, boxLine);
    if (g.graphics) {
      EXPECT_NE(DecGraphic(g.byte), 0);
    }
    if (boxLine && shown <= U'\u253C') {
      EXPECT_EQ(DecGraphic(g.byte), shown);
    }
    EXPECT_EQ(g.reverse, code == 219);
  }
  EXPECT_EQ(SevenBitGlyphOf(130).byte, 'e');  // é
  EXPECT_EQ(SevenBitGlyphOf(156).byte, 'L');  // £
  EXPECT_EQ(SevenBitGlyphOf(0).byte, ' ');
}

}  // namespace
}  // namespace lt::terminal
