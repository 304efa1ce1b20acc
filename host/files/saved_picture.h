// Pictures saved beside the file they show (the window's S key): PANEL-1.png, PANEL-2.png and
// on, the first number whose name is free, so a save never replaces an earlier one; each is
// written whole or not at all (png_file.h).
#pragma once

#include <string>

#include "common/result.h"
#include "drawing/frame.h"

namespace host {

/// The most saves beside one file; past them a save fails.
constexpr int kMostSavedPictures = 9999;

/// The name of save `number` beside `file`: its folder and name without the extension, then
/// "-NUMBER.png" ("panels/preview.txt", 2: "panels/preview-2.png"; "Panel/panel.cfg", 1:
/// "Panel/panel-1.png"). A dot in a folder's name is no extension.
std::string savedPictureName(const std::string& file, int number);

/// Writes `picture` as the first save beside `file` whose name no file has; returns that name.
/// Fails with the PNG writer's line, or "<file>: cannot save a picture: N pictures are already
/// saved beside it".
Result<std::string> savePictureBeside(const std::string& file, const Frame& picture);

}  // namespace host
