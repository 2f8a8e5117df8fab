// Texts typed by the player turned into values: the number syntax shared by
// TextValue and number targets, the conversion of a typed line into a text or a
// number target with its rejections, and the small text operations.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace lt::console {

// The number at the start of a text, read as far as it goes; 0 when there is none.
double TextValue(std::string_view text);

// Capitals of a to z; every other character unchanged.
std::string UpperCase(std::string_view text);

std::size_t TextLength(std::string_view text);

// The one-character text of a code 0..255.
std::string CharText(int code);

// How a typed line fits its target.
enum class LineVerdict {
  kAccepted,
  kRejected,      // "Redo from start" alone
  kOverflow,      // "Overflow", then "Redo from start"
  kTypeMismatch,  // "Type mismatch", then "Redo from start"
};

struct TextConversion {
  LineVerdict verdict = LineVerdict::kAccepted;
  std::string value;
};
TextConversion ConvertToText(std::string_view line);

struct NumberConversion {
  LineVerdict verdict = LineVerdict::kAccepted;
  float value = 0.0f;
};
NumberConversion ConvertToNumber(std::string_view line);

}  // namespace lt::console
