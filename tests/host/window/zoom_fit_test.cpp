// How far the window may zoom on a screen, where it is moved to lie on it, and the names its
// saved pictures take.
#include <gtest/gtest.h>

#include "files/saved_picture.h"
#include "window/zoom_fit.h"

namespace test_pictures {
namespace {

using host::ScreenBox;
using host::ZoomedWindow;

// The preview panel (811 x 334) and a 386 x 318 one, in a frame of 6 x 25 pixels.
constexpr ZoomedWindow kPreview{.panelWidth = 811, .panelHeight = 334, .frameWidth = 6, .frameHeight = 25};
constexpr ZoomedWindow kSmall{.panelWidth = 386, .panelHeight = 318, .frameWidth = 6, .frameHeight = 25};

struct FitCase {
  const char* what;
  ZoomedWindow window;
  ScreenBox screen;
  int largest;
};

const FitCase kFits[] = {
    {"preview on 1280 x 1024: 1x only", kPreview, {0, 0, 1280, 1024}, 1},
    {"preview on 1920 x 1080 less a task bar", kPreview, {0, 0, 1920, 1040}, 2},
    {"preview on 3840 x 2160", kPreview, {0, 0, 3840, 2160}, 4},
    {"small on 1280 x 1024: 3x", kSmall, {0, 0, 1280, 1024}, 3},
    {"small on 1024 x 768: 2x, the height holds it", kSmall, {0, 0, 1024, 768}, 2},
    {"exactly fitting counts", kSmall, {0, 0, 386 * 4 + 6, 318 * 4 + 25}, 4},
    {"one pixel short does not", kSmall, {0, 0, 386 * 4 + 5, 318 * 4 + 25}, 3},
    {"a screen smaller than the panel still shows 1x", kPreview, {0, 0, 640, 480}, 1},
    {"a second monitor's work area counts by its size", kSmall, {1280, 0, 2560, 1024}, 3},
};

TEST(ZoomFit, TheLargestZoomIsTheLargestWhoseWindowFitsTheScreen) {
  for (const FitCase& c : kFits) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(host::largestFittingZoom(c.window, c.screen), c.largest);
  }
}

TEST(ZoomFit, AZoomAskedForIsHeldToTheOffersAndTheScreen) {
  struct {
    int asked, largest, zoom;
    bool held;
  } const cases[] = {{1, 3, 1, false}, {3, 3, 3, false}, {4, 3, 3, true}, {5, 4, 4, false},
                     {0, 3, 1, false}, {2, 1, 1, true},  {4, 4, 4, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.asked) + " on a screen for " + std::to_string(c.largest));
    const host::ZoomChoice choice = host::chooseZoom(c.asked, c.largest);
    EXPECT_EQ(choice.zoom, c.zoom);
    EXPECT_EQ(choice.held, c.held);
  }
}

TEST(ZoomFit, TheWindowIsMovedTheLeastToLieOnTheScreen) {
  const ScreenBox screen{0, 0, 1280, 1024};
  struct {
    host::WindowPlace at;
    int width, height;
    host::WindowPlace place;
  } const cases[] = {
      {{3, 22}, 800, 600, {3, 22}},  // on the screen: stays
      {{600, 22}, 1164, 979, {116, 22}},  // past the right edge: moved left
      {{3, 300}, 1164, 979, {3, 45}},  // past the bottom: moved up
      {{-50, -10}, 400, 300, {0, 0}},  // past the top-left corner
      {{3, 22}, 1628, 694, {0, 22}},  // wider than the screen: its left edge on it
  };
  for (const auto& c : cases) EXPECT_EQ(host::placeOnScreen(c.at, c.width, c.height, screen), c.place);
}

TEST(SavedPicture, IsNamedAfterThePanelFileAndNumbered) {
  struct {
    const char* file;
    int number;
    const char* name;
  } const cases[] = {
      {"panels/preview.txt", 1, "panels/preview-1.png"},
      {"C:\\sim\\Aircraft\\c172\\Panel\\panel.cfg", 2, "C:\\sim\\Aircraft\\c172\\Panel\\panel-2.png"},
      {"preview", 3, "preview-3.png"},
      {"my.panels/preview", 1, "my.panels/preview-1.png"},  // a dot in a folder is no extension
      {"panels/.hidden", 1, "panels/.hidden-1.png"},
      {"a.b.txt", 12, "a.b-12.png"},
  };
  for (const auto& c : cases) EXPECT_EQ(host::savedPictureName(c.file, c.number), c.name);
}

}  // namespace
}  // namespace test_pictures
