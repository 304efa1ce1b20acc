// Whole-file reads with the error naming the file.
#include "files/text_file.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace host::render {

std::string baseName(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool readTextFile(const std::string& path, std::string& text, std::string& error) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    error = baseName(path) + ": cannot read: " + std::strerror(errno);
    return false;
  }
  std::ostringstream whole;
  whole << file.rdbuf();
  text = whole.str();
  return true;
}

bool eachLine(const std::string& text, const std::string& name, std::string& error,
              const std::function<bool(const std::string& line, int number, const LineFailure& failed)>& take) {
  std::istringstream in(text);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const LineFailure failed = [&](const std::string& why) {
      error = name + ":" + std::to_string(number) + ": " + why;
      return false;
    };
    if (!take(line, number, failed)) return false;
  }
  return true;
}

}  // namespace host::render
