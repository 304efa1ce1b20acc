// The built gauge modules as the tests load them: each through the stand-in host, which checks
// the records on load and offers the panel services, and the instance values of the two knobs,
// shared by every test that runs against both knob modules.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "gauge_host.h"

namespace gauges_test {

inline std::string modulePath(const std::string& fileName) {
  return std::string(GAUGE_MODULE_DIR) + "/" + fileName;
}

/// One module loaded and driven by its own stand-in host; unloaded when the object goes.
class LoadedGauge {
 public:
  explicit LoadedGauge(const std::string& fileName) {
    module_ = host::Module::load(modulePath(fileName), error_);
    if (module_) host_ = std::make_unique<host::Host>(*module_);
  }
  ~LoadedGauge() {
    host_.reset();
    module_.reset();
  }

  bool loaded() const { return module_ != nullptr; }
  const std::string& error() const { return error_; }
  host::Module& module() { return *module_; }
  host::Host& host() { return *host_; }

 private:
  std::string error_;
  std::unique_ptr<host::Module> module_;
  std::unique_ptr<host::Host> host_;
};

/// What differs between the throttle knob and the mixture knob.
struct KnobCase {
  const char* fileName;
  const char* gaugeName;
  uint32_t leverToken;
  uint32_t leverEvent;
  uint32_t helpId;
  int32_t positionX, positionY;
  uint64_t xScaleBits;  // the double nearest to the decimal scale
  uint64_t yScaleBits;
  int32_t areaX, areaY, areaWidth, areaHeight;
};

inline const KnobCase kKnobCases[] = {
    {.fileName = "k.throttle.gau", .gaugeName = "k.throttle", .leverToken = 128,
     .leverEvent = 65697, .helpId = 40985, .positionX = 6, .positionY = 39,
     .xScaleBits = 0xBF34F8B588E368F1,  // -0.00032
     .yScaleBits = 0xBF589374BC6A7EFA,  // -0.0015
     .areaX = 0, .areaY = 15, .areaWidth = 59, .areaHeight = 90},
    {.fileName = "k.mixture.gau", .gaugeName = "k.mixture", .leverToken = 130,
     .leverEvent = 65773, .helpId = 40997, .positionX = 7, .positionY = 31,
     .xScaleBits = 0xBF36F0068DB8BAC7,  // -0.00035
     .yScaleBits = 0xBF53A92A30553261,  // -0.0012
     .areaX = 0, .areaY = 16, .areaWidth = 60, .areaHeight = 80},
};

/// A test name from a module file name: "k.throttle.gau" gives "k_throttle".
inline std::string testName(std::string fileName) {
  fileName.erase(fileName.rfind(".gau"));
  for (char& c : fileName)
    if (c == '.') c = '_';
  return fileName;
}

/// Shown by GoogleTest in place of the case's bytes.
inline void PrintTo(const KnobCase& knob, std::ostream* os) { *os << knob.fileName; }

struct KnobCaseName {
  std::string operator()(const testing::TestParamInfo<KnobCase>& info) const {
    return testName(info.param.fileName);
  }
};

}  // namespace gauges_test
