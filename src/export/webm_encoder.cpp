// VP9 through libvpx in a WebM file written as it goes: the EBML header,
// a Segment with its Info and its one video track, then Clusters of
// SimpleBlocks, each cluster starting at a key frame. Debian 12's
// libwebm-dev installs only libwebm's parser headers, not its muxer's, so
// the few elements a player needs are written here; the sizes of the
// Segment and of each Cluster, and the duration, are written in once known.
#include <vpx/vp8cx.h>
#include <vpx/vpx_encoder.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "export/encoder.h"

namespace zorbin {

namespace {

// An EBML element's ID as its bytes, its length marker included.
void put_id(std::vector<std::uint8_t>& b, std::uint32_t id) {
  int bytes = id > 0xffffff ? 4 : id > 0xffff ? 3 : id > 0xff ? 2 : 1;
  while (bytes-- > 0) b.push_back(static_cast<std::uint8_t>(id >> (8 * bytes)));
}

// A size in eight bytes, as a size written in later is.
void put_size8(std::vector<std::uint8_t>& b, std::uint64_t size) {
  b.push_back(0x01);
  for (int i = 6; i >= 0; --i) b.push_back(static_cast<std::uint8_t>(size >> (8 * i)));
}

void put_size(std::vector<std::uint8_t>& b, std::uint64_t size) {
  if (size < 0x7f) {
    b.push_back(static_cast<std::uint8_t>(0x80 | size));
  } else if (size < 0x3fff) {
    b.push_back(static_cast<std::uint8_t>(0x40 | (size >> 8)));
    b.push_back(static_cast<std::uint8_t>(size));
  } else {
    put_size8(b, size);
  }
}

void put_uint(std::vector<std::uint8_t>& b, std::uint32_t id, std::uint64_t value) {
  put_id(b, id);
  int bytes = 1;
  while (bytes < 8 && (value >> (8 * bytes)) != 0) ++bytes;
  put_size(b, static_cast<std::uint64_t>(bytes));
  while (bytes-- > 0) b.push_back(static_cast<std::uint8_t>(value >> (8 * bytes)));
}

void put_string(std::vector<std::uint8_t>& b, std::uint32_t id, std::string_view s) {
  put_id(b, id);
  put_size(b, s.size());
  b.insert(b.end(), s.begin(), s.end());
}

void put_float(std::vector<std::uint8_t>& b, std::uint32_t id, double value) {
  put_id(b, id);
  put_size(b, 8);
  const auto bits = std::bit_cast<std::uint64_t>(value);
  for (int i = 7; i >= 0; --i) b.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
}

// A master element: its ID and its size, then what `fill` puts in.
template <typename Fill>
void put_master(std::vector<std::uint8_t>& b, std::uint32_t id, Fill fill) {
  std::vector<std::uint8_t> inside;
  fill(inside);
  put_id(b, id);
  put_size(b, inside.size());
  b.insert(b.end(), inside.begin(), inside.end());
}

// The constant quality asked of the encoder (0 best, 63 worst): measured on
// a minute of play, 30 keeps the labels' letters clean at 2 MB a minute.
constexpr unsigned kQuality = 30;

constexpr std::uint32_t kSegment = 0x18538067, kCluster = 0x1F43B675, kTimecode = 0xE7,
                        kSimpleBlock = 0xA3, kDuration = 0x4489;

class WebmEncoder final : public Encoder {
 public:
  WebmEncoder(int width, int height, int fps, OutputFile& out)
      : width_(width),
        height_(height),
        fps_(fps),
        out_(out),
        shown_(width, height, QImage::Format_RGB32),
        changed_rows_(static_cast<std::size_t>(height + 1) / 2, 1) {}
  ~WebmEncoder() override {
    if (codec_ready_) vpx_codec_destroy(&codec_);
    if (image_) vpx_img_free(image_);
  }
  WebmEncoder(const WebmEncoder&) = delete;
  WebmEncoder& operator=(const WebmEncoder&) = delete;

