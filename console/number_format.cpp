// The digits of the free format and the number templates, made by our own code from the
// exact stored single through its 16-significant-digit decimal form.
//
// How the digits are made (our own code, no printf/iostream/to_chars):
//  1. A finite single is m * 2^e with m < 2^24. For e >= 0 the value is the integer
//     m * 2^e; for e < 0 it is (m * 5^k) / 10^k with k = -e. Either way the exact value
//     is an integer N, written out in full in decimal, times 10^-k. N fits in 64 bits
//     for most game values; otherwise a small base-10^9 bignum (at most 13 limbs:
//     2^24 * 5^149 has 112 digits) does the multiplications.
//  2. The full digit string is rounded to 16 significant digits, to the nearest. An
//     exact tie (the dropped part is exactly a 5 at the 17th digit followed by nothing
//     but zeros) goes to the even 16th digit (round half to even, as IEEE and the C
//     library's correctly rounded conversions do). Such ties exist: 100001 / 65536 is
//     exactly 1.5258941650390625 (17 digits) and gives 1.525894165039062.
//  3. Trailing zeros are dropped: the 16-digit form the formats start from.
//
// Values the game never holds (see number_format.hpp): a NaN is formatted as 0 and an
// infinity as the largest finite single of its sign, the values ToSingle (single.hpp)
// would have stored; negative zero is zero (it is not a negative value), so it prints
// exactly as +0 does.
#include "console/number_format.hpp"

#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace lt::console {
namespace {

using Count = std::ptrdiff_t;  // template positions, digit positions, exponents

// ---------------------------------------------------------------------------------
// Exact decimal expansion.

// The sign, the 16-digit significand (no trailing zeros) and its point position:
// value = 0.d1 d2 ... dn * 10^point. Zero has n == 0 here (the public form says "0").
struct Sixteen {
  char digit[16] = {};
  int count = 0;
  int point = 0;
  bool negative = false;
};

// Replaces the values the game never produces by those that storing them would give.
float Sanitize(float value) {
  std::uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  if ((bits & 0x7F800000u) != 0x7F800000u) return value;  // finite
  if ((bits & 0x007FFFFFu) != 0) return 0.0f;             // NaN
  return (bits & 0x80000000u) != 0 ? -FLT_MAX : FLT_MAX;  // an infinity
}

// A non-negative integer in base 10^9, least significant limb first.
class BigNumber {
 public:
  explicit BigNumber(std::uint32_t value) {
    limb_[0] = value % kBase;
    limb_[1] = value / kBase;
    count_ = limb_[1] != 0 ? 2 : 1;
  }

  void MultiplyBy(std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (int i = 0; i < count_; ++i) {
      const std::uint64_t product = std::uint64_t{limb_[i]} * factor + carry;
      limb_[i] = static_cast<std::uint32_t>(product % kBase);
      carry = product / kBase;
    }
    while (carry != 0 && count_ < kLimbs) {
      limb_[count_++] = static_cast<std::uint32_t>(carry % kBase);
      carry /= kBase;
    }
  }

  // Writes all the decimal digits (no leading zeros) to out; returns their number.
  int WriteDigits(char* out) const {
    int length = 0;
    char group[9];
    std::uint32_t top = limb_[count_ - 1];
    int n = 0;
    do {
      group[n++] = static_cast<char>('0' + top % 10);
      top /= 10;
    } while (top != 0);
    while (n > 0) out[length++] = group[--n];
    for (int i = count_ - 2; i >= 0; --i) {
      std::uint32_t part = limb_[i];
      for (int j = 8; j >= 0; --j) {
        out[length + j] = static_cast<char>('0' + part % 10);
        part /= 10;
      }
      length += 9;
    }
    return length;
  }

  static constexpr int kMaxDigits = 16 * 9;

