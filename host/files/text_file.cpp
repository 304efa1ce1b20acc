// Whole-file reads with the error naming the file.
#include "files/text_file.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace host {

std::string baseName(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

Result<std::string> readTextFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return fail(baseName(path) + ": cannot read: " + std::strerror(errno));
  std::ostringstream whole;
  whole << file.rdbuf();
  return whole.str();
}

Result<void> eachLine(const std::string& text, const std::string& name,
                      const std::function<Result<void>(const std::string& line, int number,
                                                       const LineFailure& failed)>& take) {
  std::istringstream in(text);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const LineFailure failed = [&](const std::string& why) {
      return fail(name + ":" + std::to_string(number) + ": " + why);
    };
    if (const Result<void> taken = take(line, number, failed); !taken) return taken;
  }
  return success();
}

}  // namespace host
