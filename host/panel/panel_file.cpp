// Reading panel files.
#include "panel/panel_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "files/text_file.h"
#include "panel/open_panel.h"

namespace host {
namespace {

/// Splits a line into fields at spaces and tabs; a field in double quotes may hold spaces.
bool splitFields(const std::string& line, std::vector<std::string>& fields) {
  size_t i = 0;
  while (true) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    // A blank line ends here with success and no fields, which parsePanel skips.
    if (i >= line.size()) return true;
    std::string field;
    if (line[i] == '"') {
      const size_t close = line.find('"', i + 1);
      // An unclosed quote fails the whole line; fields found before it stay in the list.
      if (close == std::string::npos) return false;
      field = line.substr(i + 1, close - i - 1);
      i = close + 1;
      // A closing quote must end the field, so "a"b is refused rather than read as two fields.
      if (i < line.size() && line[i] != ' ' && line[i] != '\t') return false;
    } else {
      const size_t end = line.find_first_of(" \t", i);
      field = line.substr(i, end == std::string::npos ? std::string::npos : end - i);
      i = end == std::string::npos ? line.size() : end;
    }
    fields.push_back(field);
  }
}

// Takes the whole text as a decimal int. A minus sign passes, so that parsePanel can answer a
// negative position with its range message; out is left alone on failure.
bool wholeNumber(const std::string& text, int& out) {
  if (text.empty() || text[0] == '+') return false;
  char* end = nullptr;
  // strtol sets errno on overflow but does not clear it on success. Where long has 32 bits, errno
  // catches numbers that are too large; where it is wider, the comparisons do.
  errno = 0;
  const long value = std::strtol(text.c_str(), &end, 10);
  if (*end != 0 || errno != 0 || value < INT32_MIN || value > INT32_MAX) return false;
  out = static_cast<int>(value);
  return true;
}

}  // namespace

Result<Panel> parsePanel(const std::string& text, const std::string& name, const std::string& folder) {
  Panel panel;
  panel.name = name;
  panel.folder = folder;
  const auto read = eachLine(text, name, [&](const std::string& line, int number, const LineFailure& failed) -> Result<void> {
    std::vector<std::string> fields;
    const bool split = splitFields(line, fields);
    // A quoted empty first field is harmless here: index 0 of an empty std::string reads its
    // terminating null.
    if (split && (fields.empty() || fields[0][0] == '#')) return success();
    if (split && fields[0] == "set") {
      const auto setting = parseTokenSetting(fields.size() == 2 ? fields[1] : "");
      if (!setting)
        return failed(setting.reason() == kTokenSettingForm ? "expected set TOKEN=VALUE" : setting.reason());
      panel.settings.push_back(*setting);
      // Kept in step with settings: the line number at an index belongs to the setting at that
      // index.
      panel.settingLines.push_back(number);
      return success();
    }
    PanelGauge gauge;
    gauge.line = number;
    // A missing field counts as good and leaves the gauge's own default in place; a field that is
    // present must be a number.
    const auto optional = [&](size_t field, int& out) {
      return fields.size() <= field || wholeNumber(fields[field], out);
    };
    if (!split || fields.size() < 4 || fields.size() > 6 || !wholeNumber(fields[2], gauge.x) ||
        !wholeNumber(fields[3], gauge.y) || !optional(4, gauge.width) || !optional(5, gauge.height))
      return failed("expected MODULE GAUGE X Y [W [H]]");
    if (gauge.x < 0 || gauge.y < 0 || gauge.x > kPanelLargest || gauge.y > kPanelLargest)
      return failed("X and Y must lie from 0 to " + std::to_string(kPanelLargest));
    const auto badSize = [](int value) { return value < 1 || value > kPanelLargest; };
    // Only sizes that were written are tested, because the default of an omitted one need not lie
    // in this range.
    if ((fields.size() > 4 && badSize(gauge.width)) || (fields.size() > 5 && badSize(gauge.height)))
      return failed("W and H must lie from 1 to " + std::to_string(kPanelLargest));
    gauge.module = fields[0];
    gauge.gauge = fields[1];
    panel.gauges.push_back(gauge);
    return success();
  });
  if (!read) return read.failure();
  // A file with nothing but comments and set lines is refused too.
  if (panel.gauges.empty()) return fail(name + ": no gauges (expected lines MODULE GAUGE X Y [W [H]])");
  return panel;
}

Result<Panel> readPanel(const std::string& path) {
  const Result<std::string> text = readTextFile(path);
  if (!text) return text.failure();
  return parsePanel(*text, baseName(path), panelFolder(path));
}

}  // namespace host
