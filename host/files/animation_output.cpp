// Choosing the animation writer (animation_output.h).
#include "files/animation_output.h"

#include <cctype>

#include "files/animation_file.h"
#include "files/gif_file.h"
#include "files/partial_file.h"

namespace host {

// Chooses the animation format from the last four characters of the path; the writer created and
// the list of temporary files to remove rest on this same test, so they agree.
bool isGifPath(const std::string& path) {
  if (path.size() < 4) return false;
  std::string end = path.substr(path.size() - 4);
  // The cast to unsigned char keeps tolower defined for bytes above 127.
  for (char& c : end) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return end == ".gif";
}

std::unique_ptr<AnimationOutput> animationOutputFor(const std::string& path) {
  if (isGifPath(path)) return std::make_unique<GifWriter>();
  return std::make_unique<AnimationWriter>();
}

std::vector<std::string> animationTemporaries(const std::string& path) {
  if (isGifPath(path)) return gifTemporaries(path);
  return {partialName(path)};
}

}  // namespace host
