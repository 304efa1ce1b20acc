// How a gauge run writes the calls it recorded and the clicks it dispatched, in traces.
#include <cstdio>

#include "common/text_format.h"
#include "run/gauge_run.h"

namespace host {

std::string HostCall::text() const {
  std::string out = slotName(slot) + "(";
  // Only SendEvent's arguments are written in decimal; those of every other slot go through
  // formatHex.
  const bool numbers = slot == static_cast<uint32_t>(gauge::ServiceSlot::SendEvent);
  for (size_t i = 0; i < args.size(); ++i) {
    if (i != 0) out += ", ";
    if (numbers) {
      // Event number, then the signed lever value.
      out += i == 1 ? std::to_string(static_cast<int32_t>(args[i])) : std::to_string(args[i]);
    } else {
      out += formatHex(args[i], 8);
    }
  }
  return out + ")";
}

std::string Click::text() const {
  char line[200];
  if (area < 0) {
    std::snprintf(line, sizeof line, "click (%d,%d): outside every mouse area, nothing called",
                  static_cast<int>(point.x), static_cast<int>(point.y));
    return line;
  }
  // The text stops after a comma and a space because the outcome is joined on below.
  std::snprintf(line, sizeof line,
                "click (%d,%d): MouseArea[%d] box (%d,%d,%d,%d) at (%d,%d), flags 0x%08X, ",
                static_cast<int>(point.x), static_cast<int>(point.y), area, static_cast<int>(box.x),
                static_cast<int>(box.y), static_cast<int>(box.width), static_cast<int>(box.height),
                static_cast<int>(relative.x), static_cast<int>(relative.y), static_cast<unsigned>(flags));
  // The test asks whether a result is present, not whether it is nonzero: a mouse function that
  // returned 0 gives "returned 0", and only a missing result reads "faulted".
  return line + (result ? "returned " + std::to_string(*result) : std::string("faulted"));
}

}  // namespace host
