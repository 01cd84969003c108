// Lossless animated WebP written as it goes: the RIFF header, VP8X and ANIM,
// then a frame (ANMF) for each change of the picture, only the rectangle
// that changed, blended over the picture before it. A frame is written once
// the next change gives its duration; the RIFF size is written in at the
// end. So memory stays flat whatever the game's length (libwebp's
// WebPAnimEncoder keeps every frame until it assembles the file).
//
// Each frame's rectangle can say its unchanged pixels in more than one way
// (transparent, or their own colour, which is the same under the blend),
// and which way is smallest depends on the frame: a few are encoded and
// the smallest kept. The frames are encoded on worker threads, a few ahead,
// and written in their order; a frame the same as one encoded not long ago
// (the dead player's blink, the lift going round) takes the bytes of that one.
#include <pthread.h>
#include <webp/encode.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <future>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "export/encoder.h"

namespace zorbin {

namespace {

// The longest a frame may last: its duration has 24 bits.
constexpr std::int64_t kMaxDuration = (1 << 24) - 1;

// Measured on a minute of random play (1,943 frames, most of them the
// dead player's blink in a 35 x 31 rectangle): libwebp's slowest, most
// thorough setting (method 6, quality 100) makes small frames a fifth
// smaller, at a few ms a frame; on large frames it costs seconds for a
// few percent, so they get method 1.
constexpr int kSmallArea = 5000;
// Frames of up to this many pixels are kept to be found again, this many.
constexpr int kRememberedArea = 16384;
constexpr std::size_t kRemembered = 32;

constexpr std::array kEndingSignals = {SIGINT, SIGTERM, SIGHUP};

void put24(std::vector<std::uint8_t>& b, std::uint32_t v) {
  for (int i = 0; i < 3; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void put_tag(std::vector<std::uint8_t>& b, const char* tag) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(tag[i]));
}

// A frame's rectangle: its pixels as they are now and which of them changed.
struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
  std::vector<std::uint32_t> now;
  std::vector<std::uint8_t> changed;  // 1 where the pixel differs from the picture below
  bool first = false;                 // the first picture: nothing below it
};

// The ways a frame's unchanged pixels are said.
enum class Fill {
  Opaque,    // every pixel its own colour
  RowSpans,  // own colour between a row's first and last change, else transparent
  Blocks,    // own colour in 8 x 8 blocks with a change, else transparent
  NearRuns,  // own colour between changes of a row at most 64 apart, else transparent
};

std::vector<std::uint32_t> filled(const Rect& r, Fill fill) {
  std::vector<std::uint32_t> px(r.now.size(), 0);
  const auto at = [&](int x, int y) { return static_cast<std::size_t>(y) * r.w + x; };
  if (fill == Fill::Opaque || r.first) return r.now;
  if (fill == Fill::Blocks) {
    constexpr int kBlock = 8;
    for (int by = 0; by < r.h; by += kBlock) {
      for (int bx = 0; bx < r.w; bx += kBlock) {
        const int ey = std::min(r.h, by + kBlock), ex = std::min(r.w, bx + kBlock);
        bool any = false;
        for (int y = by; y < ey && !any; ++y)
          for (int x = bx; x < ex && !any; ++x) any = r.changed[at(x, y)] != 0;
        if (!any) continue;
        for (int y = by; y < ey; ++y)
          for (int x = bx; x < ex; ++x) px[at(x, y)] = r.now[at(x, y)];
      }
    }
    return px;
  }
  const int gap = fill == Fill::RowSpans ? r.w : 64;
  for (int y = 0; y < r.h; ++y) {
    int last = -1;
    for (int x = 0; x < r.w; ++x) {
      if (!r.changed[at(x, y)]) continue;
      const int from = last >= 0 && x - last <= gap ? last + 1 : x;
      for (int k = from; k <= x; ++k) px[at(k, y)] = r.now[at(k, y)];
      last = x;
    }
  }
  return px;
}

// A frame's image data: its VP8L chunk, or why it could not be made.
struct Encoded {
  std::vector<std::uint8_t> chunk;
  std::string error;
};

// One image of `w` x `h` ARGB pixels as a VP8L chunk.
Encoded encode_image(const std::vector<std::uint32_t>& px, int w, int h, int method, int quality) {
  Encoded e;
  WebPConfig config;
  WebPPicture pic;
  if (!WebPConfigInit(&config) || !WebPPictureInit(&pic)) {
    e.error = "libwebp's version does not match";
    return e;
  }
  config.lossless = 1;
  config.method = method;
  config.quality = static_cast<float>(quality);
  pic.use_argb = 1;
  pic.width = w;
  pic.height = h;
  if (!WebPPictureAlloc(&pic)) {
    e.error = "out of memory";
    return e;
  }
  for (int row = 0; row < h; ++row) {
    std::memcpy(pic.argb + static_cast<std::ptrdiff_t>(row) * pic.argb_stride,
                px.data() + static_cast<std::size_t>(row) * w, static_cast<std::size_t>(w) * 4);
  }
  WebPMemoryWriter writer;
  WebPMemoryWriterInit(&writer);
  pic.writer = WebPMemoryWrite;
  pic.custom_ptr = &writer;
  const bool encoded = WebPEncode(&config, &pic) != 0;
  const WebPEncodingError why = pic.error_code;
  WebPPictureFree(&pic);
  // A whole file of one image: its VP8L chunk after the 12 bytes of RIFF.
  if (!encoded || writer.size < 20 || std::memcmp(writer.mem + 12, "VP8L", 4) != 0) {
    e.error = encoded ? "no lossless image" : "error " + std::to_string(why);
  } else {
    e.chunk.assign(writer.mem + 12, writer.mem + writer.size);
  }
  WebPMemoryWriterClear(&writer);
  return e;
}

// The smallest of the ways to say the frame.
Encoded encode_frame(const Rect& r) {
  if (r.first) return encode_image(r.now, r.w, r.h, 1, 100);
  const bool small = r.w * r.h <= kSmallArea;
  const std::vector<Fill> fills = small ? std::vector<Fill>{Fill::Opaque, Fill::RowSpans}
                                        : std::vector<Fill>{Fill::Blocks, Fill::NearRuns};
  Encoded best;
  for (const Fill f : fills) {
    Encoded e = encode_image(filled(r, f), r.w, r.h, small ? 6 : 1, small ? 100 : 25);
    if (!e.error.empty()) return e;
    if (best.chunk.empty() || e.chunk.size() < best.chunk.size()) best = std::move(e);
  }
  return best;
}

// A few threads that run jobs in the order given.
class Workers {
 public:
  // The threads take none of the signals that end an export: its handler
  // runs on the main thread, as it would without them.
  explicit Workers(unsigned n) {
    sigset_t blocked, old;
    sigemptyset(&blocked);
    for (const int s : kEndingSignals) sigaddset(&blocked, s);
    pthread_sigmask(SIG_BLOCK, &blocked, &old);
    for (unsigned i = 0; i < n; ++i) threads_.emplace_back([this] { run(); });
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
  }
  ~Workers() {
    {
      const std::lock_guard lock(mutex_);
      stop_ = true;
    }
    ready_.notify_all();
    for (std::thread& t : threads_) t.join();
  }
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;

