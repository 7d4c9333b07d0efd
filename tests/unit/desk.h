#pragma once

// A simulated desktop with Vyr attached: the ground of the unit tests.

#include <string>

#include "app/app.h"
#include "platform/sim/sim_desktop.h"

namespace vyr::testing {

inline constexpr std::uint32_t kGameProcess = 4242;
inline constexpr std::uint32_t kOtherProcess = 77;

struct Desk {
  SimDesktop sim;
  App app{sim};

  Desk() { sim.Attach(app); }
  explicit Desk(int screenWidth, int screenHeight) : sim(screenWidth, screenHeight), app(sim) { sim.Attach(app); }

  // Runs the start-up sequence; false when the program ended inside it.
  bool Start() {
    return sim.Run([this] { Startup(app); });
  }

  WindowId AddGame(ScreenRect rect, Image content = {}) {
    return sim.AddWindow(std::string(kGameWindowTitle), kGameProcess, rect, std::move(content));
  }

  // One tracker tick, as the timer gives it.
  void Tick() { sim.Deliver(TimerTick{TimerId::Tracker}); }
};

}  // namespace vyr::testing
