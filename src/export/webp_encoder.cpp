// Lossless animated WebP written as it goes: the RIFF header, VP8X and ANIM,
// then a frame (ANMF) for each change of the picture, only the rectangle
// that changed, its unchanged pixels transparent so that the picture below
// shows through. A frame is written once the next change gives its
// duration; the RIFF size is written in at the end. So memory stays flat
// whatever the game's length (libwebp's WebPAnimEncoder keeps every frame
// until it assembles the file).
#include <webp/encode.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "export/encoder.h"

namespace zorbin {

namespace {

// The longest a frame may last: its duration has 24 bits.
constexpr std::int64_t kMaxDuration = (1 << 24) - 1;

void put24(std::vector<std::uint8_t>& b, std::uint32_t v) {
  for (int i = 0; i < 3; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void put_tag(std::vector<std::uint8_t>& b, const char* tag) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(tag[i]));
}

class WebpEncoder final : public Encoder {
 public:
  WebpEncoder(int width, int height, OutputFile& out)
      : width_(width), height_(height), out_(out), last_(width, height, QImage::Format_RGB32) {
    WebPConfigInit(&config_);
    config_.lossless = 1;
    // Measured on a minute of play: method 1 is a third the size of method
    // 0 for a little more time and half the memory of methods 3 and up,
    // which save under 1 % (method 6 at quality 100 saves 12 % in 40 times
    // the time). Frames that replace their rectangle, with no pixel
    // transparent, are 30 % larger.
    config_.method = 1;
    config_.quality = 25;
  }

  bool start(std::string& error) {
    std::vector<std::uint8_t> b;
    put_tag(b, "RIFF");
    put32(b, 0);  // written in at the end
    put_tag(b, "WEBP");
    put_tag(b, "VP8X");
    put32(b, 10);
    b.push_back(0x02 | 0x10);  // an animation, with transparent pixels in its frames
    put24(b, 0);
    put24(b, static_cast<std::uint32_t>(width_ - 1));
    put24(b, static_cast<std::uint32_t>(height_ - 1));
    put_tag(b, "ANIM");
    put32(b, 6);
    put32(b, 0xff000000);  // black behind, in the order blue, green, red, alpha
    b.push_back(0);        // round and round
    b.push_back(0);
    return out_.write(b.data(), b.size(), error);
  }

  bool add(const QImage& picture, std::int64_t ms, std::string& error) override {
    if (pending_ && !write_pending(ms, error)) return false;
    // The rectangle of the pixels that changed, from an even place.
    int top = 0, bottom = height_, left = width_, right = 0;
    if (pending_) {
      const auto line = static_cast<std::size_t>(width_) * 4;
      const auto same = [&](int y) {
        return std::memcmp(picture.constScanLine(y), last_.constScanLine(y), line) == 0;
      };
      while (top < height_ && same(top)) ++top;
      if (top == height_) return true;  // nothing changed: the frame goes on
      while (same(bottom - 1)) --bottom;
      for (int y = top; y < bottom; ++y) {
        const auto* now = reinterpret_cast<const std::uint32_t*>(picture.constScanLine(y));
        const auto* was = reinterpret_cast<const std::uint32_t*>(last_.constScanLine(y));
        for (int x = 0; x < left; ++x) {
          if (now[x] != was[x]) {
            left = x;
            break;
          }
        }
        for (int x = width_ - 1; x >= right; --x) {
          if (now[x] != was[x]) {
            right = x + 1;
            break;
          }
        }
      }
      top &= ~1;
      left &= ~1;
    } else {
      left = 0;
      right = width_;
    }
    if (!encode(picture, left, top, right - left, bottom - top, error)) return false;
    std::memcpy(last_.bits(), picture.constBits(), static_cast<std::size_t>(picture.sizeInBytes()));
    pending_ms_ = ms;
    pending_ = true;
    return true;
  }

