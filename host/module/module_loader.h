// Inside the host core: the steps by which a module file becomes a checked Module. Every step
// reads the image only after checking that the bytes it reads lie inside it.
#pragma once

#include <string>

#include "module/module_image.h"

namespace host {

/// A record or field that fails its check; the message names the record and the field.
struct CheckError {
  std::string message;
};

[[noreturn]] inline void fail(std::string message) { throw CheckError{std::move(message)}; }

/// Windows' text for an error code on one line, its inserts ("%1") filled with `fileName`:
/// "Bad EXE format for bad.gau (Windows error 193)".
std::string windowsMessage(DWORD code, const std::string& fileName);

class ModuleLoader {
 public:
  /// Reads and checks the file, maps it (through LoadLibraryA, or by hand without running
  /// anything) and checks the image: Module::load and Module::map.
  static std::unique_ptr<Module> open(const std::string& path, bool byHand, std::string& error);
  /// Headers and sections of the loaded image.
  static void readImage(Module& module);
  /// The export directory: exactly ImportTable @1 and Linkage @2.
  static void checkExports(Module& module);
  /// Linkage, ImportTable, the gauge header and the element tree.
  static void checkRecords(Module& module);
  /// The resource directory, listed into module.resources_.
  static void listResources(Module& module);
};

/// Checks of one module's memory, each naming the field that holds the address it checks.
class ImageChecks {
 public:
  explicit ImageChecks(const Module& module) : module_(module) {}

  /// A record of `size` bytes at `address`, named `what` ("NeedleElement"), that `field` points to.
  void record(uintptr_t address, size_t size, const std::string& field, const char* what) const;
  /// The same for a record that the host writes into.
  void writableRecord(uintptr_t address, size_t size, const std::string& field,
                      const char* what) const;
  /// A function that the host calls.
  void function(uintptr_t address, const std::string& field) const;
  /// A NUL-terminated string; returns it.
  std::string string(uintptr_t address, const std::string& field) const;

  std::string imageRange() const;

 private:
  const Module& module_;
};

}  // namespace host
