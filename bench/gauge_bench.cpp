// gaugehost_bench [MODULE_FOLDER [PANEL_FILE]]: the cost per call of every value callback and
// mouse function of the four gauge modules, and of each of their seven routines forwarding
// through a service table of empty functions, each against an empty stdcall function of the
// same arguments; then the cost of drawing one frame of the four-gauge panel; then what a frame
// of the live panel costs, with every needle and knob moving, on that panel and on the shipped
// aircraft's panel.cfg (its gauges scaled to their places).
//
// Module code is called directly (not through the host's guard) with the x87 control word at
// the Windows default 0x027F. Each figure is the best of several runs of many calls, timed with
// QueryPerformanceCounter. The modules are first installed, initialised and updated by the
// stand-in host with the panel file's settings, so the callbacks see realistic values.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "do_nothing_services.h"
#include "drawing/gauge_picture.h"
#include "panel/live_panel.h"
#include "panel/open_panel.h"
#include "panel/panel_file.h"
#include "run/gauge_run.h"

namespace bench {
namespace {

constexpr int kRuns = 7;
constexpr long kCalls = 2'000'000;
constexpr long kFrames = 100;

volatile double doubleSink;
volatile uint32_t wordSink;

void moduleControlWord() {
  const uint16_t word = host::kModuleControlWord;
  asm volatile("fldcw %0" : : "m"(word));
}

/// Nanoseconds per call of `body(n)`, which makes n calls: the best of kRuns runs.
double nsPerCall(const std::function<void(long)>& body, long calls) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  double best = std::numeric_limits<double>::infinity();
  for (int run = 0; run < kRuns; ++run) {
    moduleControlWord();
    LARGE_INTEGER start, end;
    QueryPerformanceCounter(&start);
    body(calls);
    QueryPerformanceCounter(&end);
    const double seconds = static_cast<double>(end.QuadPart - start.QuadPart) / frequency.QuadPart;
    best = std::min(best, seconds * 1e9 / calls);
  }
  return best;
}

std::function<void(long)> valueCalls(gauge::ValueCallback callback, gauge::ModuleVariable* variable) {
  return [=](long n) {
    // Each result is stored on its own, so no chain of additions hides the callback's latency.
    volatile gauge::ValueCallback call = callback;
    for (long i = 0; i < n; ++i) doubleSink = call(variable);
  };
}

std::function<void(long)> mouseCalls(gauge::MouseFunction function) {
  return [=](long n) {
    volatile gauge::MouseFunction call = function;
    gauge::PixelPoint point{30, 0};
    uint32_t sum = 0;
    for (long i = 0; i < n; ++i) sum += call(&point, 0x800000);
    wordSink = sum;
  };
}

template <typename Routine, typename... Args>
std::function<void(long)> routineCalls(Routine routine, Args... args) {
  return [=](long n) {
    volatile Routine call = routine;
    if constexpr (std::is_same_v<decltype(routine(args...)), void>) {
      for (long i = 0; i < n; ++i) call(args...);
    } else {
      uint32_t sum = 0;
      for (long i = 0; i < n; ++i) sum += call(args...);
      wordSink = sum;
    }
  };
}

struct Row {
  std::string name;
  double ns;
  double empty;  // the empty function of the same shape; < 0 when there is none
};

void printRow(const Row& row) {
  if (row.empty < 0)
    std::printf("| %-40s | %12.0f | %13s |\n", row.name.c_str(), row.ns, "-");
  else
    std::printf("| %-40s | %12.2f | %13.2f |\n", row.name.c_str(), row.ns, row.ns - row.empty);
}

/// The callbacks' own names, by gauge and element.
std::string callbackName(const std::string& gauge, int element, char axis) {
  if (axis == 'x') return "KnobValueX";
  if (axis == 'y') return "KnobValueY";
  if (gauge == "VELK_TORVANE_RPM") return "RpmValue";
  const char* oil[] = {"", "OilTemperatureValue", "OilPressureValue", "FuelPressureValue"};
  if (gauge == "quon.oil" && element >= 1 && element <= 3) return oil[element];
  return "element " + std::to_string(element) + " callback";
}

std::string moduleFileName(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

/// Starts the run with the panel's settings and runs Update, so the records hold the panel's
/// values; the run's fault line when the gauge faulted.
host::Result<void> startAndUpdate(host::GaugeRun& run, const host::Panel& panel) {
  if (auto started = run.start(panel.settings); !started) return started;
  return run.run({host::Routine::Update});
}

/// Draws the run's gauge into `frame`; false, with the reason printed, when it cannot be drawn.
bool drawInto(const host::GaugeRun& run, host::Frame& frame) {
  host::Result<host::Frame> drawn = host::drawGauge(run);
  if (!drawn) {
    std::fprintf(stderr, "gaugehost_bench: %s\n", drawn.reason().c_str());
    return false;
  }
  frame = std::move(*drawn);
  return true;
}

/// What an empty function of each shape costs per call.
struct EmptyCosts {
  double value, mouse, query, noArgument, argument;
};

/// Measures the empty functions and prints the table's head and their rows.
EmptyCosts emptyCosts() {
  const EmptyCosts empty{
      .value = nsPerCall(valueCalls(emptyValueCallback, nullptr), kCalls),
      .mouse = nsPerCall(mouseCalls(emptyMouseFunction), kCalls),
      .query = nsPerCall(routineCalls(emptyQuery), kCalls),
      .noArgument = nsPerCall(routineCalls(emptyRoutine), kCalls),
      .argument = nsPerCall(routineCalls(emptyRoutineWithArgument, 0u), kCalls),
  };
  std::printf("| %-40s | %12s | %13s |\n", "call", "ns/call", "ns over empty");
  std::printf("|%s|%s|%s|\n", std::string(42, '-').c_str(), std::string(14, '-').c_str(),
              std::string(15, '-').c_str());
  printRow({"empty value callback (1 argument)", empty.value, empty.value});
  printRow({"empty mouse function (2 arguments)", empty.mouse, empty.mouse});
  printRow({"empty routine, no argument", empty.noArgument, empty.noArgument});
  printRow({"empty routine, 1 argument", empty.argument, empty.argument});
  printRow({"empty routine with a result", empty.query, empty.query});
  return empty;
}

/// The rows of the value callbacks of the module's elements below the root.
void callbackRows(host::Module& module, const EmptyCosts& empty) {
  const std::string name = module.gauge().name;
  const auto& elements = module.elements();
  for (size_t i = 1; i < elements.size(); ++i) {
    const int index = static_cast<int>(i);
    if (elements[i]->kind == gauge::ElementKind::Needle) {
      auto& needle = *reinterpret_cast<gauge::NeedleElement*>(elements[i]);
      printRow({name + " " + callbackName(name, index, 'n'),
                nsPerCall(valueCalls(needle.valueCallback, &needle.variable), kCalls), empty.value});
    } else if (elements[i]->kind == gauge::ElementKind::Slider) {
      auto& slider = *reinterpret_cast<gauge::SliderElement*>(elements[i]);
      printRow({name + " " + callbackName(name, index, 'x'),
                nsPerCall(valueCalls(slider.xCallback, &slider.xVariable), kCalls), empty.value});
      printRow({name + " " + callbackName(name, index, 'y'),
                nsPerCall(valueCalls(slider.yCallback, &slider.yVariable), kCalls), empty.value});
    }
  }
}

/// The rows of the seven routines, each forwarding through the service table of empty functions.
void routineRows(host::Module& module, const EmptyCosts& empty) {
  const std::string name = module.gauge().name;
  const gauge::GaugeRoutines& r = module.gauge().routines;
  const uint32_t handle = static_cast<uint32_t>(module.base());
  printRow({name + " Query", nsPerCall(routineCalls(r.query), kCalls), empty.query});
  printRow({name + " Install", nsPerCall(routineCalls(r.install, reinterpret_cast<gauge::ResourceHandle>(handle)), kCalls), empty.argument});
  printRow({name + " Initialize", nsPerCall(routineCalls(r.initialize), kCalls), empty.noArgument});
  printRow({name + " Update", nsPerCall(routineCalls(r.update), kCalls), empty.noArgument});
  printRow({name + " Generate", nsPerCall(routineCalls(r.generate, 0u), kCalls), empty.argument});
  printRow({name + " Draw", nsPerCall(routineCalls(r.draw), kCalls), empty.noArgument});
  printRow({name + " Kill", nsPerCall(routineCalls(r.kill), kCalls), empty.noArgument});
}

/// One module's rows: its callbacks, mouse functions and routines, called directly.
int moduleRows(const std::string& path, const host::Panel& panel, const EmptyCosts& empty) {
  auto loaded = host::Module::load(path);
  if (!loaded) {
    std::fprintf(stderr, "gaugehost_bench: %s\n", loaded.reason().c_str());
    return 1;
  }
  const std::unique_ptr<host::Module>& module = *loaded;
  std::vector<gauge::MouseFunction> mouseFunctions;
  {
    // The stand-in host fills the records with the panel's values, then takes its table out.
    host::GaugeRun setUp(*module);
    if (const host::Result<void> ready = startAndUpdate(setUp, panel); !ready) {
      std::fprintf(stderr, "gaugehost_bench: %s\n", ready.reason().c_str());
      return 1;
    }
    for (const gauge::MouseArea& area : setUp.mouseAreas())
      if (area.function) mouseFunctions.push_back(area.function);
  }
  module->importTable().serviceTable = &doNothingServices();
  callbackRows(*module, empty);
  for (const gauge::MouseFunction f : mouseFunctions)
    printRow({std::string(module->gauge().name) + " KnobMouse (SendEvent: empty)",
              nsPerCall(mouseCalls(f), kCalls), empty.mouse});
  routineRows(*module, empty);
  module->importTable().serviceTable = nullptr;
  return 0;
}

/// The panel's gauges, each started with the panel's settings on the panel's one simulation
/// and updated.
struct PanelRuns {
  host::Simulation simulation;  // declared first: outlives the runs
  std::vector<std::unique_ptr<host::Module>> modules;  // each outlives its run
  std::vector<std::unique_ptr<host::GaugeRun>> runs;
  std::vector<host::Frame> frames;  // each gauge's picture, kept from frame to frame
  int width = 0, height = 0;  // of the panel, without the margin

  ~PanelRuns() {
    runs.clear();
    modules.clear();
  }
  bool start(const host::Panel& panel, const std::string& moduleFolder);
  /// Kills every run; false, with the fault printed, when one faulted.
  bool kill();
};

bool PanelRuns::start(const host::Panel& panel, const std::string& moduleFolder) {
  for (const host::PanelGauge& entry : panel.gauges) {
    auto loaded = host::Module::load(moduleFolder + "/" + moduleFileName(entry.module));
    if (!loaded) {
      std::fprintf(stderr, "gaugehost_bench: %s\n", loaded.reason().c_str());
      return false;
    }
    modules.push_back(std::move(*loaded));
    runs.push_back(std::make_unique<host::GaugeRun>(*modules.back(), simulation));
    if (const host::Result<void> ready = startAndUpdate(*runs.back(), panel); !ready) {
      std::fprintf(stderr, "gaugehost_bench: %s\n", ready.reason().c_str());
      return false;
    }
    frames.emplace_back();
    if (!drawInto(*runs.back(), frames.back())) return false;
    width = std::max(width, entry.x + frames.back().width());
    height = std::max(height, entry.y + frames.back().height());
  }
  return true;
}

bool PanelRuns::kill() {
  bool clean = true;
  for (auto& run : runs)
    if (const host::Result<void> killed = run->run({host::Routine::Kill}); !killed) {
      std::fprintf(stderr, "gaugehost_bench: %s\n", killed.reason().c_str());
      clean = false;
    }
  return clean;
}

/// The rows of drawing each gauge of the panel, then of one frame of the whole panel: every
/// gauge drawn from its run's records and composed on the panel.
int panelRows(const host::Panel& panel, const std::string& moduleFolder) {
  PanelRuns gauges;
  if (!gauges.start(panel, moduleFolder)) return 1;
  for (size_t g = 0; g < gauges.runs.size(); ++g) {
    host::Frame& frame = gauges.frames[g];
    const double ns = nsPerCall(
        [&](long n) {
          for (long i = 0; i < n; ++i) drawInto(*gauges.runs[g], frame);
        },
        kFrames);
    printRow({"draw " + std::string(gauges.modules[g]->gauge().name) + " (" +
                  std::to_string(frame.width()) + " x " + std::to_string(frame.height()) + ")",
              ns, -1});
  }
  const int width = gauges.width + host::kPanelMargin;
  const int height = gauges.height + host::kPanelMargin;
  host::Frame canvas;
  const double frameNs = nsPerCall(
      [&](long n) {
        for (long i = 0; i < n; ++i) {
          canvas.reset(width, height, host::kPanelColour);
          for (size_t g = 0; g < gauges.runs.size(); ++g) {
            drawInto(*gauges.runs[g], gauges.frames[g]);
            canvas.compose(gauges.frames[g], panel.gauges[g].x, panel.gauges[g].y);
          }
          wordSink = canvas.at(0, 0).r;
        }
      },
      kFrames);
  printRow({"draw the four-gauge panel, one frame", frameNs, -1});
  std::printf("(one panel frame: %d x %d pixels, %.2f ms)\n", width, height, frameNs / 1e6);
  return gauges.kill() ? 0 : 1;
}

/// The panel at `path` with its modules from `moduleFolder`: a host panel file looked up there,
/// the bench's own panel's module paths put there.
host::Result<host::Panel> benchPanel(const std::string& path, const std::string& moduleFolder) {
  std::vector<std::string> warnings;
  host::Result<host::Panel> panel = host::openPanel(path, {.window = 0, .gauges = moduleFolder}, warnings);
  if (!panel || host::isCfgPanel(path)) return panel;
  for (host::PanelGauge& entry : panel->gauges) entry.module = moduleFolder + "/" + moduleFileName(entry.module);
  panel->folder = "";
  return panel;
}

/// One frame of the live panel, every frame at another state: each needle and knob moves, so
/// every gauge is drawn and composed again where it changed.
int livePanelRow(const std::string& path, const std::string& moduleFolder) {
  const host::Result<host::Panel> panel = benchPanel(path, moduleFolder);
  host::LivePanel live;
  const host::Result<void> started = panel ? live.start(*panel) : host::Result<void>(panel.failure());
  if (!started) {
    std::fprintf(stderr, "gaugehost_bench: %s\n", started.reason().c_str());
    return 1;
  }
  long step = 0;
  const double ns = nsPerCall(
      [&](long n) {
        for (long i = 0; i < n; ++i, ++step) {
          const double t = static_cast<double>(step % 200) / 200;
          live.setVariables({{135, 600 + 2400 * t}, {147, 11700 * t}, {148, 30000 * t}, {128, 16384 * t},
                             {130, 16384 * (1 - t)}});
          live.frame();
        }
      },
      kFrames);
  printRow({"live frame " + moduleFileName(path) + " (" + std::to_string(live.width()) + " x " +
                std::to_string(live.height()) + ")",
            ns, -1});
  live.stop();
  return live.faults().empty() ? 0 : 1;
}

int run(const std::string& moduleFolder, const std::string& panelPath) {
  const host::Result<host::Panel> read = host::readPanel(panelPath);
  if (!read) {
    std::fprintf(stderr, "gaugehost_bench: %s\n", read.reason().c_str());
    return 1;
  }
  const host::Panel& panel = *read;
  const EmptyCosts empty = emptyCosts();
  for (const host::PanelGauge& entry : panel.gauges)
    if (moduleRows(moduleFolder + "/" + moduleFileName(entry.module), panel, empty) != 0) return 1;
  if (panelRows(panel, moduleFolder) != 0) return 1;
  if (livePanelRow(panelPath, moduleFolder) != 0) return 1;
  return livePanelRow(AIRCRAFT_PANEL, moduleFolder);
}

}  // namespace
}  // namespace bench

int main(int argc, char** argv) {
  if (argc > 3) {
    std::fprintf(stderr, "usage: gaugehost_bench [MODULE_FOLDER [PANEL_FILE]]\n");
    return 2;
  }
  return bench::run(argc > 1 ? argv[1] : GAUGE_MODULE_DIR, argc > 2 ? argv[2] : PREVIEW_PANEL);
}