  bool finish(std::int64_t end_ms, std::string& error) override {
    if (pending_ && !write_pending(end_ms, error)) return false;
    std::vector<std::uint8_t> b;
    put32(b, static_cast<std::uint32_t>(out_.position() - 8));
    return out_.write_at(4, b.data(), b.size(), error);
  }

 private:
  static bool failed(const std::string& why, std::string& error) {
    error = "encoding the WebP: " + why;
    return false;
  }

  // Encodes the rectangle of `picture`, the pixels as they were transparent.
  bool encode(const QImage& picture, int x, int y, int w, int h, std::string& error) {
    WebPPicture pic;
    if (!WebPPictureInit(&pic)) return failed("libwebp's version does not match", error);
    pic.use_argb = 1;
    pic.width = w;
    pic.height = h;
    if (!WebPPictureAlloc(&pic)) return failed("out of memory", error);
    for (int row = 0; row < h; ++row) {
      const auto* now = reinterpret_cast<const std::uint32_t*>(picture.constScanLine(y + row)) + x;
      const auto* was = reinterpret_cast<const std::uint32_t*>(last_.constScanLine(y + row)) + x;
      std::uint32_t* to = pic.argb + static_cast<std::ptrdiff_t>(row) * pic.argb_stride;
      for (int col = 0; col < w; ++col) {
        to[col] = pending_ && now[col] == was[col] ? 0 : now[col];
      }
    }
    WebPMemoryWriter writer;
    WebPMemoryWriterInit(&writer);
    pic.writer = WebPMemoryWrite;
    pic.custom_ptr = &writer;
    const bool encoded = WebPEncode(&config_, &pic) != 0;
    const WebPEncodingError why = pic.error_code;
    WebPPictureFree(&pic);
    // A whole file of one image: its VP8L chunk after the 12 bytes of RIFF.
    if (!encoded || writer.size < 20 || std::memcmp(writer.mem + 12, "VP8L", 4) != 0) {
      WebPMemoryWriterClear(&writer);
      return failed(encoded ? "no lossless image" : "error " + std::to_string(why), error);
    }
    frame_.clear();
    put_tag(frame_, "ANMF");
    put32(frame_, static_cast<std::uint32_t>(16 + writer.size - 12));
    put24(frame_, static_cast<std::uint32_t>(x / 2));
    put24(frame_, static_cast<std::uint32_t>(y / 2));
    put24(frame_, static_cast<std::uint32_t>(w - 1));
    put24(frame_, static_cast<std::uint32_t>(h - 1));
    duration_at_ = frame_.size();
    put24(frame_, 0);
    frame_.push_back(0);  // blended over the last picture, which stays
    const std::size_t header = frame_.size();
    frame_.resize(header + writer.size - 12);
    std::memcpy(frame_.data() + header, writer.mem + 12, writer.size - 12);
    WebPMemoryWriterClear(&writer);
    return true;
  }

  // The frame waiting for its duration, lasting until `ms`; a frame longer
  // than a duration can say is written again for the rest.
  bool write_pending(std::int64_t ms, std::string& error) {
    std::int64_t left = ms - pending_ms_;
    do {
      const std::int64_t d = std::min(left, kMaxDuration);
      for (int i = 0; i < 3; ++i)
        frame_[duration_at_ + i] = static_cast<std::uint8_t>(d >> (8 * i));
      if (!out_.write(frame_.data(), frame_.size(), error)) return false;
      left -= d;
    } while (left > 0);
    return true;
  }

  int width_, height_;
  OutputFile& out_;
  WebPConfig config_{};
  QImage last_;  // the picture of the pending frame
  bool pending_ = false;
  std::int64_t pending_ms_ = 0;
  std::vector<std::uint8_t> frame_;  // the pending frame's chunk
  std::size_t duration_at_ = 0;
};

}  // namespace

std::unique_ptr<Encoder> webp_encoder(int width, int height, OutputFile& out, std::string& error) {
  auto encoder = std::make_unique<WebpEncoder>(width, height, out);
  if (!encoder->start(error)) return nullptr;
  return encoder;
}

}  // namespace zorbin
