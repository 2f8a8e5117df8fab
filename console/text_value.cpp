// The number syntax behind TextValue and number targets, the conversion of a typed
// line into a text or a number target, and the small text operations. Everything
// here is a pure function of its bytes: no locale, no state, any input is safe.
#include "console/text_value.hpp"

#include <cfloat>
#include <charconv>
#include <cstdint>
#include <system_error>

#include "console/read_double.hpp"
#include "console/single.hpp"

namespace lt::console {

namespace {

// Choices where the number syntax leaves room, made once here:
// - A number begins with a sign, a digit, a point or "&". A sign or a point
//   without digits reads as 0 ("-", ".", "-." are numbers of value 0); an
//   exponent mark without digits reads as exponent 0 ("1e" is 1, "1e-" is 1).
// - Blanks inside a decimal number are skipped only where the number goes on;
//   the number ends behind its last character, and a type mark must stand
//   directly behind that character ("5 %" is the number 5 followed by "%").
// - "&H" and "&O" numbers are 16 bits: &H8000..&HFFFF read as -32768..-1; more
//   than 16 bits make a number target overflow and give TextValue 0. Any type
//   mark fits them. "&" with no digits behind it reads as 0.
// - A decimal number beyond the double range gives the largest finite double of
//   its sign, which a number target refuses with "Overflow".

constexpr int kMaxDigits = 18;                        // significant digits used
constexpr std::int64_t kExponentCap = 1'000'000'000;  // far beyond any double
constexpr std::uint32_t kWordMask = 0xFFFF;

enum class Failure { kNone, kOverflow, kTypeMismatch };

// What the number syntax found at the start of a text.
struct Scan {
  bool found = false;   // the text, after blanks, begins with a number
  double value = 0.0;   // the value TextValue gives
  std::size_t end = 0;  // behind the number and its type mark
  Failure failure = Failure::kNone;
};

// The digits and exponent of a decimal number as it is read.
struct Decimal {
  char digits[kMaxDigits] = {};
  int count = 0;           // significant digits kept
  std::int64_t scale = 0;  // the value is digits x 10^scale before the exponent
  std::int64_t exponent = 0;
  bool negative = false;
  bool negativeExponent = false;
  bool point = false;
  bool exponentMark = false;
};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }
bool IsNumberBlank(char c) { return IsBlank(c) || c == '\r'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsSign(char c) { return c == '+' || c == '-'; }
bool IsExponentMark(char c) { return c == 'E' || c == 'e' || c == 'D' || c == 'd'; }

std::size_t SkipBlanks(std::string_view text, std::size_t pos) {
  while (pos < text.size() && IsBlank(text[pos])) ++pos;
  return pos;
}

// The position of the next character that could continue a decimal number.
std::size_t SkipNumberBlanks(std::string_view text, std::size_t pos) {
  while (pos < text.size() && IsNumberBlank(text[pos])) ++pos;
  return pos;
}

// The character at pos, or 0 behind the end.
char At(std::string_view text, std::size_t pos) { return pos < text.size() ? text[pos] : '\0'; }

void AddDigit(Decimal& number, char digit) {
  if (number.count == 0 && digit == '0') {
    if (number.point) --number.scale;  // a leading zero only places the point
  } else if (number.count < kMaxDigits) {
    number.digits[number.count++] = digit;
    if (number.point) --number.scale;
  } else if (!number.point) {
    ++number.scale;  // a digit beyond those used only scales the value
  }
}

void AddExponentDigit(Decimal& number, char digit) {
  if (number.exponent < kExponentCap) number.exponent = number.exponent * 10 + (digit - '0');
}

// Reads digits and at most one point from pos on; returns the end of the number.
std::size_t ReadMantissa(std::string_view text, std::size_t end, Decimal& number) {
  for (;;) {
    const std::size_t next = SkipNumberBlanks(text, end);
    const char c = At(text, next);
    if (IsDigit(c)) {
      AddDigit(number, c);
    } else if (c == '.' && !number.point) {
      number.point = true;
    } else {
      return end;
    }
    end = next + 1;
  }
}

// Reads an exponent mark, its sign and digits if they follow; returns the end.
std::size_t ReadExponent(std::string_view text, std::size_t end, Decimal& number) {
  std::size_t next = SkipNumberBlanks(text, end);
  if (!IsExponentMark(At(text, next))) return end;
  number.exponentMark = true;
  end = next + 1;
  next = SkipNumberBlanks(text, end);
  if (IsSign(At(text, next))) {
    number.negativeExponent = At(text, next) == '-';
    end = next + 1;
  }
  for (;;) {
    next = SkipNumberBlanks(text, end);
    if (!IsDigit(At(text, next))) return end;
    AddExponentDigit(number, text[next]);
    end = next + 1;
  }
}

constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Digits x 10^exponent with at most 15 digits and a power of ten that is exact: one
// correctly rounded operation. False when the value needs the general way.
bool ComposeExactly(const Decimal& number, std::int64_t exponent, double& value) {
  if (number.count > 15 || exponent < -22 || exponent > 22) return false;
  std::int64_t whole = 0;
  for (int i = 0; i < number.count; ++i) whole = whole * 10 + (number.digits[i] - '0');
  const double power = kPowersOfTen[exponent < 0 ? -exponent : exponent];
  const auto mantissa = static_cast<double>(whole);
  value = exponent < 0 ? mantissa / power : mantissa * power;
  return true;
}

// The magnitude of a decimal number, correctly rounded; false when it lies
// beyond the double range.
bool ComposeDecimal(const Decimal& number, double& value) {
  value = 0.0;
  if (number.count == 0) return true;
  const std::int64_t exponent =
      number.scale + (number.negativeExponent ? -number.exponent : number.exponent);
  const std::int64_t lead = exponent + number.count - 1;  // the power of the first digit
  if (lead > 310) return false;
  if (lead < -330) return true;  // below the smallest double
  if (ComposeExactly(number, exponent, value)) return true;
  char canonical[kMaxDigits + 24];  // digits, "e", the exponent: no point, no locale
  std::size_t length = 0;
  for (int i = 0; i < number.count; ++i) canonical[length++] = number.digits[i];
  canonical[length++] = 'e';
  const auto written = std::to_chars(canonical + length, canonical + sizeof canonical, exponent);
  const auto read = ReadDouble(canonical, written.ptr, value);
  if (read.ec == std::errc::result_out_of_range) value = 0.0;
  return read.ec != std::errc::result_out_of_range || lead < 0;
}

// True when a type mark fits a number: "%" and "&" only after a whole number
// written without point and exponent that lies in 16 or 32 bits with sign.
bool MarkFits(char mark, double value, bool plainWhole) {
  if (mark == '%') return plainWhole && value >= -32768.0 && value <= 32767.0;
  if (mark == '&') return plainWhole && value >= -2147483648.0 && value <= 2147483647.0;
  return true;
}

// Reads a type mark directly behind the number, if there is one.
void ReadTypeMark(std::string_view text, bool plainWhole, Scan& scan) {
  const char mark = At(text, scan.end);
  if (mark != '!' && mark != '#' && mark != '%' && mark != '&') return;
  ++scan.end;
  if (!MarkFits(mark, scan.value, plainWhole) && scan.failure == Failure::kNone) {
    scan.failure = Failure::kTypeMismatch;
  }
}

// Reads "&H", "&O" or "&" and the digits behind it, starting on the "&".
void ScanBased(std::string_view text, std::size_t pos, Scan& scan) {
  const char base = At(text, pos + 1);
  const bool hex = base == 'H' || base == 'h';
  const bool named = hex || base == 'O' || base == 'o';
  std::size_t end = pos + (named ? 2 : 1);
  std::uint32_t value = 0;
  bool overflow = false;
  for (;; ++end) {
    const char c = At(text, end);
    std::uint32_t digit = 0;
    if (c >= '0' && c <= (hex ? '9' : '7')) {
      digit = static_cast<std::uint32_t>(c - '0');
    } else if (hex && ((c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'))) {
      digit = static_cast<std::uint32_t>((c | 0x20) - 'a' + 10);
    } else {
      break;
    }
    value = (value << (hex ? 4 : 3)) | digit;
    overflow = overflow || value > kWordMask;
    value &= kWordMask;
  }
  scan.end = end;
  if (overflow) {
    scan.failure = Failure::kOverflow;
  } else {
    const auto word = static_cast<double>(value);
    scan.value = value >= 0x8000 ? word - 65536.0 : word;
  }
  ReadTypeMark(text, true, scan);
}

// Reads a decimal number starting at pos; finds none when pos holds no sign,
// digit or point.
void ScanDecimal(std::string_view text, std::size_t pos, Scan& scan) {
  Decimal number;
  const char first = At(text, pos);
  if (IsSign(first)) {
    number.negative = first == '-';
    ++pos;
  } else if (!IsDigit(first) && first != '.') {
    return;
  }
  scan.found = true;
  scan.end = ReadExponent(text, ReadMantissa(text, pos, number), number);
  double magnitude = 0.0;
  if (!ComposeDecimal(number, magnitude)) {
    magnitude = DBL_MAX;
    scan.failure = Failure::kOverflow;
  }
  if (magnitude != 0.0) scan.value = number.negative ? -magnitude : magnitude;
  ReadTypeMark(text, !number.point && !number.exponentMark, scan);
}

Scan ScanNumber(std::string_view text) {
  Scan scan;
  const std::size_t pos = SkipBlanks(text, 0);
  if (At(text, pos) == '&') {
    scan.found = true;
    ScanBased(text, pos, scan);
  } else {
    ScanDecimal(text, pos, scan);
  }
  return scan;
}

}  // namespace

double TextValue(std::string_view text) { return ScanNumber(text).value; }

std::string UpperCase(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

std::size_t TextLength(std::string_view text) { return text.size(); }

// Codes outside 0..255 are a caller's error; their low eight bits are taken.
std::string CharText(int code) { return {static_cast<char>(code & 0xFF)}; }

TextConversion ConvertToText(std::string_view line) {
  std::size_t pos = SkipBlanks(line, 0);
  std::string_view value;
  if (At(line, pos) == '"') {
    const std::size_t close = line.find('"', pos + 1);
    value = line.substr(pos + 1, close == std::string_view::npos ? close : close - pos - 1);
    pos = close == std::string_view::npos ? line.size() : close + 1;
  } else {
    const std::size_t comma = line.find(',', pos);
    value = line.substr(pos, comma == std::string_view::npos ? comma : comma - pos);
    pos = comma == std::string_view::npos ? line.size() : comma;
    while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
  }
  if (SkipBlanks(line, pos) != line.size()) return {LineVerdict::kRejected, {}};
  return {LineVerdict::kAccepted, std::string(value)};
}

// Failures of the number itself (overflow, then a type mark that does not fit) are
// reported before the rest of the line is looked at.
NumberConversion ConvertToNumber(std::string_view line) {
  const Scan scan = ScanNumber(line);
  if (!scan.found) {
    const bool blank = SkipBlanks(line, 0) == line.size();
    return {blank ? LineVerdict::kAccepted : LineVerdict::kRejected, 0.0f};
  }
  if (scan.failure == Failure::kOverflow || BeyondSingle(scan.value)) {
    return {LineVerdict::kOverflow, 0.0f};
  }
  if (scan.failure == Failure::kTypeMismatch) return {LineVerdict::kTypeMismatch, 0.0f};
  if (SkipBlanks(line, scan.end) != line.size()) return {LineVerdict::kRejected, 0.0f};
  return {LineVerdict::kAccepted, ToSingle(scan.value)};
}

}  // namespace lt::console
