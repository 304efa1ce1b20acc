// gaugehost-gif-writer OUT STATUS FRAMES_PIPE WIDTH HEIGHT FPS FRAMES
//
// Writes an animated GIF of FRAMES frames of WIDTH x HEIGHT pixels, FPS a second, to OUT, from
// what the stand-in host's `record` sends down the named pipe FRAMES_PIPE: for each frame the
// part that changed since the frame before (the whole frame first), as four 32-bit
// little-endian numbers, its left, top, width and height (a width of 0: nothing changed), and
// then its pixels, RGBA, rows top-down. Each part is quantised to at most 256 colours of its
// own by libimagequant and written as an image by giflib; a run of equal frames is one image
// shown that much longer. Played over and over.
//
// The writer makes the pipe itself, under FRAMES_PIPE.new, and renames it into place only once it
// holds the pipe's reading end: the host opens the pipe as soon as it sees it, and Wine's open
// does not wait for a reader, so frames written into a pipe that nobody held yet would be lost
// when the host closed it. The pipe is removed once the first frame has come, or after a minute
// without one; one that cannot be made is said in STATUS. When every frame has come and the
// file is whole, STATUS is written (through STATUS.tmp, renamed): "0", or "1 REASON" when the
// file could not be written (OUT then removed). A pipe that closes early means the recording
// was given up: OUT is removed and nothing is said. A failure still reads the pipe to its end,
// so the host never waits on a writer nobody reads.
#include <fcntl.h>
#include <gif_lib.h>
#include <libimagequant.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

/// How long the host has to send the first frame once the writer has started.
constexpr int kStartSeconds = 60;

/// libimagequant's speed, 1 (best) to 10 (fastest): a recording quantises every frame.
constexpr int kQuantisingSpeed = 8;

struct Area {
  int left = 0, top = 0, width = 0, height = 0;
  bool empty() const { return width <= 0 || height <= 0; }
};

/// Reads exactly `size` bytes; false at the pipe's end first.
bool readWhole(int fd, unsigned char* into, size_t size) {
  while (size > 0) {
    const ssize_t got = read(fd, into, size);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    into += got;
    size -= static_cast<size_t>(got);
  }
  return true;
}

/// Makes the pipe at `path`, its reading end open before the pipe is there to be seen; -1 when
/// it cannot be made.
int makeFrames(const std::string& path) {
  const std::string made = path + ".new";
  unlink(made.c_str());
  if (mkfifo(made.c_str(), 0600) != 0) return -1;
  const int fd = open(made.c_str(), O_RDONLY | O_NONBLOCK);
  if (fd >= 0 && rename(made.c_str(), path.c_str()) == 0) return fd;
  if (fd >= 0) close(fd);
  unlink(made.c_str());
  return -1;
}

