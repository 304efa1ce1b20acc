// gaugehost_bench [MODULE_FOLDER [PANEL_FILE]]: the cost per call of every value callback and
// mouse function of the four gauge modules, and of each of their seven routines forwarding
// through a service table of empty functions, each against an empty stdcall function of the
// same arguments; then the cost of drawing one frame of the four-gauge panel.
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
#include "files/panel_file.h"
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

int run(const std::string& moduleFolder, const std::string& panelPath) {
  const host::Result<host::render::Panel> read = host::render::readPanel(panelPath);
  if (!read) {
    std::fprintf(stderr, "gaugehost_bench: %s\n", read.reason().c_str());
    return 1;
  }
  const host::render::Panel& panel = *read;
  std::string error;
  auto pathOf = [&](const host::render::PanelGauge& g) {
    return moduleFolder + "/" + moduleFileName(g.module);
  };

  const double emptyValue = nsPerCall(valueCalls(emptyValueCallback, nullptr), kCalls);
  const double emptyMouse = nsPerCall(mouseCalls(emptyMouseFunction), kCalls);
  const double emptyQueryNs = nsPerCall(routineCalls(emptyQuery), kCalls);
  const double emptyNoArgument = nsPerCall(routineCalls(emptyRoutine), kCalls);
  const double emptyArgument = nsPerCall(routineCalls(emptyRoutineWithArgument, 0u), kCalls);

  std::printf("| %-40s | %12s | %13s |\n", "call", "ns/call", "ns over empty");
  std::printf("|%s|%s|%s|\n", std::string(42, '-').c_str(), std::string(14, '-').c_str(),
              std::string(15, '-').c_str());
  printRow({"empty value callback (1 argument)", emptyValue, emptyValue});
  printRow({"empty mouse function (2 arguments)", emptyMouse, emptyMouse});
  printRow({"empty routine, no argument", emptyNoArgument, emptyNoArgument});
  printRow({"empty routine, 1 argument", emptyArgument, emptyArgument});
  printRow({"empty routine with a result", emptyQueryNs, emptyQueryNs});

  for (const host::render::PanelGauge& entry : panel.gauges) {
    auto loaded = host::Module::load(pathOf(entry));
    if (!loaded) {
      std::fprintf(stderr, "gaugehost_bench: %s\n", loaded.reason().c_str());
      return 1;
    }
    const std::unique_ptr<host::Module>& module = *loaded;
    const std::string name = module->gauge().name;
    std::vector<gauge::MouseFunction> mouseFunctions;
    {
      // The stand-in host fills the records with the panel's values, then takes its table out.
      host::GaugeRun setUp(*module);
      for (const auto& s : panel.settings) setUp.setVariable(s.token, s.value);
      setUp.install();
      setUp.initialize();
      setUp.update();
      if (!setUp.fault().empty()) {
        std::fprintf(stderr, "gaugehost_bench: %s: %s\n", module->fileName().c_str(), setUp.fault().c_str());
        return 1;
      }
      for (size_t i = 0; i < setUp.mouseAreaCount(); ++i)
        if (const gauge::MouseFunction f = setUp.mouseAreas()[i].function) mouseFunctions.push_back(f);
    }
    module->importTable().serviceTable = &doNothingServices();

    const auto& elements = module->elements();
    for (size_t i = 1; i < elements.size(); ++i) {
      const int index = static_cast<int>(i);
      if (elements[i]->kind == gauge::ElementKind::Needle) {
        auto& needle = *reinterpret_cast<gauge::NeedleElement*>(elements[i]);
        printRow({name + " " + callbackName(name, index, 'n'),
                  nsPerCall(valueCalls(needle.valueCallback, &needle.variable), kCalls), emptyValue});
      } else if (elements[i]->kind == gauge::ElementKind::Slider) {
        auto& slider = *reinterpret_cast<gauge::SliderElement*>(elements[i]);
        printRow({name + " " + callbackName(name, index, 'x'),
                  nsPerCall(valueCalls(slider.xCallback, &slider.xVariable), kCalls), emptyValue});
        printRow({name + " " + callbackName(name, index, 'y'),
                  nsPerCall(valueCalls(slider.yCallback, &slider.yVariable), kCalls), emptyValue});
      }
    }
    for (const gauge::MouseFunction f : mouseFunctions)
      printRow({name + " KnobMouse (SendEvent: empty)", nsPerCall(mouseCalls(f), kCalls), emptyMouse});

    const gauge::GaugeRoutines& r = module->gauge().routines;
    const uint32_t handle = static_cast<uint32_t>(module->base());
    printRow({name + " Query", nsPerCall(routineCalls(r.query), kCalls), emptyQueryNs});
    printRow({name + " Install", nsPerCall(routineCalls(r.install, reinterpret_cast<gauge::ResourceHandle>(handle)), kCalls), emptyArgument});
    printRow({name + " Initialize", nsPerCall(routineCalls(r.initialize), kCalls), emptyNoArgument});
    printRow({name + " Update", nsPerCall(routineCalls(r.update), kCalls), emptyNoArgument});
    printRow({name + " Generate", nsPerCall(routineCalls(r.generate, 0u), kCalls), emptyArgument});
    printRow({name + " Draw", nsPerCall(routineCalls(r.draw), kCalls), emptyNoArgument});
    printRow({name + " Kill", nsPerCall(routineCalls(r.kill), kCalls), emptyNoArgument});
    module->importTable().serviceTable = nullptr;
  }

  // One frame of the panel: every gauge drawn from its host's records and composed on the panel.
  std::vector<std::unique_ptr<host::Module>> modules;
  std::vector<std::unique_ptr<host::GaugeRun>> hosts;
  int width = 0, height = 0;
  for (const host::render::PanelGauge& entry : panel.gauges) {
    auto loaded = host::Module::load(pathOf(entry));
    if (!loaded) {
      std::fprintf(stderr, "gaugehost_bench: %s\n", loaded.reason().c_str());
      return 1;
    }
    modules.push_back(std::move(*loaded));
    hosts.push_back(std::make_unique<host::GaugeRun>(*modules.back()));
    host::GaugeRun& h = *hosts.back();
    for (const auto& s : panel.settings) h.setVariable(s.token, s.value);
    h.install();
    h.initialize();
    h.update();
    host::render::Frame frame;
    if (!h.fault().empty() || !host::render::drawGauge(h, frame, error)) {
      std::fprintf(stderr, "gaugehost_bench: %s\n", h.fault().empty() ? error.c_str() : h.fault().c_str());
      return 1;
    }
    width = std::max(width, entry.x + frame.width());
    height = std::max(height, entry.y + frame.height());
  }
  // The pictures are kept from frame to frame, as a host drawing many frames would keep them.
  host::render::Frame canvas;
  std::vector<host::render::Frame> frames(hosts.size());
  for (size_t g = 0; g < hosts.size(); ++g) {
    const double ns = nsPerCall(
        [&](long n) {
          std::string why;
          for (long i = 0; i < n; ++i) host::render::drawGauge(*hosts[g], frames[g], why);
        },
        kFrames);
    printRow({"draw " + std::string(modules[g]->gauge().name) + " (" +
                  std::to_string(frames[g].width()) + " x " + std::to_string(frames[g].height()) + ")",
              ns, -1});
  }
  const double frameNs = nsPerCall(
      [&](long n) {
        for (long i = 0; i < n; ++i) {
          canvas.reset(width + host::render::kPanelMargin, height + host::render::kPanelMargin,
                       host::render::kPanelColour);
          for (size_t g = 0; g < hosts.size(); ++g) {
            std::string why;
            host::render::drawGauge(*hosts[g], frames[g], why);
            canvas.compose(frames[g], panel.gauges[g].x, panel.gauges[g].y);
          }
          wordSink = canvas.at(0, 0).r;
        }
      },
      kFrames);
  printRow({"draw the four-gauge panel, one frame", frameNs, -1});
  std::printf("(one panel frame: %d x %d pixels, %.2f ms)\n", width + host::render::kPanelMargin,
              height + host::render::kPanelMargin, frameNs / 1e6);
  for (auto& h : hosts) h->kill();
  hosts.clear();
  modules.clear();
  return 0;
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
