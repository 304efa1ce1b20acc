// Checking a host's panel file line by line.
#include "panel/panel_check.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <memory>

#include "files/text_file.h"
#include "module/image.h"
#include "panel/cfg_panel.h"
#include "panel/live_panel.h"
#include "panel/module_lookup.h"
#include "panel/open_panel.h"
#include "panel/panel_cfg.h"

namespace host {
namespace {

/// A failure "NAME:LINE: TEXT" (or "NAME: TEXT") of the file `name` as an error finding.
Finding errorOf(const std::string& reason, const std::string& name) {
  Finding finding{.line = 0, .level = FindingLevel::Error, .text = reason};
  // The colon is part of the comparison, so for "panel.cfg" a reason starting "panel.cfgs" does
  // not match.
  if (reason.compare(0, name.size() + 1, name + ":") != 0) return finding;
  const char* rest = reason.c_str() + name.size() + 1;
  char* end = nullptr;
  // For "panel.cfg:12: bad size", rest is "12: bad size": strtol gives 12 and leaves end at the
  // colon. Where it finds no digits, end stays equal to rest.
  const long line = std::strtol(rest, &end, 10);
  // end[1] is read only after end[0] proved to be a colon, so the test never looks past the
  // terminating null.
  if (end != rest && end[0] == ':' && end[1] == ' ') {
    finding.line = static_cast<int>(line);
    finding.text = end + 2;
  } else if (rest[0] == ' ') {
    finding.text = rest + 1;
  }
  return finding;
}

std::string pixelBox(const Rect& r) {
  return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ") to (" + std::to_string(r.right()) + "," +
         std::to_string(r.bottom()) + ")";
}

/// The window's one line of what it is: its title, background and scale, and what check reads
/// but the bench does not draw by.
Finding windowNote(const CfgWindow& window, const Panel& panel) {
  std::string text = "window " + twoDigits(window.number) + (window.title.empty() ? "" : " \"" + window.title + "\"");
  if (panel.background.width() > 0)
    text += ": background " + window.file + ", " + std::to_string(panel.background.width()) + " x " +
            std::to_string(panel.background.height()) + " pixels";
  else
    text += ": no file= (no background): drawn on the bench's dark panel; how the host shows it is not known";
  // snprintf cuts the text at the buffer's size, so an extreme number could shorten the note but
  // not overrun it.
  char scale[96];
  if (window.sizeMm > 0)
    std::snprintf(scale, sizeof scale, "; size_mm %g: a unit is %.6g pixels", window.sizeMm, panel.pixelsPerUnit);
  else
    std::snprintf(scale, sizeof scale, "; no size_mm: a unit is %.6g pixels", panel.pixelsPerUnit);
  text += scale;
  // Only the first key is set off by a semicolon: two keys read "; a=1, b=2 (read, not used for
  // drawing)".
  const char* between = "; ";
  for (const IniKey& key : window.shownOnly) {
    text += between + key.key + "=" + key.value;
    between = ", ";
  }
  if (!window.shownOnly.empty()) text += " (read, not used for drawing)";
  return {.line = window.line, .level = FindingLevel::Note, .text = text};
}

// Checks the gauges of one window and appends what it finds to the caller's list. It holds
// references only, so the window, the panel and the list must outlive it.
class WindowCheck {
 public:
  WindowCheck(const CfgWindow& window, const Panel& panel, std::vector<Finding>& out)
      : window_(window), panel_(panel), out_(out) {}

  void run() {
    // Boxes of the gauges that loaded so far. The pointers lead into window_.gauges, which must
    // not change during the run.
    std::vector<std::pair<Rect, const CfgGauge*>> placed;
    // One index serves both lists: panel_.gauges[i] must come from window_.gauges[i], so the two
    // must keep the same order.
    for (size_t i = 0; i < panel_.gauges.size(); ++i) {
      const std::optional<Rect> box = load(panel_.gauges[i]);
      // A gauge without a box has its error already and takes no part in the overlap test.
      if (!box) continue;
      const CfgGauge& line = window_.gauges[i];
      // A box lies wholly inside the background exactly when cutting it to the background leaves
      // it unchanged. On a background 800 wide, a box from 780 to 820 is cut to 800 and gets the
      // warning.
      if (panel_.background.width() > 0 && intersect(*box, panel_.background.area()) != *box)
        add(line.line, FindingLevel::Warning,
            line.key + " covers pixels " + pixelBox(*box) + ", past the window's background of " +
                std::to_string(panel_.background.width()) + " x " + std::to_string(panel_.background.height()) +
                " pixels: the part past it is not shown");
      // Comparing with earlier gauges only reports each overlapping pair once, on the later
      // gauge's line.
      for (const auto& [other, otherLine] : placed)
        if (const Rect both = intersect(*box, other); !both.empty())
          add(line.line, FindingLevel::Warning,
              line.key + " overlaps " + otherLine->key + " (line " + std::to_string(otherLine->line) + ") by " +
                  std::to_string(both.width) + " x " + std::to_string(both.height) + " pixels");
      placed.emplace_back(*box, &line);
    }
  }

