// Whether the line feed is the keypad's Enter: from TERM, and from the secondary device
// attributes that each terminal measured here answered, decoded from its own bytes,
// with the keyboard protocol's detection left alone by them; and the decoder's line
// feed either way.
#include "terminal/ansi/terminal_kind.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "terminal/ansi/conventions.hpp"
#include "terminal/ansi/key_decoder.hpp"

namespace lt::terminal {
namespace {

TEST(TerminalKind, LineFeedIsEnterWhereTermNamesAlacritty) {
  struct Case {
    const char* term;
    bool isEnter;
  };
  const Case kCases[] = {{"alacritty", true},       {"alacritty-direct", true},
                         {"xterm-256color", false}, {"rxvt-unicode-256color", false},
                         {"tmux-256color", false},  {"", false}};
  for (const Case& c : kCases) {
    EXPECT_EQ(LineFeedIsEnter(c.term), c.isEnter) << c.term;
    const Conventions conventions = ConventionsOf([&](const char* name) -> const char* {
      return std::string(name) == "TERM" ? c.term : nullptr;
    });
    EXPECT_EQ(conventions.lineFeedIsEnter, c.isEnter) << c.term;
  }
}

// The answers as each terminal sent them, with TERM=xterm-256color or over ssh alike.
TEST(TerminalKind, LineFeedIsEnterWhereTheAnswerIsAlacrittys) {
  struct Case {
    const char* terminal;
    const char* answer;
    bool isEnter;
  };
  const Case kCases[] = {
      {"alacritty 0.11.0", "\x1b[>0;1700;1c", true},
      {"xterm 379", "\x1b[>41;379;0c", false},
      {"urxvt 9.30", "\x1b[>85;95;0c", false},
      {"mlterm 3.9.0", "\x1b[>24;279;0c", false},
      {"VTE (xfce4-terminal 1.0.4)", "\x1b[>65;7006;1c", false},
      {"konsole 22.12.3", "\x1b[>1;115;0c", false},
      {"zutty 0.14", "\x1b[>64;0;0c", false},
      {"kitty 0.26.5", "\x1b[>1;4000;26c", false},
      {"tmux 3.3a", "\x1b[>84;0;0c", false},
      {"GNU screen 4.09", "\x1b[>83;40900;0c", false},
  };
  for (const Case& c : kCases) {
    KeyDecoder decoder;
    for (const char b : std::string(c.answer)) decoder.Feed(static_cast<std::uint8_t>(b));
    EXPECT_TRUE(decoder.TakeEvents().empty()) << c.terminal;
    const std::vector<TerminalAnswer> answers = decoder.TakeAnswers();
    ASSERT_EQ(answers.size(), 1u) << c.terminal;
    EXPECT_EQ(answers[0].kind, TerminalAnswer::Kind::kSecondaryAttributes) << c.terminal;
    EXPECT_EQ(LineFeedIsEnter(answers[0]), c.isEnter) << c.terminal;
  }
  EXPECT_FALSE(LineFeedIsEnter(TerminalAnswer{TerminalAnswer::Kind::kDeviceAttributes}));
}

// The keyboard protocol's detection takes the secondary attributes for neither the
// flags nor the fence.
TEST(TerminalKind, TheSecondaryAttributesLeaveTheProtocolsDetectionAlone) {
  ProtocolDetection detection;
  detection.Asked(0);
  const TerminalAnswer attributes{TerminalAnswer::Kind::kSecondaryAttributes, 0, {0, 1700, 1}};
  EXPECT_FALSE(detection.Answered(attributes, 1));
  EXPECT_EQ(detection.CurrentState(), ProtocolDetection::State::kAsking);
}

TEST(TerminalKind, TheLineFeedIsCtrlEnterOrTheKeypadsEnter) {
  for (const bool isEnter : {false, true}) {
    KeyDecoder decoder;
    decoder.SetLineFeedIsEnter(isEnter);
    decoder.Feed(0x0A);
    const std::vector<pc::KeyEvent> expected =
        isEnter ? std::vector<pc::KeyEvent>{pc::Press(pc::scan::kEnter, true),
                                            pc::Release(pc::scan::kEnter, true)}
                : pc::Chord(pc::scan::kCtrl, pc::scan::kEnter);
    EXPECT_EQ(decoder.TakeEvents(), expected) << isEnter;
    decoder.Feed(0x0D);  // the main Enter stays itself
    EXPECT_EQ(decoder.TakeEvents(), (std::vector<pc::KeyEvent>{pc::Press(pc::scan::kEnter),
                                                               pc::Release(pc::scan::kEnter)}));
  }
}

}  // namespace
}  // namespace lt::terminal
