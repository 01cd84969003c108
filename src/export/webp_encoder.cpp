#include <webp/encode.h>
#include <webp/mux.h>

#include "export/encoder.h"

namespace zorbin {

namespace {

class WebpEncoder final : public Encoder {
 public:
  WebpEncoder(int width, int height, OutputFile& out) : width_(width), height_(height), out_(out) {
    WebPAnimEncoderOptions options;
    WebPAnimEncoderOptionsInit(&options);
    options.anim_params.loop_count = 0;  // round and round
    options.anim_params.bgcolor = 0xff000000;
    options.allow_mixed = 0;
    WebPConfigInit(&config_);
    config_.lossless = 1;
    // Measured on a minute of play: method 1 is a third the size of 0 and
    // as fast; the slower methods and a higher quality save under 1 %
    // (the time goes to finding each frame's changed rectangle).
    config_.method = 1;
    config_.quality = 25;
    encoder_ = WebPAnimEncoderNew(width, height, &options);
  }
  ~WebpEncoder() override {
    if (encoder_) WebPAnimEncoderDelete(encoder_);
  }
  WebpEncoder(const WebpEncoder&) = delete;
  WebpEncoder& operator=(const WebpEncoder&) = delete;

  bool ready() const { return encoder_ != nullptr; }

  bool add(const QImage& picture, std::int64_t ms, std::string& error) override {
    WebPPicture pic;
    if (!WebPPictureInit(&pic)) return failed("libwebp's version does not match", error);
    pic.use_argb = 1;
    pic.width = width_;
    pic.height = height_;
    // The toolkit's 0xffRRGGBB words are libwebp's ARGB as they are.
    pic.argb =
        const_cast<std::uint32_t*>(reinterpret_cast<const std::uint32_t*>(picture.constBits()));
    pic.argb_stride = static_cast<int>(picture.bytesPerLine() / 4);
    if (!WebPAnimEncoderAdd(encoder_, &pic, static_cast<int>(ms), &config_)) {
      return failed(WebPAnimEncoderGetError(encoder_), error);
    }
    return true;
  }

  bool finish(std::int64_t end_ms, std::string& error) override {
    if (!WebPAnimEncoderAdd(encoder_, nullptr, static_cast<int>(end_ms), nullptr)) {
      return failed(WebPAnimEncoderGetError(encoder_), error);
    }
    WebPData data;
    WebPDataInit(&data);
    if (!WebPAnimEncoderAssemble(encoder_, &data)) {
      return failed(WebPAnimEncoderGetError(encoder_), error);
    }
    const bool written = out_.write(data.bytes, data.size, error);
    WebPDataClear(&data);
    return written;
  }

 private:
  static bool failed(const char* why, std::string& error) {
    error = std::string("encoding the WebP: ") + why;
    return false;
  }

  int width_, height_;
  OutputFile& out_;
  WebPAnimEncoder* encoder_ = nullptr;
  WebPConfig config_{};
};

}  // namespace

std::unique_ptr<Encoder> webp_encoder(int width, int height, OutputFile& out, std::string& error) {
  auto encoder = std::make_unique<WebpEncoder>(width, height, out);
  if (!encoder->ready()) {
    error = "encoding the WebP: out of memory";
    return nullptr;
  }
  return encoder;
}

}  // namespace zorbin
