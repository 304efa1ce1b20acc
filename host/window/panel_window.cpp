// The live panel's window: a message loop that runs frames at the display's rate while
// anything moves and waits for input otherwise.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <windowsx.h>

#include "gauge_abi.h"

#include "common/error_words.h"
#include "common/stop_request.h"
#include "common/text_format.h"
#include "drawing/block_zoom.h"
#include "files/saved_picture.h"
#include "simulation/simulation.h"
#include "simulation/token_readings.h"
#include "window/panel_window.h"
#include "window/wine_desktop.h"
#include "window/zoom_fit.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

namespace host {
namespace {

/// How long the window waits for its Wine desktop process to come up (wine_desktop.h).
constexpr int kDesktopLimitSeconds = 120;
/// Frames a second when the display names no refresh rate of its own.
constexpr int kDefaultRefresh = 60;
/// A window of wide characters: its title is UTF-16 (°C, →), whatever the ANSI code page.
constexpr const wchar_t* kClassName = L"gaugehost.panel";
/// The window property in which Wine's X11 driver keeps the X window of a window it shows.
constexpr const char* kWineXWindowProperty = "__wine_x11_whole_window";

double nowMs() {
  static LARGE_INTEGER frequency{};
  if (!frequency.QuadPart) QueryPerformanceFrequency(&frequency);
  LARGE_INTEGER count;
  QueryPerformanceCounter(&count);
  return count.QuadPart * 1000.0 / frequency.QuadPart;
}

/// The up-down arrows for a knob, the hand for any other code that is not negative, else (for
/// kCursorNone) the arrow.
HCURSOR cursorFor(int32_t code) {
  if (code == gauge::kCursorUpDown) return LoadCursor(nullptr, IDC_SIZENS);
  if (code >= 0) return LoadCursor(nullptr, IDC_HAND);
  return LoadCursor(nullptr, IDC_ARROW);
}

struct Window {
  LivePanel& panel;
  const Profile* profile;
  std::string name;
  std::string panelFile;  // the S key saves the window's picture beside it
  HWND hwnd = nullptr;
  HDC own = nullptr;  // the window's own DC (CS_OWNDC): kept, not fetched again each frame
  HDC memory = nullptr;
  HBITMAP dib = nullptr;
  HGDIOBJ former = nullptr;
  uint32_t* bits = nullptr;  // the DIB section's pixels: the panel at `zoom`, BGRA, top-down
  // Among the zoom factors of block_zoom.h: the client area is always zoom × the panel, and
  // the zoom is held to what the screen can show (zoom_fit.h).
  int zoom = kLeastZoom;
  bool zoomHeld = false;  // the latest zoom asked for was more than the screen can show
  std::string savedAs{};  // the latest picture the S key saved
  std::vector<uint32_t> plain{};  // above 1x: the changed parts at 1x, before they are zoomed
  bool moving = true;  // frames run
  int calmFrames = 0;  // frames in a row that changed nothing
  bool playing = false;  // the profile's time runs
  bool paused = false;  // the profile's time stands at pausedAt
  double profileStart = 0;  // when the profile's time was 0
  double pausedAt = 0;  // seconds into the profile
  std::vector<TokenSetting> profileNow{};  // the profile's state at this frame
  size_t selected = 0;
  PointerInfo pointer{};
  size_t faultsShown = 0;
  std::string shownTitle{};
  double titleAt = -1e9;
  double closeAsked = 0;  // when Escape or the close box asked to close; 0: not yet
  bool inX = false;  // under Wine: the window has had an X window of its own
  WindowStats stats{};
};

Window* current = nullptr;

/// Seconds into the profile that the window shows now.
double profileSeconds(const Window& w) {
  if (w.playing) return std::min((nowMs() - w.profileStart) / 1000.0, w.profile->duration());
  return w.paused ? w.pausedAt : w.profile->duration();
}

/// "profile 12.3 s of 61 s", "profile paused at 12.3 s of 61 s", "profile done, 61 s".
std::string profileText(const Window& w) {
  char text[96];
  if (w.playing || w.paused)
    std::snprintf(text, sizeof text, "profile %s%.1f s of %g s", w.paused ? "paused at " : "",
                  profileSeconds(w), w.profile->duration());
  else
    std::snprintf(text, sizeof text, "profile done, %g s", w.profile->duration());
  return text;
}

/// The title bar: the panel; the gauge under the pointer, its help number and cursor code and
/// the tokens it reads; the variable the keys change; the profile's time; the zoom; how many
/// gauges a fault stopped.
std::string statusLine(const Window& w) {
  std::string line = w.name;
  if (const std::string pointer = w.panel.describe(w.pointer); !pointer.empty()) line += " | " + pointer;
  const uint32_t keyed = kGaugeVariables[w.selected].token;
  line += " | Up/Down: " + variableText(keyed, w.panel.variable(keyed));
  if (w.profile) line += " | " + profileText(w);
  line += " | zoom " + std::to_string(w.zoom) + "x";
  if (w.zoomHeld) line += " (the most the screen shows)";
  if (!w.savedAs.empty()) line += " | saved " + w.savedAs;
  if (!w.panel.faults().empty()) line += " | " + std::to_string(w.panel.faults().size()) + " stopped";
  return line;
}

/// UTF-8 text as UTF-16.
std::wstring wideText(const std::string& text) {
  std::wstring wide(text.size() + 1, L'\0');
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), wide.data(),
                                         static_cast<int>(wide.size()));
  wide.resize(static_cast<size_t>(std::max(length, 0)));
  return wide;
}