 private:
  void add(int line, FindingLevel level, const std::string& text) { out_.push_back({line, level, text}); }

  /// The gauge's box in the background's pixels, once its module is there, passes the host's
  /// checks and holds the gauge; nothing (and an error) otherwise.
  std::optional<Rect> load(const PanelGauge& entry) {
    // add returns nothing, so the comma expression records the error and then yields the empty
    // box. A problem already known for the entry ends the check before any module is loaded.
    if (!entry.problem.empty()) return add(entry.line, FindingLevel::Error, entry.problem), std::nullopt;
    // The module is owned here and released on return; the box is plain numbers and does not
    // depend on it.
    Result<std::unique_ptr<Module>> loaded = Module::load(entry.module);
    if (!loaded) return add(entry.line, FindingLevel::Error, loaded.reason()), std::nullopt;
    Module& module = **loaded;
    // An entry without a gauge name accepts whichever gauge the module holds.
    if (!entry.gauge.empty() && entry.gauge != module.gauge().name)
      return add(entry.line, FindingLevel::Error, gaugeNotHeld(entry.gauge, module)), std::nullopt;
    Rect box{.left = entry.x, .top = entry.y, .width = entry.width, .height = entry.height};
    // Width 0 stands for "not given". A default size of 60 at 1.25 pixels per unit gives 75; the
    // lower bound of 1 keeps a tiny gauge from getting an empty box.
    if (box.width == 0) box.width = std::max(1, static_cast<int>(std::lround(module.gauge().defaultSize * panel_.pixelsPerUnit)));
    // This must follow the width, since the height is scaled from the final width.
    if (box.height == 0) box.height = heightFor(module, box.width);
    return box;
  }

  /// The height that the background bitmap's shape gives at `width`.
  static int heightFor(Module& module, int width) {
    // Without an element there is no bitmap to take a shape from, so the box becomes square.
    if (module.elements().empty()) return width;
    const Result<BitmapInfo> info = Module::bitmapInfo(module.bitmap(module.elements().front()->resourceId));
    // An unreadable bitmap also gives a square, and the width test keeps the division below from
    // dividing by zero.
    if (!info || info->width <= 0) return width;
    // A bitmap's height may be negative, which marks rows stored top-down, hence the absolute
    // value. For a 200 x -150 bitmap, width 100 gives height 75.
    return std::max(1, static_cast<int>(std::lround(static_cast<double>(width) * std::abs(info->height) / info->width)));
  }

  const CfgWindow& window_;
  const Panel& panel_;
  std::vector<Finding>& out_;
};

}  // namespace

PanelCheck checkPanelCfg(const std::string& path, const std::string& gauges) {
  PanelCheck check{.name = baseName(path), .findings = {}};
  const Result<std::string> text = readTextFile(path);
  if (!text) {
    // An unreadable file is reported as the check's single finding.
    check.findings.push_back(errorOf(text.reason(), check.name));
    return check;
  }
  const PanelCfg cfg = parsePanelCfg(*text, check.name, panelFolder(path));
  const GaugesFolder folder = gaugesFolderFor(path, gauges);
  check.findings.push_back({.line = 0, .level = FindingLevel::Note, .text = "modules looked for in " + folder.path + " (" + folder.why + ")"});
  check.findings.insert(check.findings.end(), cfg.findings.begin(), cfg.findings.end());
  for (const CfgWindow& window : cfg.windows) {
    if (window.line == 0) continue;  // listed only: the text's findings said so
    const Result<Panel> panel = cfgWindowPanel(cfg, window.number, folder);
    if (!panel) {
      // A window that cannot be made into a panel costs one error; the windows after it are still
      // checked.
      check.findings.push_back(errorOf(panel.reason(), check.name));
      continue;
    }
    check.findings.push_back(windowNote(window, *panel));
    WindowCheck(window, *panel, check.findings).run();
  }
  // The stable sort keeps findings of one line in the order they were added, so the text's
  // findings stay ahead of those from the window checks.
  std::stable_sort(check.findings.begin(), check.findings.end(),
                   [](const Finding& a, const Finding& b) { return a.line < b.line; });
  return check;
}

}  // namespace host
