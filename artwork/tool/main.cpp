// artwork_tool NAME OUTPUT.bmp   draws the bitmap NAME and writes it to OUTPUT.bmp
// artwork_tool --list            prints the names with their sizes
#include "artwork.h"
#include "bmp_file.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>

namespace artwork {

std::span<const Artwork* const> AllArtwork() {
  // Static because the returned span only points at this array, which must outlive the call.
  static const Artwork* const all[] = {
      &kOilDial,           &kOilTemperatureNeedle, &kPressureNeedle,
      &kRpmDial,           &kRpmNeedle,            &kThrottleBackground,
      &kThrottleKnob,      &kMixtureBackground,    &kMixtureKnob,
      &kAircraftPanel,
  };
  return all;
}

IndexedBitmap Render(const Artwork& artwork) {
  Canvas canvas(artwork.width, artwork.height, artwork.surround);
  artwork.draw(canvas);
  // Quantising reads the finished layers, so it has to follow the draw routine.
  return Quantise(canvas, artwork.surroundRule);
}

}  // namespace artwork

namespace {

int Usage() {
  std::fprintf(stderr, "usage: artwork_tool NAME OUTPUT.bmp | artwork_tool --list\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace artwork;
  if (argc == 2 && std::string_view(argv[1]) == "--list") {
    for (const Artwork* a : AllArtwork()) {
      // A string_view carries its length and need not end in a null character, so the precision
      // bounds what is printed.
      std::printf("%.*s %dx%d\n", static_cast<int>(a->name.size()), a->name.data(), a->width, a->height);
    }
    return 0;
  }
  if (argc != 3) return Usage();
  const std::string_view name = argv[1];
  const std::filesystem::path output = argv[2];
  for (const Artwork* a : AllArtwork()) {
    if (a->name != name) continue;
    try {
      WriteBmp(output, Render(*a));
    } catch (const std::exception& e) {
      std::fprintf(stderr, "artwork_tool: %s: %s\n", argv[1], e.what());
      // A failed write can leave part of a file, so whatever lies at the output path is removed,
      // even a result from an earlier run. The error_code overload keeps a failed removal from
      // throwing out of this handler.
      std::error_code ignored;
      std::filesystem::remove(output, ignored);
      return 1;
    }
    return 0;
  }
  // An unknown name exits with 2, like wrong usage; 1 is kept for a bitmap that failed to draw or
  // write.
  std::fprintf(stderr, "artwork_tool: no bitmap named \"%s\" (see --list)\n", argv[1]);
  return 2;
}
