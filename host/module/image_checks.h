// Checks of one module's memory, each naming the field that holds the address it checks:
// "NeedleElement[1].valueCallback: 0x00000010 lies outside the image 0x10000000..0x10008000".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/result.h"
#include "module/image.h"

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

  /// The pointer that `slot`, a word of a record in the image, holds, once it is known to move
  /// with the image: a pointer into the image at the module's preferred base must be a word the
  /// base relocations name, or it points there only while the module lies at that base.
  Result<uintptr_t> pointer(const void* slot, const std::string& field) const;

  /// record() and function() of the pointer that `slot` holds, checked by pointer() first.
  Result<void> recordAt(const void* slot, size_t size, const std::string& field, const char* what) const;
  Result<void> functionAt(const void* slot, const std::string& field) const;

  /// "0x10000000..0x10008000": the image as it lies at the module's preferred base, wherever it
  /// is mapped, as every address in these lines is shown, so that a line is the same whoever
  /// mapped the module and wherever.
  std::string imageRange() const;
  /// "0x10001042": an address as it reads with the image at its preferred base; one outside
  /// the image as it is.
  std::string shown(uintptr_t address) const;

 private:
  const Module& module_;
};

}  // namespace host
