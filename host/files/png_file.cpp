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

namespace host {

namespace {

/// `partial` written whole with `bytes`, or the reason it was not (errno's).
Result<void> writeWhole(const std::string& path, const std::string& partial,
                        const std::vector<unsigned char>& bytes) {
  std::FILE* file = std::fopen(partial.c_str(), "wb");
  if (!file) return fail(path + ": cannot write: " + std::strerror(errno));
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  const int savedErrno = errno;
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed) {
    const std::string reason = std::strerror(written ? errno : savedErrno);
    std::remove(partial.c_str());
    return fail(path + ": cannot write: " + reason);
  }
  return success();
}

}  // namespace

Result<void> writePng(const std::string& path, const Frame& frame) {
  if (frame.width() == 0 || frame.height() == 0) return fail(path + ": cannot write: the picture is empty");
  std::vector<unsigned char> encoded;
  auto collect = [](void* context, void* data, int size) {
    auto& out = *static_cast<std::vector<unsigned char>*>(context);
    const auto* bytes = static_cast<const unsigned char*>(data);
    out.insert(out.end(), bytes, bytes + size);
  };
  if (!stbi_write_png_to_func(collect, &encoded, frame.width(), frame.height(), 4, frame.bytes(),
                              frame.width() * 4))
    return fail(path + ": cannot write: PNG encoding failed");
  const std::string partial = path + ".partial";
  if (const Result<void> written = writeWhole(path, partial, encoded); !written) return written;
  if (!MoveFileExA(partial.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    const std::string reason = path + ": cannot write: Windows error " + std::to_string(GetLastError());
    std::remove(partial.c_str());
    return fail(reason);
  }
  return success();
}

}  // namespace host
