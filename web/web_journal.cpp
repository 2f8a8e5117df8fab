// The page's journal functions called from C++ (implemented in web/library.js).
#include "web/web_journal.hpp"

extern "C" {
int lt_journal_size();
void lt_journal_read(std::uint8_t* out, int size);
int lt_journal_append(const std::uint8_t* bytes, int size);
void lt_journal_random(std::uint8_t* out, int size);
int lt_journal_failure(char* out, int size);
void lt_journal_news(int news, int day, const char* text, int length);
}

namespace lt::web {

std::vector<std::uint8_t> WebJournalStore::Saved() {
  // The page gives at most one byte more than a journal may hold, which Check refuses.
  const int size = lt_journal_size();
  if (size <= 0) return {};
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  lt_journal_read(bytes.data(), size);
  return bytes;
}

terminal::journal::GameId WebJournalStore::NewGameId() {
  terminal::journal::GameId id{};
  lt_journal_random(id.data(), static_cast<int>(id.size()));
  return id;
}

bool WebJournalStore::Append(std::span<const std::uint8_t> bytes) {
  return lt_journal_append(bytes.data(), static_cast<int>(bytes.size())) != 0;
}

std::string WebJournalStore::Failure() const {
  char text[160];
  const int length = lt_journal_failure(text, sizeof text);
  return length > 0 ? std::string(text, static_cast<std::size_t>(length))
                    : "the browser refused it";
}

void TellPage(JournalNews news, int day, std::string_view text) {
  lt_journal_news(static_cast<int>(news), day, text.data(), static_cast<int>(text.size()));
}

}  // namespace lt::web
