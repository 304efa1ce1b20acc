// A panel of running gauges, driven frame by frame: the one drawing path behind `panel` (one
// frame), `record` (a frame per step of a profile) and the window (a frame per display
// refresh). Each gauge of the panel file is loaded and checked, and started (Install,
// Initialize) with the panel's settings; every gauge runs on the one simulation of the panel,
// so a lever event of one gauge shows on all. A frame runs every running gauge's Update and
// Draw and draws it from its records at the values Update showed; stopping runs every gauge's
// Kill, and the modules are unloaded with the panel.
//
// A gauge that faults in any routine, or whose picture cannot be drawn, is stopped: it gets no
// further calls (not even Kill), keeps its place on the panel drawn as stopped (its last picture
// under a red wash, framed in red), and the others run on. Its fault is one line naming the
// panel line, the module file and the fault.
//
// Each gauge is shown in its box on the panel (PanelGauge's place and size): its picture is
// drawn at its root bitmap's size as always and, where the box is another size, resampled into
// it by area average (drawing/area_average.h), so every element shows scaled with the face:
// bitmaps, needles with their pivots and turns, knob offsets. A box of the picture's own size
// shows the picture itself. Points of the panel reach a gauge as the picture pixels they stand
// for (GaugeBox::toPicture), so a mouse call at any size is the one the same place makes at the
// bitmap's size.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "drawing/area_average.h"
#include "drawing/frame.h"
#include "drawing/gauge_box.h"
#include "drawing/gauge_picture.h"
#include "panel/panel.h"
#include "run/gauge_run.h"
#include "simulation/simulation.h"

namespace host {

constexpr Rgba kStoppedWash = {200, 0, 0, 96};
constexpr Rgba kStoppedFrame = {230, 20, 20, 255};
/// The side of a placeholder that has no size of its own, in the window's units.
constexpr int kPlaceholderUnits = 60;

/// "gauge \"Quon.Oil\" not in Quon.Oil.gau, which holds quon.oil (only the case differs: the
/// host matches gauge names byte for byte)".
std::string gaugeNotHeld(const std::string& wanted, Module& module);

/// What lies under a point of the panel, as the host shows it for the pointer.
struct PointerInfo {
  int gauge = -1;  // index on the panel; -1: on no gauge
  int32_t cursor = -1;  // the cursor code of the child area under the point, else of the parent
  uint32_t helpId = 0;  // the parent area's help number; 0: none
};

/// A mouse call the panel made: which gauge, and the gauge run's account of it.
struct PanelClick {
  int gauge = -1;  // -1: the point lies on no gauge, nothing called
  bool stopped = false;  // the gauge under the point is stopped: nothing called
  Click click;
  /// The variables that the mouse function's events changed, for every gauge of the panel.
  std::vector<TokenSetting> moved;
  /// "k.throttle: click (30,15): MouseArea[1] box ... returned 0; token 128 = 8192",
  /// "fixture: click (5,5): the gauge is stopped, nothing called", or "click (5,5): on no
  /// gauge, nothing called".
  std::string text(const class LivePanel& panel) const;
};

class LivePanel {
 public:
  LivePanel() = default;
  ~LivePanel();
  LivePanel(const LivePanel&) = delete;
  LivePanel& operator=(const LivePanel&) = delete;

  /// Loads and checks every gauge of `panel` (failing with the one line for a module that
  /// cannot be loaded, fails its checks or lacks the named gauge), then starts each on the
  /// panel's simulation with the panel's settings and then `over` (a profile's first state).
  /// A panel with placeholders fails for none of these: the gauge is drawn as a placeholder
  /// of its place and size (drawing/placeholder.h), never run, with one line in warnings().
  Result<void> start(const Panel& panel, const std::vector<TokenSetting>& over = {});
  /// Kills every running gauge. Safe to call twice; the destructor calls it.
  void stop();
  /// Whether the gauge ran its Kill (false: still running, stopped by a fault, or a placeholder).
  bool killed(int index) const { return gauges_.at(index).killed; }
  bool placeholder(int index) const { return gauges_.at(index).placeholder; }
  /// "panel.cfg:12: warning: ...; drawn as a placeholder", one per placeholder, from start().
  const std::vector<std::string>& warnings() const { return warnings_; }

  int width() const { return width_; }
  int height() const { return height_; }
  size_t gaugeCount() const { return gauges_.size(); }
  const std::string& gaugeName(int index) const { return gauges_.at(index).entry.gauge; }
  /// The simulation that the panel's gauges share: what they read from it (tokensRead()).
  const Simulation& simulation() const { return simulation_; }

  /// Sets a variable of the simulation that every gauge shares; it shows at the next frame's
  /// Update.
  void setVariable(uint32_t token, double value) { simulation_.setVariable(token, value); }
  void setVariables(const std::vector<TokenSetting>& settings) { simulation_.setVariables(settings); }
  double variable(uint32_t token) const { return simulation_.variable(token); }
  /// Sets a profile's state for the next frame. While a child area is held, the variables that
  /// its mouse calls moved keep the user's values: the user wins until release(), and the next
  /// call after it sets them again.
  void playProfile(std::span<const TokenSetting> state);

