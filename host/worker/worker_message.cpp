// Reading the worker's messages: see worker_message.h.
#include "worker/worker_message.h"

#include <cstdio>
#include <cstdlib>

namespace host {
namespace {

bool startsWith(const std::string& line, const char* prefix) { return line.rfind(prefix, 0) == 0; }

/// "0x" and exactly eight hex digits.
bool hexWord(const std::string& text, uint32_t& value) {
  if (text.size() != 10 || text[0] != '0' || text[1] != 'x') return false;
  value = 0;
  for (size_t i = 2; i < text.size(); ++i) {
    const char c = text[i];
    const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (digit < 0) return false;
    value = value << 4 | static_cast<uint32_t>(digit);
  }
  return true;
}

}  // namespace

Result<WorkerMessage> parseWorkerMessage(const std::string& line) {
  using Kind = WorkerMessage::Kind;
  if (line.size() > kLongestMessage)
    return fail("a message of " + std::to_string(line.size()) + " bytes, longer than " +
                std::to_string(kLongestMessage));
  if (startsWith(line, "reply ")) return WorkerMessage{.kind = Kind::Reply, .text = line.substr(6)};
  if (startsWith(line, "exit ") && line.size() > 5 && line.size() <= 8) {
    int status = 0;
    for (size_t i = 5; i < line.size(); ++i) {
      if (line[i] < '0' || line[i] > '9' || (i == 5 && line[i] == '0' && line.size() > 6))
        return fail("an exit status that is no number from 0 to 255");
      status = status * 10 + (line[i] - '0');
    }
    if (status > 255) return fail("an exit status that is no number from 0 to 255");
    return WorkerMessage{.kind = Kind::Exit, .status = status};
  }
  if (startsWith(line, "crash ") && line.size() > 28 && line[16] == ' ' && line[27] == ' ') {
    WorkerMessage message{.kind = Kind::Crash};
    const std::string where = line.substr(28);
    if (!hexWord(line.substr(6, 10), message.code) ||
        !hexWord(line.substr(17, 10), message.address) || (where != "module" && where != "host"))
      return fail("a crash that names no exception, address and side");
    message.inModule = where == "module";
    return message;
  }
  return fail("no reply, exit or crash message");
}

}  // namespace host