  bool start(std::string& error) {
    vpx_codec_enc_cfg_t cfg;
    if (vpx_codec_enc_config_default(vpx_codec_vp9_cx(), &cfg, 0) != VPX_CODEC_OK) {
      return failed("no VP9 encoder", error);
    }
    cfg.g_w = static_cast<unsigned>(width_);
    cfg.g_h = static_cast<unsigned>(height_);
    cfg.g_timebase = {1, fps_};
    cfg.g_lag_in_frames = 0;  // each frame out as it goes in: memory stays flat
    cfg.g_threads = 1;        // measured: more threads are no faster at this size
    cfg.rc_end_usage = VPX_Q;
    cfg.kf_mode = VPX_KF_AUTO;
    cfg.kf_max_dist = static_cast<unsigned>(fps_) * 5;  // a key frame, a cluster, every 5 s
    if (vpx_codec_enc_init(&codec_, vpx_codec_vp9_cx(), &cfg, 0) != VPX_CODEC_OK) {
      return failed(vpx_codec_error(&codec_), error);
    }
    codec_ready_ = true;
    vpx_codec_control(&codec_, VP8E_SET_CPUUSED, 9);  // the fastest
    vpx_codec_control(&codec_, VP8E_SET_CQ_LEVEL, kQuality);
    vpx_codec_control(&codec_, VP9E_SET_ROW_MT, 1u);
    vpx_codec_control(&codec_, VP9E_SET_TILE_COLUMNS, 2);
    image_ = vpx_img_alloc(nullptr, VPX_IMG_FMT_I420, static_cast<unsigned>(width_),
                           static_cast<unsigned>(height_), 16);
    if (!image_) return failed("out of memory", error);

    std::vector<std::uint8_t> b;
    put_master(b, 0x1A45DFA3, [](auto& e) {
      put_uint(e, 0x4286, 1);
      put_uint(e, 0x42F7, 1);
      put_uint(e, 0x42F2, 4);
      put_uint(e, 0x42F3, 8);
      put_string(e, 0x4282, "webm");
      put_uint(e, 0x4287, 4);
      put_uint(e, 0x4285, 2);
    });
    put_id(b, kSegment);
    segment_size_at_ = out_.position() + static_cast<long long>(b.size());
    put_size8(b, 0);
    segment_start_ = segment_size_at_ + 8;
    // Info, its duration written in at the end.
    std::vector<std::uint8_t> info;
    put_uint(info, 0x2AD7B1, 1'000'000);  // timecodes in milliseconds
    put_string(info, 0x4D80, "zorbin-export");
    put_string(info, 0x5741, "zorbin-export");
    const std::size_t duration_in_info = info.size();
    put_float(info, kDuration, 0);
    put_id(b, 0x1549A966);
    put_size(b, info.size());
    duration_at_ = out_.position() + static_cast<long long>(b.size() + duration_in_info) + 3;
    b.insert(b.end(), info.begin(), info.end());
    put_master(b, 0x1654AE6B, [&](auto& tracks) {
      put_master(tracks, 0xAE, [&](auto& t) {
        put_uint(t, 0xD7, 1);
        put_uint(t, 0x73C5, 1);
        put_uint(t, 0x83, 1);  // video
        put_string(t, 0x86, "V_VP9");
        put_uint(t, 0x23E383, static_cast<std::uint64_t>(1'000'000'000 / fps_));
        put_master(t, 0xE0, [&](auto& v) {
          put_uint(v, 0xB0, static_cast<std::uint64_t>(width_));
          put_uint(v, 0xBA, static_cast<std::uint64_t>(height_));
        });
      });
    });
    return out_.write(b.data(), b.size(), error);
  }

  bool add(const QImage& picture, std::int64_t ms, std::string& error) override {
    if (have_picture_ && !frames_until(ms, error)) return false;
    // Only the rows that changed are converted again.
    const auto line = static_cast<std::size_t>(width_) * 4;
    for (int y = 0; y < height_; ++y) {
      if (have_picture_ &&
          std::memcmp(shown_.constScanLine(y), picture.constScanLine(y), line) == 0) {
        continue;
      }
      std::memcpy(shown_.scanLine(y), picture.constScanLine(y), line);
      changed_rows_[static_cast<std::size_t>(y / 2)] = 1;
      changed_ = true;
    }
    have_picture_ = true;
    return true;
  }

  bool finish(std::int64_t end_ms, std::string& error) override {
    if (!frames_until(end_ms, error) || !encode(nullptr, error) || !close_cluster(error)) {
      return false;
    }
    std::vector<std::uint8_t> b;
    const auto duration = std::bit_cast<std::uint64_t>(static_cast<double>(end_ms));
    for (int i = 7; i >= 0; --i) b.push_back(static_cast<std::uint8_t>(duration >> (8 * i)));
    if (!out_.write_at(duration_at_, b.data(), b.size(), error)) return false;
    b.clear();
    put_size8(b, static_cast<std::uint64_t>(out_.position() - segment_start_));
    return out_.write_at(segment_size_at_ + 0, b.data() + 0, b.size(), error);
  }

 private:
  static bool failed(const char* why, std::string& error) {
    error = std::string("encoding the WebM: ") + why;
    return false;
  }

  std::int64_t frame_ms(std::int64_t n) const { return n * 1000 / fps_; }

  // Every frame whose moment comes before `ms`, showing the picture as it is.
  bool frames_until(std::int64_t ms, std::string& error) {
    while (frame_ms(frames_) < ms) {
      if (changed_) to_i420();
      changed_ = false;
      if (!encode(image_, error)) return false;
      ++frames_;
    }
    return true;
  }

  // Studio-range BT.601, as a player expects of a VP9 stream with no colour
  // information; each chroma sample the mean of its two-by-two pixels.
  void to_i420() {
    for (int y = 0; y < height_; ++y) {
      if (!changed_rows_[static_cast<std::size_t>(y / 2)]) continue;
      const auto* row = reinterpret_cast<const std::uint32_t*>(shown_.constScanLine(y));
      std::uint8_t* out = image_->planes[VPX_PLANE_Y] +
                          static_cast<std::ptrdiff_t>(y) * image_->stride[VPX_PLANE_Y];
      for (int x = 0; x < width_; ++x) {
        const int r = (row[x] >> 16) & 0xff, g = (row[x] >> 8) & 0xff, b = row[x] & 0xff;
        out[x] = static_cast<std::uint8_t>(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16);
      }
    }
    for (int y = 0; y < (height_ + 1) / 2; ++y) {
      if (!std::exchange(changed_rows_[static_cast<std::size_t>(y)], std::uint8_t{0})) continue;
      const auto* top = reinterpret_cast<const std::uint32_t*>(shown_.constScanLine(2 * y));
      const auto* bottom = reinterpret_cast<const std::uint32_t*>(
          shown_.constScanLine(std::min(2 * y + 1, height_ - 1)));
      std::uint8_t* u = image_->planes[VPX_PLANE_U] +
                        static_cast<std::ptrdiff_t>(y) * image_->stride[VPX_PLANE_U];
      std::uint8_t* v = image_->planes[VPX_PLANE_V] +
                        static_cast<std::ptrdiff_t>(y) * image_->stride[VPX_PLANE_V];
      for (int x = 0; x < (width_ + 1) / 2; ++x) {
        // The last column and row stand in for the ones past the edge.
        const int left = 2 * x, right = std::min(2 * x + 1, width_ - 1);
        const std::uint32_t p[4] = {top[left], top[right], bottom[left], bottom[right]};
        int r = 0, g = 0, b = 0;
        for (const std::uint32_t q : p) {
          r += (q >> 16) & 0xff;
          g += (q >> 8) & 0xff;
          b += q & 0xff;
        }
        r = (r + 2) / 4;
        g = (g + 2) / 4;
        b = (b + 2) / 4;
        u[x] = static_cast<std::uint8_t>(((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128);
        v[x] = static_cast<std::uint8_t>(((112 * r - 94 * g - 18 * b + 128) >> 8) + 128);
      }
    }
  }

  bool encode(const vpx_image_t* image, std::string& error) {
    if (vpx_codec_encode(&codec_, image, frames_, 1, 0, VPX_DL_REALTIME) != VPX_CODEC_OK) {
      return failed(vpx_codec_error(&codec_), error);
    }
    vpx_codec_iter_t iter = nullptr;
    while (const vpx_codec_cx_pkt_t* pkt = vpx_codec_get_cx_data(&codec_, &iter)) {
      if (pkt->kind != VPX_CODEC_CX_FRAME_PKT) continue;
      const bool key = (pkt->data.frame.flags & VPX_FRAME_IS_KEY) != 0;
      if (!block(static_cast<const std::uint8_t*>(pkt->data.frame.buf), pkt->data.frame.sz,
                 frame_ms(pkt->data.frame.pts), key, error)) {
        return false;
      }
    }
    return true;
  }

  bool block(const std::uint8_t* data, std::size_t size, std::int64_t ms, bool key,
             std::string& error) {
    std::vector<std::uint8_t> b;
    if (key || !cluster_open_ || ms - cluster_ms_ > 30'000) {
      if (!close_cluster(error)) return false;
      put_id(b, kCluster);
      cluster_size_at_ = out_.position() + static_cast<long long>(b.size());
      put_size8(b, 0);
      cluster_start_ = cluster_size_at_ + 8;
      put_uint(b, kTimecode, static_cast<std::uint64_t>(ms));
      cluster_ms_ = ms;
      cluster_open_ = true;
    }
    put_id(b, kSimpleBlock);
    put_size(b, size + 4);
    b.push_back(0x81);  // track 1
    const auto relative = static_cast<std::int16_t>(ms - cluster_ms_);
    b.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(relative) >> 8));
    b.push_back(static_cast<std::uint8_t>(relative));
    b.push_back(key ? 0x80 : 0x00);
    return out_.write(b.data(), b.size(), error) && out_.write(data, size, error);
  }

  bool close_cluster(std::string& error) {
    if (!cluster_open_) return true;
    cluster_open_ = false;
    std::vector<std::uint8_t> b;
    put_size8(b, static_cast<std::uint64_t>(out_.position() - cluster_start_));
    return out_.write_at(cluster_size_at_, b.data(), b.size(), error);
  }

  int width_, height_, fps_;
  OutputFile& out_;
  QImage shown_;                            // the picture the frames show, until the next one
  std::vector<std::uint8_t> changed_rows_;  // by pair of rows: changed since converted
  bool have_picture_ = false, changed_ = false;
  vpx_codec_ctx_t codec_{};
  bool codec_ready_ = false;
  vpx_image_t* image_ = nullptr;
  std::int64_t frames_ = 0;
  long long segment_size_at_ = 0, segment_start_ = 0, duration_at_ = 0;
  long long cluster_size_at_ = 0, cluster_start_ = 0;
  std::int64_t cluster_ms_ = 0;
  bool cluster_open_ = false;
};

}  // namespace

std::unique_ptr<Encoder> webm_encoder(int width, int height, int fps, OutputFile& out,
                                      std::string& error) {
  auto encoder = std::make_unique<WebmEncoder>(width, height, fps, out);
  if (!encoder->start(error)) return nullptr;
  return encoder;
}

}  // namespace zorbin
