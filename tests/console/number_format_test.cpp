// Number formatting: every worked example of the formats, then the free format
// and the templates against a deliberately plain reference written here, over many
// single values.
#include "console/number_format.hpp"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "console/single.hpp"

namespace lt::console {
namespace {

// "␣" in the examples stands for one space.
std::string Spaces(std::string_view text) {
  std::string out;
  const std::string_view mark = "\xE2\x90\xA3";  // U+2423 OPEN BOX
  for (std::size_t i = 0; i < text.size();) {
    if (text.substr(i, mark.size()) == mark) {
      out += ' ';
      i += mark.size();
    } else {
      out += text[i++];
    }
  }
  return out;
}

float FromBits(std::uint32_t bits) {
  float value = 0.0f;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

std::uint32_t BitsOf(float value) {
  std::uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

std::string Describe(float value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.9g (bits 0x%08x)", static_cast<double>(value),
                static_cast<unsigned>(BitsOf(value)));
  return text;
}

// ---------------------------------------------------------------------------------
// The worked examples of the two formats. A null template is the free
// format.

struct Example {
  const char* pattern;
  float value;
  const char* printed;
};

const Example kExamples[] = {
    // PrintNumber, the free format.
    {nullptr, 0.0f, "␣0␣"},
    {nullptr, 45.0f, "␣45␣"},
    {nullptr, -2.0f, "-2␣"},
    {nullptr, 0.5f, "␣.5␣"},
    {nullptr, -0.5f, "-.5␣"},
    {nullptr, 1234.5f, "␣1234.5␣"},
    {nullptr, 12345.67f, "␣12345.67␣"},
    {nullptr, 9999999.0f, "␣9999999␣"},
    {nullptr, 12345678.0f, "␣1.234568E+07␣"},
    {nullptr, 0.0001234f, "␣.0001234␣"},
    {nullptr, 0.00000015f, "␣1.5E-07␣"},
    {nullptr, 0.00000001f, "␣1E-08␣"},
    {nullptr, 16777217.0f, "␣1.677722E+07␣"},  // the single nearest is 16777216
    // PrintUsing, the table.
    {"###,###.##", 600000.0f, "600,000.00"},
    {"###,###.##", 37999.0f, "␣37,999.00"},
    {"###,###.##", 0.5f, "␣␣␣␣␣␣0.50"},
    {"###,###.##", -250.75f, "␣␣␣-250.75"},
    {"###,###.##", 0.125f, "␣␣␣␣␣␣0.13"},
    {"###,###.##", 1234567.0f, "%1,234,567.00"},
    {"###,###.##", 123456789.0f, "%123,456,792.00"},
    {"$###,###,###.##", 10000.0f, "$␣␣␣␣␣10,000.00"},
    {"$###,###,###.##", -3500.0f, "$␣␣␣␣␣-3,500.00"},
    {"$###,###,###.##", 0.07f, "$␣␣␣␣␣␣␣␣␣␣0.07"},
    {"$###,###,###.##", 1000000000.0f, "$%1,000,000,000.00"},
    {"##,###.##", 5000.0f, "␣5,000.00"},
    {"##,###.##", 99999.5f, "99,999.50"},
    {"##,###.##", 100000.0f, "%100,000.00"},
    {"##,###.##", -12345.0f, "%-12,345.00"},
    {"##,###.##", 123456789.0f, "%␣12345.68E+04"},
    {"######", 0.0f, "␣␣␣␣␣0"},
    {"######", 99.5f, "␣␣␣100"},
    {"######", -3.0f, "␣␣␣␣-3"},
    {"######", 1234567.0f, "%1234567"},
    {"######", 10000000000.0f, "%␣10000E+06"},
    {"#,###,###", 9000.0f, "␣␣␣␣9,000"},
    {"#,###,###", 600000.0f, "␣␣600,000"},
    {"#,###,###", 12345678.0f, "%12,345,678"},
    {"###,###,###.##", 10000.0f, "␣␣␣␣␣10,000.00"},
    {"###,###,###.##", -5000.0f, "␣␣␣␣␣-5,000.00"},
    {"###,###,###.##", 123456789.0f, "123,456,792.00"},
    // The algorithm's own examples (steps 2, 3 and 5).
    {"###,###.##", -0.004f, "␣␣␣␣␣-0.00"},
    {"###,###.##", -0.5f, "␣␣␣␣␣-0.50"},
    // The remark on exact stored values: 0.125 is exact, 0.005 lies just below, 12.345
    // just above.
    {"###,###.##", 0.005f, "␣␣␣␣␣␣0.00"},
    {"##,###.##", 0.005f, "␣␣␣␣␣0.00"},
    {"$###,###,###.##", 0.005f, "$␣␣␣␣␣␣␣␣␣␣0.00"},
    {"###,###.##", 12.345f, "␣␣␣␣␣12.35"},
    {"##,###.##", 0.125f, "␣␣␣␣␣0.13"},
    // Edge cases worth testing.
    {nullptr, -0.5f, "-.5␣"},
    {nullptr, 16777217.0f, "␣1.677722E+07␣"},
    {"######", 0.5f, "␣␣␣␣␣1"},
    {"######", -0.4f, "␣␣␣␣-0"},
};

TEST(NumberFormat, WorkedExamplesOfThePart) {
  for (const Example& example : kExamples) {
    const std::string expected = Spaces(example.printed);
    if (example.pattern == nullptr) {
      EXPECT_EQ(FormatNumber(example.value), expected)
          << "free format of " << Describe(example.value);
    } else {
      EXPECT_EQ(FormatUsing(example.pattern, example.value), expected)
          << '"' << example.pattern << "\" with " << Describe(example.value);
    }
  }
  // -0.5 in free format is four characters.
  EXPECT_EQ(FormatNumber(-0.5f).size(), 4u);
}

TEST(NumberFormat, SixteenDigitsOfKnownValues) {
  struct Known {
    float value;
    const char* digits;
    int point;
    bool negative;
  };
  const Known known[] = {
      {0.0f, "0", 0, false},
      {-0.0f, "0", 0, false},  // negative zero is zero
      {45.0f, "45", 2, false},
      {-2.0f, "2", 1, true},
      {0.5f, "5", 0, false},
      {0.125f, "125", 0, false},
      {0.005f, "4999999888241291", -2, false},  // exactly 0.004999999888241291046142578125
      {12.345f, "1234500026702881", 2, false},  // exactly 12.3450002670288085937500
      {123456789.0f, "123456792", 9, false},
      {16777217.0f, "16777216", 8, false},
      {FLT_MAX, "3402823466385289", 39, false},
      {FromBits(1), "1401298464324817", -44, false},  // smallest subnormal, 1.40129846e-45
      // Exact ties at the 17th digit go to the even 16th digit.
      {100001.0f / 65536.0f, "1525894165039062", 1, false},  // 1.5258941650390625
      {128.00006103515625f, "1280000610351562", 3, false},   // ...5625: 2 stays
      {128.00018310546875f, "1280001831054688", 3, false},   // ...6875: 7 goes up to 8
      {-128.00018310546875f, "1280001831054688", 3, true},
  };
  for (const Known& k : known) {
    const DecimalForm form = SixteenDigits(k.value);
    EXPECT_EQ(form.digits, k.digits) << Describe(k.value);
    EXPECT_EQ(form.pointPosition, k.point) << Describe(k.value);
    EXPECT_EQ(form.negative, k.negative) << Describe(k.value);
  }
}

// The documented choices for the values the game never holds.
TEST(NumberFormat, NegativeZeroNaNAndInfinities) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  EXPECT_EQ(FormatNumber(-0.0f), " 0 ");
  EXPECT_EQ(FormatUsing("######", -0.0f), "     0");
  EXPECT_EQ(FormatUsing("###,###.##", -0.0f), "      0.00");
  EXPECT_EQ(FormatNumber(nan), " 0 ");
  EXPECT_EQ(FormatNumber(-nan), " 0 ");
  EXPECT_EQ(FormatNumber(inf), " 3.402823E+38 ");
  EXPECT_EQ(FormatNumber(-inf), "-3.402823E+38 ");
  EXPECT_EQ(FormatUsing("###,###.##", inf), "% 340282.35E+33");
  EXPECT_EQ(FormatUsing("###,###.##", -inf), "%-340282.35E+33");
  const char* patterns[] = {"###,###.##", "$###,###,###.##", "##,###.##", "######",
                            "#,###,###",  "###,###,###.##",  "#",         "#.##"};
  // Every NaN payload, quiet or signalling, of either sign, is zero.
  for (std::uint32_t payload : {1u, 2u, 0x3FFFFFu, 0x400000u, 0x7FFFFFu, 0x123456u}) {
    for (std::uint32_t sign : {0u, 0x80000000u}) {
      const float value = FromBits(sign | 0x7F800000u | payload);
      ASSERT_TRUE(std::isnan(value));
      EXPECT_EQ(FormatNumber(value), FormatNumber(0.0f));
      EXPECT_EQ(SixteenDigits(value).digits, "0");
      for (const char* pattern : patterns) {
        EXPECT_EQ(FormatUsing(pattern, value), FormatUsing(pattern, 0.0f)) << pattern;
      }
    }
  }
  for (const char* pattern : patterns) {
    EXPECT_EQ(FormatUsing(pattern, inf), FormatUsing(pattern, FLT_MAX)) << pattern;
    EXPECT_EQ(FormatUsing(pattern, -inf), FormatUsing(pattern, -FLT_MAX)) << pattern;
  }
}

TEST(NumberFormat, TemplateGrammarBeyondTheGamesSix) {
  // Literal characters around the field, a point with no "#" after it, a one-position
  // field, a field with only decimals after one "#".
  EXPECT_EQ(FormatUsing("Cash: ##,###.## USD", 1234.5f), "Cash:  1,234.50 USD");
  EXPECT_EQ(FormatUsing("###.", 12.5f), " 13.");
  EXPECT_EQ(FormatUsing("#", 7.0f), "7");
  EXPECT_EQ(FormatUsing("#", 0.25f), "0");
  EXPECT_EQ(FormatUsing("#", -1.0f), "%-1");
  EXPECT_EQ(FormatUsing("#", 123456.0f), "% 1E+05");  // M = 1 when M and D are both 0
  EXPECT_EQ(FormatUsing("#.##", 0.5f), "0.50");
  EXPECT_EQ(FormatUsing("#.##", -0.5f), "-.50");           // W = I: no leading "0"
  EXPECT_EQ(FormatUsing("#.##", 123456.0f), "% .12E+06");  // M = 0, D = 2
  // The rest of the template is printed up to the next field only.
  EXPECT_EQ(FormatUsing("##x##", 5.0f), " 5x");
  // No field at all (never in the game): the text, then the free format.
  EXPECT_EQ(FormatUsing("abc", 5.0f), "abc 5 ");
  EXPECT_EQ(FormatUsing("", -5.0f), "-5 ");
  // A wide field needs more than 16 digits: zeros follow the 16-digit form.
  EXPECT_EQ(FormatUsing(std::string(40, '#') + ".####", FLT_MAX),
            " 340282346638528900000000000000000000000.0000");
  EXPECT_EQ(FormatUsing(std::string(36, '#'), -FLT_MAX),
            "%-340282346638528900000000000000000000000");
  EXPECT_EQ(FormatUsing(std::string(30, '#') + ".#", FLT_MAX),
            "% 34028234663852890000000000000.0E+10");
}

// ---------------------------------------------------------------------------------
// The reference: the formatting rules applied to the digit string by hand, in the
// most literal way. The 16-digit form comes from the C library ("%.15e" rounds the
// exact value correctly, ties to even), an independent source.

struct RefForm {
  std::string digits;  // 16-digit significand without trailing zeros; "" for zero
  int point = 0;       // digits before the decimal point
  bool negative = false;
};

RefForm RefSixteen(float stored) {
  const float value = ToSingle(static_cast<double>(stored));  // the documented choice
  char text[64];
  std::snprintf(text, sizeof text, "%.15e", static_cast<double>(value));
  // text is [-]d.ddddddddddddddde(+|-)xx
  std::string s = text;
  RefForm form;
  bool minus = false;
  if (s[0] == '-') {
    minus = true;
    s = s.substr(1);
  }
  std::string digits = s.substr(0, 1) + s.substr(2, 15);
  const int exponent = std::atoi(s.c_str() + s.find('e') + 1);
  while (!digits.empty() && digits.back() == '0') digits.pop_back();
  if (digits.empty()) return form;  // zero (also -0: not a negative value)
  form.digits = digits;
  form.point = exponent + 1;
  form.negative = minus;
  return form;
}

// Adds one to the last digit of a digit string; returns true when a digit was added
// in front ("999" becomes "1000").
bool AddOneToLastDigit(std::string& digits) {
  for (std::size_t i = digits.size(); i-- > 0;) {
    if (digits[i] == '9') {
      digits[i] = '0';
    } else {
      digits[i] = static_cast<char>(digits[i] + 1);
      return false;
    }
  }
  digits = "1" + digits;
  return true;
}

std::string TwoDigitExponent(int exponent) {
  std::string text = exponent < 0 ? "-" : "+";
  std::string number = std::to_string(exponent < 0 ? -exponent : exponent);
  if (number.size() < 2) number = "0" + number;
  return text + number;
}

std::string RefFormatNumber(float value) {
  const RefForm form = RefSixteen(value);
  std::string result = form.negative ? "-" : " ";
  if (form.digits.empty()) return result + "0 ";
  // Cut to 7 digits, rounding at the eighth.
  std::string digits = form.digits;
  int point = form.point;
  while (digits.size() < 8) digits += "0";
  const char eighth = digits[7];
  digits = digits.substr(0, 7);
  if (eighth >= '5') {
    if (AddOneToLastDigit(digits)) {
      digits = digits.substr(0, 7);
      point = point + 1;
    }
  }
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  const int d = static_cast<int>(digits.size());
  const int e = point - d;
  const int p = d + e;
  std::string body;
  if (std::abs(e) <= 7 && p <= 7) {
    if (p <= 0) {
      body = "." + std::string(static_cast<std::size_t>(-p), '0') + digits;
    } else if (p < d) {
      body = digits.substr(0, static_cast<std::size_t>(p)) + "." +
             digits.substr(static_cast<std::size_t>(p));
    } else {
      body = digits + std::string(static_cast<std::size_t>(p - d), '0');
    }
  } else {
    body = digits.substr(0, 1);
    if (d > 1) body += "." + digits.substr(1);
    body += "E" + TwoDigitExponent(p - 1);
  }
  return result + body + " ";
}

// Puts a "," between every group of three digits, counted from the right.
std::string GroupThousands(const std::string& digits) {
  std::string reversed;
  int inGroup = 0;
  for (std::size_t i = digits.size(); i-- > 0;) {
    if (inGroup == 3) {
      reversed += ',';
      inGroup = 0;
    }
    reversed += digits[i];
    ++inGroup;
  }
  return std::string(reversed.rbegin(), reversed.rend());
}

std::string RefFormatUsing(const std::string& pattern, float value) {
  // Read the template character by character.
  std::string before, after;
  int I = 0, D = 0;
  bool point = false, C = false;
  std::size_t i = 0;
  while (i < pattern.size() && pattern[i] != '#') before += pattern[i++];
  if (i == pattern.size()) return before + RefFormatNumber(value);
  while (i < pattern.size() && (pattern[i] == '#' || pattern[i] == ',')) {
    if (pattern[i] == ',') C = true;
    I = I + 1;
    i = i + 1;
  }
  if (i < pattern.size() && pattern[i] == '.') {
    point = true;
    i = i + 1;
    while (i < pattern.size() && pattern[i] == '#') {
      D = D + 1;
      i = i + 1;
    }
  }
  while (i < pattern.size() && pattern[i] != '#') after += pattern[i++];

  const RefForm form = RefSixteen(value);
  const bool negative = form.negative;

  // The magnitude written out in positional form: integer part and fraction part.
  std::string integerPart, fractionPart;
  for (int place = 0; place < form.point; ++place) {
    integerPart += place < static_cast<int>(form.digits.size())
                       ? form.digits[static_cast<std::size_t>(place)]
                       : '0';
  }
  for (int place = form.point; place < 0; ++place) fractionPart += '0';
  for (int index = std::max(form.point, 0); index < static_cast<int>(form.digits.size()); ++index) {
    fractionPart += form.digits[static_cast<std::size_t>(index)];
  }
  if (form.digits.empty()) integerPart = "";
  // Round to D decimals at the first dropped digit.
  while (static_cast<int>(fractionPart.size()) < D + 1) fractionPart += '0';
  const char dropped = fractionPart[static_cast<std::size_t>(D)];
  fractionPart = fractionPart.substr(0, static_cast<std::size_t>(D));
  if (dropped >= '5') {
    std::string all = integerPart + fractionPart;
    const bool longer = AddOneToLastDigit(all);
    const std::size_t integerLength = integerPart.size() + (longer ? 1 : 0);
    integerPart = all.substr(0, integerLength);
    fractionPart = all.substr(integerLength);
  }
  const std::size_t firstNonZero = integerPart.find_first_not_of('0');
  integerPart = firstNonZero == std::string::npos ? "" : integerPart.substr(firstNonZero);

  int W = static_cast<int>(integerPart.size());
  if (C) W += static_cast<int>(GroupThousands(integerPart).size() - integerPart.size());
  if (negative) W += 1;
  const std::string shownInteger = C ? GroupThousands(integerPart) : integerPart;
  const std::string shownFraction = point ? "." + fractionPart : "";
  const std::string sign = negative ? "-" : "";

  if (W <= I) {
    std::string spaces(static_cast<std::size_t>(I - W), ' ');
    std::string zero;
    if (integerPart.empty() && W < I) {
      spaces.pop_back();
      zero = "0";
    }
    return before + spaces + sign + zero + shownInteger + shownFraction + after;
  }
  if (W - I <= 4) return before + "%" + sign + shownInteger + shownFraction + after;

  // Exponent form.
  int M = I - 1;
  if (M == 0 && D == 0) M = 1;
  std::string significant = form.digits;
  int integerDigits = form.point;
  while (static_cast<int>(significant.size()) < M + D + 1) significant += '0';
  const char next = significant[static_cast<std::size_t>(M + D)];
  significant = significant.substr(0, static_cast<std::size_t>(M + D));
  if (next >= '5' && AddOneToLastDigit(significant)) integerDigits += 1;
  std::string text = before + "%" + (negative ? "-" : " ");
  text += significant.substr(0, static_cast<std::size_t>(M));
  if (point)
    text += "." + significant.substr(static_cast<std::size_t>(M), static_cast<std::size_t>(D));
  text += "E" + TwoDigitExponent(integerDigits - M);
  return text + after;
}

// ---------------------------------------------------------------------------------
// The comparison.

const char* const kGameTemplates[] = {"###,###.##", "$###,###,###.##", "##,###.##",
                                      "######",     "#,###,###",       "###,###,###.##"};
// Templates of the same grammar that the game does not use, with one field each.
const char* const kOtherTemplates[] = {"#",
                                       "##",
                                       "#.#",
                                       "#.##",
                                       ".##",
                                       "$##.##",
                                       "##,##.####",
                                       "###.",
                                       "#,###,###.## USD",
                                       "Total: ####################.#"};

void CheckWidthRule(std::string_view pattern, const std::string& printed, float value) {
  const std::size_t field = pattern.find('#');
  const std::string_view before = pattern.substr(0, field);
  ASSERT_EQ(printed.substr(0, before.size()), before) << pattern << " " << Describe(value);
  if (printed.size() > before.size() && printed[before.size()] == '%') {
    EXPECT_GT(printed.size(), pattern.size()) << pattern << " " << Describe(value);
  } else {
    EXPECT_EQ(printed.size(), pattern.size()) << pattern << " " << Describe(value);
  }
}

// Returns the number of mismatches (reported, at most a few).
int Compare(float value) {
  int failures = 0;
  const RefForm ref = RefSixteen(value);
  const DecimalForm form = SixteenDigits(value);
  const std::string refDigits = ref.digits.empty() ? "0" : ref.digits;
  if (form.digits != refDigits || form.pointPosition != ref.point ||
      form.negative != ref.negative) {
    ADD_FAILURE() << "SixteenDigits " << Describe(value) << ": " << form.digits << " @"
                  << form.pointPosition << " expected " << refDigits << " @" << ref.point;
    ++failures;
  }
  const std::string freeFormat = FormatNumber(value);
  const std::string refFree = RefFormatNumber(value);
  if (freeFormat != refFree) {
    ADD_FAILURE() << "FormatNumber " << Describe(value) << ": \"" << freeFormat << "\" expected \""
                  << refFree << '"';
    ++failures;
  }
  if (freeFormat.size() < 3 || (freeFormat[0] != ' ' && freeFormat[0] != '-') ||
      freeFormat.back() != ' ' || freeFormat.size() > 14) {
    ADD_FAILURE() << "free format shape " << Describe(value) << ": \"" << freeFormat << '"';
    ++failures;
  }
  auto check = [&](const char* pattern, bool width) {
    const std::string printed = FormatUsing(pattern, value);
    const std::string expected = RefFormatUsing(pattern, value);
    if (printed != expected) {
      ADD_FAILURE() << '"' << pattern << "\" " << Describe(value) << ": \"" << printed
                    << "\" expected \"" << expected << '"';
      ++failures;
    }
    if (width) CheckWidthRule(pattern, printed, value);
  };
  for (const char* pattern : kGameTemplates) check(pattern, true);
  for (const char* pattern : kOtherTemplates) check(pattern, true);
  return failures;
}

void CompareAll(const std::vector<float>& values) {
  int failures = 0;
  for (float value : values) {
    failures += Compare(value);
    if (failures > 20) FAIL() << "too many mismatches";
  }
}

TEST(NumberFormat, ReferenceOnEdgeValues) {
  std::vector<float> values = {0.0f,
                               -0.0f,
                               FLT_MAX,
                               -FLT_MAX,
                               FLT_MIN,
                               -FLT_MIN,
                               FromBits(1),            // smallest subnormal
                               FromBits(0x80000001u),  // its negative
                               FromBits(0x007FFFFFu),  // largest subnormal
                               16777216.0f,
                               16777215.0f,
                               8388607.5f,
                               0.5f,
                               1.5f,
                               2.5f,
                               99.5f,
                               999.5f,
                               9999.5f,
                               99999.5f,
                               999999.5f,
                               9999999.5f,
                               0.05f,
                               0.005f,
                               0.0005f,
                               0.125f,
                               0.375f,
                               12.345f,
                               0.995f,
                               9.995f,
                               99999.995f,
                               999999.995f,
                               9999999.0f,
                               99999999.0f,
                               999999.9f,
                               0.9999999f,
                               0.99999999f,
                               0.0000001f,
                               0.00000095f,
                               9.9999995e-8f,
                               1e10f,
                               1e20f,
                               1e30f,
                               128.00006103515625f,
                               128.00018310546875f,
                               100001.0f / 65536.0f,
                               std::numeric_limits<float>::infinity(),
                               -std::numeric_limits<float>::infinity(),
                               std::numeric_limits<float>::quiet_NaN()};
  // The single nearest to every power of ten, and to every half of a power of ten.
  for (int exponent = -45; exponent <= 38; ++exponent) {
    values.push_back(ToSingle(std::pow(10.0, exponent)));
    values.push_back(ToSingle(5.0 * std::pow(10.0, exponent - 1)));
    values.push_back(ToSingle(9.5 * std::pow(10.0, exponent)));
  }
  // Each value with both signs and with its two neighbours.
  std::vector<float> all;
  for (float value : values) {
    for (float v : {value, -value}) {
      all.push_back(v);
      if (std::isfinite(v)) {
        all.push_back(std::nextafter(v, std::numeric_limits<float>::infinity()));
        all.push_back(std::nextafter(v, -std::numeric_limits<float>::infinity()));
      }
    }
  }
  CompareAll(all);
}

// 200000 finite bit patterns in four parts of 50000 (so that ctest runs them side by
// side), each from its own fixed seed.
class NumberFormatRandomBits : public testing::TestWithParam<unsigned> {};

TEST_P(NumberFormatRandomBits, MatchesTheReference) {
  std::mt19937 random(20240501u + GetParam());
  std::vector<float> values;
  values.reserve(50000);
  while (values.size() < 50000) {
    const float value = FromBits(static_cast<std::uint32_t>(random()));
    if (std::isfinite(value)) values.push_back(value);
  }
  CompareAll(values);
}

INSTANTIATE_TEST_SUITE_P(Part, NumberFormatRandomBits, testing::Range(0u, 4u));

TEST(NumberFormat, ReferenceOnTheGamesMagnitudes) {
  std::mt19937 random(4500u);
  std::vector<float> values;
  // Uniform values of each band, as stored; then amounts in whole cents, whole dollars
  // and the random generator's fractions k / 2^24.
  const double bands[][2] = {{0, 1},     {1, 100},    {100, 1e4},   {1e4, 1e6},
                             {1e6, 1e8}, {1e8, 1e10}, {1e10, 1e12}, {1e-8, 1e-3}};
  for (const auto& band : bands) {
    std::uniform_real_distribution<double> uniform(band[0], band[1]);
    for (int i = 0; i < 3000; ++i) {
      const double x = uniform(random);
      values.push_back(ToSingle(x));
      values.push_back(ToSingle(-x));
    }
  }
  std::uniform_int_distribution<std::int64_t> cents(0, 100000000);  // up to 1,000,000.00
  for (int i = 0; i < 5000; ++i) {
    const auto c = static_cast<double>(cents(random));
    values.push_back(ToSingle(c / 100.0));
    values.push_back(ToSingle(-c / 100.0));
  }
  std::uniform_int_distribution<std::int64_t> dollars(0, 2000000000);
  for (int i = 0; i < 3000; ++i) {
    values.push_back(ToSingle(static_cast<double>(dollars(random))));
    values.push_back(ToSingle(-static_cast<double>(dollars(random))));
  }
  std::uniform_int_distribution<std::uint32_t> fraction(0, 16777215);
  for (int i = 0; i < 3000; ++i) {
    values.push_back(static_cast<float>(fraction(random)) / 16777216.0f);
  }
  for (int day = 0; day <= 600; ++day) values.push_back(static_cast<float>(day));
  CompareAll(values);
}

}  // namespace
}  // namespace lt::console