/// Sets the title bar when its text changed; while frames run, at most four times a second.
void showStatus(Window& w, bool now) {
  const double t = nowMs();
  if (!now && t - w.titleAt < 250) return;
  const std::string line = statusLine(w);
  if (line == w.shownTitle) return;
  SetWindowTextW(w.hwnd, wideText(line).c_str());
  w.shownTitle = line;
  w.titleAt = t;
}

void blit(Window& w, HDC dc) {
  BitBlt(dc, 0, 0, w.panel.width() * w.zoom, w.panel.height() * w.zoom, w.memory, 0, 0, SRCCOPY);
}

/// Copies `area` of the panel's picture into the DIB section, each pixel as a zoom × zoom block
/// of exact copies.
void copyArea(Window& w, const Rect& area) {
  const Frame& picture = w.panel.picture();
  const int z = w.zoom;
  if (z == 1) {
    picture.copyAsBgra(area, w.bits, picture.width());
    return;
  }
  picture.copyAsBgra(area, w.plain.data(), picture.width());
  const size_t rowLength = static_cast<size_t>(picture.width()) * z;
  for (int y = area.top; y < area.bottom(); ++y) {
    const uint32_t* from = w.plain.data() + static_cast<size_t>(y) * picture.width();
    uint32_t* row = w.bits + static_cast<size_t>(y) * z * rowLength + static_cast<size_t>(area.left) * z;
    for (int x = 0; x < area.width; ++x) std::fill_n(row + x * z, z, from[area.left + x]);
    for (int copy = 1; copy < z; ++copy) std::copy_n(row, area.width * z, row + copy * rowLength);
  }
}

/// Copies the parts of the panel's picture that the latest frame changed into the DIB section
/// and onto the window; the rest of both already shows the picture.
void show(Window& w) {
  GdiFlush();  // GDI may still be reading the DIB's pixels from the last blit
  const int z = w.zoom;
  for (const Rect& area : w.panel.changedAreas()) copyArea(w, area);
  for (const Rect& area : w.panel.changedAreas())
    BitBlt(w.own, area.left * z, area.top * z, area.width * z, area.height * z, w.memory,
           area.left * z, area.top * z, SRCCOPY);
}

/// The window's outer size for a client area `zoom` × the panel.
SIZE windowSize(const Window& w, int zoom) {
  RECT frame{0, 0, w.panel.width() * zoom, w.panel.height() * zoom};
  AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongA(w.hwnd, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongA(w.hwnd, GWL_EXSTYLE)));
  return {frame.right - frame.left, frame.bottom - frame.top};
}

/// Makes the DIB section that the window's picture is copied into, `zoom` × the panel, and
/// selects it into the memory DC in place of the one before; false when Windows cannot.
bool makePicture(Window& w, int zoom) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = w.panel.width() * zoom;
  info.bmiHeader.biHeight = -w.panel.height() * zoom;  // top-down, as the panel's rows are
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(w.own, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!dib) return false;
  GdiFlush();
  const HGDIOBJ before = SelectObject(w.memory, dib);
  if (w.dib)
    DeleteObject(w.dib);
  else
    w.former = before;
  w.dib = dib;
  w.bits = static_cast<uint32_t*>(bits);
  w.zoom = zoom;
  w.plain.resize(zoom > 1 ? static_cast<size_t>(w.panel.width()) * w.panel.height() : 0);
  return true;
}

