// Fuzz target of the number formats: the free format and the game's six templates on
// arbitrary single-precision bit patterns. Checks the shape of every result (width,
// "%" for a value too wide, the characters allowed) and compares it with the layout
// rules worked from the C library's 16-digit decimal form of the value.
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "console/number_format.hpp"

namespace {

[[noreturn]] void Fail(const char* what, float value, std::string_view pattern,
                       const std::string& got, const std::string& expected) {
  std::uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  std::fprintf(stderr,
               "number format invariant broken: %s\nvalue %.9g (bits %08x), template \"%.*s\"\n"
               "got      \"%s\"\nexpected \"%s\"\n",
               what, static_cast<double>(value), bits, static_cast<int>(pattern.size()),
               pattern.data(), got.c_str(), expected.c_str());
  std::abort();
}

// The game's templates with their field: literal prefix, I, D, point, commas.
struct Template {
  std::string_view pattern;
  std::string_view before;
  int integer;
  int decimals;
  bool point;
  bool commas;
};
constexpr Template kTemplates[] = {
    {"###,###.##", "", 7, 2, true, true}, {"$###,###,###.##", "$", 11, 2, true, true},
    {"##,###.##", "", 6, 2, true, true},  {"######", "", 6, 0, false, false},
    {"#,###,###", "", 9, 0, false, true}, {"###,###,###.##", "", 11, 2, true, true},
};

// Significant digits and the place of the point: value = 0.d1 d2 ... * 10^point.
struct Digits {
  std::string digits;  // empty for zero
  int point = 0;
  bool negative = false;

