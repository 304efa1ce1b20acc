// Checks of one module's memory, each naming the field that holds the address it checks:
// "NeedleElement[1].valueCallback: 0x00000010 lies outside the image 0x10000000..0x10008000".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/result.h"
#include "module/module_image.h"

namespace host {

class ImageChecks {
 public:
  explicit ImageChecks(const Module& module) : module_(module) {}

  /// A record of `size` bytes at `address`, named `what` ("NeedleElement"), that `field` points to.
  Result<void> record(uintptr_t address, size_t size, const std::string& field, const char* what) const;
  /// The same for a record that the host writes into.
  Result<void> writableRecord(uintptr_t address, size_t size, const std::string& field,
                              const char* what) const;
  /// A function that the host calls.
  Result<void> function(uintptr_t address, const std::string& field) const;
  /// A NUL-terminated string of printable text; its text.
  Result<std::string> string(uintptr_t address, const std::string& field) const;

  /// "0x10000000..0x10008000"
  std::string imageRange() const;

 private:
  const Module& module_;
};

}  // namespace host
