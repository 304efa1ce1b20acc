// Animated PNG files (animation_file.h): the signature, the header, acTL (its image count
// written once the last image is known), then for each image an fcTL and its image data, IDAT
// for the first and fdAT after. Dispose none: each image stays under the next. An image of
// opaque changes blends over the one before, its unchanged pixels transparent (which compress
// to almost nothing); any other replaces its part.
#include "files/animation_file.h"

#include <cstring>
#include <fstream>
#include <iterator>

#include "files/changed_area.h"

namespace host {
namespace {

/// The longest an fcTL shows its image, in frames (its delay numerator is 16 bits).
constexpr int kLongestImage = 65535;

/// Appends the acTL chunk: `images` images, played over and over.
void appendAnimationControl(std::vector<unsigned char>& out, int images) {
  std::vector<unsigned char> control;
  appendBigEndian(control, static_cast<uint32_t>(images));
  appendBigEndian(control, 0);
  appendChunk(out, "acTL", control);
}

/// `area` of `frame` with every pixel that equals `before`'s left transparent, into `patch`,
/// for blending over the image before; false (nothing to gain, or a pixel that is not opaque,
/// which blending would mix with what lies below) when `area` is to replace its part whole.
bool changesOnly(const Frame& before, const Frame& frame, const Rect& area, Frame& patch) {
  patch.reset(area.width, area.height);
  for (int y = 0; y < area.height; ++y)
    for (int x = 0; x < area.width; ++x) {
      const Rgba& now = frame.at(area.left + x, area.top + y);
      if (now == before.at(area.left + x, area.top + y)) continue;
      if (now.a != 255) return false;
      patch.at(x, y) = now;
    }
  return true;
}

}  // namespace

int AnimationFacts::frameSlots(int fps) const {
  double slots = 0;
  for (double delay : delays) slots += delay * fps;
  return static_cast<int>(slots + 0.5);
}

Result<AnimationFacts> readAnimation(const std::string& path) {
  AnimationFacts facts;
  std::ifstream file(path, std::ios::binary);
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (bytes.size() < 33 || std::memcmp(bytes.data(), kPngSignature, 8) != 0 ||
      std::memcmp(bytes.data() + 12, "IHDR", 4) != 0)
    return fail(path + ": not a PNG file");
  facts.width = static_cast<int>(bigEndian(bytes.data() + 16));
  facts.height = static_cast<int>(bigEndian(bytes.data() + 20));
  facts.images = 1;
  // Chunks: length, type, data, CRC.
  for (size_t at = 8; at + 12 <= bytes.size();) {
    const uint32_t length = bigEndian(bytes.data() + at);
    if (length > bytes.size() - at - 12) return fail(path + ": a chunk runs past the end of the file");
    const unsigned char* type = bytes.data() + at + 4;
    const unsigned char* data = type + 4;
    if (std::memcmp(type, "acTL", 4) == 0 && length >= 8) {
      facts.animated = true;
      facts.images = static_cast<int>(bigEndian(data));
    }
    // fcTL: sequence, width, height, x, y (4 bytes each), delay_num, delay_den (2 bytes each).
    if (std::memcmp(type, "fcTL", 4) == 0 && length >= 26) {
      const unsigned num = unsigned{data[20]} << 8 | data[21];
      const unsigned den = unsigned{data[22]} << 8 | data[23];
      facts.delays.push_back(num / static_cast<double>(den ? den : 100));
    }
    at += 12 + size_t{length};
  }
  return facts;
}

Failure AnimationWriter::failed(const std::string& why) {
  file_.abandon();
  return fail(path_ + ": cannot write: " + why);
}

Result<void> AnimationWriter::begin(const std::string& path, int fps, int frames) {
  path_ = path;
  fps_ = fps;
  expected_ = frames;
  count_ = images_ = pendingSlots_ = 0;
  sequence_ = 0;
  return file_.open(path);
}

Result<void> AnimationWriter::writeStart(const EncodedPicture& first) {
  std::vector<unsigned char> start(kPngSignature, kPngSignature + sizeof kPngSignature);
  appendChunk(start, "IHDR", first.header);
  controlAt_ = start.size();
  appendAnimationControl(start, 0);  // written again with the image count at the end
  return file_.write(start.data(), start.size());
}

Result<void> AnimationWriter::holdArea(const Frame& frame, const Rect& area) {
  pendingOver_ = count_ > 0 && changesOnly(shown_, frame, area, patch_);
  Result<EncodedPicture> encoded = pendingOver_ ? encodeArea(patch_, patch_.area()) : encodeArea(frame, area);
  if (!encoded) return failed("frame " + std::to_string(count_ + 1) + ": " + encoded.reason());
  pending_ = std::move(*encoded);
  pendingArea_ = area;
  pendingSlots_ = 1;
  return success();
}

Result<void> AnimationWriter::writePending() {
  if (pendingSlots_ == 0) return success();
  std::vector<unsigned char> out, control;
  appendBigEndian(control, sequence_++);
  appendBigEndian(control, static_cast<uint32_t>(pendingArea_.width));
  appendBigEndian(control, static_cast<uint32_t>(pendingArea_.height));
  appendBigEndian(control, static_cast<uint32_t>(pendingArea_.left));
  appendBigEndian(control, static_cast<uint32_t>(pendingArea_.top));
  appendBigEndian16(control, static_cast<uint16_t>(pendingSlots_));
  appendBigEndian16(control, static_cast<uint16_t>(fps_));
  control.push_back(0);  // dispose: none
  control.push_back(pendingOver_ ? 1 : 0);  // blend: over, or source
  appendChunk(out, "fcTL", control);
  if (images_ == 0) {
    appendChunk(out, "IDAT", pending_.imageData);
  } else {
    std::vector<unsigned char> data;
    data.reserve(4 + pending_.imageData.size());
    appendBigEndian(data, sequence_++);
    data.insert(data.end(), pending_.imageData.begin(), pending_.imageData.end());
    appendChunk(out, "fdAT", data);
  }
  ++images_;
  pendingSlots_ = 0;
  if (Result<void> written = file_.write(out.data(), out.size()); !written) {
    file_.abandon();
    return written;
  }
  return success();
}

Result<void> AnimationWriter::add(const Frame& frame) {
  if (count_ == 0) {
    if (frame.width() <= 0 || frame.height() <= 0) return failed("the picture is empty");
    if (Result<void> held = holdArea(frame, frame.area()); !held) return held;
    if (Result<void> started = writeStart(pending_); !started) return started;
    shown_ = frame;
  } else if (frame.width() != shown_.width() || frame.height() != shown_.height()) {
    return failed("frame " + std::to_string(count_ + 1) + " has another size");
  } else if (const Rect changed = changedArea(shown_, frame); !changed.empty()) {
    if (Result<void> written = writePending(); !written) return written;
    if (Result<void> held = holdArea(frame, changed); !held) return held;
    shown_ = frame;
  } else if (pendingSlots_ == kLongestImage) {
    // The same picture goes on: a new image of one unchanged pixel carries the time on.
    if (Result<void> written = writePending(); !written) return written;
    if (Result<void> held = holdArea(frame, {.left = 0, .top = 0, .width = 1, .height = 1}); !held) return held;
  } else {
    ++pendingSlots_;
  }
  ++count_;
  return success();
}

Result<void> AnimationWriter::finish() {
  if (count_ == 0) return failed("no frames");
  if (Result<void> written = writePending(); !written) return written;
  std::vector<unsigned char> end, control;
  appendChunk(end, "IEND", {});
  appendAnimationControl(control, images_);
  if (Result<void> written = file_.write(end.data(), end.size()); !written) return written;
  if (Result<void> counted = file_.writeAt(controlAt_, control.data(), control.size()); !counted) {
    file_.abandon();
    return counted;
  }
  return file_.commit();
}

}  // namespace host
