// The day read from a screen's cells: the label's characters, then the number in the
// free format the game prints it in (a space or a minus sign, then digits).
#include "web/resume_watch.hpp"

#include <string_view>

namespace lt::web {

std::optional<int> DayShown(const pc::TextScreen& screen) {
  constexpr std::string_view kLabel = "Day = ";
  constexpr int kMaxDigits = 6;
  for (int row = 1; row <= pc::kRows; ++row) {
    for (int column = 1; column + static_cast<int>(kLabel.size()) <= pc::kColumns; ++column) {
      bool label = true;
      for (std::size_t i = 0; i < kLabel.size() && label; ++i) {
        label = screen.At(row, column + static_cast<int>(i)).code ==
                static_cast<std::uint8_t>(kLabel[i]);
      }
      if (!label) continue;
      int at = column + static_cast<int>(kLabel.size());
      const auto code = [&](int c) { return c <= pc::kColumns ? screen.At(row, c).code : 0; };
      bool negative = false;
      if (code(at) == ' ' || code(at) == '-') negative = code(at++) == '-';
      int day = 0;
      int digits = 0;
      while (digits < kMaxDigits && code(at) >= '0' && code(at) <= '9') {
        day = day * 10 + (code(at++) - '0');
        ++digits;
      }
      if (digits == 0) return std::nullopt;
      return negative ? -day : day;
    }
  }
  return std::nullopt;
}

void ResumeWatch::Present(const pc::TextScreen& screen) {
  if (journal_.Replaying()) {
    if (const std::optional<int> day = DayShown(screen)) day_ = *day;
  }
  journal_.Present(screen);
}

}  // namespace lt::web
