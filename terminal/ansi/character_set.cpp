// The locale's name read for its character set, the Latin-1 and Latin-9 tables of typed
// bytes, and every code page 437 character drawn in 7-bit bytes: line-drawing bytes of
// the DEC Special Graphics set for the single and double box lines, a reverse-video
// space for the full block, ASCII stand-ins for the rest.
#include "terminal/ansi/character_set.hpp"

#include <string>

#include "pc/code_page_437.hpp"

namespace lt::terminal {
namespace {

// Lower case, letters and digits only: "ISO-8859-1" and "iso88591" are the same set.
std::string Folded(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c >= 'A' && c <= 'Z') {
      out += static_cast<char>(c - 'A' + 'a');
    } else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      out += c;
    }
  }
  return out;
}

// Latin-9 differs from Latin-1 in eight places.
char32_t Latin9(std::uint8_t byte) {
  switch (byte) {
    case 0xA4:
      return U'\u20AC';
    case 0xA6:
      return U'\u0160';
    case 0xA8:
      return U'\u0161';
    case 0xB4:
      return U'\u017D';
    case 0xB8:
      return U'\u017E';
    case 0xBC:
      return U'\u0152';
    case 0xBD:
      return U'\u0153';
    case 0xBE:
      return U'\u0178';
    default:
      return byte;
  }
}

// The DEC Special Graphics byte of each box line, codes 179..218; single and double
// lines alike, as the set has single lines only.
constexpr char kBoxLines[] = "xuuukkuxkjjjkmvwtqnttmlvwtqnvvwwmmllnnjl";
static_assert(sizeof kBoxLines - 1 == 218 - 179 + 1);

// What the other codes show as in ASCII: codes 0..31 and 127 (the PC's symbols),
// then 128..255 (letters without their accents, signs by their look).
constexpr char kLowStandIns[] = " oo*****#o#oodd*><|!PS-|^v><L-^v";
static_assert(sizeof kLowStandIns - 1 == 32);
constexpr char kHighStandIns[] =
    "CueaaaaceeeiiiAAEaAooouuyOUcLYPfaiounNao?--//!<>:##"  // 128..178
    "                                        "             // 179..218: box lines
    " _||-aBGpSsutFOOd8fen=+><()/~o..vn2# ";               // 219..255
static_assert(sizeof kHighStandIns - 1 == 128);

}  // namespace

CharacterSet CharacterSetOfLocale(std::string_view name) {
  if (Folded(name).find("utf8") != std::string::npos) return CharacterSet::kUtf8;
  const std::size_t dot = name.find('.');
  const std::size_t at = name.find('@');
  if (dot == std::string_view::npos) {
    return name.substr(at == std::string_view::npos ? name.size() : at) == "@euro"
               ? CharacterSet::kLatin9
               : CharacterSet::kAscii;
  }
  const std::string codeset = Folded(
      name.substr(dot + 1, at == std::string_view::npos ? std::string_view::npos : at - dot - 1));
  if (codeset == "iso88591" || codeset == "latin1") return CharacterSet::kLatin1;
  if (codeset == "iso885915" || codeset == "latin9") return CharacterSet::kLatin9;
  if (codeset == "cp437" || codeset == "ibm437") return CharacterSet::kCp437;
  return CharacterSet::kAscii;
}

int TypedByteToCp437(CharacterSet set, std::uint8_t byte) {
  if (byte < 0x80) return -1;
  switch (set) {
    case CharacterSet::kCp437:
      return byte;
    case CharacterSet::kLatin1:
    case CharacterSet::kLatin9: {
      if (byte < 0xA0) return -1;  // the C1 controls
      const int code =
          pc::UnicodeToCp437(set == CharacterSet::kLatin1 ? char32_t{byte} : Latin9(byte));
      return code >= 0x80 ? code : -1;
    }
    default:
      return -1;
  }
}

SevenBitGlyph SevenBitGlyphOf(std::uint8_t code) {
  if (code > ' ' && code < 0x7F) return {static_cast<char>(code), false, false};
  if (code < ' ') return {kLowStandIns[code], false, false};
  if (code == 0x7F) return {'^', false, false};
  if (code >= 179 && code <= 218) return {kBoxLines[code - 179], true, false};
  if (code == 219) return {' ', false, true};
  if (code >= 0x80) return {kHighStandIns[code - 0x80], false, false};
  return {' ', false, false};
}

}  // namespace lt::terminal