void reportFaults(Window& w) {
  for (; w.faultsShown < w.panel.faults().size(); ++w.faultsShown)
    std::fprintf(stderr, "%s\n", w.panel.faults()[w.faultsShown].c_str());
  std::fflush(stderr);
}

/// Closes the window. The time is taken first: under Wine destroying the window waits up to
/// two seconds for the X server to withdraw it, which is no time the panel ran.
void close(Window& w) {
  if (!w.closeAsked) w.closeAsked = nowMs();
  DestroyWindow(w.hwnd);
}

void wake(Window& w) {
  w.moving = true;
  w.calmFrames = 0;
}

void step(Window& w) {
  if (w.playing) {
    const double t = profileSeconds(w);
    if (t >= w.profile->duration()) w.playing = false;
    profileState(*w.profile, t, w.profileNow);
    w.panel.playProfile(w.profileNow);
  }
  ++w.stats.frames;
  if (w.panel.frame()) {
    ++w.stats.redrawn;
    show(w);
    w.calmFrames = 0;
  } else {
    ++w.calmFrames;
  }
  reportFaults(w);
  // A gauge may read a variable in Update for the next frame (the RPM scale): a second frame
  // without change shows that everything has settled.
  if (!w.playing && w.calmFrames >= 2) w.moving = false;
  showStatus(w, !w.moving);
}

void printClick(Window& w, const PanelClick& click) {
  std::printf("%s\n", click.text(w.panel).c_str());
  std::fflush(stdout);
  reportFaults(w);
  wake(w);
}

void changeVariable(Window& w, double steps) {
  const GaugeVariable& v = kGaugeVariables[w.selected];
  const double value = std::clamp(w.panel.variable(v.token) + steps * v.keyStep, v.keyLow, v.keyHigh);
  w.panel.setVariable(v.token, value);
  std::printf("set token %u = %.17g\n", v.token, value);
  std::fflush(stdout);
  wake(w);
}

/// Sets the profile's state at the time where it stands (pausedAt), for the next frame.
void holdProfileState(Window& w) {
  profileState(*w.profile, w.pausedAt, w.profileNow);
  w.panel.playProfile(w.profileNow);
}

/// Space: stops the profile's time where it is, or lets it run on from there. A profile that
/// has ended stays ended.
void pauseOrResume(Window& w) {
  if (!w.profile || !(w.playing || w.paused)) return;
  if (w.playing) {
    w.pausedAt = profileSeconds(w);
    w.playing = false;
    w.paused = true;
    holdProfileState(w);
    std::printf("profile paused at %.1f s:", w.pausedAt);
    const char* between = " ";
    for (const TokenSetting& setting : w.profileNow) {
      std::printf("%stoken %u = %s", between, setting.token, formatDouble(setting.value).c_str());
      between = ", ";
    }
    std::printf("\n");
  } else {
    w.profileStart = nowMs() - w.pausedAt * 1000.0;
    w.playing = true;
    w.paused = false;
    std::printf("profile resumed at %.1f s\n", w.pausedAt);
  }
  std::fflush(stdout);
  wake(w);
}

/// R or Home: the profile from its start; a paused profile stays paused, at 0 s.
void restart(Window& w) {
  if (!w.profile) return;
  w.profileStart = nowMs();
  w.pausedAt = 0;
  if (w.paused)
    holdProfileState(w);
  else
    w.playing = true;
  std::printf("profile restarted%s\n", w.paused ? ", paused at 0 s" : "");
  std::fflush(stdout);
  wake(w);
}

/// The part of the screen the window may take: the work area of its monitor (the screen less
/// the task bars), within the desktop window, which under Wine is the desktop that the window's
/// own desktop process made and may be smaller than the screen.
ScreenBox screenFor(const Window& w) {
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  if (GetMonitorInfoA(MonitorFromWindow(w.hwnd, MONITOR_DEFAULTTONEAREST), &monitor)) area = monitor.rcWork;
  RECT desktop{};
  if (GetWindowRect(GetDesktopWindow(), &desktop)) IntersectRect(&area, &area, &desktop);
  return {.left = area.left, .top = area.top, .right = area.right, .bottom = area.bottom};
}

