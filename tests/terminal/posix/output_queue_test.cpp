// The output's pure parts: the rest of a sequence that a write stopped inside (cut at
// every byte of a real frame), which the hand-back writes first so that nothing shows,
// and the hand-back's bytes, with no CAN.
#include "terminal/posix/output_queue.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "terminal/ansi/ansi_renderer.hpp"

namespace lt::terminal {
namespace {

TEST(RestOfSequence, FinishesWhatTheCutFallsInsideOf) {
  struct Case {
    const char* name;
    std::string_view bytes;
    std::size_t cut;
    std::string_view rest;
  };
  const Case kCases[] = {
      {"at the start", "\x1b[31mA", 0, ""},
      {"between a sequence and a letter", "\x1b[31mA", 5, ""},
      {"at the end", "\x1b[31mA", 6, ""},
      {"after the ESC of a CSI", "\x1b[31mA", 1, "[31m"},
      {"inside a CSI's parameters", "A\x1b[12;34H", 6, "34H"},
      {"before a CSI's final byte", "\x1b[?2026h", 7, "h"},
      {"inside the second of two", "\x1b[H\x1b[?25l", 6, "25l"},
      {"inside a character set's designation", "\x1b(0qqq", 2, "0"},
      {"inside the keypad's mode", "\x1b=", 1, "="},
      {"inside a UTF-8 box line", "\xe2\x94\x80\xe2\x94\x80", 4, "\x94\x80"},
      {"inside a two-byte character", "a\xc3\xa9", 2, "\xa9"},
      {"inside an OSC ended by BEL", "\x1b]12;red\a", 3, "2;red\a"},
      {"inside an OSC ended by ST", "\x1b]112\x1b\\A", 6, "\\"},
      {"a bell and a text", "\aAB", 1, ""},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(RestOfSequence(c.bytes, c.cut), c.rest) << c.name;
  }
}

// The frames of a real screen, cut at every byte: the cut and its rest always make a
// stretch that ends where a sequence or character ends, never inside one.
TEST(RestOfSequence, EveryCutOfAFrameEndsOnASequencesEnd) {
  pc::TextScreen screen;
  for (int row = 1; row <= pc::kRows; ++row) {
    for (int column = 1; column <= pc::kColumns; ++column) {
      screen.Put(row, column,
                 pc::Cell{static_cast<std::uint8_t>((row * 31 + column * 7) % 256),
                          static_cast<std::uint8_t>((row + column) % 128)});
    }
  }
  AnsiRenderer renderer;
  const std::string frame = renderer.Frame(screen);
  ASSERT_GT(frame.size(), 4000u);
  for (std::size_t cut = 0; cut <= frame.size(); ++cut) {
    const std::string_view rest = RestOfSequence(frame, cut);
    const std::size_t end = cut + rest.size();
    ASSERT_LE(end, frame.size());
    EXPECT_EQ(RestOfSequence(frame, end), "") << "cut at " << cut;
    ASSERT_LE(rest.size(), 16u) << "cut at " << cut;
  }
}

TEST(HandBackBytes, ModesKeypadPopAndParkingWithoutACan) {
  const std::string modes = AnsiRenderer().HandBackModes();
  struct Case {
    int parkRow;
    bool popping;
    std::string expected;
  };
  const Case kCases[] = {
      {0, false, modes + "\x1b>"},
      {0, true, modes + "\x1b>\x1b[<u"},
      {25, false, modes + "\x1b>\x1b[25;1H\r\n"},
      {18, true, modes + "\x1b>\x1b[<u\x1b[18;1H\r\n"},
  };
  for (const Case& c : kCases) {
    const std::string bytes = HandBackBytes(modes, c.parkRow, c.popping);
    EXPECT_EQ(bytes, c.expected) << c.parkRow << " " << c.popping;
    EXPECT_EQ(bytes.find('\x18'), std::string::npos);
  }
}

}  // namespace
}  // namespace lt::terminal