  void add(std::function<void()> job) {
    {
      const std::lock_guard lock(mutex_);
      jobs_.push_back(std::move(job));
    }
    ready_.notify_one();
  }

 private:
  void run() {
    while (true) {
      std::function<void()> job;
      {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
        if (jobs_.empty()) return;
        job = std::move(jobs_.front());
        jobs_.pop_front();
      }
      job();
    }
  }

  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> jobs_;
  bool stop_ = false;
  std::vector<std::thread> threads_;
};

class WebpEncoder final : public Encoder {
 public:
  WebpEncoder(int width, int height, OutputFile& out)
      : width_(width),
        height_(height),
        out_(out),
        last_(width, height, QImage::Format_RGB32),
        workers_(std::clamp(std::thread::hardware_concurrency(), 1u, 4u)),
        ahead_(2 *
               static_cast<std::size_t>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u))) {}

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
    const bool first = frames_.empty() && !started_;
    // The rectangle of the pixels that changed, from an even place.
    int top = 0, bottom = height_, left = width_, right = 0;
    if (!first) {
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
    started_ = true;
    if (!frames_.empty()) frames_.back().end_ms = ms;
    auto rect = std::make_shared<Rect>();
    rect->x = left;
    rect->y = top;
    rect->w = right - left;
    rect->h = bottom - top;
    rect->first = first;
    rect->now.resize(static_cast<std::size_t>(rect->w) * rect->h);
    rect->changed.resize(rect->now.size());
    for (int row = 0; row < rect->h; ++row) {
      const auto* now =
          reinterpret_cast<const std::uint32_t*>(picture.constScanLine(top + row)) + left;
      const auto* was =
          reinterpret_cast<const std::uint32_t*>(last_.constScanLine(top + row)) + left;
      const std::size_t at = static_cast<std::size_t>(row) * rect->w;
      std::memcpy(rect->now.data() + at, now, static_cast<std::size_t>(rect->w) * 4);
      for (int col = 0; col < rect->w; ++col)
        rect->changed[at + col] = first || now[col] != was[col] ? 1 : 0;
    }
    std::memcpy(last_.bits(), picture.constBits(), static_cast<std::size_t>(picture.sizeInBytes()));
    frames_.push_back({rect->x, rect->y, rect->w, rect->h, ms, ms, encoded(std::move(rect))});
    // The frames before the last have their durations: write those encoded,
    // and wait for the oldest when too many are under way.
    while (frames_.size() > 1 &&
           (frames_.size() > ahead_ || frames_.front().encoded.wait_for(std::chrono::seconds(0)) ==
                                           std::future_status::ready)) {
      if (!write_front(error)) return false;
    }
    return true;
  }

  bool finish(std::int64_t end_ms, std::string& error) override {
    if (!frames_.empty()) frames_.back().end_ms = end_ms;
    while (!frames_.empty()) {
      if (!write_front(error)) return false;
    }
    std::vector<std::uint8_t> b;
    put32(b, static_cast<std::uint32_t>(out_.position() - 8));
    return out_.write_at(4, b.data(), b.size(), error);
  }

 private:
  struct Frame {
    int x, y, w, h;
    std::int64_t start_ms, end_ms;
    std::shared_future<Encoded> encoded;
  };

  // The frame's bytes under way: those of the same rectangle remembered, or
  // a new job for the workers.
  std::shared_future<Encoded> encoded(std::shared_ptr<Rect> rect) {
    const bool remember = !rect->first && rect->w * rect->h <= kRememberedArea;
    std::string key;
    if (remember) {
      key.resize(8 + rect->now.size() * 4 + rect->changed.size());
      std::memcpy(key.data(), &rect->w, 4);
      std::memcpy(key.data() + 4, &rect->h, 4);
      std::memcpy(key.data() + 8, rect->now.data(), rect->now.size() * 4);
      std::memcpy(key.data() + 8 + rect->now.size() * 4, rect->changed.data(),
                  rect->changed.size());
      for (auto it = remembered_.begin(); it != remembered_.end(); ++it) {
        if (it->first == key) {
          remembered_.splice(remembered_.begin(), remembered_, it);
          return it->second;
        }
      }
    }
    auto job = std::make_shared<std::packaged_task<Encoded()>>(
        [rect = std::move(rect)] { return encode_frame(*rect); });
    std::shared_future<Encoded> result = job->get_future().share();
    workers_.add([job] { (*job)(); });
    if (remember) {
      remembered_.emplace_front(std::move(key), result);
      if (remembered_.size() > kRemembered) remembered_.pop_back();
    }
    return result;
  }

  // Writes the oldest frame, waiting for its bytes; a frame longer than a
  // duration can say is written again for the rest.
  bool write_front(std::string& error) {
    const Frame f = frames_.front();
    frames_.pop_front();
    const Encoded& e = f.encoded.get();
    if (!e.error.empty()) {
      error = "encoding the WebP: " + e.error;
      return false;
    }
    std::vector<std::uint8_t> b;
    put_tag(b, "ANMF");
    put32(b, static_cast<std::uint32_t>(16 + e.chunk.size()));
    put24(b, static_cast<std::uint32_t>(f.x / 2));
    put24(b, static_cast<std::uint32_t>(f.y / 2));
    put24(b, static_cast<std::uint32_t>(f.w - 1));
    put24(b, static_cast<std::uint32_t>(f.h - 1));
    const std::size_t duration_at = b.size();
    put24(b, 0);
    b.push_back(0);  // blended over the last picture, which stays
    std::int64_t left = f.end_ms - f.start_ms;
    do {
      const std::int64_t d = std::min(left, kMaxDuration);
      for (int i = 0; i < 3; ++i) b[duration_at + i] = static_cast<std::uint8_t>(d >> (8 * i));
      if (!out_.write(b.data(), b.size(), error) ||
          !out_.write(e.chunk.data(), e.chunk.size(), error)) {
        return false;
      }
      left -= d;
    } while (left > 0);
    return true;
  }

  int width_, height_;
  OutputFile& out_;
  QImage last_;  // the last picture given
  bool started_ = false;
  std::deque<Frame> frames_;  // encoded or under way, not yet written, in order
  std::list<std::pair<std::string, std::shared_future<Encoded>>> remembered_;  // newest first
  Workers workers_;  // last: it finishes its jobs before the rest goes
  std::size_t ahead_;
};

}  // namespace

std::unique_ptr<Encoder> webp_encoder(int width, int height, OutputFile& out, std::string& error) {
  auto encoder = std::make_unique<WebpEncoder>(width, height, out);
  if (!encoder->start(error)) return nullptr;
  return encoder;
}

}  // namespace zorbin