/// The window's size at each zoom, for the screen to hold.
ZoomedWindow zoomedWindow(const Window& w) {
  const SIZE plain = windowSize(w, 1);
  return {.panelWidth = w.panel.width(),
          .panelHeight = w.panel.height(),
          .frameWidth = plain.cx - w.panel.width(),
          .frameHeight = plain.cy - w.panel.height()};
}

/// Moves the window, the least it can be, to lie on the screen.
void keepOnScreen(Window& w) {
  RECT now{};
  if (!GetWindowRect(w.hwnd, &now)) return;
  const WindowPlace place = placeOnScreen({.left = now.left, .top = now.top}, now.right - now.left,
                                          now.bottom - now.top, screenFor(w));
  if (place.left != now.left || place.top != now.top)
    SetWindowPos(w.hwnd, nullptr, place.left, place.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

/// 1 to 4, + and -: the window becomes `asked` × the panel, every pixel a block of exact
/// copies, or the largest zoom whose window fits the screen when that is less; it is then
/// moved onto the screen.
void setZoom(Window& w, int asked) {
  const ScreenBox screen = screenFor(w);
  const ZoomChoice choice = chooseZoom(asked, largestFittingZoom(zoomedWindow(w), screen));
  w.zoomHeld = choice.held;
  if (choice.held) {
    std::printf("zoom %dx: %dx would not fit the screen (%d x %d free)\n", choice.zoom,
                std::clamp(asked, kLeastZoom, kMostZoom), screen.width(), screen.height());
    std::fflush(stdout);
  }
  const int zoom = choice.zoom;
  if (zoom == w.zoom) {
    showStatus(w, true);
    return;
  }
  if (!makePicture(w, zoom)) {
    std::fprintf(stderr, "gaugehost window: cannot make the window's picture at %dx (Windows error %lu)\n",
                 zoom, GetLastError());
    std::fflush(stderr);
    return;
  }
  copyArea(w, {.left = 0, .top = 0, .width = w.panel.width(), .height = w.panel.height()});
  const SIZE size = windowSize(w, zoom);
  SetWindowPos(w.hwnd, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  keepOnScreen(w);
  InvalidateRect(w.hwnd, nullptr, FALSE);
  if (!choice.held) std::printf("zoom %dx\n", zoom);
  std::fflush(stdout);
  showStatus(w, true);
}

/// S: what the window shows (the panel at the window's zoom) saved as a PNG beside the panel
/// file, under a name no earlier save has; the name goes to the title and stdout, a failure to
/// stderr.
void savePicture(Window& w) {
  const Result<std::string> saved = savePictureBeside(w.panelFile, blockZoomed(w.panel.picture(), w.zoom));
  if (!saved) {
    std::fprintf(stderr, "%s\n", saved.reason().c_str());
    std::fflush(stderr);
    return;
  }
  w.savedAs = *saved;
  std::printf("saved %s (%d x %d pixels, zoom %dx)\n", saved->c_str(), w.panel.width() * w.zoom,
              w.panel.height() * w.zoom, w.zoom);
  std::fflush(stdout);
  showStatus(w, true);
}

/// A key that types a character: Space, R, the zoom keys.
void typed(Window& w, WPARAM character) {
  switch (character) {
    case ' ': pauseOrResume(w); return;
    case 'r': case 'R': restart(w); return;
    case 's': case 'S': savePicture(w); return;
    case '+': case '=': setZoom(w, w.zoom + 1); return;
    case '-': case '_': setZoom(w, w.zoom - 1); return;
  }
  if (character >= '0' + kLeastZoom && character <= '0' + kMostZoom) setZoom(w, static_cast<int>(character - '0'));
}

/// The zoomed window may be larger than the screen.
void allowZoomedSize(const Window& w, MINMAXINFO& limits) {
  const SIZE size = windowSize(w, w.zoom);
  limits.ptMaxTrackSize.x = std::max(limits.ptMaxTrackSize.x, size.cx);
  limits.ptMaxTrackSize.y = std::max(limits.ptMaxTrackSize.y, size.cy);
}

/// The window has no sizing border, and Wine tells the window manager that its size is fixed;
/// any other size asked of it all the same (a window manager that ignores that, another
/// program) keeps the zoomed panel's, so the client area never crops the panel or adds to it.
void keepZoomedSize(const Window& w, WINDOWPOS& position) {
  if ((position.flags & SWP_NOSIZE) || IsIconic(w.hwnd)) return;
  const SIZE size = windowSize(w, w.zoom);
  position.cx = size.cx;
  position.cy = size.cy;
}

/// The point of the panel under a point of the client area: the pixel the zoomed pixel copies.
gauge::PixelPoint panelPoint(const Window& w, LPARAM lParam) {
  const auto down = [z = w.zoom](int v) { return v >= 0 ? v / z : -((-v + z - 1) / z); };
  return {down(GET_X_LPARAM(lParam)), down(GET_Y_LPARAM(lParam))};
}

LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* w = current;
  if (!w || !w->memory) return DefWindowProcW(hwnd, message, wParam, lParam);
  const gauge::PixelPoint point = panelPoint(*w, lParam);
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(hwnd, &paint);
      blit(*w, dc);
      EndPaint(hwnd, &paint);
      return 0;
    }
    case WM_SETCURSOR:
      if (LOWORD(lParam) != HTCLIENT) break;
      SetCursor(cursorFor(w->pointer.cursor));
      return TRUE;
    case WM_MOUSEMOVE:
      if (w->panel.holding() && (wParam & MK_LBUTTON)) {
        printClick(*w, w->panel.drag(point));
      } else {
        const PointerInfo info = w->panel.pointerAt(point);
        if (info.gauge != w->pointer.gauge || info.cursor != w->pointer.cursor || info.helpId != w->pointer.helpId) {
          w->pointer = info;
          SetCursor(cursorFor(info.cursor));
          showStatus(*w, true);
        }
      }
      return 0;
    case WM_LBUTTONDOWN:
      SetCapture(hwnd);
      printClick(*w, w->panel.press(point));
      return 0;
    case WM_LBUTTONUP:
      ReleaseCapture();
      w->panel.release();
      return 0;
    case WM_CAPTURECHANGED:  // the button's release went elsewhere: the knob is let go
      w->panel.release();
      return 0;
    case WM_KEYDOWN:
      switch (wParam) {
        case VK_ESCAPE: close(*w); return 0;
        case VK_TAB: {
          const size_t n = std::size(kGaugeVariables);
          w->selected = (w->selected + (GetKeyState(VK_SHIFT) < 0 ? n - 1 : 1)) % n;
          showStatus(*w, true);
          return 0;
        }
        case VK_UP: changeVariable(*w, 1); return 0;
        case VK_DOWN: changeVariable(*w, -1); return 0;
        case VK_PRIOR: changeVariable(*w, 10); return 0;
        case VK_NEXT: changeVariable(*w, -10); return 0;
        case VK_HOME: restart(*w); return 0;
      }
      break;
    case WM_CHAR:
      typed(*w, wParam);
      return 0;
    case WM_GETMINMAXINFO:
      allowZoomedSize(*w, *reinterpret_cast<MINMAXINFO*>(lParam));
      return 0;
    case WM_WINDOWPOSCHANGING:
      keepZoomedSize(*w, *reinterpret_cast<WINDOWPOS*>(lParam));
      break;
    case WM_CLOSE:
      close(*w);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

/// Why CreateWindow failed, in words. Under Wine a window on a desktop whose desktop process
/// could not open the X display has no display driver, and Wine says "invalid window handle".
std::string windowErrorWords(DWORD code) {
  if (code == ERROR_INVALID_WINDOW_HANDLE)
    return kNoDisplayDriver;
  return errorWords(code);
}

/// Makes the window at the panel's size on `display`, not yet shown, and the DIB section its
/// picture is copied into.
Result<void> openWindow(Window& w, const char* display) {
  HINSTANCE instance = GetModuleHandleA(nullptr);
  WNDCLASSW windowClass{};
  windowClass.style = CS_OWNDC;
  windowClass.lpfnWndProc = windowProc;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
  windowClass.lpszClassName = kClassName;
  RegisterClassW(&windowClass);

  const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
  RECT frame{0, 0, w.panel.width(), w.panel.height()};
  AdjustWindowRect(&frame, style, FALSE);
  current = &w;
  w.hwnd = CreateWindowW(kClassName, wideText(w.name).c_str(), style, CW_USEDEFAULT, CW_USEDEFAULT,
                         frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                         instance, nullptr);
  if (!w.hwnd) {
    current = nullptr;
    return fail(std::string("gaugehost window: cannot open a window on display ") + display +
                      ": " + windowErrorWords(GetLastError()));
  }
  w.own = GetDC(w.hwnd);
  int refresh = GetDeviceCaps(w.own, VREFRESH);
  if (refresh < 24 || refresh > 240) refresh = kDefaultRefresh;
  w.memory = CreateCompatibleDC(w.own);
  if (!w.memory || !makePicture(w, kLeastZoom)) {
    DestroyWindow(w.hwnd);
    current = nullptr;
    return fail("gaugehost window: cannot make the window's picture: " + lastErrorWords());
  }
  w.stats.refresh = refresh;
  return success();
}

/// Under Wine, the window's X window was destroyed by another X client (xdotool windowclose):
/// Wine's X11 driver then drops its record of it, the window property that names it, and does
/// nothing more, which would leave the window running with nothing to show it. Outside Wine the
/// property never exists.
bool xWindowDestroyed(Window& w) {
  const bool inX = GetPropA(w.hwnd, kWineXWindowProperty) != nullptr;
  const bool destroyed = w.inX && !inX;
  w.inX = inX;
  return destroyed;
}

/// Ends the window the way Escape does when it can no longer be used or should not be: a stop
/// asked for (Ctrl+C, a signal to the command) or its X window destroyed from outside.
void closeWhenDone(Window& w) {
  if (w.closeAsked) return;
  if (stopRequested() || xWindowDestroyed(w)) close(w);
}

/// Runs frames at the display's rate while anything moves, and the window's messages, until
/// the window is gone. A stop asked for wakes the wait as input does.
void runFrames(Window& w) {
  const double period = 1000.0 / w.stats.refresh;
  double next = nowMs() + period;
  bool wasMoving = w.moving;
  HANDLE stop = stopRequestEvent();
  for (MSG message;;) {
    double now = nowMs();
    if (w.moving && !wasMoving) next = now;  // input woke the panel: a frame at once
    wasMoving = w.moving;
    const DWORD wait = !w.moving ? INFINITE : now >= next ? 0 : static_cast<DWORD>(next - now + 0.999);
    // The request stays set: once the window closes it is no longer waited for.
    const DWORD waitingForStop = stop && !w.closeAsked ? 1 : 0;
    if (wait) MsgWaitForMultipleObjectsEx(waitingForStop, &stop, wait, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    bool quit = false;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) quit = true;
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    if (quit) break;
    closeWhenDone(w);
    now = nowMs();
    if (w.moving && !wasMoving) next = now;
    if (w.moving && now >= next) {
      step(w);
      next += period;
      if (next < now) next = now + period;  // behind: skip the lost frames, do not hurry
    }
    wasMoving = w.moving;
  }
}

}  // namespace

Result<WindowStats> runPanelWindow(LivePanel& panel,
                                         const Profile* profile,
                                         const std::string& title,
                                         const std::string& panelFile) {
  char display[256] = {};
  const DWORD length = GetEnvironmentVariableA("DISPLAY", display, sizeof display);
  if (length == 0 || length >= sizeof display) return fail("gaugehost window: no display (DISPLAY is not set)");
  const auto desktop = useOwnWineDesktop(kDesktopLimitSeconds, display);
  if (!desktop) return desktop.failure();
  Window w{.panel = panel, .profile = profile, .name = title, .panelFile = panelFile};
  if (const auto made = openWindow(w, display); !made) return made.failure();
  const double opened = nowMs();
  if (profile) {
    w.playing = true;
    w.profileStart = opened;
  }
  step(w);
  keepOnScreen(w);
  ShowWindow(w.hwnd, SW_SHOW);
  showStatus(w, true);
  runFrames(w);
  w.stats.seconds = ((w.closeAsked ? w.closeAsked : nowMs()) - opened) / 1000.0;
  SelectObject(w.memory, w.former);
  DeleteDC(w.memory);
  DeleteObject(w.dib);
  current = nullptr;
  return w.stats;
}

}  // namespace host
