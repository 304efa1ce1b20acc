// The real modules as the drawing tests drive them: each loaded with its own run and started
// with the simulation settings (GaugeRun::start); and what the tests measure on pictures.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "drawing/gauge_picture.h"
#include "loaded_gauge.h"
#include "simulation/sim_input.h"

namespace test_pictures {

/// One module with its run, started with `settings`; killed when it goes.
class Gauge : public test_modules::LoadedGauge {
 public:
  Gauge(const std::string& fileName, const std::vector<host::TokenSetting>& settings)
      : LoadedGauge(fileName) {
    if (!loaded()) return;
    const host::Result<void> started = host().start(settings);
    EXPECT_TRUE(started) << started.reason();
  }
  ~Gauge() {
    if (!loaded()) return;
    const host::Result<void> killed = host().run({host::Routine::Kill});
    EXPECT_TRUE(killed) << killed.reason();
  }

  gauge::ElementHeader* element(int index) { return module().elements().at(index); }

  /// Sets a token, calls Update, and draws one moving element alone (no background).
  host::Frame drawAlone(uint32_t token, double value, int elementIndex) {
    host().simulation().setVariable(token, value);
    const host::Result<void> updated = host().run({host::Routine::Update});
    EXPECT_TRUE(updated) << updated.reason();
    return drawAlone(elementIndex);
  }
  host::Frame drawAlone(int elementIndex) {
    const host::Result<host::Frame> frame = host::drawGauge(
        host(), {.background = false, .onlyElement = element(elementIndex)});
    EXPECT_TRUE(frame) << frame.reason();
    return frame ? *frame : host::Frame();
  }
  double shown(int elementIndex, char axis = 'n') {
    for (const host::ShownValue& v : host().shownValues())
      if (v.element == element(elementIndex) && v.axis == axis) return v.value;
    ADD_FAILURE() << "no value shown";
    return 0;
  }
};

inline double degrees(double radians) { return radians * 180 / std::numbers::pi; }
inline double radians(double degrees) { return degrees * std::numbers::pi / 180; }

/// Pixels drawn at least half covered.
inline bool drawn(const host::Frame& frame, int x, int y) { return frame.at(x, y).a >= 128; }

struct Tip {
  int x = 0, y = 0;
  double radius = -1;  // from the pivot; -1 when nothing is drawn
};

/// The drawn pixel farthest from the pivot: the needle's tip.
inline Tip farthestPixel(const host::Frame& frame, gauge::PixelPoint pivot) {
  Tip tip;
  for (int y = 0; y < frame.height(); ++y)
    for (int x = 0; x < frame.width(); ++x) {
      if (!drawn(frame, x, y)) continue;
      const double r = std::hypot(x - pivot.x, y - pivot.y);
      if (r > tip.radius) tip = {x, y, r};
    }
  return tip;
}

/// How far the tip lies from the point at its own radius in `direction` (radians,
/// counter-clockwise on the screen).
inline double missFrom(const Tip& tip, gauge::PixelPoint pivot, double direction) {
  const double x = pivot.x + tip.radius * std::cos(direction);
  const double y = pivot.y - tip.radius * std::sin(direction);
  return std::hypot(tip.x - x, tip.y - y);
}

}  // namespace test_pictures