  char At(int i) const {
    return i >= 0 && i < static_cast<int>(digits.size()) ? digits[static_cast<std::size_t>(i)]
                                                         : '0';
  }
};

// The 16-digit decimal form of the stored value, trailing zeros dropped; the values a
// single never holds in the game are those storing them would give.
Digits SixteenOf(float value) {
  if (std::isnan(value)) value = 0.0f;
  if (std::isinf(value)) value = value > 0 ? FLT_MAX : -FLT_MAX;
  Digits form;
  if (value == 0.0f) return form;
  form.negative = value < 0;
  char text[32];
  std::snprintf(text, sizeof text, "%.15e", std::fabs(static_cast<double>(value)));
  form.digits = std::string(1, text[0]) + std::string(text + 2, 15);
  form.point = std::atoi(text + 18) + 1;
  while (form.digits.back() == '0') form.digits.pop_back();
  return form;
}

// The first `keep` digits, rounded at the first dropped one (5 or more rounds up).
Digits Keep(const Digits& form, int keep) {
  Digits kept;
  kept.negative = form.negative;
  if (form.digits.empty() || keep < 0) return kept;
  const auto count = static_cast<int>(form.digits.size());
  kept.digits = form.digits.substr(0, static_cast<std::size_t>(keep < count ? keep : count));
  kept.point = form.point;
  if (keep < count && form.digits[static_cast<std::size_t>(keep)] >= '5') {
    int i = static_cast<int>(kept.digits.size()) - 1;
    while (i >= 0 && kept.digits[static_cast<std::size_t>(i)] == '9') {
      kept.digits[static_cast<std::size_t>(i--)] = '0';
    }
    if (i >= 0) {
      ++kept.digits[static_cast<std::size_t>(i)];
    } else {
      kept.digits.insert(kept.digits.begin(), '1');
      ++kept.point;
    }
  }
  if (kept.digits.empty()) kept.point = 0;
  return kept;
}

std::string Exponent(int exponent) {
  char text[8];
  std::snprintf(text, sizeof text, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
  return text;
}

std::string FreeFormatOf(float value) {
  const Digits form = SixteenOf(value);
  std::string out(1, form.negative ? '-' : ' ');
  if (form.digits.empty()) return out + "0 ";
  Digits kept = Keep(form, 7);
  while (kept.digits.size() > 1 && kept.digits.back() == '0') kept.digits.pop_back();
  const auto d = static_cast<int>(kept.digits.size());
  const int p = kept.point;
  const int e = p - d;
  if (std::abs(e) <= 7 && p <= 7) {
    if (p <= 0) {
      out += "." + std::string(static_cast<std::size_t>(-p), '0') + kept.digits;
    } else if (p < d) {
      out += kept.digits.substr(0, static_cast<std::size_t>(p)) + "." +
             kept.digits.substr(static_cast<std::size_t>(p));
    } else {
      out += kept.digits + std::string(static_cast<std::size_t>(p - d), '0');
    }
  } else {
    out += kept.digits.substr(0, 1);
    if (d > 1) out += "." + kept.digits.substr(1);
    out += Exponent(p - 1);
  }
  return out + " ";
}

// The integer digits with their commas, then the point and D digits.
std::string Fixed(const Template& t, const Digits& kept) {
  std::string out;
  for (int i = 0; i < kept.point; ++i) {
    out += kept.At(i);
    const int left = kept.point - 1 - i;
    if (t.commas && left > 0 && left % 3 == 0) out += ',';
  }
  if (t.point) {
    out += '.';
    for (int j = 0; j < t.decimals; ++j) out += kept.At(kept.point + j);
  }
  return out;
}

std::string TemplateOf(const Template& t, float value) {
  const Digits form = SixteenOf(value);
  const Digits kept = Keep(form, form.point + t.decimals);
  const int p = kept.point;
  const int width =
      (p > 0 ? p : 0) + (t.commas && p > 0 ? (p - 1) / 3 : 0) + (form.negative ? 1 : 0);
  std::string out(t.before);
  const std::string sign = form.negative ? "-" : "";
  if (width <= t.integer) {
    const bool zero = p <= 0 && width < t.integer;
    out += std::string(static_cast<std::size_t>(t.integer - width - (zero ? 1 : 0)), ' ');
    return out + sign + (zero ? "0" : "") + Fixed(t, kept);
  }
  if (width - t.integer <= 4) return out + "%" + sign + Fixed(t, kept);
  int mantissa = t.integer - 1;
  if (mantissa == 0 && t.decimals == 0) mantissa = 1;
  const Digits rounded = Keep(form, mantissa + t.decimals);
  out += form.negative ? "%-" : "% ";
  for (int i = 0; i < mantissa; ++i) out += rounded.At(i);
  if (t.point) {
    out += '.';
    for (int j = 0; j < t.decimals; ++j) out += rounded.At(mantissa + j);
  }
  return out + Exponent(rounded.point - mantissa);
}

// Sign space or "-" in front, one space behind, digits, point and exponent between.
void CheckFreeShape(float value, const std::string& got) {
  const bool shaped = got.size() >= 3 && (got.front() == ' ' || got.front() == '-') &&
                      got.back() == ' ' &&
                      got.find_first_not_of("0123456789.E+-", 1) == got.size() - 1;
  if (!shaped) Fail("free format out of shape", value, "", got, FreeFormatOf(value));
}

// Exactly the template's width when the value fits; otherwise "%" right behind the
// literal prefix. Only spaces, digits, commas, the point, a sign and an exponent.
void CheckTemplateShape(const Template& t, float value, const std::string& got) {
  const std::string_view body = std::string_view(got).substr(t.before.size());
  bool shaped = got.compare(0, t.before.size(), t.before) == 0 &&
                body.find_first_not_of(" -0123456789,.%E+") == std::string_view::npos &&
                body.find('%', 1) == std::string_view::npos;
  if (shaped && (body.empty() || body.front() != '%')) {
    shaped = got.size() == t.pattern.size() && body.find('E') == std::string_view::npos;
  }
  if (!shaped) Fail("template result out of shape", value, t.pattern, got, TemplateOf(t, value));
}

void CheckValue(float value) {
  const std::string free = lt::console::FormatNumber(value);
  CheckFreeShape(value, free);
  const std::string expected = FreeFormatOf(value);
  if (free != expected) Fail("free format differs from its rules", value, "", free, expected);
  for (const Template& t : kTemplates) {
    const std::string got = lt::console::FormatUsing(t.pattern, value);
    CheckTemplateShape(t, value, got);
    const std::string want = TemplateOf(t, value);
    if (got != want) Fail("template result differs from its rules", value, t.pattern, got, want);
  }
}

}  // namespace

// Input: 32-bit patterns, four bytes each (little end first); a shorter tail is
// padded with zero bytes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  for (std::size_t i = 0; i < size; i += 4) {
    std::uint32_t bits = 0;
    for (std::size_t b = 0; b < 4 && i + b < size; ++b) {
      bits |= static_cast<std::uint32_t>(data[i + b]) << (8 * b);
    }
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    CheckValue(value);
  }
  return 0;
}
