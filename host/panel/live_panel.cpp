// Running a panel's gauges frame by frame, and handing them the mouse.
#include "panel/live_panel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <span>
#include <utility>

#include "common/text_format.h"
#include "drawing/placeholder.h"
#include "files/ini_file.h"
#include "files/text_file.h"
#include "simulation/token_readings.h"

namespace host {
namespace {

// Gives 0 for a gauge without images, so a gauge that failed before making one can still be given
// a box.
int32_t rootSize(const GaugeRun& host, bool height) {
  if (host.images().empty()) return 0;
  const ImageRecord& root = *host.images().front();
  return height ? root.height : root.width;
}

/// A stopped gauge is shown at least this big, even one that never drew.
constexpr int kStoppedSmallest = 24;

void addToken(std::vector<uint32_t>& tokens, uint32_t token) {
  if (std::find(tokens.begin(), tokens.end(), token) == tokens.end()) tokens.push_back(token);
}

}  // namespace

std::string PanelClick::text(const LivePanel& panel) const {
  // This case comes first because gaugeName looks the index up with at(), which throws for -1.
  if (gauge < 0)
    return "click (" + std::to_string(click.point.x) + "," + std::to_string(click.point.y) +
           "): on no gauge, nothing called";
  if (stopped)
    return panel.gaugeName(gauge) + ": click (" + std::to_string(click.point.x) + "," +
           std::to_string(click.point.y) + "): the gauge is stopped, nothing called";
  std::string line = panel.gaugeName(gauge) + ": " + click.text();
  for (const TokenSetting& setting : moved)
    line += "; token " + std::to_string(setting.token) + " = " + formatDouble(setting.value);
  return line;
}

// Kill needs the modules, their runs and the simulation, which are all still alive in the
// destructor's body.
LivePanel::~LivePanel() { stop(); }

std::string gaugeNotHeld(const std::string& wanted, Module& module) {
  const std::string held = module.gauge().name;
  std::string line = "gauge \"" + wanted + "\" not in " + module.fileName() + ", which holds " + held;
  if (sameName(wanted, held)) line += " (only the case differs: the host matches gauge names byte for byte)";
  return line;
}

// `kind` is set ahead of each check, so on failure it names the check that failed. Every failure
// text begins with `where`, and start() relies on that when it cuts the prefix off for a warning.
Result<LivePanel::Running> LivePanel::load(const Panel& panel, const PanelGauge& entry, std::string& kind) {
  const std::string where = panel.name + ":" + std::to_string(entry.line) + ": ";
  kind = "no module";
  if (!entry.problem.empty()) return fail(where + entry.problem);
  Running gauge;
  auto loaded = Module::load(resolveModulePath(panel.folder, entry.module));
  kind = "module refused";
  if (!loaded) return fail(where + loaded.reason());
  gauge.module = std::move(*loaded);
  gauge.entry = entry;
  // A panel line that names no gauge takes the module's own, so the comparison below then holds.
  if (entry.gauge.empty()) gauge.entry.gauge = gauge.module->gauge().name;
  kind = "gauge not in module";
  if (gauge.entry.gauge != gauge.module->gauge().name) return fail(where + gaugeNotHeld(entry.gauge, *gauge.module));
  // Without a width, the host draws the gauge at its header's default size, in the window's units.
  if (panel.pixelsPerUnit > 0 && entry.width == 0)
    gauge.entry.width = std::max(1, static_cast<int>(std::lround(gauge.module->gauge().defaultSize * panel.pixelsPerUnit)));
  return gauge;
}

LivePanel::Running LivePanel::placeholder(const Panel& panel, const PanelGauge& entry, const std::string& kind) {
  Running gauge;
  gauge.entry = entry;
  // Being stopped from the outset keeps run() and stop() away from a gauge whose module and host
  // are null. `faulted` stays false, so compose() puts no red mark on it.
  gauge.placeholder = gauge.stopped = true;
  // Without a size of its own, nor a module to take one from, a placeholder is kPlaceholderUnits square.
  const double perUnit = panel.pixelsPerUnit > 0 ? panel.pixelsPerUnit : 1;
  // At 1.5 pixels a unit the side is 60 * 1.5 = 90 pixels. A missing height then copies the width,
  // whether that was given or derived.
  if (gauge.entry.width == 0) gauge.entry.width = std::max(1, static_cast<int>(std::lround(kPlaceholderUnits * perUnit)));
  if (gauge.entry.height == 0) gauge.entry.height = gauge.entry.width;
  const std::string file = baseName(entry.module);
  // The label as the panel line names the gauge, FILE and then !GAUGE, a line each to fit a knob.
  std::vector<std::string> label{file.size() > 4 && sameName(file.substr(file.size() - 4), ".gau")
                                     ? file.substr(0, file.size() - 4)
                                     : file};
  if (!entry.gauge.empty()) label.push_back("!" + entry.gauge);
  label.push_back(kind);
  // Filled in only after the label is built, so the label has no "!" line for a name the panel
  // never gave, while gaugeName() still has something to show.
  if (gauge.entry.gauge.empty()) gauge.entry.gauge = file;
  gauge.placeholderKind = kind;
  gauge.placeholderFrame = placeholderPicture(gauge.entry.width, gauge.entry.height, label);
  gauge.box = gaugeBox(entry.x, entry.y, gauge.entry.width, gauge.entry.height, gauge.entry.width, gauge.entry.height);
  return gauge;
}

Result<void> LivePanel::start(const Panel& panel, const std::vector<TokenSetting>& over) {
  // The order matters. The old gauges run Kill while their simulation still holds its state, their
  // runs go before the simulation is replaced, and faults_ is cleared after stop(), which may add
  // to it.
  stop();
  gauges_.clear();
  faults_.clear();
  simulation_ = Simulation();
  name_ = panel.name;
  warnings_.clear();
  background_ = panel.background;
  // All modules are loaded before any gauge is started, so a panel that is refused here has run
  // none of its new gauges' routines.
  for (const PanelGauge& entry : panel.gauges) {
    std::string kind;
    Result<Running> loaded = load(panel, entry, kind);
    if (loaded) {
      gauges_.push_back(std::move(*loaded));
    } else if (panel.placeholders) {
      const std::string where = panel.name + ":" + std::to_string(entry.line) + ": ";
      // Cuts the "panel:line: " prefix off the reason and puts it back in front, so that "warning:
      // " lands between the two.
      warnings_.push_back(where + "warning: " + loaded.reason().substr(where.size()) + "; drawn as a placeholder");
      gauges_.push_back(placeholder(panel, entry, kind));
    } else {
      gauges_.clear();
      return loaded.failure();
    }
  }
  std::vector<TokenSetting> settings = panel.settings;
  // `over` goes after the panel's own settings.
  settings.insert(settings.end(), over.begin(), over.end());
  width_ = height_ = 0;
  for (Running& gauge : gauges_) {
    if (gauge.placeholder) {
      // A placeholder has no host to start, so its extent comes straight from its entry.
      width_ = std::max(width_, gauge.entry.x + gauge.entry.width);
      height_ = std::max(height_, gauge.entry.y + gauge.entry.height);
      continue;
    }
    gauge.host = std::make_unique<GaugeRun>(*gauge.module, simulation_);
    // A failed start doesn't fail the panel: the gauge is marked as faulted and still gets a box,
    // so it keeps its place.
    if (auto started = gauge.host->start(settings); !started) stopGauge(gauge, started.reason());
    const PanelGauge& at = gauge.entry;
    // Measured after the start, when the run's images are looked at for the root's size; without
    // any, both sizes are 0.
    gauge.box = gaugeBox(at.x, at.y, at.width, at.height, rootSize(*gauge.host, false), rootSize(*gauge.host, true));
    width_ = std::max(width_, gauge.box.area().right());
    height_ = std::max(height_, gauge.box.area().bottom());
  }
  width_ += kPanelMargin;
  height_ += kPanelMargin;
  // A window of the host's panel file is its background's size, whatever lies past it.
  if (background_.width() > 0) {
    width_ = background_.width();
    height_ = background_.height();
  }
  // Makes the first frame() size picture_ and compose all of it.
  wholeChanged_ = true;
  return success();
}

void LivePanel::stop() {
  held_ = {};
  for (Running& gauge : gauges_)
    if (!gauge.stopped) {
      // run() refuses a stopped gauge, so the flag is set after Kill. If Kill faults, `killed`
      // stays false. A second stop() finds each gauge stopped and calls nothing.
      gauge.killed = run(gauge, {Routine::Kill});
      gauge.stopped = true;
    }
}

// Returns true only if the routines ran without a fault; a gauge already stopped gets no call and
// gives false.
bool LivePanel::run(Running& gauge, std::initializer_list<Routine> routines) {
  if (gauge.stopped) return false;
  const Result<void> ran = gauge.host->run(routines);
  if (!ran) stopGauge(gauge, ran.reason());
  return ran.ok();
}

// `gauge` must be an element of gauges_, as the held gauge is recognised by its address. Letting
// it go here is what drag() and holdMoved() count on after a fault.
void LivePanel::stopGauge(Running& gauge, const std::string& why) {
  gauge.stopped = gauge.faulted = true;
  wholeChanged_ = true;
  if (held_.gauge >= 0 && &gauges_[held_.gauge] == &gauge) held_ = {};
  faults_.push_back(name_ + ":" + std::to_string(gauge.entry.line) + ": " + why);
}

// Every gauge is run first and composing comes last, because a gauge later in the loop can still
// fault or change size, which calls for the whole panel.
bool LivePanel::frame() {
  changedAreas_.clear();
  const Rect panelArea{.left = 0, .top = 0, .width = width_, .height = height_};
  for (Running& gauge : gauges_) {
    if (gauge.placeholder) continue;
    const bool ran = run(gauge, {Routine::Update, Routine::Draw});
    // The gauge run's log of service calls is not kept: it would grow by every frame's calls
    // for as long as the panel runs.
    gauge.host->clearCalls();
    if (!ran) continue;
    // A picture is the images and the shown values: the same values draw the same pixels.
    const std::vector<ShownValue>& shown = gauge.host->shownValues();
    const auto same = [](const ShownValue& now, double was) {
      // NaN is unequal to itself, so two NaNs are matched explicitly; otherwise a gauge showing
      // one would be redrawn every frame.
      return now.value == was || (now.value != now.value && was != was);
    };
    // `drawn` forces the first draw even when no values are shown. Passing both ends makes lists
    // of different length count as changed.
    if (gauge.drawn && std::equal(shown.begin(), shown.end(), gauge.shown.begin(), gauge.shown.end(), same))
      continue;
    if (auto drawn = gauge.picture.draw(*gauge.host); !drawn) {
      stopGauge(gauge, drawn.reason());
      continue;
    }
    gauge.shown.clear();
    for (const ShownValue& value : shown) gauge.shown.push_back(value.value);
    gauge.drawn = true;
    showDrawn(gauge);
  }
  // The single whole-panel area replaces the parts gathered so far, so nothing is composed twice.
  // The size is applied here too, after showDrawn() may have changed a box.
  if (wholeChanged_) {
    wholeChanged_ = false;
    picture_.reset(width_, height_);
    changedAreas_.assign(1, panelArea);
  }
  for (const Rect& area : changedAreas_) compose(area);
  return !changedAreas_.empty();
}

// Call only after a successful draw, since it reads the picture's frame and its changed parts.
void LivePanel::showDrawn(Running& gauge) {
  const Frame& drawn = gauge.picture.frame();
  GaugeBox& box = gauge.box;
  if (drawn.width() != box.pictureWidth || drawn.height() != box.pictureHeight) {
    // The gauge installed its elements anew with another background: a box of the bitmap's
    // size follows it; a box of a given size keeps it.
    const PanelGauge& at = gauge.entry;
    box = gaugeBox(at.x, at.y, at.width, at.height, drawn.width(), drawn.height());
    wholeChanged_ = true;
  }
  // The resampled frame must match the box before any part is written into it; it is reset only
  // when the size differs.
  if (box.scaled() && (gauge.scaled.width() != box.width || gauge.scaled.height() != box.height))
    gauge.scaled.reset(box.width, box.height);
  const Rect panelArea{.left = 0, .top = 0, .width = width_, .height = height_};
  // Each changed part goes from picture to box coordinates, is resampled there if the box is
  // scaled, then is shifted by the box's corner and clipped to the panel. With the box at
  // (100,50), a part at (10,5) in the box lands at (110,55).
  for (const Rect& part : gauge.picture.changed()) {
    const Rect inBox = box.toBox(part);
    if (box.scaled()) gauge.resampler.resample(drawn, gauge.scaled, inBox);
    const Rect changed = intersect(moved(inBox, box.left, box.top), panelArea);
    if (!changed.empty()) changedAreas_.push_back(changed);
  }
}

// Starts from a fresh fill each time, so overlapping areas can be composed one after another
// without the half-transparent stopped wash building up. Later gauges lie over earlier ones, which
// is why the pointer searches run backwards.
void LivePanel::compose(const Rect& area) {
  picture_.fill(area, kPanelColour);
  picture_.compose(background_, 0, 0, area);
  for (const Running& gauge : gauges_) {
    const Frame& shown = gauge.placeholder ? gauge.placeholderFrame : gauge.onPanel();
    const GaugeBox& box = gauge.box;
    picture_.compose(shown, box.left, box.top, area);
    if (!gauge.faulted) continue;
    // Unscaled, the stopped mark covers the picture as far as one was drawn.
    const int w = std::max(box.scaled() ? box.width : shown.width(), kStoppedSmallest);
    const int h = std::max(box.scaled() ? box.height : shown.height(), kStoppedSmallest);
    const Rect stopped = intersect(area, {.left = box.left, .top = box.top, .width = w, .height = h});
    // The loop covers only the part of the mark inside `area`, but counts from the mark's own
    // corner, so the frame stays in place when just a piece is composed. At w = 24 the edge
    // columns are 0, 1, 22 and 23.
    for (int y = stopped.top - box.top; y < stopped.bottom() - box.top; ++y)
      for (int x = stopped.left - box.left; x < stopped.right() - box.left; ++x) {
        const bool edge = x < 2 || y < 2 || x >= w - 2 || y >= h - 2;
        const Rgba c = edge ? kStoppedFrame : kStoppedWash;
        picture_.blend(box.left + x, box.top + y, c.r, c.g, c.b, c.a / 255.0f);
      }
  }
}

std::vector<std::string> LivePanel::shownValues() const {
  std::vector<std::string> lines;
  for (const Running& gauge : gauges_) {
    // Placeholders, which have no host, are stopped too, so this also guards the host access
    // below. After stop() the list is empty.
    if (gauge.stopped) continue;
    std::string line = gauge.entry.gauge + " at (" + std::to_string(gauge.entry.x) + "," +
                       std::to_string(gauge.entry.y) + "):";
    for (const ShownValue& shown : gauge.host->shownValues())
      line += " " + gauge.module->elementName(shown.element) +
              (shown.axis == 'n' ? "" : std::string(" ") + shown.axis) + " shows " +
              formatDouble(shown.value) + ";";
    // Drops the last separator; a gauge that shows nothing ends in ":" and is left alone.
    if (line.back() == ';') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

const TokenSet& LivePanel::tokensRead(int index) const {
  // Static, so the reference returned for a placeholder stays valid.
  static const TokenSet kNone;
  const Running& gauge = gauges_.at(index);
  return gauge.host ? gauge.host->tokensRead() : kNone;
}

void LivePanel::playProfile(std::span<const TokenSetting> state) {
  // Tokens in held_.tokens are skipped, and that list is empty unless a held area's calls have
  // moved something.
  for (const TokenSetting& setting : state)
    if (std::find(held_.tokens.begin(), held_.tokens.end(), setting.token) == held_.tokens.end())
      simulation_.setVariable(setting.token, setting.value);
}

std::string LivePanel::describe(const PointerInfo& info) const {
  if (info.gauge < 0) return "";
  std::string text = gaugeName(info.gauge);
  if (info.helpId) text += ", help " + std::to_string(info.helpId);
  text += ", cursor " + std::to_string(info.cursor);
  // Separates the first token from the text before it; from then on "; " stands between tokens.
  const char* between = " | ";
  if (gauges_.at(info.gauge).placeholder) return text + " | a placeholder: " + gauges_[info.gauge].placeholderKind;
  for (const uint32_t token : tokensRead(info.gauge)) {
    text += between + variableText(token, variable(token));
    between = "; ";
  }
  return text;
}

// Whether `point`, in panel pixels, hits the gauge. A faulted gauge answers on at least the 24 by
// 24 pixels its stopped mark covers, even if its box is empty.
bool LivePanel::within(const Running& gauge, gauge::PixelPoint point) const {
  const GaugeBox& box = gauge.box;
  const gauge::PixelPoint p{point.x - box.left, point.y - box.top};
  if (gauge.placeholder) return p.x >= 0 && p.y >= 0 && p.x < box.width && p.y < box.height;
  const int smallest = gauge.faulted ? kStoppedSmallest : 0;
  if (p.x >= 0 && p.y >= 0 && p.x < std::max(box.width, smallest) && p.y < std::max(box.height, smallest))
    return true;
  // A child's box may reach past the background.
  return childAreaAt(gauge.host->mouseAreas(), box.toPicture(point)) >= 0;
}

// Changes are watched from before the call, so they can be either taken into out.moved or undone
// as one. On a fault out.moved stays empty and the gauge is stopped, which callers must check for,
// as the click is returned either way.
Click LivePanel::mouse(Running& gauge, PanelClick& out, const std::function<Click(GaugeRun&)>& call) {
  simulation_.watchChanges();
  const Click click = call(*gauge.host);
  if (const std::optional<std::string> faulted = gauge.host->faultLine()) {
    // A faulted call hands the panel nothing: the gauge's events are undone.
    simulation_.undoChanges();
    stopGauge(gauge, *faulted);
    return click;
  }
  out.moved = simulation_.takeChanges();
  return click;
}

PointerInfo LivePanel::pointerAt(gauge::PixelPoint point) const {
  PointerInfo info;
  // From last to first, as the gauge composed last is on top.
  for (int i = static_cast<int>(gauges_.size()) - 1; i >= 0; --i) {
    const Running& gauge = gauges_[i];
    if (!within(gauge, point)) continue;
    info.gauge = i;
    if (gauge.placeholder) return info;
    const gauge::PixelPoint p = gauge.box.toPicture(point);
    const std::span<const gauge::MouseArea> areas = gauge.host->mouseAreas();
    // The first parent area gives the help number and cursor; a child under the point then
    // overrides the cursor alone.
    for (const gauge::MouseArea& area : areas)
      if (area.kind == gauge::MouseAreaKind::Parent) {
        info.helpId = area.helpId;
        info.cursor = area.cursor;
        break;
      }
    if (const int child = childAreaAt(areas, p); child >= 0) info.cursor = areas[child].cursor;
    return info;
  }
  return info;
}

PanelClick LivePanel::press(gauge::PixelPoint point) {
  // A new press ends any earlier hold, even if it lands on no gauge.
  held_ = {};
  PanelClick out;
  out.click.point = point;
  for (int i = static_cast<int>(gauges_.size()) - 1; i >= 0; --i) {
    Running& gauge = gauges_[i];
    if (!within(gauge, point)) continue;
    out.gauge = i;
    // From here on the point is in picture pixels; only a press on no gauge reports panel pixels.
    out.click.point = gauge.box.toPicture(point);
    out.stopped = gauge.stopped;
    if (gauge.stopped) return out;
    out.click = mouse(gauge, out, [&](GaugeRun& run) { return run.click(out.click.point); });
    // The hold begins only if a child area took the click and the call didn't fault: mouse() may
    // just have stopped the gauge.
    if (out.click.area >= 0 && !gauge.stopped) {
      held_ = {.gauge = i, .area = out.click.area, .tokens = {}};
      holdMoved(out);
    }
    return out;
  }
  return out;
}

PanelClick LivePanel::drag(gauge::PixelPoint point) {
  PanelClick out;
  out.click.point = point;
  if (held_.gauge < 0) return out;
  Running& gauge = gauges_[held_.gauge];
  // The gauge may have fewer mouse areas now than at the press, so the held index is checked again
  // before use; if it no longer fits, the hold ends.
  if (gauge.stopped || static_cast<size_t>(held_.area) >= gauge.host->mouseAreas().size()) {
    held_ = {};
    return out;
  }
  out.gauge = held_.gauge;
  const gauge::PixelPoint onGauge = gauge.box.toPicture(point);
  // Copied because a fault inside mouse() resets held_.
  const int area = held_.area;
  out.click = mouse(gauge, out, [&](GaugeRun& run) { return run.clickArea(area, onGauge); });
  holdMoved(out);
  return out;
}

void LivePanel::holdMoved(const PanelClick& click) {
  if (held_.gauge < 0) return;  // the call faulted, and the gauge is let go
  // Tokens add up over the press and all drags of one hold, each listed once, so playProfile()
  // leaves alone everything the user has moved since the press.
  for (const TokenSetting& setting : click.moved) addToken(held_.tokens, setting.token);
}

Result<Frame> drawPanel(const Panel& panel, std::vector<std::string>& report) {
  TokenSet tokensRead;
  std::vector<std::string> warnings;
  return drawPanel(panel, report, tokensRead, warnings);
}

// One frame from start to Kill. Only a failed start returns early; a gauge's fault is reported at
// the end, once `report`, `warnings` and `tokensRead` are filled.
Result<Frame> drawPanel(const Panel& panel, std::vector<std::string>& report, TokenSet& tokensRead,
                        std::vector<std::string>& warnings) {
  LivePanel live;
  if (auto started = live.start(panel); !started) return started.failure();
  warnings = live.warnings();
  live.frame();
  // Taken before stop(), since shownValues() leaves out stopped gauges.
  report = live.shownValues();
  live.stop();
  // Read after stop(), so tokens read during Kill count as well; likewise a fault in Kill fails
  // the drawing below.
  tokensRead = live.simulation().tokensRead();
  if (!live.faults().empty()) return fail(live.faults().front());
  return live.picture();
}

}  // namespace host