  /// One frame: Update and Draw of every running gauge, each drawn at the values it showed
  /// (a gauge whose values did not change keeps its picture), composed on the dark panel.
  /// Returns whether the panel's picture changed.
  bool frame();
  /// The panel as the latest frame left it (width() × height()).
  const Frame& picture() const { return picture_; }
  /// The parts of the panel that the latest frame changed (none when it returned false; they
  /// may overlap). Only these are composed again, from every gauge that covers them.
  const std::vector<Rect>& changedAreas() const { return changedAreas_; }

  /// Faults of stopped gauges, in the order they happened, one line each.
  const std::vector<std::string>& faults() const { return faults_; }
  /// Per running gauge, "k.throttle at (656,121): Slider[1] y shows 12000" from the last frame.
  std::vector<std::string> shownValues() const;

  /// The tokens a gauge has read in its frames and mouse calls so far (GaugeRun::tokensRead).
  const TokenSet& tokensRead(int index) const;

  /// The gauge, cursor code and help number under `point` (pixels of the panel).
  PointerInfo pointerAt(gauge::PixelPoint point) const;
  /// What the pointer is on, for a status line: "k.throttle, help 40985, cursor 5 | throttle
  /// lever (128) = 12000 → 73 %", every token the gauge reads by variableText (token_readings.h),
  /// "; " between them; the help number left out when 0; "" on no gauge.
  std::string describe(const PointerInfo& info) const;
  /// A press at `point` (pixels of the panel): the topmost gauge under it dispatches it to its
  /// mouse areas as `--click` does (GaugeRun::click), at the picture pixel the point stands
  /// for. A press on a child area holds it until release(): drag() hands that area every
  /// further point (GaugeRun::clickArea).
  PanelClick press(gauge::PixelPoint point);
  /// With a child area held, calls its mouse function with `point` (pixels of the panel, mapped
  /// to the gauge's picture pixels as for a press) made relative to the area's box, inside it
  /// or not, and the area's flags; nothing otherwise.
  PanelClick drag(gauge::PixelPoint point);
  void release() { held_ = {}; }
  bool holding() const { return held_.gauge >= 0; }

 private:
  struct Running {
    std::unique_ptr<Module> module;  // declared first: outlives its run
    std::unique_ptr<GaugeRun> host;  // on the panel's simulation
    PanelGauge entry;
    GaugePicture picture;  // the latest picture of the gauge, at its bitmap's size
    GaugeBox box;  // where it stands on the panel, and at what size
    Frame scaled;  // the picture resampled into the box; unused while the box is unscaled
    AreaAverage resampler;
    /// What the panel shows of the gauge: the picture, or the picture resampled.
    const Frame& onPanel() const { return box.scaled() ? scaled : picture.frame(); }
    std::vector<double> shown;  // the values it was drawn at
    bool drawn = false;
    bool stopped = false;  // no more calls: killed, or faulted
    bool faulted = false;
    bool killed = false;
    bool placeholder = false;  // no module run: drawn as placeholderFrame
    Frame placeholderFrame;
    std::string placeholderKind;  // "no module", "module refused", "gauge not in module"
  };
  /// Runs `routines` on a running gauge; on a fault stops it and records the fault.
  bool run(Running& gauge, std::initializer_list<Routine> routines);
  void stopGauge(Running& gauge, const std::string& why);
  bool within(const Running& gauge, gauge::PixelPoint point) const;
  /// Brings the gauge's box, and the resampled picture in it, up to a draw of its picture;
  /// adds the parts of the panel that changed to changedAreas_.
  void showDrawn(Running& gauge);
  /// Composes `area` of the panel afresh: the dark panel, then every gauge over it in panel order.
  void compose(const Rect& area);
  /// Loads and checks the module of a panel line; `kind` names what failed, for a placeholder.
  static Result<Running> load(const Panel& panel, const PanelGauge& entry, std::string& kind);
  static Running placeholder(const Panel& panel, const PanelGauge& entry, const std::string& kind);
  /// A mouse call on `gauge`, with what its events changed listed in `out`; a fault stops the
  /// gauge, and what its events changed is undone.
  Click mouse(Running& gauge, PanelClick& out, const std::function<Click(GaugeRun&)>& call);

  std::string name_;
  Simulation simulation_;  // declared before the gauges: outlives their runs
  std::vector<Running> gauges_;
  std::vector<std::string> faults_;
  std::vector<std::string> warnings_;
  Frame background_;  // of a host panel file's window; empty: the dark panel
  Frame picture_;
  std::vector<Rect> changedAreas_;
  int width_ = 0, height_ = 0;
  bool wholeChanged_ = true;  // the whole panel is to be composed again (a start, a fault)
  struct Held {
    int gauge = -1;
    int area = -1;
    std::vector<uint32_t> tokens;  // the variables its mouse calls moved: playProfile keeps off
  } held_;
  void holdMoved(const PanelClick& click);
};

/// Draws the panel as the first frame of a live panel: every gauge loaded,
/// handed the settings, run through Install, Initialize, Update and Draw, drawn, and killed,
/// on a dark panel big enough for every gauge plus kPanelMargin. `report` gets one line per
/// gauge with the values it showed, also when the draw fails; the first gauge that faulted
/// gives the failure.
Result<Frame> drawPanel(const Panel& panel, std::vector<std::string>& report);
/// The same, with the tokens that the gauges read in `tokensRead` and the placeholders' lines
/// (LivePanel::warnings) in `warnings`.
Result<Frame> drawPanel(const Panel& panel, std::vector<std::string>& report, TokenSet& tokensRead,
                        std::vector<std::string>& warnings);

}  // namespace host
