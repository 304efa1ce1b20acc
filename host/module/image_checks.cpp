// The checks of addresses in a module's memory.
#include "module/image_checks.h"

#include <cstdio>

#include "common/text_format.h"

namespace host {

// Checks addresses found in a mapped module before the host follows them. recordAt() and
// functionAt() start from a slot: pointer() reads it and checks its relocation, then record() or
// function() checks where it leads. writableRecord() and string() build on record(), so NULL and
// addresses outside the image fail there first. Failure lines give addresses as at the preferred
// base.
std::string ImageChecks::imageRange() const {
  const uintptr_t preferred = module_.preferredBase();
  return formatAddress(preferred) + ".." + formatAddress(preferred + module_.imageSize());
}

std::string ImageChecks::shown(uintptr_t address) const {
  const uintptr_t base = module_.base();
  // An address below base wraps to a huge unsigned offset, so one comparison covers both ends.
  // Mapped at 0x20000000 with preferred base 0x10000000, address 0x20001042 is shown as
  // 0x10001042.
  if (address - base < module_.imageSize()) return formatAddress(address - base + module_.preferredBase());
  return formatAddress(address);
}

Result<uintptr_t> ImageChecks::pointer(const void* slot, const std::string& field) const {
  const uintptr_t at = reinterpret_cast<uintptr_t>(slot);
  // The slot is read unchecked, so the caller must already know that its word is readable.
  const uintptr_t value = *static_cast<const uintptr_t*>(slot);
  const uintptr_t preferred = module_.preferredBase();
  // An unnamed word keeps its value wherever the module is mapped, so it is refused even when the
  // module lies at its preferred base. NULL or another value outside the preferred range passes,
  // and is left to record() or function().
  if (value - preferred < module_.imageSize() && !module_.relocated(at))
    return fail(field + ": " + formatAddress(value) +
                ", but no base relocation names this word, so it points into the image only at "
                "the preferred base " + formatAddress(preferred));
  return value;
}

Result<void> ImageChecks::recordAt(const void* slot, size_t size, const std::string& field,
                                   const char* what) const {
  const Result<uintptr_t> address = pointer(slot, field);
  if (!address) return address.failure();
  return record(*address, size, field, what);
}

Result<void> ImageChecks::functionAt(const void* slot, const std::string& field) const {
  const Result<uintptr_t> address = pointer(slot, field);
  if (!address) return address.failure();
  return function(*address, field);
}

Result<void> ImageChecks::record(uintptr_t address, size_t size, const std::string& field,
                                 const char* what) const {
  if (address == 0) return fail(field + ": NULL");
  // The first byte is tested alone to tell an address outside the image from a record that starts
  // inside and runs over its end.
  if (!module_.readable(address, 1))
    return fail(field + ": " + shown(address) + " lies outside the image " + imageRange());
  if (!module_.readable(address, size))
    return fail(field + ": " + what + " of " + std::to_string(size) + " bytes at " +
                shown(address) + " runs past the end of the image " + imageRange());
  return success();
}

Result<void> ImageChecks::writableRecord(uintptr_t address, size_t size, const std::string& field,
                                         const char* what) const {
  if (auto r = record(address, size, field, what); !r) return r;
  if (!module_.writable(address, size))
    return fail(field + ": " + what + " at " + shown(address) +
                " lies in read-only memory, but the host writes into it");
  return success();
}

Result<void> ImageChecks::function(uintptr_t address, const std::string& field) const {
  if (address == 0) return fail(field + ": NULL");
  if (!module_.readable(address, 1))
    return fail(field + ": " + shown(address) + " lies outside the image " + imageRange());
  if (!module_.executable(address))
    return fail(field + ": " + shown(address) + " is not in an executable section");
  return success();
}

Result<std::string> ImageChecks::string(uintptr_t address, const std::string& field) const {
  if (auto r = record(address, 1, field, "string"); !r) return r.failure();
  std::string text;
  for (uintptr_t at = address;; ++at) {
    // Tested before each read, so a string without a NUL ends in a failure instead of a read past
    // the image.
    if (!module_.readable(at, 1))
      return fail(field + ": string at " + shown(address) + " runs past the end of the image");
    const char c = *reinterpret_cast<const char*>(at);
    if (c == 0) return text;
    // Tabs and line breaks are refused as well; an empty string is accepted.
    if (c < 0x20 || c > 0x7E) {
      char code[8];
      // Going through uint8_t prevents sign extension: byte 0xE9 prints as 0xE9, not 0xFFFFFFE9,
      // which would not fit code.
      std::snprintf(code, sizeof code, "0x%02X", static_cast<unsigned>(static_cast<uint8_t>(c)));
      return fail(field + ": the string at " + shown(address) + " holds byte " + code +
                  ", which is not printable text");
    }
    text += c;
  }
}

}  // namespace host
