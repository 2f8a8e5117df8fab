// Fuzz target of the terminfo reader: an arbitrary TERM name, folder list and entry.
// Checks that the bce flag is read only from the bytes where it lies (the same answer
// for the entry cut just after the flag and for the entry with anything after it, none
// for one cut before it, true only where the flag's byte is 1), that the search asks
// for no more than an entry can need, in the folders listed and in their order, never
// for a name that could leave them, and that the answer is the first readable entry's.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/ansi/background_erase.hpp"

namespace {

using lt::terminal::EntryHasBackgroundErase;

constexpr std::size_t kHeaderSize = 12;
constexpr std::size_t kBceIndex = 28;
// The most a reader needs of an entry: the header, names of up to 32767 bytes and the
// booleans as far as bce.
constexpr std::size_t kMostRead = kHeaderSize + 32767 + kBceIndex + 1;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "terminfo reader invariant broken: %s\n", what);
  std::abort();
}

void Check(bool ok, const char* what) {
  if (!ok) Fail(what);
}

int ShortAt(std::string_view bytes, std::size_t at) {
  const auto value = static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[at]) |
                                                (static_cast<std::uint8_t>(bytes[at + 1]) << 8));
  return static_cast<std::int16_t>(value);
}

// Where the entry's bytes that decide end, when the header says it: the booleans up to
// bce (or all of them, when fewer) after the names.
std::optional<std::size_t> DecidingEnd(std::string_view entry) {
  if (entry.size() < kHeaderSize) return std::nullopt;
  const int names = ShortAt(entry, 2);
  const int booleans = ShortAt(entry, 4);
  if (names <= 0 || booleans < 0) return std::nullopt;
  const std::size_t counted =
      std::min<std::size_t>(static_cast<std::size_t>(booleans), kBceIndex + 1);
  return kHeaderSize + static_cast<std::size_t>(names) + counted;
}

void CheckEntry(const std::string& entry) {
  const std::optional<bool> bce = EntryHasBackgroundErase(entry);
  const std::optional<std::size_t> end = DecidingEnd(entry);
  if (!end) {
    Check(!bce, "an answer from an entry whose header says nothing");
    return;
  }
  if (entry.size() < *end) {
    Check(!bce, "an answer from an entry cut before the flag");
    return;
  }
  // The bytes after the deciding ones change nothing, whatever they are.
  Check(EntryHasBackgroundErase(entry.substr(0, *end)) == bce, "the tail changed the answer");
  Check(EntryHasBackgroundErase(entry + std::string(7, '\x01')) == bce,
        "more bytes changed the answer");
  if (bce == true) {
    Check(ShortAt(entry, 4) > static_cast<int>(kBceIndex) && entry[*end - 1] == 1,
          "bce without its byte set");
  }
  // Only the two magics make an entry; flipped, one is no longer one.
  const int magic = ShortAt(entry, 0);
  if (magic != 0432 && magic != 01036) {
    Check(!bce, "an entry of another magic");
  } else {
    std::string other = entry;
    other[0] = static_cast<char>(other[0] ^ 0x40);
    Check(!EntryHasBackgroundErase(other), "an entry of another magic");
  }
}

// The environment of the search: TERMINFO and TERMINFO_DIRS from the input, no HOME.
struct Search {
  std::string name;
  std::string terminfo;
  std::string dirs;
  std::string entry;
};

void CheckSearch(const Search& search) {
  const auto variable = [&search](const char* name) -> const char* {
    const std::string_view n = name;
    if (n == "TERMINFO") return search.terminfo.c_str();
    if (n == "TERMINFO_DIRS") return search.dirs.c_str();
    return nullptr;
  };
  const std::vector<std::string> folders = lt::terminal::TerminfoDirectories(variable);
  std::vector<std::string> asked;
  // Every file holds the entry from the input, but those whose path is odd in length,
  // which cannot be read: the first readable one that answers decides.
  const auto fileStart = [&](const std::string& path,
                             std::size_t most) -> std::optional<std::string> {
    Check(most <= kMostRead, "a read larger than an entry can need");
    asked.push_back(path);
    if (path.size() % 2 != 0) return std::nullopt;
    return search.entry.substr(0, most);
  };
  const std::optional<bool> bce =
      lt::terminal::TerminfoBackgroundErase(search.name, variable, fileStart);
  const bool leaves = search.name.empty() || search.name.find('/') != std::string::npos ||
                      search.name == "." || search.name == "..";
  if (leaves) {
    Check(asked.empty() && !bce, "a name that could leave its folder was looked for");
    return;
  }
  // The paths to be asked, in order: in each folder the first letter's subfolder, then
  // the two hexadecimal digits' one; the search ends at the first readable entry that
  // answers.
  constexpr char kHex[] = "0123456789abcdef";
  const auto first = static_cast<std::uint8_t>(search.name[0]);
  const std::string subfolders[] = {std::string(1, search.name[0]),
                                    std::string{kHex[first >> 4], kHex[first & 15]}};
  const std::optional<bool> answer = EntryHasBackgroundErase(search.entry.substr(0, kMostRead));
  std::vector<std::string> expected;
  std::optional<bool> expectedBce;
  for (const std::string& folder : folders) {
    for (const std::string& sub : subfolders) {
      if (expectedBce) break;
      expected.push_back(folder);
      expected.back().append("/").append(sub).append("/").append(search.name);
      if (expected.back().size() % 2 == 0) expectedBce = answer;
    }
  }
  Check(asked == expected, "not the folders in order, or not the name's paths in them");
  Check(bce == expectedBce, "not the first readable entry's answer");
}

}  // namespace

// Input: a byte n and n bytes of TERM; a byte m and m bytes of TERMINFO_DIRS; a byte k
// and k bytes of TERMINFO; the rest is the entry.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::size_t at = 0;
  const auto field = [&]() {
    if (at >= input.size()) return std::string();
    const std::size_t length =
        std::min<std::size_t>(static_cast<std::uint8_t>(input[at]), input.size() - at - 1);
    std::string value(input.substr(at + 1, length));
    at += 1 + length;
    return value;
  };
  Search search;
  search.name = field();
  search.dirs = field();
  search.terminfo = field();
  search.entry = std::string(input.substr(std::min(at, input.size())));
  for (std::string* text : {&search.name, &search.dirs, &search.terminfo}) {
    text->erase(std::remove(text->begin(), text->end(), '\0'), text->end());  // C strings
  }
  CheckEntry(search.entry);
  CheckSearch(search);
  return 0;
}