 private:
  static constexpr std::uint32_t kBase = 1000000000u;
  static constexpr int kLimbs = 16;
  std::uint32_t limb_[kLimbs] = {};
  int count_ = 1;
};

int WriteDigits(std::uint64_t value, char* out) {
  char reversed[20];
  int n = 0;
  do {
    reversed[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  for (int i = 0; i < n; ++i) out[i] = reversed[n - 1 - i];
  return n;
}

Sixteen SixteenOf(float raw) {
  const float value = Sanitize(raw);
  std::uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  Sixteen result;
  const auto biased = static_cast<int>((bits >> 23) & 0xFFu);
  std::uint32_t m = bits & 0x007FFFFFu;
  int e = -149;  // a subnormal: m * 2^-149
  if (biased != 0) {
    m |= 0x00800000u;
    e = biased - 150;
  }
  if (m == 0) return result;  // +0 and -0: zero, not negative
  result.negative = (bits & 0x80000000u) != 0;
  while (e < 0 && (m & 1u) == 0) {  // fewer powers of five to multiply in
    m >>= 1;
    ++e;
  }

  // Exact value = N * 10^-scale, N written out in full.
  char full[BigNumber::kMaxDigits];
  int length = 0;
  int scale = 0;
  if (e >= 0) {
    if (e <= 40) {  // m < 2^24, so m * 2^40 < 2^64
      length = WriteDigits(std::uint64_t{m} << e, full);
    } else {
      BigNumber n(m);
      int left = e;
      for (; left >= 31; left -= 31) n.MultiplyBy(1u << 31);
      if (left > 0) n.MultiplyBy(1u << left);
      length = n.WriteDigits(full);
    }
  } else {
    scale = -e;
    if (scale <= 17) {  // 5^17 * 2^24 < 2^64
      std::uint64_t n = m;
      for (int i = 0; i < scale; ++i) n *= 5;
      length = WriteDigits(n, full);
    } else {
      BigNumber n(m);
      int left = scale;
      for (; left >= 13; left -= 13) n.MultiplyBy(1220703125u);  // 5^13
      std::uint32_t rest = 1;
      for (; left > 0; --left) rest *= 5;
      n.MultiplyBy(rest);
      length = n.WriteDigits(full);
    }
  }
  result.point = length - scale;

  // Nearest 16-digit decimal; an exact tie goes to the even digit.
  int kept = length < 16 ? length : 16;
  std::memcpy(result.digit, full, static_cast<std::size_t>(kept));
  if (length > 16) {
    bool up = full[16] > '5';
    if (full[16] == '5') {
      bool beyond = false;
      for (int i = 17; i < length && !beyond; ++i) beyond = full[i] != '0';
      up = beyond || ((result.digit[15] - '0') % 2 != 0);
    }
    if (up) {
      int i = 15;
      while (i >= 0 && result.digit[i] == '9') result.digit[i--] = '0';
      if (i >= 0) {
        ++result.digit[i];
      } else {  // 9999999999999999 + 1: one digit more before the point
        result.digit[0] = '1';
        ++result.point;
      }
    }
  }
  while (kept > 1 && result.digit[kept - 1] == '0') --kept;
  result.count = kept;
  return result;
}

// ---------------------------------------------------------------------------------
// Rounding the 16-digit form to fewer digits: "5 or more rounds up", away from zero.

// The first `keep` significant digits of a value, rounded at the first dropped one.
// Digit i (from 0) has the place 10^(point - 1 - i); digits past `count` are zeros.
struct Kept {
  char digit[17] = {};
  int count = 0;
  int point = 0;
  bool zero = true;

  char At(Count i) const { return i >= 0 && i < count ? digit[i] : '0'; }
};

Kept KeepDigits(const Sixteen& form, Count keep) {
  Kept kept;
  if (form.count == 0 || keep < 0) return kept;  // zero, or every shown digit a zero
  const int length = keep < form.count ? static_cast<int>(keep) : form.count;
  std::memcpy(kept.digit, form.digit, static_cast<std::size_t>(length));
  kept.count = length;
  kept.point = form.point;
  if (keep < form.count && form.digit[keep] >= '5') {
    int i = length - 1;
    while (i >= 0 && kept.digit[i] == '9') kept.digit[i--] = '0';
    if (i >= 0) {
      ++kept.digit[i];
    } else {  // all nines (or nothing kept): 1 followed by zeros, one place higher
      kept.digit[0] = '1';
      for (int j = 1; j <= length; ++j) kept.digit[j] = '0';
      kept.count = length + 1;
      ++kept.point;
    }
  }
  kept.zero = kept.count == 0;
  if (kept.zero) kept.point = 0;  // a value that becomes zero has P = 0
  return kept;
}

void AppendExponent(std::string& out, Count exponent) {
  out += 'E';
  out += exponent < 0 ? '-' : '+';
  auto magnitude = static_cast<std::uint64_t>(exponent < 0 ? -exponent : exponent);
  char text[20];
  const int n = WriteDigits(magnitude, text);
  if (n < 2) out += '0';
  out.append(text, static_cast<std::size_t>(n));
}

// ---------------------------------------------------------------------------------
// Templates.

struct Field {
  std::string_view before;  // literal characters printed first
  std::string_view after;   // literal characters up to the next field
  Count integer = 0;        // I: positions before the point ('#' and ',')
  Count decimals = 0;       // D: '#' after the point
  bool point = false;
  bool commas = false;  // C
  bool found = false;
};

Field ReadTemplate(std::string_view pattern) {
  Field field;
  const std::size_t start = pattern.find('#');
  if (start == std::string_view::npos) {
    field.before = pattern;
    return field;
  }
  field.found = true;
  field.before = pattern.substr(0, start);
  std::size_t i = start;
  for (; i < pattern.size() && (pattern[i] == '#' || pattern[i] == ','); ++i) {
    ++field.integer;
    if (pattern[i] == ',') field.commas = true;
  }
  if (i < pattern.size() && pattern[i] == '.') {
    field.point = true;
    for (++i; i < pattern.size() && pattern[i] == '#'; ++i) ++field.decimals;
  }
  const std::size_t next = pattern.find('#', i);
  field.after = pattern.substr(i, next == std::string_view::npos ? pattern.size() - i : next - i);
  return field;
}

// Steps 5 and 6: the integer digits with their commas, then the point and D digits.
void AppendFixed(std::string& out, const Field& field, const Kept& kept) {
  const Count p = kept.point;
  for (Count i = 0; i < p; ++i) {
    out += kept.At(i);
    const Count left = p - 1 - i;
    if (field.commas && left > 0 && left % 3 == 0) out += ',';
  }
  if (field.point) {
    out += '.';
    for (Count j = 0; j < field.decimals; ++j) out += kept.At(p + j);  // At(<0) is '0'
  }
}

// Step 7: "%", a space or "-", M digits, "." and D digits, the exponent.
void AppendExponentForm(std::string& out, const Field& field, const Sixteen& form) {
  Count mantissa = field.integer - 1;
  if (mantissa == 0 && field.decimals == 0) mantissa = 1;
  const Kept kept = KeepDigits(form, mantissa + field.decimals);
  out += '%';
  out += form.negative ? '-' : ' ';
  for (Count i = 0; i < mantissa; ++i) out += kept.At(i);
  if (field.point) {
    out += '.';
    for (Count j = 0; j < field.decimals; ++j) out += kept.At(mantissa + j);
  }
  AppendExponent(out, kept.point - mantissa);
}

}  // namespace

DecimalForm SixteenDigits(float value) {
  const Sixteen form = SixteenOf(value);
  DecimalForm result;
  if (form.count == 0) {
    result.digits = "0";
    return result;
  }
  result.digits.assign(form.digit, static_cast<std::size_t>(form.count));
  result.pointPosition = form.point;
  result.negative = form.negative;
  return result;
}

std::string FormatNumber(float value) {
  const Sixteen form = SixteenOf(value);
  std::string out;
  out.reserve(16);
  out += form.negative ? '-' : ' ';
  if (form.count == 0) {
    out += "0 ";
    return out;
  }
  Kept kept = KeepDigits(form, 7);
  while (kept.count > 1 && kept.digit[kept.count - 1] == '0') --kept.count;
  const int d = kept.count;
  const int p = kept.point;
  const int e = p - d;
  if (e >= -7 && e <= 7 && p <= 7) {
    if (p <= 0) {
      out += '.';
      out.append(static_cast<std::size_t>(-p), '0');
      out.append(kept.digit, static_cast<std::size_t>(d));
    } else if (p < d) {
      out.append(kept.digit, static_cast<std::size_t>(p));
      out += '.';
      out.append(kept.digit + p, static_cast<std::size_t>(d - p));
    } else {
      out.append(kept.digit, static_cast<std::size_t>(d));
      out.append(static_cast<std::size_t>(p - d), '0');
    }
  } else {
    out += kept.digit[0];
    if (d > 1) {
      out += '.';
      out.append(kept.digit + 1, static_cast<std::size_t>(d - 1));
    }
    AppendExponent(out, p - 1);
  }
  out += ' ';
  return out;
}

std::string FormatUsing(std::string_view pattern, float value) {
  const Field field = ReadTemplate(pattern);
  std::string out(field.before);
  if (!field.found) {  // no field to fill (never in the game): the free format follows
    out += FormatNumber(value);
    return out;
  }
  const Sixteen form = SixteenOf(value);
  const Kept kept = KeepDigits(form, Count{form.point} + field.decimals);
  const bool negative = form.negative;  // also when it has become zero
  const Count p = kept.point;
  Count width = p > 0 ? p : 0;
  if (field.commas && p > 0) width += (p - 1) / 3;
  if (negative) width += 1;

  out.reserve(out.size() + static_cast<std::size_t>(field.integer + field.decimals) + 8 +
              field.after.size());
  if (width <= field.integer) {
    const bool leadingZero = p <= 0 && width < field.integer;
    Count spaces = field.integer - width - (leadingZero ? 1 : 0);
    out.append(static_cast<std::size_t>(spaces), ' ');
    if (negative) out += '-';
    if (leadingZero) out += '0';
    AppendFixed(out, field, kept);
  } else if (width - field.integer <= 4) {
    out += '%';
    if (negative) out += '-';
    AppendFixed(out, field, kept);
  } else {
    AppendExponentForm(out, field, form);
  }
  out += field.after;
  return out;
}

}  // namespace lt::console
