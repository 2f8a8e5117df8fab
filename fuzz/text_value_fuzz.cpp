// Fuzz target of the typed-line conversions: TextValue, the text and number targets
// and UpperCase on arbitrary lines of up to 255 bytes. Checks their invariants and
// compares plain decimal numbers with the C library's correctly rounded reading.
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "console/single.hpp"
#include "console/text_value.hpp"

namespace {

namespace console = lt::console;
using console::LineVerdict;

constexpr std::size_t kMaxLine = 255;

[[noreturn]] void Fail(const char* what, std::string_view line) {
  std::fprintf(stderr, "text value invariant broken: %s\nline (%zu bytes):", what, line.size());
  for (const char c : line) std::fprintf(stderr, " %02x", static_cast<unsigned char>(c));
  std::fprintf(stderr, "\n");
  std::abort();
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The text target by its three steps: blanks, then a quoted text or the text up to a
// comma without its trailing spaces, then nothing but blanks.
console::TextConversion TextTargetOf(std::string_view line) {
  std::size_t pos = 0;
  while (pos < line.size() && IsBlank(line[pos])) ++pos;
  std::string value;
  if (pos < line.size() && line[pos] == '"') {
    for (++pos; pos < line.size() && line[pos] != '"'; ++pos) value += line[pos];
    if (pos < line.size()) ++pos;  // the closing quote
  } else {
    for (; pos < line.size() && line[pos] != ','; ++pos) value += line[pos];
    while (!value.empty() && value.back() == ' ') value.pop_back();
  }
  while (pos < line.size() && IsBlank(line[pos])) ++pos;
  if (pos != line.size()) return {LineVerdict::kRejected, {}};
  return {LineVerdict::kAccepted, value};
}

// A plain decimal written without blanks, marks or "&": sign, digits with at most one
// point, an optional E exponent with digits, at most 18 significant digits and a
// normal double value. Gives its text for strtod, or nothing.
bool PlainDecimal(std::string_view line, std::string& text) {
  std::size_t pos = 0;
  if (pos < line.size() && (line[pos] == '+' || line[pos] == '-')) ++pos;
  int digits = 0;
  int significant = 0;
  bool point = false;
  for (; pos < line.size(); ++pos) {
    const char c = line[pos];
    if (IsDigit(c)) {
      ++digits;
      if (significant > 0 || c != '0') ++significant;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (digits == 0 || significant > 18) return false;
  text = std::string(line.substr(0, pos));
  if (pos < line.size() && (line[pos] == 'e' || line[pos] == 'E')) {
    std::size_t end = pos + 1;
    if (end < line.size() && (line[end] == '+' || line[end] == '-')) ++end;
    const std::size_t first = end;
    while (end < line.size() && IsDigit(line[end]) && end - first < 6) ++end;
    if (end == first) return false;
    text += std::string(line.substr(pos, end - pos));
    pos = end;
  }
  return pos == line.size();
}

void CheckTextValue(std::string_view line) {
  const double value = console::TextValue(line);
  if (!std::isfinite(value)) Fail("TextValue is not a finite number", line);
  const std::string extended = std::string(line) + "x";  // x continues no number
  if (console::TextValue(extended) != value) Fail("a character behind the number changed it", line);
  std::string plain;
  if (!PlainDecimal(line, plain)) return;
  errno = 0;
  const double expected = std::strtod(plain.c_str(), nullptr);
  if (errno == ERANGE || (expected != 0.0 && std::fabs(expected) < DBL_MIN)) return;
  if (value != expected) Fail("TextValue differs from the correctly rounded value", line);
}

void CheckNumberTarget(std::string_view line) {
  const console::NumberConversion converted = console::ConvertToNumber(line);
  if (std::isnan(converted.value)) Fail("the number target holds a NaN", line);
  if (converted.verdict != LineVerdict::kAccepted) {
    if (converted.value != 0.0f) Fail("a refused line gives a value", line);
    return;
  }
  if (!std::isfinite(converted.value) || std::fabs(converted.value) > FLT_MAX) {
    Fail("an accepted number lies outside the single range", line);
  }
  if (!SameBits(converted.value, console::ToSingle(console::TextValue(line)))) {
    Fail("the number target and TextValue read different numbers", line);
  }
  const console::NumberConversion spaced = console::ConvertToNumber(std::string(line) + "  ");
  if (spaced.verdict != LineVerdict::kAccepted || !SameBits(spaced.value, converted.value)) {
    Fail("trailing blanks changed an accepted number", line);
  }
  if (console::ConvertToNumber(std::string(line) + ",1").verdict == LineVerdict::kAccepted) {
    Fail("a second answer behind a number was accepted", line);
  }
}

void CheckTextTarget(std::string_view line) {
  const console::TextConversion converted = console::ConvertToText(line);
  const console::TextConversion expected = TextTargetOf(line);
  if (converted.verdict != expected.verdict || converted.value != expected.value) {
    Fail("the text target differs from its rules", line);
  }
}

void CheckUpperCase(std::string_view line) {
  const std::string upper = console::UpperCase(line);
  if (upper.size() != line.size()) Fail("UpperCase changed the length", line);
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    const char expected = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    if (upper[i] != expected) Fail("UpperCase changed something other than a to z", line);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data),
                              size < kMaxLine ? size : kMaxLine);
  CheckTextValue(line);
  CheckNumberTarget(line);
  CheckTextTarget(line);
  CheckUpperCase(line);
  return 0;
}
