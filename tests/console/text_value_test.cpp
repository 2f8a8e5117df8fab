// Typed texts turned into values: the number syntax seen through TextValue, the
// verdicts of text and number targets, and the small text operations. Values are
// compared exactly: the conversions must round correctly.
#include "console/text_value.hpp"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>

#include "console/single.hpp"

namespace lt::console {
namespace {

// PrintToString quotes the text and escapes control characters, so a failing line with tabs,
// carriage returns or NUL bytes stays readable in the message.
std::string Shown(std::string_view text) { return testing::PrintToString(std::string(text)); }

struct ValueCase {
  std::string_view text;
  double value;
};

// The comparison is exact, but -0.0 equals 0.0 here, so a wrong sign on zero passes these tables.
// ZeroHasNoSign checks that separately.
void ExpectValues(const ValueCase* begin, const ValueCase* end) {
  for (const ValueCase* c = begin; c != end; ++c) {
    EXPECT_EQ(TextValue(c->text), c->value) << Shown(c->text);
  }
}

TEST(TextValueTest, ReadsTheNumberAtTheStartAndIgnoresTheRest) {
  // Reading stops at the first character that cannot continue the number: "1,000" gives 1 at the
  // comma, "1.2.3" gives 1.2 at the second point and "1e2e3" gives 100 at the second e. A blank
  // does not stop it, so "1 000" is 1000. The letter d introduces an exponent just as e does.
  const ValueCase kCases[] = {
      {"12abc", 12}, {"abc", 0},         {"", 0},        {"1,000", 1},    {"$5", 0},
      {" 3", 3},     {".5", 0.5},        {"1e3", 1000},  {"&H10", 16},    {"1 000", 1000},
      {"- 5", -5},   {"2500", 2500},     {"+7", 7},      {"-.25", -0.25}, {"1.2.3", 1.2},
      {"2-3", 2},    {"12 dollars", 12}, {"0.1", 0.1},   {"007", 7},      {"3.", 3},
      {"1E2", 100},  {"1d2", 100},       {"1D-2", 0.01}, {"2.5e+1", 25},  {"1e2e3", 100},
  };
  ExpectValues(std::begin(kCases), std::end(kCases));
}

TEST(TextValueTest, SkipsBlanksBeforeAndInsideADecimalNumber) {
  // Blanks may stand anywhere in a decimal number, even between exponent digits: "1e5 5" has the
  // exponent 55. A carriage return counts as a blank only once the number has begun, hence
  // "1\r000" is 1000 but "\r5" is 0.
  const ValueCase kCases[] = {
      {"\t\n 42", 42},   {"1\r000", 1000}, {"1\t2\n3", 123}, {"1 e 3", 1000},
      {"1e - 3", 0.001}, {"- . 5", -0.5},  {"1e5 5", 1e55},  {"  -  1 . 5 e 1 ", -15},
      {"\r5", 0},    // a carriage return is no leading blank
      {"& H10", 0},  // no blanks inside "&H" numbers
      {"&H 10", 0},
  };
  ExpectValues(std::begin(kCases), std::end(kCases));
}

TEST(TextValueTest, NumbersWithoutDigitsReadAsZero) {
  // Only one sign is taken, so "--5" has no digit where one is needed and reads as 0. An exponent
  // letter without digits leaves the number before it unscaled: "1e+" is 1 and "2.5d-" is 2.5.
  const ValueCase kCases[] = {
      {"-", 0},  {"+", 0},   {".", 0},       {"-.", 0}, {"--5", 0}, {"+-5", 0},
      {"1e", 1}, {"1e+", 1}, {"2.5d-", 2.5}, {"e5", 0}, {".e5", 0}, {"-e", 0},
  };
  ExpectValues(std::begin(kCases), std::end(kCases));
}

TEST(TextValueTest, TypeMarksAreReadButNeverChangeTheValue) {
  // A mark ends the number, so "3&4" is 3 and not 34. "40000%" keeps its value here, although
  // ConvertToNumber refuses the same text as a type mismatch.
  const ValueCase kCases[] = {
      {"5%", 5}, {"5.0%", 5},   {"40000%", 40000}, {"1.5!", 1.5},
      {"2#", 2}, {"1e2&", 100}, {"3&4", 3},        {"2147483648&", 2147483648.0},
  };
  ExpectValues(std::begin(kCases), std::end(kCases));
}

TEST(TextValueTest, UsesEighteenSignificantDigitsAndRoundsCorrectly) {
  // In the first row the 22 digits keep their leading 18, and the four dropped ones count as a
  // factor of 10^4. In the last row a zero stays zero whatever its exponent, so the huge exponent
  // must not push it to the limit.
  const ValueCase kCases[] = {
      // the digits behind the 18th only scale the value
      {"1234567890123456789012", 123456789012345678e4},
      {"123456789012345678.9", 123456789012345678.0},
      // 576460752303423552 lies halfway between two doubles: the dropped ".1" must
      // not pull the result up to 576460752303423616
      {"576460752303423552.1", 576460752303423488.0},
      // leading zeros are no significant digits
      {"0000000000000000000000012", 12},
      {".0000000000000000000001", 1e-22},
      {"0.000000000000000000001234567890123456789", 1.23456789012345678e-21},
      {"9007199254740993", 9007199254740992.0},  // a tie goes to the even double
      {"2.2250738585072014e-308", DBL_MIN},
      {"4.9406564584124654e-324", 4.9406564584124654e-324},
      {"1.7976931348623157e308", DBL_MAX},
      {"1e-400", 0},
      {"0e99999999999", 0},
  };
  ExpectValues(std::begin(kCases), std::end(kCases));
}

TEST(TextValueTest, BeyondTheDoubleRangeGivesTheLargestDoubleOfItsSign) {
  // The results stop at DBL_MAX so that no infinity reaches later arithmetic. Some exponents have
  // 32 digits, more than a 64-bit integer holds, and still have to count as huge with the right
  // sign: large positive ones saturate, large negative ones give 0.
  const ValueCase kCases[] = {
      {"1e400", DBL_MAX},
      {"-1e400", -DBL_MAX},
      {"1.7976931348623159e308", DBL_MAX},  // would round to an infinity
      {"1e99999999999999", DBL_MAX},
      {"1e99999999999999999999999999999999", DBL_MAX},
      {"-1e-99999999999999999999999999999999", 0},
      {"1e400%", DBL_MAX},
  };
  ExpectValues(std::begin(kCases), std::end(kCases));
}

TEST(TextValueTest, HexAndOctalNumbersAreSixteenBits) {
  // The sixteen bits are read as signed: &H8000 is 32768 - 65536 = -32768 and &HFFFF is -1.
  // Anything wider reads as 0, but leading zeros do not count, so "&H0000010" is 16. Without a
  // letter the digits are octal: "&17" is 8 + 7 = 15. A sign before the & is not accepted, so
  // "-&H10" is 0.
  const ValueCase kCases[] = {
      {"&H10", 16},       {"&h1f", 31},    {"&HfF", 255},     {"&H7FFF", 32767},
      {"&H8000", -32768}, {"&HFFFF", -1},  {"&H0000010", 16}, {"&H10000", 0},
      {"&HFFFFFFFFF", 0}, {"&O17", 15},    {"&o177777", -1},  {"&O100000", -32768},
      {"&O200000", 0},    {"&17", 15},     {"&8", 0},         {"&", 0},
      {"&H", 0},          {"&HG1", 0},     {"&O8", 0},        {" &H10", 16},
      {"&H10%", 16},      {"&HFFFF&", -1}, {"-&H10", 0},      {"&H1Z", 1},
  };
  ExpectValues(std::begin(kCases), std::end(kCases));
}

TEST(TextValueTest, ZeroHasNoSign) {
  for (const std::string_view text : {"-0", "-0.0e5", "-", "-1e-400", "-&H0"}) {
    const double value = TextValue(text);
    EXPECT_EQ(value, 0.0) << Shown(text);
    // Minus zero compares equal to 0.0, so only the sign bit shows whether a minus survived.
    EXPECT_FALSE(std::signbit(value)) << Shown(text);
  }
}

// before, count copies of fill, then after
std::string Stretch(std::string_view before, std::size_t count, char fill, std::string_view after) {
  std::string text(before);
  text.append(count, fill);
  text.append(after);
  return text;
}

TEST(TextValueTest, LongTextsKeepTheirScale) {
  EXPECT_EQ(TextValue(Stretch("", 254, ' ', "5")), 5);
  // A one with 400 zeros is far beyond a double, yet the exponent brings it back to 1. The range
  // may therefore be judged only after digits and exponent are combined. The next check is the
  // mirror case: the 1 stands at decimal place 401 and e401 cancels that.
  EXPECT_EQ(TextValue(Stretch("1", 400, '0', "e-400")), 1);
  EXPECT_EQ(TextValue(Stretch(".", 400, '0', "1e401")), 1);
  // Of 255 nines the first 18 are kept and the other 237 become the factor 10^237. With 1000 nines
  // the value passes the double range and saturates.
  EXPECT_EQ(TextValue(Stretch("", 255, '9', "")), 999999999999999999e237);
  EXPECT_EQ(TextValue(Stretch("", 1000, '9', "")), DBL_MAX);
  // 100000 - 18 = 99982 digits are dropped, and the exponent cancels exactly that many, which
  // leaves eighteen ones.
  EXPECT_EQ(TextValue(Stretch("", 100000, '1', "e-99982")), 111111111111111111.0);
}

struct NumberCase {
  std::string_view line;
  LineVerdict verdict;
  float value;  // checked when accepted
};

void ExpectNumbers(const NumberCase* begin, const NumberCase* end) {
  for (const NumberCase* c = begin; c != end; ++c) {
    const NumberConversion got = ConvertToNumber(c->line);
    EXPECT_EQ(got.verdict, c->verdict) << Shown(c->line);
    // A refused line promises nothing about its value, so the zeros in those table rows are never
    // compared.
    if (c->verdict == LineVerdict::kAccepted) {
      EXPECT_EQ(got.value, c->value) << Shown(c->line);
    }
  }
}

constexpr auto kAccepted = LineVerdict::kAccepted;
constexpr auto kRejected = LineVerdict::kRejected;
constexpr auto kOverflow = LineVerdict::kOverflow;
constexpr auto kTypeMismatch = LineVerdict::kTypeMismatch;

TEST(ConvertToNumberTest, TakesANumberFollowedOnlyByBlanks) {
  // Empty and blank lines are a valid 0, and so are unfinished numbers such as "-", because
  // nothing is left over behind them. "e5" is refused because no number begins there. A mark must
  // follow its number directly: in "5 %" it counts as leftover text, and a lone carriage return
  // does too.
  const NumberCase kCases[] = {
      {"2500", kAccepted, 2500},  {"", kAccepted, 0},         {"   ", kAccepted, 0},
      {"\t\n ", kAccepted, 0},    {" 3 ", kAccepted, 3},      {"1 000", kAccepted, 1000},
      {"- 5", kAccepted, -5},     {"&H10", kAccepted, 16},    {".5", kAccepted, 0.5f},
      {"1e3\t", kAccepted, 1000}, {"1 e 3", kAccepted, 1000}, {"0.1", kAccepted, 0.1f},
      {"-", kAccepted, 0},        {".", kAccepted, 0},        {"1e", kAccepted, 1},
      {"abc", kRejected, 0},      {"1,000", kRejected, 0},    {"12abc", kRejected, 0},
      {"12 abc", kRejected, 0},   {"$5", kRejected, 0},       {"e5", kRejected, 0},
      {"5,", kRejected, 0},       {",", kRejected, 0},        {"\r", kRejected, 0},
      {"5 %", kRejected, 0},      {"\"5\"", kRejected, 0},    {"&H1Z", kRejected, 0},
  };
  ExpectNumbers(std::begin(kCases), std::end(kCases));
}

TEST(ConvertToNumberTest, RefusesValuesASingleCannotHold) {
  // The limit is where rounding to single would give an infinity, about 3.40282357e38, which lies
  // between the two 3.402823... rows. Too small is no overflow: 1e-50 becomes 0. "&H10000"
  // overflows here while TextValue reads it as 0, so the two functions agree on accepted lines
  // only.
  const NumberCase kCases[] = {
      {"1e39", kOverflow, 0},
      {"-1e39", kOverflow, 0},
      {"1e400", kOverflow, 0},
      {"1e99999999999999", kOverflow, 0},
      {"3.4028235e38", kAccepted, FLT_MAX},  // rounds down to the largest single
      {"3.4028236e38", kOverflow, 0},
      {"1e-50", kAccepted, 0},
      {"&H10000", kOverflow, 0},
      {"&O200000", kOverflow, 0},
      {"&HFFFF", kAccepted, -1},
      {"1e400abc", kOverflow, 0},  // the number fails before the rest is looked at
  };
  ExpectNumbers(std::begin(kCases), std::end(kCases));
}

TEST(ConvertToNumberTest, TypeMarksMustFitTheNumber) {
  // The % mark needs a whole number from -32768 to 32767 and the & mark one in the 32-bit range.
  // "5.0%" and "5e0%" fail although their value is whole, because a point or an exponent already
  // rules out %. The marks ! and # accept both forms. A mismatch is reported before leftover text,
  // as "5.0%abc" shows, whereas the second mark in "5!!" is itself leftover.
  const NumberCase kCases[] = {
      {"32767%", kAccepted, 32767},
      {"-32768%", kAccepted, -32768},
      {"32768%", kTypeMismatch, 0},
      {"-32769%", kTypeMismatch, 0},
      {"40000%", kTypeMismatch, 0},
      {"5.0%", kTypeMismatch, 0},
      {"5e0%", kTypeMismatch, 0},
      {"2147483647&", kAccepted, 2147483647.0f},
      {"-2147483648&", kAccepted, -2147483648.0f},
      {"2147483648&", kTypeMismatch, 0},
      {"1.5&", kTypeMismatch, 0},
      {"1.5!", kAccepted, 1.5f},
      {"1e3#", kAccepted, 1000},
      {"&HFFFF%", kAccepted, -1},
      {"5.0%abc", kTypeMismatch, 0},
      {"5!!", kRejected, 0},
  };
  ExpectNumbers(std::begin(kCases), std::end(kCases));
}

TEST(ConvertToNumberTest, StoresTheDoubleValueAsTheNearestSingle) {
  // The value is rounded twice, first to double and then to single. 1.00000005960464478 lies just
  // above 1 + 2^-24, but the nearest double is exactly 1 + 2^-24, a tie that goes to 1. Converting
  // the digits straight to single would give the next single above 1.
  const NumberCase kCases[] = {
      {"123456789012345678901234", kAccepted, static_cast<float>(123456789012345678e6)},
      {"16777217", kAccepted, 16777216.0f},
      // read in double this is exactly halfway between two singles and goes to the
      // even one, although the digits themselves lie above the halfway point
      {"1.00000005960464478", kAccepted, 1.0f},
  };
  ExpectNumbers(std::begin(kCases), std::end(kCases));
}

struct TextCase {
  std::string_view line;
  LineVerdict verdict;
  std::string_view value;  // checked when accepted
};

TEST(ConvertToTextTest, TakesTheLineUpToACommaOrAQuotedText) {
  // A quote counts only as the first character after leading blanks; in "it\"s" it is ordinary
  // text. Quoted text keeps its commas and blanks, and only blanks may follow the closing quote. A
  // doubled quote is no escape: in the last row the text ends after a, and the rest makes the line
  // invalid.
  const TextCase kCases[] = {
      {"", kAccepted, ""},
      {" \t\n", kAccepted, ""},
      {"Rolex", kAccepted, "Rolex"},
      {"  two words  ", kAccepted, "two words"},
      {"tab\t \t  ", kAccepted, "tab\t \t"},  // only spaces are removed at the end
      {"\"1,000\"", kAccepted, "1,000"},
      {" \"  padded \"\t ", kAccepted, "  padded "},
      {"\"open to the end, ", kAccepted, "open to the end, "},
      {"\"\"", kAccepted, ""},
      {"it\"s", kAccepted, "it\"s"},
      {"1,000", kRejected, ""},
      {",", kRejected, ""},
      {"yes,", kRejected, ""},
      {"\"abc\"x", kRejected, ""},
      {"\"abc\" x", kRejected, ""},
      {"\"abc\",", kRejected, ""},
      {"\"a\"\"b\"", kRejected, ""},
  };
  for (const TextCase& c : kCases) {
    const TextConversion got = ConvertToText(c.line);
    EXPECT_EQ(got.verdict, c.verdict) << Shown(c.line);
    if (c.verdict == kAccepted) {
      EXPECT_EQ(got.value, c.value) << Shown(c.line);
    }
  }
}

TEST(ConvertToTextTest, AQuotedAmountKeepsItsCommaAndReadsAsItsFirstPart) {
  // The same characters pass as text and fail as a number, because the comma is left over after
  // the 1. TextValue does not mind leftovers and returns 1.
  const TextConversion got = ConvertToText("\"1,000\"");
  ASSERT_EQ(got.verdict, kAccepted);
  EXPECT_EQ(TextValue(got.value), 1);
  EXPECT_EQ(ConvertToNumber(got.value).verdict, kRejected);
}

// Every short line over the characters the syntax cares about: nothing breaks, and
// a number target that accepts a line holds the single of its TextValue.
TEST(ConversionTest, NumberTargetAgreesWithTextValueOnEveryShortLine) {
  const std::string_view kAlphabet = "0 1.-+eDhHoO%!#&,\"\t\r\nx9F7";
  std::string line(4, ' ');
  const std::size_t n = kAlphabet.size();
  for (std::size_t code = 0; code < n * n * n * n; ++code) {
    // The code is read as a four-digit number in base n, lowest digit first, so each line occurs
    // exactly once. With the 25 characters here, code 27 = 2 + 1 * 25 gives the indices 2, 1, 0, 0
    // and the line "1 00". In all 25^4 = 390625 lines are tried.
    for (std::size_t i = 0, rest = code; i < 4; ++i, rest /= n) line[i] = kAlphabet[rest % n];
    const double value = TextValue(line);
    // ASSERT ends the test at the first bad line; EXPECT could print hundreds of thousands of
    // failures.
    ASSERT_TRUE(std::isfinite(value)) << Shown(line);
    const NumberConversion number = ConvertToNumber(line);
    if (number.verdict == kAccepted) {
      ASSERT_EQ(number.value, ToSingle(value)) << Shown(line);
    }
    // Only a comma or a quote can make a text target refuse a line, so all other lines must be
    // accepted.
    if (line.find_first_of(",\"") == std::string::npos) {
      ASSERT_EQ(ConvertToText(line).verdict, kAccepted) << Shown(line);
    }
  }
}

TEST(ConversionTest, EveryPairOfBytesIsSafe) {
  // The explicit length keeps NUL bytes inside the line, and the loops also reach bytes above 127,
  // which are negative where char is signed.
  std::string line(2, '\0');
  for (int first = 0; first < 256; ++first) {
    for (int second = 0; second < 256; ++second) {
      line[0] = static_cast<char>(first);
      line[1] = static_cast<char>(second);
      ASSERT_TRUE(std::isfinite(TextValue(line))) << Shown(line);
      const NumberConversion number = ConvertToNumber(line);
      if (number.verdict == kAccepted) {
        ASSERT_EQ(number.value, ToSingle(TextValue(line)));
      }
      ASSERT_EQ(UpperCase(line).size(), 2u);
    }
  }
}

TEST(UpperCaseTest, CapitalisesOnlyTheLettersAToZ) {
  EXPECT_EQ(UpperCase("buy 3 rolex, Now!"), "BUY 3 ROLEX, NOW!");
  // The length is passed because a plain literal would end at the NUL and hide the z behind it.
  EXPECT_EQ(UpperCase(std::string("a\0z", 3)), std::string("A\0Z", 3));
  for (int code = 0; code < 256; ++code) {
    const bool small = code >= 'a' && code <= 'z';
    EXPECT_EQ(UpperCase(CharText(code)), CharText(small ? code - 32 : code)) << code;
  }
}

TEST(UpperCaseTest, LeavesTheLettersAbove127Unchanged) {
  // Code page 437 does have capitals for some of these, such as \x8e for \x84, but the conversion
  // leaves them alone.
  const std::string accented = "\x84\x81\xa4\x8e\x9a\xa5\xe1";  // cp437 letters
  EXPECT_EQ(UpperCase(accented), accented);
}

TEST(TextLengthTest, CountsEveryByte) {
  EXPECT_EQ(TextLength(""), 0u);
  EXPECT_EQ(TextLength("yes"), 3u);
  EXPECT_EQ(TextLength(std::string("a\0b", 3)), 3u);
  EXPECT_EQ(TextLength(std::string(255, '\xdb')), 255u);
}

TEST(CharTextTest, GivesOneCharacterForEveryCode) {
  // Code 0 must give a text of length one that holds a NUL, not an empty text.
  EXPECT_EQ(CharText(0), std::string(1, '\0'));
  EXPECT_EQ(CharText(255), std::string(1, '\xff'));
  EXPECT_EQ(CharText(65), "A");
  EXPECT_EQ(CharText(219), "\xdb");
}

}  // namespace
}  // namespace lt::console
