// Reading the worker's messages: see worker_message.h.
#include "worker/worker_message.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "run/crash_text.h"

namespace host {
namespace {

// Searching backwards from position 0 can match only at the start, so the rest of the line is not
// scanned.
bool startsWith(const std::string& line, const char* prefix) { return line.rfind(prefix, 0) == 0; }

/// "0x" and exactly eight hex digits.
bool hexWord(const std::string& text, uint32_t& value) {
  if (text.size() != 10 || text[0] != '0' || text[1] != 'x') return false;
  value = 0;
  for (size_t i = 2; i < text.size(); ++i) {
    const char c = text[i];
    // Capital digits only: "a" to "f" give -1 and the word is refused.
    const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (digit < 0) return false;
    // Eight digits of four bits fill the 32 bits exactly, so no shift loses one: "0x0000001F" ends
    // as 1 * 16 + 15 = 31.
    value = value << 4 | static_cast<uint32_t>(digit);
  }
  return true;
}

/// "crash CODE ADDRESS CAUSE", then "ACCESS TARGET" for an access violation.
Result<WorkerMessage> parseCrash(const std::string& line) {
  std::vector<std::string> words;
  // Starts past "crash ". Running on to start == size makes a trailing space yield an empty last
  // word, as a doubled space does in the middle, so stray spaces are refused below and not
  // skipped.
  for (size_t start = 6; start <= line.size();) {
    const size_t end = std::min(line.find(' ', start), line.size());
    words.push_back(line.substr(start, end - start));
    start = end + 1;
  }
  WorkerMessage message{.kind = WorkerMessage::Kind::Crash};
  CrashFacts& crash = message.crash;
  // The count is tested first, so the indexes after it exist; four words are refused.
  if ((words.size() != 3 && words.size() != 5) || !hexWord(words[0], crash.code) ||
      !hexWord(words[1], crash.address) || !crashCauseFromWord(words[2].c_str(), crash.cause) ||
      (words.size() == 5 &&
       (!crashAccessFromWord(words[3].c_str(), crash.access) || !hexWord(words[4], crash.target))))
    return fail("a crash that names no exception, address and side");
  return message;
}

/// A depth of a module call: a number from 1, of at most nine digits, without leading zeros.
bool depthNumber(const std::string& text, int& depth) {
  // Nine digits reach 999999999 at most, which fits an int, so the sum below cannot overflow.
  if (text.empty() || text.size() > 9 || text[0] == '0') return false;
  depth = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    depth = depth * 10 + (c - '0');
  }
  return true;
}

/// "call DEPTH FILE<TAB>WHAT" and "back DEPTH", without the word.
Result<WorkerMessage> parseCallMark(WorkerMessage::Kind kind, const std::string& rest) {
  WorkerMessage message{.kind = kind};
  if (kind == WorkerMessage::Kind::Back) {
    if (!depthNumber(rest, message.depth)) return fail("a return that names no depth");
    return message;
  }
  const size_t space = rest.find(' ');
  const size_t tab = rest.find('\t');
  // The first space ends the depth, so a file name may hold spaces: "2 my gauge.dll<TAB>Update"
  // has its space at 1 and its tab at 14, which leaves 12 characters of file. A second tab is
  // refused, since it would make the split ambiguous.
  if (space == std::string::npos || tab == std::string::npos || tab < space ||
      !depthNumber(rest.substr(0, space), message.depth) || rest.find('\t', tab + 1) != std::string::npos)
    return fail("a call that names no depth, file and call");
  message.call = {.file = rest.substr(space + 1, tab - space - 1), .what = rest.substr(tab + 1)};
  return message;
}

}  // namespace

Result<WorkerMessage> parseWorkerMessage(const std::string& marked) {
  using Kind = WorkerMessage::Kind;
  // The length counts the mark too, and is checked before anything is copied out of the line.
  if (marked.size() > kLongestMessage)
    return fail("a message of " + std::to_string(marked.size()) + " bytes, longer than " +
                std::to_string(kLongestMessage));
  if (marked.empty() || marked[0] != kWorkerMark) return fail("a line without the worker's mark");
  const std::string line = marked.substr(1);
  if (line == "up") return WorkerMessage{.kind = Kind::Up};
  if (startsWith(line, "call ")) return parseCallMark(Kind::Call, line.substr(5));
  if (startsWith(line, "back ")) return parseCallMark(Kind::Back, line.substr(5));
  // An empty reply is a valid message, while a failure must bring some text.
  if (startsWith(line, "reply ")) return WorkerMessage{.kind = Kind::Reply, .text = line.substr(6)};
  if (startsWith(line, "fail ") && line.size() > 5) return WorkerMessage{.kind = Kind::Failure, .text = line.substr(5)};
  // One to three digits: sizes 6 to 8. "exit " alone or "exit 1000" falls through to the last
  // refusal.
  if (startsWith(line, "exit ") && line.size() > 5 && line.size() <= 8) {
    int status = 0;
    for (size_t i = 5; i < line.size(); ++i) {
      // A leading zero is refused unless it is the whole number: "exit 0" passes, "exit 07" does
      // not.
      if (line[i] < '0' || line[i] > '9' || (i == 5 && line[i] == '0' && line.size() > 6))
        return fail("an exit status that is no number from 0 to 255");
      status = status * 10 + (line[i] - '0');
    }
    // Three digits can still say up to 999.
    if (status > 255) return fail("an exit status that is no number from 0 to 255");
    return WorkerMessage{.kind = Kind::Exit, .status = status};
  }
  if (startsWith(line, "crash ")) return parseCrash(line);
  return fail("no up, call, back, reply, fail, exit or crash message");
}

}  // namespace host
