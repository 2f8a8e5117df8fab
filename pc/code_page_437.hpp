// Code page 437, the PC's character set: the character each code shows, as a Unicode
// code point, and the code of a Unicode character. Shared by the renderers, the key
// decoder and the browser's keyboard, none of which needs the text screen for it.
#pragma once

#include <cstdint>

namespace lt::pc {

// The character a code page 437 code shows, as a Unicode code point.
char32_t Cp437ToUnicode(std::uint8_t code);
// The code page 437 code of a Unicode code point, or -1 where there is none.
int UnicodeToCp437(char32_t codePoint);

}  // namespace lt::pc
