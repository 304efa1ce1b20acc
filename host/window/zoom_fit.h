// How far the window may zoom and where it stands: a window that is larger than the screen it
// is on, or runs past it, shows a part of the panel and hides the rest. So the zoom is held to
// the largest whose window fits the screen's work area (the screen less the task bars), and the
// window is moved, the least it can be, to lie on it. Pure: the window's code gathers the sizes.
#pragma once

namespace host {

/// A rectangle of the screen, in pixels: [left, right) × [top, bottom).
struct ScreenBox {
  int left = 0, top = 0, right = 0, bottom = 0;
  int width() const { return right - left; }
  int height() const { return bottom - top; }
};

/// The window's size at a zoom: the panel's size times the zoom, plus its frame (the border and
/// the title bar, the same at every zoom).
struct ZoomedWindow {
  int panelWidth = 0, panelHeight = 0;
  int frameWidth = 0, frameHeight = 0;
  int width(int zoom) const { return panelWidth * zoom + frameWidth; }
  int height(int zoom) const { return panelHeight * zoom + frameHeight; }
};

/// The largest zoom from kLeastZoom to kMostZoom at which the window fits within
/// `screen`; kLeastZoom when none does (the panel is then shown as it is, in part).
int largestFittingZoom(const ZoomedWindow& window, const ScreenBox& screen);

/// The zoom a key asks for, held to the zooms offered and to `largest`; `held` says the screen
/// held it below what was asked.
struct ZoomChoice {
  int zoom = 1;
  bool held = false;
};
ZoomChoice chooseZoom(int asked, int largest);

/// The top-left corner for a window of `width` × `height` at (left, top) that lies on `screen`:
/// moved the least it can be; a window larger than the screen keeps its top-left corner on it,
/// so its title bar can always be reached.
struct WindowPlace {
  int left = 0, top = 0;
  bool operator==(const WindowPlace&) const = default;
};
WindowPlace placeOnScreen(WindowPlace place, int width, int height, const ScreenBox& screen);

}  // namespace host
