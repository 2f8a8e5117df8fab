// Who hears of every step point and of every handler's start and end: the tests'
// scripted backend, so that keys can arrive at a given step. The game passes none to
// its console, and the step stays one flag test.
#pragma once

#include <cstdint>

namespace lt::console {

class StepObserver {
 public:
  virtual void OnStep(std::uint64_t stepNumber) = 0;
  virtual void OnHandler(int trap, bool started) = 0;

 protected:
  ~StepObserver() = default;
};

}  // namespace lt::console
