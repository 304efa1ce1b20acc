// The PNG writer: stb_image_write encodes into memory, then the file is written in one go, so
// an error names what went wrong with the file. It is written beside its place under a
// temporary name and renamed into place once whole: a picture is there complete or not at all.
#include "files/png_file.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>
#include <vector>

#include "common/error_words.h"
#include "common/win32_handle.h"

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

/// `partial` written whole with `bytes`, or the reason it was not, naming `path`; a partial file
/// that could not be written whole is removed.
Result<void> writeWhole(const std::string& path, const std::string& partial,
                        const std::vector<unsigned char>& bytes) {
  Win32Handle file(CreateFileA(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return fail(path + ": cannot write: " + fileErrorWords(partial, GetLastError()));
  const auto abandon = [&](DWORD code) {
    file.close();
    DeleteFileA(partial.c_str());
    // A write that stops short without an error has run out of room.
    return fail(path + ": cannot write: " + errorWords(code == ERROR_SUCCESS ? ERROR_DISK_FULL : code));
  };
  DWORD written = 0;
  SetLastError(ERROR_SUCCESS);
  if (!WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
      written != bytes.size())
    return abandon(GetLastError());
  if (!CloseHandle(file.release())) return abandon(GetLastError());
  return success();
}

/// Encodes `frame` and writes it to `path` by way of a partial file, over a file there when
/// `replace`, else failing with kAlreadyThere.
Result<void> writeWholePng(const std::string& path, const Frame& frame, bool replace) {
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
  if (!MoveFileExA(partial.c_str(), path.c_str(), replace ? MOVEFILE_REPLACE_EXISTING : 0)) {
    const DWORD code = GetLastError();
    const bool there = code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS;
    const std::string reason = path + ": cannot write: " + (there ? kAlreadyThere : fileErrorWords(path, code));
    DeleteFileA(partial.c_str());
    return fail(reason);
  }
  return success();
}

}  // namespace

Result<void> writePng(const std::string& path, const Frame& frame) { return writeWholePng(path, frame, true); }

Result<void> writeNewPng(const std::string& path, const Frame& frame) { return writeWholePng(path, frame, false); }

}  // namespace host
