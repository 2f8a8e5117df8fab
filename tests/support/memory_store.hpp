// A journal store in memory for the tests, the benchmarks and the fuzz targets: the
// bytes appended, the number of writes and syncs, and failures on request.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "terminal/journal/journal_terminal.hpp"

namespace lt::testing {

class MemoryStore final : public terminal::journal::JournalStore {
 public:
  bool Append(std::span<const std::uint8_t> data) override {
    ++appends;
    if (failWritesFrom != 0 && appends >= failWritesFrom) return false;
    bytes.insert(bytes.end(), data.begin(), data.end());
    sizes.push_back(bytes.size());
    if (onAppend) onAppend();
    return true;
  }
  bool Sync() override {
    if (syncs++ == 0) appendsAtFirstSync = appends;
    return !failSyncs;
  }
  std::string Failure() const override { return "No space left on device"; }

  std::vector<std::uint8_t> bytes;
  std::vector<std::size_t> sizes;  // the size after each write
  std::size_t appends = 0;
  std::size_t syncs = 0;
  std::size_t appendsAtFirstSync = 0;
  std::size_t failWritesFrom = 0;  // the first write that fails (1-based); 0: none
  bool failSyncs = false;
  std::function<void()> onAppend;  // after each write that went in
};

}  // namespace lt::testing
