// The built gauge modules as the tests load them: each through its own stand-in host, which
// checks the records on load and offers the panel services; and the names of the test cases
// that a table of module files gives.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "module_folder.h"
#include "run/gauge_run.h"

namespace test_modules {

/// One module loaded and driven by its own stand-in host; unloaded when the object goes.
class LoadedGauge {
 public:
  explicit LoadedGauge(const std::string& fileName) {
    auto loaded = host::Module::load(modulePath(fileName));
    if (!loaded) {
      error_ = loaded.reason();
      return;
    }
    module_ = std::move(*loaded);
    host_ = std::make_unique<host::GaugeRun>(*module_);
  }
  ~LoadedGauge() {
    host_.reset();
    module_.reset();
  }

  bool loaded() const { return module_ != nullptr; }
  const std::string& error() const { return error_; }
  host::Module& module() { return *module_; }
  host::GaugeRun& host() { return *host_; }

 private:
  std::string error_;
  std::unique_ptr<host::Module> module_;
  std::unique_ptr<host::GaugeRun> host_;
};

/// A gauge's whole life: Install, Initialize, Update, Draw, Kill.
constexpr host::Routine kLifecycle[] = {host::Routine::Install, host::Routine::Initialize,
                                        host::Routine::Update, host::Routine::Draw,
                                        host::Routine::Kill};

/// Calls one routine of the run (Generate with `value`) and expects the gauge not to fault in
/// it; a fault fails the test with the run's fault line. What the routine returned (Query's
/// answer), 0 after a fault.
inline uint32_t callRoutine(host::GaugeRun& run, host::Routine routine, uint32_t value = 0) {
  const host::Result<uint32_t> called = run.call(routine, value);
  EXPECT_TRUE(called) << called.reason();
  return called ? *called : 0;
}

/// A test run against each module file of a table of `Case`s (each with a `fileName`): the
/// module is loaded before the test, which ends with no fault in its host.
template <class Case>
class ModuleTest : public testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    gauge_ = std::make_unique<LoadedGauge>(this->GetParam().fileName);
    ASSERT_TRUE(gauge_->loaded()) << gauge_->error();
  }
  void TearDown() override {
    if (gauge_->loaded()) {
      EXPECT_EQ(host().fault(), std::nullopt);
    }
  }

  host::Module& module() { return gauge_->module(); }
  host::GaugeRun& host() { return gauge_->host(); }

 private:
  std::unique_ptr<LoadedGauge> gauge_;
};

/// A test name from a module file name: "k.throttle.gau" gives "k_throttle".
inline std::string testName(std::string fileName) {
  fileName.erase(fileName.rfind(".gau"));
  for (char& c : fileName)
    if (c == '.') c = '_';
  return fileName;
}

/// Names each instance of a table of cases (each with a `fileName`) for its module file.
struct FileCaseName {
  template <class Case>
  std::string operator()(const testing::TestParamInfo<Case>& info) const {
    return testName(info.param.fileName);
  }
};

}  // namespace test_modules
