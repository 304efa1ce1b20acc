// Reading the host's panel configuration file.
#include "panel/panel_cfg.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <cctype>

namespace host {
namespace {

// Turns the text of a panel configuration into windows, gauges and findings, without opening the
// files it names. No problem stops the reading: each becomes a finding, and the rest is still
// read. CfgReader takes the sections in file order, and a title and a section with the same number
// meet in one CfgWindow, whichever comes first. Checks across windows wait until every section is
// read, and the findings are put in line order last.
constexpr int kLargestNumber = 100000;  // of a gauge line's X, Y, W or H, either way
constexpr const char* kGaugeForm = "FILE!GAUGE, X, Y[, W[, H]]";
// Keys listed here are kept as written in shownOnly and raise no finding; a window key that is
// neither listed nor read gets a note.
const char* const kShownOnlyKeys[] = {"position", "visible", "ident", "window_size_ratio"};

std::string lowerCase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

bool allDigits(const std::string& text) {
  // The empty test is needed because all_of is true for an empty range.
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

/// N for a name PREFIX followed by digits (the prefix in any case): "gauge07" gives 7.
std::optional<int> numberAfter(const std::string& name, const std::string& prefix) {
  if (name.size() <= prefix.size() || !sameName(name.substr(0, prefix.size()), prefix)) return std::nullopt;
  const std::string digits = name.substr(prefix.size());
  // At most four digits are taken, so atoi can't overflow; "gauge00001" gives nothing, although
  // its value would be 1.
  if (!allDigits(digits) || digits.size() > 4) return std::nullopt;
  return std::atoi(digits.c_str());  // decimal, a leading zero included
}

/// A whole number in decimal, a leading zero and a sign of '-' allowed.
std::optional<int> wholeNumber(const std::string& text) {
  const std::string digits = !text.empty() && text[0] == '-' ? text.substr(1) : text;
  // Six digits always fit an int, so the range test below can work on the converted value. "-20"
  // passes; "+20", "-" and "0000020" do not.
  if (!allDigits(digits) || digits.size() > 6) return std::nullopt;
  const int value = std::atoi(text.c_str());
  if (value < -kLargestNumber || value > kLargestNumber) return std::nullopt;
  return value;
}

std::vector<std::string> splitAt(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    const size_t end = text.find(separator, start);
    // Empty parts are kept, so "20,,5" gives three fields and a missing value is reported at its
    // own place. Even an empty text gives one part, which lets callers read the first without a
    // check.
    parts.push_back(trimmed(text.substr(start, end == std::string::npos ? std::string::npos : end - start)));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

/// Reads a gauge line's value into `gauge`; returns what is wrong with it, or nothing.
std::optional<std::string> readGaugeValue(const std::string& value, CfgGauge& gauge) {
  // On an error `gauge` may be partly filled, so the caller must drop it. "k.throttle, 250, 40"
  // gives file k.throttle, an empty gauge name, x 250 and y 40, with width and height left at 0.
  const std::vector<std::string> fields = splitAt(value, ',');
  const std::string got = " (expected " + std::string(kGaugeForm) + ")";
  if (fields.size() < 3) return "has " + std::to_string(fields.size()) + " field(s), not the 3 to 5 of " + kGaugeForm;
  if (fields.size() > 5) return "has " + std::to_string(fields.size()) + " fields, not the 3 to 5 of " + kGaugeForm;
  const size_t bang = fields[0].find('!');
  // Without a '!' bang is npos, and substr then takes the whole field as the module.
  gauge.file = trimmed(fields[0].substr(0, bang));
  gauge.gauge = bang == std::string::npos ? "" : trimmed(fields[0].substr(bang + 1));
  if (gauge.file.empty()) return "names no module file" + got;
  if (bang != std::string::npos && gauge.gauge.empty()) return "names no gauge after '!'" + got;
  static constexpr const char* kNames[] = {"X", "Y", "W", "H"};
  // Same order as kNames: field i belongs to entry i - 1, since field 0 is the module and gauge.
  int* const into[] = {&gauge.x, &gauge.y, &gauge.width, &gauge.height};
  for (size_t i = 1; i < fields.size(); ++i) {
    const std::optional<int> number = wholeNumber(fields[i]);
    const std::string name = kNames[i - 1];
    if (!number)
      return name + " \"" + fields[i] + "\" is not a whole number from " + std::to_string(-kLargestNumber) +
             " to " + std::to_string(kLargestNumber);
    // Only W and H are held above 0, because 0 in CfgGauge means "not given"; X and Y may be 0 or
    // negative.
    if (i >= 3 && *number <= 0) return name + " " + fields[i] + " is not a size above 0";
    *into[i - 1] = *number;
  }
  return std::nullopt;
}

class CfgReader {
 public:
  CfgReader(PanelCfg& cfg) : cfg_(cfg) {}

  void read(const IniFile& file) {
    for (const IniProblem& problem : file.problems) error(problem.line, problem.text);
    std::map<std::string, int> seen;  // section names in lower case, at their first line
    for (const IniSection& section : file.sections) {
      // A repeated section is skipped whole, so its keys neither replace nor add to those of the
      // first.
      if (!firstTime(seen, section.name, section.line, "section [" + section.name + "]")) continue;
      keysGivenOnce(section);
      if (sameName(section.name, "Window Titles"))
        readTitles(section);
      else if (const std::optional<int> number = numberAfter(section.name, "Window"))
        readWindow(section, *number);
      else
        note(section.line, "section [" + section.name + "] is not read by the bench: passed over");
    }
    // Has to follow the loop: [Window Titles] may stand before or after the sections it lists.
    checkWindows();
    // The checks above add findings out of line order; the stable sort keeps those of one line in
    // the order they were found.
    std::stable_sort(cfg_.findings.begin(), cfg_.findings.end(),
                     [](const Finding& a, const Finding& b) { return a.line < b.line; });
  }

 private:
  void error(int line, const std::string& text) { cfg_.findings.push_back({line, FindingLevel::Error, text}); }
  void warning(int line, const std::string& text) { cfg_.findings.push_back({line, FindingLevel::Warning, text}); }
  void note(int line, const std::string& text) { cfg_.findings.push_back({line, FindingLevel::Note, text}); }

  /// Whether `name` is met for the first time; a second time is a warning.
  bool firstTime(std::map<std::string, int>& seen, const std::string& name, int line, const std::string& what) {
    // emplace leaves an existing entry alone, so a third occurrence is still reported against the
    // first line. Lower-casing makes "Gauge00" and "gauge00" the same name.
    const auto [at, added] = seen.emplace(lowerCase(name), line);
    if (added) return true;
    warning(line, what + " given twice (first at line " + std::to_string(at->second) + "): the bench reads line " +
                      std::to_string(at->second) + "; which one the host reads is not known");
    return false;
  }

  // Only warns, which is why firstTime's answer is dropped; firstKeys does the actual skipping.
  // Both ignore case, so the key warned about is the key left out.
  void keysGivenOnce(const IniSection& section) {
    std::map<std::string, int> seen;
    for (const IniKey& key : section.keys)
      firstTime(seen, key.key, key.line, key.key + " of [" + section.name + "]");
  }

  /// The keys of `section` each the first time it is named.
  static std::vector<IniKey> firstKeys(const IniSection& section) {
    std::vector<IniKey> keys;
    for (const IniKey& key : section.keys)
      if (std::none_of(keys.begin(), keys.end(), [&](const IniKey& k) { return sameName(k.key, key.key); }))
        keys.push_back(key);
    return keys;
  }

  // Finds or adds the window, matching by number, so "Window0" and "Window00" mean the same one.
  // The reference points into the vector and may dangle once another window is added: use it only
  // until the next call.
  CfgWindow& window(int number) {
    for (CfgWindow& window : cfg_.windows)
      if (window.number == number) return window;
    cfg_.windows.push_back(CfgWindow{});
    cfg_.windows.back().number = number;
    return cfg_.windows.back();
  }

  void readTitles(const IniSection& section) {
    for (const IniKey& key : firstKeys(section)) {
      const std::optional<int> number = numberAfter(key.key, "Window");
      if (!number) {
        note(key.line, "key " + key.key + " of [" + section.name + "] is not read by the bench: passed over");
        continue;
      }
      CfgWindow& listed = window(*number);
      listed.title = key.value;
      // A line above 0 is what marks the window as titled, so "Window00=" with an empty title
      // still counts as listed.
      listed.titleLine = key.line;
    }
  }

  void readWindow(const IniSection& section, int number) {
    CfgWindow& read = window(number);
    // Marks that the section exists; checkWindows takes a line of 0 to mean that only a title was
    // found.
    read.line = section.line;
    for (const IniKey& key : firstKeys(section)) {
      if (const std::optional<int> gauge = numberAfter(key.key, "gauge")) {
        readGauge(read, key, *gauge);
      } else if (sameName(key.key, "file")) {
        read.file = key.value;
        read.fileLine = key.line;
      } else if (sameName(key.key, "size_mm")) {
        readSize(read, key);
      } else if (std::any_of(std::begin(kShownOnlyKeys), std::end(kShownOnlyKeys),
                             [&](const char* name) { return sameName(key.key, name); })) {
        read.shownOnly.push_back(key);
      } else {
        note(key.line, "key " + key.key + " of [" + section.name + "] is not read by the bench: passed over");
      }
    }
    // checkNumbering needs ascending numbers, and the gauges stay in this order for whoever uses
    // the window.
    std::sort(read.gauges.begin(), read.gauges.end(),
              [](const CfgGauge& a, const CfgGauge& b) { return a.number < b.number; });
    checkNumbering(read.gauges, "gauge", [](const CfgGauge& g) { return g.number; },
                   [](const CfgGauge& g) { return g.line; });
  }

  void readSize(CfgWindow& read, const IniKey& key) {
    const std::vector<std::string> numbers = splitAt(key.value, ',');
    char* end = nullptr;
    const double width = std::strtod(numbers[0].c_str(), &end);
    // An empty text needs its own test, since strtod then stops at the terminating zero just as
    // after a good number. "400mm" fails on *end, and !(width > 0) also turns away NaN. After an
    // error sizeMm stays 0, which means "not given".
    if (numbers[0].empty() || *end != 0 || !(width > 0) || width > kLargestNumber || numbers.size() > 2) {
      error(key.line, "size_mm \"" + key.value + "\" is not a width above 0 (or WIDTH,HEIGHT)");
      return;
    }
    read.sizeMm = width;
    read.sizeLine = key.line;
    // The height is quoted in the warning but not checked: "400, 300" sets sizeMm to 400 and
    // reports 300 as unused.
    if (numbers.size() == 2)
      warning(key.line, "size_mm's height " + numbers[1] +
                            " is not used: the bench scales the window both ways by its width; whether the host "
                            "scales heights by it is not known");
  }

  void readGauge(CfgWindow& read, const IniKey& key, int number) {
    CfgGauge gauge;
    gauge.line = key.line;
    gauge.key = key.key;
    gauge.number = number;
    // A bad line leaves no gauge behind, so its number is missing from the run too: with gauge01
    // wrong, gauge02 is also reported as following a break.
    if (const std::optional<std::string> wrong = readGaugeValue(key.value, gauge)) {
      error(key.line, key.key + " " + *wrong);
      return;
    }
    // "gauge7" differs from "gauge07" and gets a warning, "GAUGE07" does not; either way the gauge
    // is kept.
    if (lowerCase(key.key) != "gauge" + twoDigits(number))
      warning(key.line, key.key + ": the host names gauges gauge" + twoDigits(number) +
                            "; whether it reads " + key.key + " is not known (the bench does)");
    read.gauges.push_back(gauge);
  }

  /// A break in a run of numbers from 0: the host's panel system may stop at it.
  template <typename T, typename Number, typename Line>
  void checkNumbering(const std::vector<T>& items, const std::string& prefix, Number number, Line line) {
    // `items` must be in ascending order. For 0, 1, 3, 4 the 3 meets an expected 2 and is reported
    // as following 01 with no 02; expected then becomes 4, so the 4 passes and a break is reported
    // once, not for each later number.
    int expected = 0;
    for (const T& item : items) {
      const int n = number(item);
      if (n != expected && line(item) > 0)
        warning(line(item), prefix + twoDigits(n) + " follows " +
                                (expected == 0 ? "no " + prefix + "00" : prefix + twoDigits(expected - 1) +
                                                                             " with no " + prefix + twoDigits(expected)) +
                                ": the host's panel system may stop at the break, so " + prefix + twoDigits(n) +
                                " and later may never load (the bench reads them)");
      expected = n + 1;
    }
  }

  void checkWindows() {
    // Sorting here also puts `titled` below in order, as checkNumbering needs.
    std::sort(cfg_.windows.begin(), cfg_.windows.end(),
              [](const CfgWindow& a, const CfgWindow& b) { return a.number < b.number; });
    for (const CfgWindow& w : cfg_.windows) {
      if (w.line == 0)
        warning(w.titleLine, "Window" + twoDigits(w.number) + " is listed in [Window Titles] but has no [Window" +
                                 twoDigits(w.number) + "] section");
      else if (w.titleLine == 0)
        warning(w.line, "[Window" + twoDigits(w.number) + "] is not listed in [Window Titles] (no Window" +
                            twoDigits(w.number) + "=TITLE): the host may not open it (the bench does)");
    }
    // Windows with a section but no title are left out, having had their own warning above. With
    // titles for 00 and 02 only, an untitled [Window01] does not fill the break.
    std::vector<CfgWindow> titled;
    for (const CfgWindow& w : cfg_.windows)
      if (w.titleLine > 0) titled.push_back(w);
    checkNumbering(titled, "Window", [](const CfgWindow& w) { return w.number; },
                   [](const CfgWindow& w) { return w.titleLine; });
  }

  // Belongs to the caller and is filled in place, so it must outlive the reader.
  PanelCfg& cfg_;
};

}  // namespace

std::string twoDigits(int number) {
  char text[16];
  // Two digits is the least width, not the most: 7 gives "07" and 123 stays "123".
  std::snprintf(text, sizeof text, "%02d", number);
  return text;
}

PanelCfg parsePanelCfg(const std::string& text, const std::string& name, const std::string& folder) {
  PanelCfg cfg{.name = name, .folder = folder, .windows = {}, .findings = {}};
  // There is no failure to return: a text with nothing usable gives a PanelCfg without windows,
  // and what went wrong is in its findings.
  CfgReader(cfg).read(parseIni(text));
  return cfg;
}

// The pointer leads into cfg.windows, so it holds only while `cfg` lives and its windows are not
// added to or reordered.
const CfgWindow* findWindow(const PanelCfg& cfg, int number) {
  for (const CfgWindow& window : cfg.windows)
    if (window.number == number) return &window;
  return nullptr;
}

}  // namespace host
