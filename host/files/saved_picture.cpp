// Pictures saved beside a file (saved_picture.h).
#include "files/saved_picture.h"

#include <windows.h>

#include "files/png_file.h"

namespace host {

std::string savedPictureName(const std::string& file, int number) {
  const size_t name = file.find_last_of("/\\");
  const size_t dot = file.find_last_of('.');
  const size_t first = name == std::string::npos ? 0 : name + 1;  // where the file's own name starts
  const bool extension = dot != std::string::npos && dot > first;
  return (extension ? file.substr(0, dot) : file) + "-" + std::to_string(number) + ".png";
}

Result<std::string> savePictureBeside(const std::string& file, const Frame& picture) {
  for (int number = 1; number <= kMostSavedPictures; ++number) {
    const std::string path = savedPictureName(file, number);
    if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) continue;
    const Result<void> written = writeNewPng(path, picture);
    if (written) return path;
    // Another program took the name between the look and the write: the next one.
    if (written.reason() != path + ": cannot write: " + kAlreadyThere) return written.failure();
  }
  return fail(file + ": cannot save a picture: " + std::to_string(kMostSavedPictures) +
              " pictures are already saved beside it");
}

}  // namespace host
