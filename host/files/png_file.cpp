// The PNG writer: stb_image_write encodes into memory, then the file is written in one go, so
// an error names what went wrong with the file. It is written beside its place under a
// temporary name and renamed into place once whole: a picture is there complete or not at all.
#include "files/png_file.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb_image_write.h>
#pragma GCC diagnostic pop

namespace host::render {

bool writePng(const std::string& path, const Frame& frame, std::string& error) {
  if (frame.width() == 0 || frame.height() == 0) {
    error = path + ": cannot write: the picture is empty";
    return false;
  }
  std::vector<unsigned char> encoded;
  auto collect = [](void* context, void* data, int size) {
    auto& out = *static_cast<std::vector<unsigned char>*>(context);
    const auto* bytes = static_cast<const unsigned char*>(data);
    out.insert(out.end(), bytes, bytes + size);
  };
  if (!stbi_write_png_to_func(collect, &encoded, frame.width(), frame.height(), 4, frame.bytes(),
                              frame.width() * 4)) {
    error = path + ": cannot write: PNG encoding failed";
    return false;
  }
  const std::string partial = path + ".partial";
  std::FILE* file = std::fopen(partial.c_str(), "wb");
  if (!file) {
    error = path + ": cannot write: " + std::strerror(errno);
    return false;
  }
  const bool written = std::fwrite(encoded.data(), 1, encoded.size(), file) == encoded.size();
  const int savedErrno = errno;
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed) {
    error = path + ": cannot write: " + std::strerror(written ? errno : savedErrno);
    std::remove(partial.c_str());
    return false;
  }
  if (!MoveFileExA(partial.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    error = path + ": cannot write: Windows error " + std::to_string(GetLastError());
    std::remove(partial.c_str());
    return false;
  }
  return true;
}

}  // namespace host::render
