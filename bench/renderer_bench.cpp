// Bytes and time per frame of the terminal renderer for the three kinds of frame the
// game makes: a menu highlight that moves, a map step (the marker moves one cell and
// two digits of the position line change), and a whole new screen.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "pc/text_screen.hpp"
#include "terminal/ansi/ansi_renderer.hpp"

namespace {

using lt::pc::TextScreen;
using lt::terminal::AnsiRenderer;

void Print(TextScreen& s, int row, int column, std::string_view text, int fg, int bg) {
  s.SetColor(fg, bg);
  s.Locate(row, column);
  for (const char c : text) s.PutCharacter(static_cast<std::uint8_t>(c));
}

// A box of code page 437 lines.
void Box(TextScreen& s, int top, int left, int bottom, int right) {
  const auto width = static_cast<std::size_t>(right - left - 1);
  Print(s, top, left, "\xda" + std::string(width, '\xc4') + "\xbf", 7, 0);
  for (int r = top + 1; r < bottom; ++r) {
    Print(s, r, left, "\xb3", 7, 0);
    Print(s, r, right, "\xb3", 7, 0);
  }
  Print(s, bottom, left, "\xc0" + std::string(width, '\xc4') + "\xd9", 7, 0);
}

TextScreen MainScreen(int highlighted) {
  static constexpr const char* kMenu[] = {"1. Price List", "2. Buy",        "3. Sell", "4. Move",
                                          "5. Lunch Lady", "6. Piggy Bank", "7. Desk", "8. Quit"};
  TextScreen s;
  s.Clear();
  Box(s, 2, 25, 4, 54);
  Print(s, 3, 33, "Lockertrade", 4, 0);
  Print(s, 6, 36, "Day = 1", 4, 0);
  for (int i = 0; i < 8; ++i) {
    const bool on = i + 1 == highlighted;
    Print(s, 9 + i, 29, std::string(on ? "* " : "  ") + kMenu[i], on ? 0 : 7, on ? 7 : 0);
  }
  return s;
}

// The school map with the marker at (row 11, column) and its position line.
TextScreen MapScreen(int column) {
  TextScreen s;
  s.Clear();
  Box(s, 2, 5, 20, 75);
  Box(s, 4, 10, 8, 30);
  Box(s, 4, 50, 8, 70);
  Box(s, 14, 10, 18, 30);
  Print(s, 6, 16, "Bathroom", 7, 0);
  Print(s, 6, 56, "Office", 7, 0);
  Print(s, 16, 16, "Gym", 7, 0);
  Print(s, 11, column, "*", 7, 0);
  Print(s, 22, 10, "Col = " + std::to_string(column) + " Row = 11", 4, 0);
  return s;
}

// A price list: a different whole screen, so that every frame redraws most rows.
TextScreen PriceScreen() {
  TextScreen s;
  s.SetColor(7, 0);
  s.Clear();
  Print(s, 2, 30, "Prices for Day 1", 4, 0);
  for (int r = 4; r <= 22; ++r) {
    Print(s, r, 3, "Item " + std::to_string(r) + " ........................ $ 12345.67   x 100", 7,
          0);
  }
  return s;
}

// Alternates between two screens and reports the bytes of each frame.
void RunFrames(benchmark::State& state, const TextScreen& a, const TextScreen& b) {
  AnsiRenderer renderer;
  renderer.Frame(a);
  std::size_t bytes = 0;
  std::int64_t frames = 0;
  bool toB = true;
  for (auto _ : state) {
    const std::string frame = renderer.Frame(toB ? b : a);
    benchmark::DoNotOptimize(frame.data());
    bytes += frame.size();
    ++frames;
    toB = !toB;
  }
  state.counters["bytes/frame"] = static_cast<double>(bytes) / static_cast<double>(frames);
}

void BM_HighlightMove(benchmark::State& state) { RunFrames(state, MainScreen(1), MainScreen(2)); }
BENCHMARK(BM_HighlightMove);

void BM_MapStep(benchmark::State& state) { RunFrames(state, MapScreen(39), MapScreen(40)); }
BENCHMARK(BM_MapStep);

void BM_NewScreen(benchmark::State& state) { RunFrames(state, MainScreen(1), PriceScreen()); }
BENCHMARK(BM_NewScreen);

void BM_UnchangedFrame(benchmark::State& state) { RunFrames(state, MainScreen(1), MainScreen(1)); }
BENCHMARK(BM_UnchangedFrame);

// The first frame, or the one after a resize: clear and draw every cell.
void BM_WholeRedraw(benchmark::State& state) {
  const TextScreen screen = PriceScreen();
  AnsiRenderer renderer;
  std::size_t bytes = 0;
  for (auto _ : state) {
    renderer.Invalidate();
    const std::string frame = renderer.Frame(screen);
    benchmark::DoNotOptimize(frame.data());
    bytes = frame.size();
  }
  state.counters["bytes/frame"] = static_cast<double>(bytes);
}
BENCHMARK(BM_WholeRedraw);

}  // namespace
