// Inside the host core: the steps by which a module file becomes a checked Module. Every step
// reads the image only after checking that the bytes it reads lie inside it, and fails with
// one line naming the record and the field.
#pragma once

#include <memory>
#include <string>

#include "common/result.h"
#include "module/image.h"

namespace host {

struct CheckedFile;

class ModuleLoader {
 public:
  /// Reads and checks the file, maps it (through LoadLibraryA, or by hand without running
  /// anything) and checks the image: Module::load and Module::map.
  static Result<std::unique_ptr<Module>> open(const std::string& path, bool byHand);
  /// Headers and sections of the loaded image.
  static Result<void> readImage(Module& module);
  /// The export directory: exactly ImportTable @1 and Linkage @2.
  static Result<void> checkExports(Module& module);
  /// Linkage, ImportTable, the gauge header and the element tree.
  static Result<void> checkRecords(Module& module);
  /// The resource directory, listed into module.resources_.
  static Result<void> listResources(Module& module);

 private:
  /// The file mapped into `module`, by the host's mapper or by the loader; the loader's must
  /// be the file checked.
  static Result<void> mapFile(Module& module, const CheckedFile& checked, const PeView& file,
                              bool byHand);
};

}  // namespace host
