// Whether the terminal erases in the current background: the bce flag read from
// compiled entries the test writes (both magics, entries with few booleans, short,
// cut-short and malformed entries, the hexadecimal folder form), the order of the
// folders searched, and tmux and kitty decided apart.
#include "terminal/ansi/background_erase.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "tests/support/terminfo_entry.hpp"

namespace lt::terminal {
namespace {

using testing::CompiledTerminfo;
using testing::TerminfoEntry;
using testing::TerminfoFolder;
using Variables = std::map<std::string, std::string>;

// The start of a file read from the disk, as the POSIX backend's reader does.
std::optional<std::string> FromDisk(const std::string& path, std::size_t most) {
  std::ifstream file(path, std::ios::binary);
  // No value means the file can't be opened, which differs from an empty file: that one gives an
  // empty string.
  if (!file) return std::nullopt;
  std::string bytes(most, '\0');
  // A file shorter than the limit ends this read early and sets the stream's fail bits; that is
  // expected, and gcount() still tells how many bytes came.
  file.read(bytes.data(), static_cast<std::streamsize>(most));
  // Cuts the buffer to what was read: a 10-byte file read with a limit of 4096 gives 10 bytes.
  // Left in, the zero padding could pass for clear flags in an entry that is cut short.
  bytes.resize(static_cast<std::size_t>(file.gcount()));
  return bytes;
}

// The result refers to the map and hands out pointers into its strings, so the map must outlive it
// and stay unchanged while they are used. A temporary map, as in From({}), lasts only to the end
// of the full expression.
EnvironmentVariable From(const Variables& variables) {
  return [&variables](const char* name) -> const char* {
    const auto it = variables.find(name);
    // Like getenv, an unset variable gives null and one set to nothing gives "", so the cases can
    // tell the two apart.
    return it == variables.end() ? nullptr : it->second.c_str();
  };
}

TEST(EntryHasBackgroundErase, ReadsTheFlagOnlyWhereTheEntryHoldsIt) {
  // The offsets below come from this entry: a 12-byte header, then 15 bytes of names (14
  // characters and a NUL), then one byte for each boolean. The flag is boolean 28 counted from 0,
  // so it lies at byte 12 + 15 + 28 = 55; the first 55 bytes just miss it and the first 56 just
  // hold it.
  const std::string withBce = CompiledTerminfo({"xterm|an xterm", 38, true, false});
  struct Case {
    const char* name;
    std::string bytes;
    // No value means the bytes can't be read as an entry; false means a sound entry that lacks the
    // flag or has it clear.
    std::optional<bool> bce;
  };
  const Case kCases[] = {
      {"the flag set", withBce, true},
      {"the flag clear", CompiledTerminfo({"screen|a screen", 38, false, false}), false},
      {"the 32-bit numbers' magic", CompiledTerminfo({"kitty", 38, true, true}), true},
      {"exactly 29 booleans", CompiledTerminfo({"vt", 29, true, false}), true},
      {"28 booleans: no room for bce", CompiledTerminfo({"vt", 28, false, false}), false},
      {"no booleans", CompiledTerminfo({"dumb", 0, false, false}), false},
      {"cut short before the flag", withBce.substr(0, 12 + 15 + 28), std::nullopt},
      {"ending just after the flag", withBce.substr(0, 12 + 15 + 29), true},
      {"a short entry cut short", CompiledTerminfo({"vt", 20, false, false}).substr(0, 12 + 3 + 19),
       std::nullopt},
      {"the header alone", withBce.substr(0, 12), std::nullopt},
      {"shorter than a header", withBce.substr(0, 11), std::nullopt},
      {"empty", "", std::nullopt},
      {"another magic", "\x1a\x02" + withBce.substr(2), std::nullopt},
      {"the magic byte-swapped", "\x01\x1a" + withBce.substr(2), std::nullopt},
      {"a negative size of the names", withBce.substr(0, 2) + "\xf0\xff" + withBce.substr(4),
       std::nullopt},
      {"a size of the names beyond the file", withBce.substr(0, 2) + "\xff\x7f" + withBce.substr(4),
       std::nullopt},
      {"a cancelled flag (-2)",
       [&] {
         std::string bytes = withBce;
         // As a signed byte 0xFE is -2, so a test for nonzero would wrongly take the flag as set.
         bytes[12 + 15 + 28] = '\xfe';
         return bytes;
       }(),
       false},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(EntryHasBackgroundErase(c.bytes), c.bce) << c.name;
  }
}

TEST(TerminfoDirectories, InTheOrderTheyAreSearched) {
  // "/a::/b:" splits into "/a", "", "/b" and "", and each empty part stands for
  // /usr/share/terminfo. With the fixed folders at the end that one is listed three times, since
  // duplicates are kept.
  const Variables variables = {
      {"TERMINFO", "/t"}, {"HOME", "/home/p"}, {"TERMINFO_DIRS", "/a::/b:"}};
  EXPECT_EQ(TerminfoDirectories(From(variables)),
            (std::vector<std::string>{"/t", "/home/p/.terminfo", "/a", "/usr/share/terminfo", "/b",
                                      "/usr/share/terminfo", "/etc/terminfo", "/lib/terminfo",
                                      "/usr/share/terminfo"}));
  // Without HOME there is no .terminfo folder in the list at all.
  EXPECT_EQ(TerminfoDirectories(From({})),
            (std::vector<std::string>{"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"}));
}

TEST(TerminfoBackgroundErase, TheFirstReadableEntryDecides) {
  TerminfoFolder first;
  TerminfoFolder listed;
  first.Add("broken", "not an entry");
  listed.Add("broken", CompiledTerminfo({"broken", 38, true, false}));
  // The two folders hold opposite flags under this name, so the result shows which of them
  // decided.
  first.Add("xterm-new", CompiledTerminfo({"xterm-new", 38, false, false}));
  listed.Add("xterm-new", CompiledTerminfo({"xterm-new", 38, true, false}));
  // The last argument stores the entry in the folder named by its first letter's code in
  // hexadecimal, 68 for 'h'.
  listed.Add("hexed", CompiledTerminfo({"hexed", 38, true, false}), true);
  listed.Add("only-listed", CompiledTerminfo({"only-listed", 38, true, false}));
  // The system's own folders are still searched last, so a name expected to give no value must not
  // exist on the machine either.
  const Variables variables = {{"TERMINFO", first.Path()},
                               {"HOME", "/nonexistent"},
                               {"TERMINFO_DIRS", "/nonexistent:" + listed.Path()}};
  struct Case {
    const char* name;
    std::optional<bool> bce;
  };
  const Case kCases[] = {
      {"xterm-new", false},   // $TERMINFO before $TERMINFO_DIRS
      {"broken", true},       // a file that is no entry: the search goes on
      {"hexed", true},        // the 68/hexed form
      {"only-listed", true},  // found in the second listed folder
      {"missing-entirely", std::nullopt},
      {"../only-listed", std::nullopt},  // a name never leaves its folder
      {"", std::nullopt},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(TerminfoBackgroundErase(c.name, From(variables), FromDisk), c.bce) << c.name;
  }
}

TEST(ErasesInCurrentBackground, TmuxAndKittyAreKnownAndOtherwiseTheEntryDecides) {
  TerminfoFolder folder;
  folder.Add("xterm-256color", CompiledTerminfo({"xterm-256color", 38, true, false}));
  // 37 booleans still reach past index 28, so false here comes from a clear flag and not from a
  // short entry.
  folder.Add("screen-256color", CompiledTerminfo({"screen-256color", 37, false, false}));
  folder.Add("tmux-256color", CompiledTerminfo({"tmux-256color", 37, false, false}));
  // Written without the flag, so a true result can come only from recognising the terminal, not
  // from its entry.
  folder.Add("xterm-kitty", CompiledTerminfo({"xterm-kitty", 38, false, false}));
  struct Case {
    const char* name;
    Variables variables;
    bool erases;
  };
  // STY outweighs TMUX: with both set, the entry decides again.
  const Case kCases[] = {
      {"an entry with bce", {{"TERM", "xterm-256color"}}, true},
      {"an entry without", {{"TERM", "screen-256color"}}, false},
      {"an unknown terminal", {{"TERM", "no-such-terminal"}}, false},
      {"no TERM", {}, false},
      {"tmux, whose entry has no bce",
       {{"TERM", "tmux-256color"}, {"TMUX", "/tmp/tmux-0/default,1,0"}},
       true},
      {"tmux with screen's entry", {{"TERM", "screen-256color"}, {"TMUX", "/tmp/t,1,0"}}, true},
      {"screen inside tmux",
       {{"TERM", "screen-256color"}, {"TMUX", "/tmp/t,1,0"}, {"STY", "1.pts"}},
       false},
      {"an empty TMUX", {{"TERM", "screen-256color"}, {"TMUX", ""}}, false},
      {"kitty, whose entry has no bce", {{"TERM", "xterm-kitty"}}, true},
  };
  for (const Case& c : kCases) {
    Variables variables = c.variables;
    // TERMINFO is searched first, so these entries win over any the machine has under the same
    // names.
    variables["TERMINFO"] = folder.Path();
    variables["HOME"] = "/nonexistent";
    EXPECT_EQ(ErasesInCurrentBackground(From(variables), FromDisk), c.erases) << c.name;
  }
}

}  // namespace
}  // namespace lt::terminal
