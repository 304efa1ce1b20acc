// The PNG writer: stb_image_write encodes into memory, then the file is written in one go, so
// an error names what went wrong with the file. It is written as a PartialFile: a picture is
// there complete or not at all.
#include "files/png_file.h"

#include <string>
#include <vector>

#include "files/partial_file.h"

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

/// Encodes `frame` and writes it to `path` whole or not at all (partial_file.h).
Result<void> writeWholePng(const std::string& path, const Frame& frame, Existing existing) {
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
  PartialFile file;
  if (const Result<void> opened = file.open(path); !opened) return opened;
  if (const Result<void> written = file.write(encoded.data(), encoded.size()); !written) return written;
  return file.commit(existing);
}

}  // namespace

Result<void> writePng(const std::string& path, const Frame& frame) {
  return writeWholePng(path, frame, Existing::Replace);
}

Result<void> writeNewPng(const std::string& path, const Frame& frame) {
  return writeWholePng(path, frame, Existing::Keep);
}

}  // namespace host
