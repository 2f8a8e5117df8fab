// Compiled terminfo entries made by the tests themselves: a header, the names and the
// booleans (bce among them), no numbers or strings; and a folder of such entries laid
// out as the terminfo database is, removed again with the object.
#pragma once

#include <string>
#include <string_view>

namespace lt::testing {

struct TerminfoEntry {
  std::string names = "test|an entry of the tests";
  int booleans = 38;  // how many the entry has; bce is the 29th
  bool bce = false;
  bool wideNumbers = false;  // the 32-bit numbers' magic, 01036, instead of 0432
};

std::string CompiledTerminfo(const TerminfoEntry& entry);

class TerminfoFolder {
 public:
  TerminfoFolder();  // a new folder under /tmp
  ~TerminfoFolder();
  TerminfoFolder(const TerminfoFolder&) = delete;
  TerminfoFolder& operator=(const TerminfoFolder&) = delete;

  // The bytes as the entry `name`: in <first letter>/name, or with `hexadecimal` in
  // <the first letter's code in hexadecimal>/name.
  void Add(std::string_view name, std::string_view bytes, bool hexadecimal = false);
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace lt::testing
