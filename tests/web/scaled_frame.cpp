// The title screen as the window shows it between whole scales, for the
// page's test of the same: the host's frame at the title scaled to WIDTH x
// HEIGHT device pixels by the host's exact coverage filter (ScaledFrame).
//
//   scaled_frame WIDTH HEIGHT
//
// Standard output: a line "WIDTH HEIGHT LABELS", then a line "X Y W H" for
// the box of each label at the title (playfield pixels: the page draws
// them over the pictures), then the scaled frame as raw RGBA, row after row.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/host.h"
#include "host/scale.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: scaled_frame WIDTH HEIGHT\n");
    return 2;
  }
  const int width = std::atoi(argv[1]);
  const int height = std::atoi(argv[2]);
  if (width < 1 || height < 1 || width > 20000 || height > 20000) {
    std::fprintf(stderr, "scaled_frame: a size of %s x %s device pixels makes no picture\n",
                 argv[1], argv[2]);
    return 2;
  }
  zorbin::Host host(0);
  host.take_damage();  // the first call paints the whole playfield
  const zorbin::ScaledFrame scaled(width, height, host.frame().pixels());
  const auto& labels = host.labels({0, 0, zorbin::Frame::kWidth, zorbin::Frame::kHeight},
                                   1.0 * width / zorbin::Frame::kWidth);
  std::printf("%d %d %zu\n", scaled.width(), scaled.height(), labels.size());
  for (const zorbin::LabelView& l : labels) {
    std::printf("%d %d %d %d\n", l.box.x, l.box.y, l.box.width, l.box.height);
  }
  const std::size_t bytes = scaled.bytes_per_line() * static_cast<std::size_t>(scaled.height());
  if (std::fwrite(scaled.pixels(), 1, bytes, stdout) != bytes || std::fflush(stdout) != 0) {
    std::perror("scaled_frame: standard output");
    return 1;
  }
  return 0;
}