/// Waits for the host's first frame on the pipe `fd`; -1 when none comes within kStartSeconds
/// (the host gave up or was stopped before it opened the pipe).
int firstFrame(int fd) {
  pollfd ready{.fd = fd, .events = POLLIN, .revents = 0};
  // A pipe that never had a writer reports nothing: poll waits for the first frame's bytes.
  if (poll(&ready, 1, kStartSeconds * 1000) <= 0 || !(ready.revents & POLLIN)) {
    close(fd);
    return -1;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

/// Reads the pipe to its end.
void drain(int fd) {
  char buffer[65536];
  while (read(fd, buffer, sizeof buffer) > 0) {
  }
}

/// An image quantised and waiting for its delay: its place, palette and pixels.
struct Image {
  Area area;
  std::vector<GifColorType> palette;
  std::vector<GifByteType> pixels;
  int frames = 0;  // the frames it is shown for
};

/// The pixels `rgba` of `area` quantised to at most 256 colours; false when libimagequant fails.
bool quantise(std::vector<unsigned char>& rgba, const Area& area, Image& image) {
  liq_attr* attr = liq_attr_create();
  liq_set_speed(attr, kQuantisingSpeed);
  liq_image* input = liq_image_create_rgba(attr, rgba.data(), area.width, area.height, 0);
  liq_result* result = nullptr;
  bool done = input && liq_image_quantize(input, attr, &result) == LIQ_OK;
  if (done) {
    liq_set_dithering_level(result, 1.0f);
    image.pixels.resize(size_t{1} * area.width * area.height);
    done = liq_write_remapped_image(result, input, image.pixels.data(), image.pixels.size()) == LIQ_OK;
    const liq_palette* palette = liq_get_palette(result);
    image.palette.clear();
    for (unsigned i = 0; done && i < palette->count; ++i)
      image.palette.push_back({palette->entries[i].r, palette->entries[i].g, palette->entries[i].b});
  }
  if (result) liq_result_destroy(result);
  if (input) liq_image_destroy(input);
  liq_attr_destroy(attr);
  image.area = area;
  image.frames = 1;
  return done;
}

/// giflib's failure `error` in the host's words: a write or close that failed as the shell
/// says why ("disk full").
std::string giflibWords(int error) {
  if (error == E_GIF_ERR_DISK_IS_FULL) return "disk full";
  if (error == E_GIF_ERR_WRITE_FAILED || error == E_GIF_ERR_CLOSE_FAILED) {
    if (errno == ENOSPC) return "disk full";
    std::string text = std::strerror(errno);
    if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    return text;
  }
  const char* text = GifErrorString(error);
  return text ? text : "giflib failed";
}

class Writer {
 public:
  Writer(int width, int height, int fps) : width_(width), height_(height), fps_(fps) {}
  ~Writer() {
    if (gif_) EGifCloseFile(gif_, nullptr);
  }

  std::string open(const char* path) {
    // Made with the permissions any new file gets (giflib's own open makes it private).
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0) return std::strerror(errno);
    int error = 0;
    gif_ = EGifOpenFileHandle(fd, &error);
    if (!gif_) {
      ::close(fd);
      return giflibWords(error);
    }
    EGifSetGifVersion(gif_, true);
    if (EGifPutScreenDesc(gif_, width_, height_, 8, 0, nullptr) == GIF_ERROR) return failure();
    // NETSCAPE2.0: loop for ever.
    const unsigned char loop[3] = {1, 0, 0};
    if (EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
        EGifPutExtensionBlock(gif_, 11, "NETSCAPE2.0") == GIF_ERROR ||
        EGifPutExtensionBlock(gif_, 3, loop) == GIF_ERROR || EGifPutExtensionTrailer(gif_) == GIF_ERROR)
      return failure();
    return "";
  }

  /// Writes `image`, which starts at frame `first`.
  std::string put(const Image& image, long first) {
    // Delays in hundredths of a second, rounded where each image ends, so that they add up.
    const long from = (first * 100 + fps_ / 2) / fps_;
    const long to = ((first + image.frames) * 100 + fps_ / 2) / fps_;
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_DO_NOT;
    control.DelayTime = static_cast<int>(to - from);
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    EGifGCBToExtension(&control, extension);
    if (EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, 4, extension) == GIF_ERROR) return failure();
    int size = 2;
    while (size < static_cast<int>(image.palette.size())) size *= 2;
    std::vector<GifColorType> colours = image.palette;
    colours.resize(static_cast<size_t>(size));
    ColorMapObject* map = GifMakeMapObject(size, colours.data());
    const bool described = map && EGifPutImageDesc(gif_, image.area.left, image.area.top, image.area.width,
                                                   image.area.height, false, map) != GIF_ERROR;
    GifFreeMapObject(map);
    if (!described) return failure();
    for (int y = 0; y < image.area.height; ++y)
      if (EGifPutLine(gif_, const_cast<GifByteType*>(image.pixels.data()) + size_t{1} * y * image.area.width,
                      image.area.width) == GIF_ERROR)
        return failure();
    return "";
  }

  std::string close() {
    int error = 0;
    GifFileType* gif = gif_;
    gif_ = nullptr;
    if (EGifCloseFile(gif, &error) == GIF_ERROR) return giflibWords(error);
    return "";
  }

 private:
  std::string failure() const { return giflibWords(gif_->Error); }

  GifFileType* gif_ = nullptr;
  int width_, height_, fps_;
};

