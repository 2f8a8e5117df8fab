// Compiled terminfo entries written byte by byte: six little-endian 16-bit numbers, the
// names and their NUL, one byte per boolean (bce among them), and the padding to an
// even offset.
#include "tests/support/terminfo_entry.hpp"

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace lt::testing {
namespace {

// Splits the value by hand, low byte first, so the result is the same on any host. The magic 0432
// (0x011A) goes out as 1A 01, and 01036 (0x021E) as 1E 02.
void AppendShort(std::string& out, int value) {
  const auto bits = static_cast<std::uint16_t>(value);
  out.push_back(static_cast<char>(bits & 0xFF));
  out.push_back(static_cast<char>(bits >> 8));
}

// Zero-based, so the 29th boolean; an entry with 28 booleans or fewer leaves bce out even when it
// is asked for.
constexpr int kBceIndex = 28;

}  // namespace

std::string CompiledTerminfo(const TerminfoEntry& entry) {
  std::string out;
  const int namesSize = static_cast<int>(entry.names.size()) + 1;
  for (const int value : {entry.wideNumbers ? 01036 : 0432, namesSize, entry.booleans, 0, 0, 0}) {
    AppendShort(out, value);
  }
  out += entry.names;
  out.push_back('\0');
  for (int i = 0; i < entry.booleans; ++i) {
    out.push_back(static_cast<char>(i == kBceIndex && entry.bce ? 1 : 0));
  }
  // The default entry takes 12 header bytes, 27 for the names with their NUL and 38 booleans: 77,
  // so one NUL makes it 78.
  if (out.size() % 2 != 0) out.push_back('\0');
  return out;
}

TerminfoFolder::TerminfoFolder() {
  char name[] = "/tmp/lt-terminfo-XXXXXX";
  // mkdtemp writes the real name over the X's, which is why the template is a writable array.
  if (mkdtemp(name) == nullptr) throw std::runtime_error("mkdtemp");
  path_ = name;
}

TerminfoFolder::~TerminfoFolder() {
  // Taking the error code keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void TerminfoFolder::Add(std::string_view name, std::string_view bytes, bool hexadecimal) {
  constexpr char kHex[] = "0123456789abcdef";
  // An empty name throws here, before anything is created. The unsigned type keeps the shift below
  // within the digit table.
  const auto first = static_cast<unsigned char>(name.at(0));
  const std::string sub =
      hexadecimal ? std::string{kHex[first >> 4], kHex[first & 15]} : std::string(1, name[0]);
  std::filesystem::create_directories(path_ + "/" + sub);
  std::ofstream(path_ + "/" + sub + "/" + std::string(name), std::ios::binary) << bytes;
}

}  // namespace lt::testing
