// The compiled terminfo format read as far as the bce flag, from the file's start
// through a reader it is given: a header of six little-endian 16-bit numbers (magic,
// size of the names, number of booleans, ...), the names, then one byte per boolean,
// every offset checked against the bytes read; the terminfo folders searched in order;
// and tmux ($TMUX without $STY) and kitty decided apart.
#include "terminal/ansi/background_erase.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace lt::terminal {
namespace {

constexpr int kLegacyMagic = 0432;
constexpr int kWideNumbersMagic = 01036;  // the same header; numbers of 32 bits
constexpr std::size_t kHeaderSize = 12;
constexpr int kBceIndex = 28;  // bw am xsb xhp xenl eo gn hc km hs in da db mir msgr os
                               // eslok xt hz ul xon nxon mc5i chts nrrmc npc ndscr ccc bce

int ShortAt(std::string_view bytes, std::size_t offset) {
  const auto low = static_cast<std::uint8_t>(bytes[offset]);
  const auto high = static_cast<std::uint8_t>(bytes[offset + 1]);
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (high << 8)));
}

std::string_view Value(const EnvironmentVariable& variable, const char* name) {
  const char* value = variable(name);
  return value == nullptr ? std::string_view{} : std::string_view{value};
}

// The entry's bytes as far as the bce flag can lie: the header, names of at most 32767
// bytes and the booleans up to bce, in one read of the file (one open, checked once).
// Nothing when the file cannot be read.
std::optional<std::string> ReadEntry(const std::string& path, const FileStart& fileStart) {
  constexpr std::size_t kMostNames = 32767;  // the size of the names is a 16-bit number
  return fileStart(path, kHeaderSize + kMostNames + static_cast<std::size_t>(kBceIndex) + 1);
}

}  // namespace

std::optional<bool> EntryHasBackgroundErase(std::string_view entry) {
  if (entry.size() < kHeaderSize) return std::nullopt;
  const int magic = ShortAt(entry, 0);
  if (magic != kLegacyMagic && magic != kWideNumbersMagic) return std::nullopt;
  const int namesSize = ShortAt(entry, 2);
  const int booleans = ShortAt(entry, 4);
  if (namesSize <= 0 || booleans < 0) return std::nullopt;
  const std::size_t booleansAt = kHeaderSize + static_cast<std::size_t>(namesSize);
  const int needed = std::min(booleans, kBceIndex + 1);  // the booleans up to bce
  if (booleansAt + static_cast<std::size_t>(needed) > entry.size()) return std::nullopt;
  if (booleans <= kBceIndex) return false;    // an older or shorter entry: no bce
  return entry[booleansAt + kBceIndex] == 1;  // 0 absent, -2 cancelled
}

std::vector<std::string> TerminfoDirectories(const EnvironmentVariable& variable) {
  std::vector<std::string> directories;
  const auto add = [&directories](std::string_view directory) {
    if (!directory.empty()) directories.emplace_back(directory);
  };
  add(Value(variable, "TERMINFO"));
  const std::string_view home = Value(variable, "HOME");
  if (!home.empty()) add(std::string(home) + "/.terminfo");
  const std::string_view list = Value(variable, "TERMINFO_DIRS");
  for (std::size_t from = 0; !list.empty() && from <= list.size();) {
    const std::size_t colon = std::min(list.find(':', from), list.size());
    const std::string_view directory = list.substr(from, colon - from);
    add(directory.empty() ? std::string_view{"/usr/share/terminfo"} : directory);
    from = colon + 1;
  }
  for (const char* system : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"}) {
    add(system);
  }
  return directories;
}

std::optional<bool> TerminfoBackgroundErase(std::string_view name,
                                            const EnvironmentVariable& variable,
                                            const FileStart& fileStart) {
  if (name.empty() || name.find('/') != std::string_view::npos || name == "." || name == "..") {
    return std::nullopt;
  }
  constexpr char kHex[] = "0123456789abcdef";
  const auto first = static_cast<std::uint8_t>(name[0]);
  const std::string letter(1, name[0]);
  const std::string hex{kHex[first >> 4], kHex[first & 15]};
  for (const std::string& directory : TerminfoDirectories(variable)) {
    for (const std::string& sub : {letter, hex}) {
      std::string path = directory;
      path.append("/").append(sub).append("/").append(name);
      const auto bytes = ReadEntry(path, fileStart);
      if (!bytes) continue;
      if (const auto bce = EntryHasBackgroundErase(*bytes)) return bce;
    }
  }
  return std::nullopt;
}

bool ErasesInCurrentBackground(const EnvironmentVariable& variable, const FileStart& fileStart) {
  if (!Value(variable, "TMUX").empty() && variable("STY") == nullptr) return true;
  const std::string_view term = Value(variable, "TERM");
  if (term == "xterm-kitty") return true;
  return TerminfoBackgroundErase(term, variable, fileStart).value_or(false);
}

}  // namespace lt::terminal
