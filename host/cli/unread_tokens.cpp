// The warnings for settings that no gauge reads (unread_tokens.h).
#include "cli/unread_tokens.h"

#include <cstdio>
#include <set>
#include <vector>

#include "common/text_format.h"

namespace cli {
namespace {

/// "token 135 (engine RPM)", "token 99999".
std::string tokenText(uint32_t token) {
  if (const host::GaugeVariable* known = host::gaugeVariable(token))
    return "token " + std::to_string(token) + " (" + known->name + ")";
  return "token " + std::to_string(token);
}

/// Warns once for each token named in `file` that no gauge read, at the first line naming it.
class FileWarnings {
 public:
  // Keeps references, not copies: the file name and the token set must outlive this object, as the
  // caller's arguments do in warnUnreadTokens.
  FileWarnings(const std::string& file, const host::TokenSet& read) : file_(file), read_(read) {}
  void named(uint32_t token, int line) {
    if (read_.count(token) || warned_.count(token)) return;
    warned_.insert(token);
    // Line 0: a setting of the command line (--set), not of the file.
    const std::string where = line > 0 ? file_ + ":" + std::to_string(line) : file_;
    std::fprintf(stderr, "%s: warning: no gauge of the panel reads %s%s\n", where.c_str(), tokenText(token).c_str(),
                 line > 0 ? "" : " (--set)");
  }

 private:
  const std::string& file_;
  const host::TokenSet& read_;
  std::set<uint32_t> warned_;
};

}  // namespace

void warnUnreadTokens(const host::Panel& panel, const host::Profile* profile, const host::TokenSet& read) {
  FileWarnings panelWarnings(panel.name, read);
  for (size_t i = 0; i < panel.settings.size(); ++i)
    panelWarnings.named(panel.settings[i].token, i < panel.settingLines.size() ? panel.settingLines[i] : 0);
  if (!profile) return;
  // A second object has its own memory of warned tokens, so a token unread in both panel and
  // profile is reported once for each file.
  FileWarnings profileWarnings(profile->name, read);
  for (const host::Keyframe& keyframe : profile->keyframes)
    for (const host::TokenSetting& setting : keyframe.settings) profileWarnings.named(setting.token, keyframe.line);
}

void warnUnreadSettings(const std::string& moduleFile, std::span<const host::TokenSetting> settings,
                        const host::TokenSet& read) {
  std::set<uint32_t> warned;
  // insert gives true only for a new token: after --set 135=1 --set 135=2 at most one warning
  // appears, quoting 135=1.
  for (const host::TokenSetting& setting : settings)
    if (warned.insert(setting.token).second)
      warnUnreadToken(moduleFile, "--set " + std::to_string(setting.token) + "=" + host::formatDouble(setting.value),
                      setting.token, read);
}

// Remembers nothing between calls, so a caller that may name a token twice must filter repeats
// itself, as warnUnreadSettings does.
void warnUnreadToken(const std::string& moduleFile, const std::string& option, uint32_t token,
                     const host::TokenSet& read) {
  if (read.count(token)) return;
  std::fprintf(stderr, "%s: warning: %s: the gauge does not read %s\n", moduleFile.c_str(), option.c_str(),
               tokenText(token).c_str());
}

}  // namespace cli
