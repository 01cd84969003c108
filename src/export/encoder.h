// Where the exporter's frames go: one format's encoder, streaming into the
// output file.
#pragma once

#include <QImage>
#include <cstdint>
#include <memory>
#include <string>

#include "export/output_file.h"

namespace zorbin {

class Encoder {
 public:
  virtual ~Encoder() = default;
  // The picture from `ms` on (ms from the start of the export, rising),
  // until the next one or the end.
  virtual bool add(const QImage& picture, std::int64_t ms, std::string& error) = 0;
  // The last picture lasts until `end_ms`; the rest of the file is written.
  virtual bool finish(std::int64_t end_ms, std::string& error) = 0;
};

// Lossless animated WebP: each picture a frame with its exact duration.
std::unique_ptr<Encoder> webp_encoder(int width, int height, OutputFile& out, std::string& error);

// VP9 in WebM at `fps` frames a second, each frame the picture shown at its
// moment, written as it goes.
std::unique_ptr<Encoder> webm_encoder(int width, int height, int fps, OutputFile& out,
                                      std::string& error);

}  // namespace zorbin