/// Writes STATUS whole: "0" or "1 REASON".
void say(const std::string& status, const std::string& reason) {
  const std::string part = status + ".tmp";
  if (FILE* file = std::fopen(part.c_str(), "w")) {
    std::fprintf(file, "%s\n", reason.empty() ? "0" : ("1 " + reason).c_str());
    std::fclose(file);
    std::rename(part.c_str(), status.c_str());
  }
}

enum class Part { read, ended, malformed };

/// Reads the next frame's changed part into `area` and `rgba`.
Part readPart(int pipe, int width, int height, Area& area, std::vector<unsigned char>& rgba) {
  unsigned char header[16];
  if (!readWhole(pipe, header, sizeof header)) return Part::ended;
  int fields[4];
  for (int i = 0; i < 4; ++i)
    fields[i] = static_cast<int>(uint32_t{header[4 * i]} | uint32_t{header[4 * i + 1]} << 8 |
                                 uint32_t{header[4 * i + 2]} << 16 | uint32_t{header[4 * i + 3]} << 24);
  area = {fields[0], fields[1], fields[2], fields[3]};
  if (area.empty()) return area.width == 0 && area.height >= 0 ? Part::read : Part::malformed;
  if (area.left < 0 || area.top < 0 || area.width > width - area.left || area.height > height - area.top)
    return Part::malformed;
  rgba.resize(size_t{4} * area.width * area.height);
  return readWhole(pipe, rgba.data(), rgba.size()) ? Part::read : Part::ended;
}

/// Reads and writes every frame; "" when done, else the reason, or "gone" when the pipe ended early.
std::string writeAll(int pipe, const char* out, int width, int height, int fps, long frames) {
  Writer writer(width, height, fps);
  std::string failed = writer.open(out);
  std::vector<unsigned char> rgba;
  Image pending;
  long pendingFirst = 0;
  for (long k = 0; k < frames; ++k) {
    Area changed;
    const Part part = readPart(pipe, width, height, changed, rgba);
    if (part == Part::ended) return "gone";
    if (part == Part::malformed) return "frame " + std::to_string(k + 1) + " does not fit the frames' size";
    if (!failed.empty()) continue;
    if (k > 0 && changed.empty() && pending.frames < 65535 / 100) {
      ++pending.frames;
      continue;
    }
    if (k > 0) failed = writer.put(pending, pendingFirst);
    pendingFirst = k;
    if (changed.empty()) {
      // The same picture goes on: an image of one pixel, that of the image before.
      changed = {pending.area.left, pending.area.top, 1, 1};
      pending.area = changed;
      pending.pixels.resize(1);
      pending.frames = 1;
      continue;
    }
    if (failed.empty() && !quantise(rgba, changed, pending)) failed = "libimagequant failed";
  }
  if (failed.empty()) failed = writer.put(pending, pendingFirst);
  if (failed.empty()) failed = writer.close();
  return failed;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 8) {
    std::fprintf(stderr, "usage: gaugehost-gif-writer OUT STATUS FRAMES_PIPE WIDTH HEIGHT FPS FRAMES\n");
    return 2;
  }
  const char* out = argv[1];
  const std::string status = argv[2];
  const int width = std::atoi(argv[4]), height = std::atoi(argv[5]), fps = std::atoi(argv[6]);
  const long frames = std::atol(argv[7]);
  const int made = makeFrames(argv[3]);
  if (made < 0) {
    say(status, "cannot make the pipe for the frames");
    return 1;
  }
  const int pipe = firstFrame(made);
  unlink(argv[3]);
  if (pipe < 0) return 1;
  if (width <= 0 || height <= 0 || width > 65535 || height > 65535 || fps <= 0 || frames <= 0) {
    say(status, "the frames' size, rate or count is out of range");
    drain(pipe);
    return 1;
  }
  const std::string failed = writeAll(pipe, out, width, height, fps, frames);
  if (failed.empty()) {
    say(status, "");
    return 0;
  }
  unlink(out);
  if (failed == "gone") return 1;
  drain(pipe);
  say(status, failed);
  return 1;
}
