// Checking a written picture (written_picture.h): the whole file decoded by stb_image (a GIF's
// first image), an animation's images and delays read by its own reader.
#include "files/written_picture.h"

#include <fstream>
#include <iterator>
#include <vector>

#include "files/animation_file.h"
#include "files/gif_file.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#define STBI_ONLY_GIF
#define STBI_NO_STDIO
#include <stb_image.h>
#pragma GCC diagnostic pop

namespace host {
namespace {

/// The file starts as a GIF does.
bool isGif(const std::string& path) {
  // A file that cannot be opened or is shorter than four bytes fails the read and counts as no
  // GIF. "GIF87a" and "GIF89a" share these four letters, so both versions match.
  char start[4] = {};
  std::ifstream file(path, std::ios::binary);
  return file.read(start, sizeof start) && std::string(start, 4) == "GIF8";
}

}  // namespace


Result<void> checkWrittenPicture(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return fail(path + ": no picture was written");
  // The parentheses around the first iterator keep the line from being parsed as a function
  // declaration.
  const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  int width = 0, height = 0, channels = 0;
  // stb_image takes the length as an int, so a larger file is not decoded at all and takes the
  // same failure path as a null result.
  stbi_uc* pixels = bytes.size() > 0x7FFFFFFF ? nullptr
                    : stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width,
                                            &height, &channels, 4);
  if (!pixels) {
    // When the size test kept the decoder from running there may be no reason to report, and "too
    // large" stands in for it.
    const char* reason = stbi_failure_reason();
    return fail(path + ": the picture written is not whole (" + (reason ? reason : "too large") + ")");
  }
  // The pixels matter only as proof that decoding succeeded, so they are released unread.
  stbi_image_free(pixels);
  return success();
}

Result<void> checkWrittenAnimation(const std::string& path, int frames, int fps) {
  // The decode comes first, so a missing file or a broken first image is reported before the
  // animation reader runs.
  if (const Result<void> picture = checkWrittenPicture(path); !picture) return picture;
  const Result<AnimationFacts> facts = isGif(path) ? readGifAnimation(path) : readAnimation(path);
  if (!facts) return fail(path + ": the picture written is not whole (" + facts.reason() + ")");
  // The count is compared for animated files alone; a picture without animation passes whatever
  // `frames` says. The delays enter through `frameSlots`, which depends on `fps`.
  if (facts->animated && facts->frameSlots(fps) != frames)
    return fail(path + ": the picture written is not whole (" + std::to_string(facts->frameSlots(fps)) +
                " frames of " + std::to_string(frames) + ")");
  return success();
}

}  // namespace host
