// zorbin-export's frames beside the window's own pictures of the same
// recording: the WebP decoded frame by frame, each frame's span on the
// game's clock, the picture shown at a chosen time equal pixel for pixel
// to what the window renders at that time.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <webp/demux.h>

#include <QImage>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/host.h"
#include "random_play.h"
#include "recording/open_recording.h"
#include "window/game_window.h"

namespace zorbin {
namespace {

namespace fs = std::filesystem;

class ExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("zorbin-export-test-" + std::to_string(getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  fs::path write(const std::string& name, const std::string& text) {
    fs::path p = dir / name;
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }

  // Runs the exporter; its exit status.
  static int run(const std::vector<std::string>& args) {
    std::string command = ZORBIN_EXPORT_PATH;
    for (const std::string& a : args) command += " '" + a + "'";
    const int status = std::system((command + " 2>/dev/null").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  fs::path dir;
};

struct Decoded {
  std::int64_t total_ms = 0;
  int frames = 0;
  std::map<std::int64_t, QImage> at;  // the picture shown at each time asked for
  std::vector<std::int64_t> starts;   // where each frame begins
};

// Decodes the animated WebP at `path`, keeping the pictures shown at `times`
// (ms from its start).
Decoded decode(const fs::path& path, const std::vector<std::int64_t>& times) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  WebPData data{reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
  WebPAnimDecoderOptions options;
  WebPAnimDecoderOptionsInit(&options);
  options.color_mode = MODE_BGRA;  // the 0xAARRGGBB words of QImage::Format_RGB32 here
  std::unique_ptr<WebPAnimDecoder, decltype(&WebPAnimDecoderDelete)> decoder(
      WebPAnimDecoderNew(&data, &options), WebPAnimDecoderDelete);
  Decoded d;
  if (!decoder) return d;
  WebPAnimInfo info;
  WebPAnimDecoderGetInfo(decoder.get(), &info);
  std::int64_t start = 0;
  while (WebPAnimDecoderHasMoreFrames(decoder.get())) {
    std::uint8_t* pixels = nullptr;
    int end = 0;
    if (!WebPAnimDecoderGetNext(decoder.get(), &pixels, &end)) break;
    ++d.frames;
    d.starts.push_back(start);
    for (std::int64_t t : times) {
      if (t >= start && t < end) {
        d.at[t] = QImage(pixels, static_cast<int>(info.canvas_width),
                         static_cast<int>(info.canvas_height), QImage::Format_RGB32)
                      .copy();
      }
    }
    start = end;
  }
  d.total_ms = start;
  return d;
}

struct Shown {
  QImage picture;
  std::vector<PixelRect> labels;  // where the labels stand
};

// The window replaying `text`, its timer firing at each of the host's
// wakes, and its picture at each of `times` (rising).
std::map<std::int64_t, Shown> window_pictures(const std::string& text,
                                              const std::vector<std::int64_t>& times) {
  RecordingText recording(text);
  OpenedRecording opened = open_recording(recording);
  EXPECT_FALSE(opened.refused);
  Host host(opened.seed, {}, kWindowPixelOrder);
  std::int64_t clock = 0;
  GameWindow win(host, [&] { return clock; });
  win.showCentred();
  host.play(std::move(opened.script), 0);
  std::map<std::int64_t, Shown> pictures;
  for (std::int64_t t : times) {
    while (const auto wake = host.next_wake()) {
      if (*wake > t) break;
      clock = *wake;
      host.advance_to(clock);
    }
    clock = t;
    host.advance_to(t);
    host.take_damage();
    Shown& s = pictures[t];
    s.picture = win.render();
    for (const LabelView& l : host.labels(kPlayfieldRect, 1.0)) s.labels.push_back(l.box);
  }
  return pictures;
}

// How many pixels differ, and the first of them.
std::string differences(const QImage& a32, const QImage& b32) {
  if (a32.size() != b32.size()) return "sizes differ";
  const QImage a = a32.convertToFormat(QImage::Format_RGB32);
  const QImage b = b32.convertToFormat(QImage::Format_RGB32);
  int n = 0;
  std::string first;
  for (int y = 0; y < a.height(); ++y) {
    const auto* pa = reinterpret_cast<const std::uint32_t*>(a.constScanLine(y));
    const auto* pb = reinterpret_cast<const std::uint32_t*>(b.constScanLine(y));
    for (int x = 0; x < a.width(); ++x) {
      if (((pa[x] ^ pb[x]) & 0xffffff) != 0) {
        if (n++ == 0) first = " first at " + std::to_string(x) + "," + std::to_string(y);
      }
    }
  }
  return n == 0 ? "" : std::to_string(n) + " pixels differ," + first;
}

TEST_F(ExportTest, EachFrameIsTheWindowsPictureAndTheDurationsAddUpToTheGame) {
  const RandomPlay play = random_play(25'000, 3);
  const fs::path recording = write("play.zs", play.text);
  ASSERT_EQ(run({recording.string(), (dir / "play.webp").string()}), 0);
  // Where the frames begin, then every frame at its first and its last
  // millisecond: the picture the window shows all that time, and a new
  // picture at each frame's start. The game has lives lost (the dead
  // player's blink repeats the same two frames), the game over, the title
  // and a new game.
  const std::vector<std::int64_t> starts = decode(dir / "play.webp", {}).starts;
  std::vector<std::int64_t> times;
  for (std::size_t i = 0; i < starts.size(); ++i) {
    const std::int64_t end = i + 1 < starts.size() ? starts[i + 1] : play.end_ms;
    times.push_back(starts[i]);
    if (end - 1 > starts[i]) times.push_back(end - 1);
  }
  const Decoded exported = decode(dir / "play.webp", times);
  EXPECT_EQ(exported.total_ms, play.end_ms);
  EXPECT_GT(exported.frames, 300);
  const auto shown = window_pictures(play.text, times);
  for (std::int64_t t : times) {
    ASSERT_TRUE(exported.at.count(t)) << "no frame at " << t << " ms";
    ASSERT_EQ(differences(exported.at.at(t), shown.at(t).picture), "") << "at " << t << " ms";
  }
  // Each frame is a change of the picture: no two in a row are the same.
  for (std::size_t i = 1; i < starts.size(); ++i) {
    EXPECT_NE(differences(exported.at.at(starts[i]), exported.at.at(starts[i - 1])), "")
        << "the frames at " << starts[i - 1] << " and " << starts[i] << " ms are the same";
  }
}

TEST_F(ExportTest, APartAtTwiceTheSizeIsTheWindowsPictureScaledSharp) {
  const RandomPlay play = random_play(12'000, 8);
  const fs::path recording = write("part.zs", play.text);
  const fs::path out = dir / "part.webp";
  ASSERT_EQ(
      run({"--from", "2000", "--to", "9000", "--scale", "2", recording.string(), out.string()}), 0);
  const std::vector<std::int64_t> times = {2'000, 5'555};
  const Decoded exported = decode(out, {0, 3'555});
  EXPECT_EQ(exported.total_ms, 7'000);
  const auto shown = window_pictures(play.text, times);
  for (int i = 0; i < 2; ++i) {
    const QImage& big = exported.at.at(i == 0 ? 0 : 3'555);
    const Shown& at = shown.at(times[static_cast<std::size_t>(i)]);
    const QImage& small = at.picture;
    ASSERT_EQ(big.size(), small.size() * 2);
    // Outside the labels, which are drawn at the larger size, every
    // playfield pixel is a 2 x 2 block of its colour.
    int compared = 0, differ = 0;
    for (int y = 0; y < small.height(); ++y) {
      for (int x = 0; x < small.width(); ++x) {
        const bool in_label =
            std::any_of(at.labels.begin(), at.labels.end(), [&](const PixelRect& r) {
              return x >= r.x - 1 && x <= r.x + r.width && y >= r.y - 1 && y <= r.y + r.height;
            });
        if (in_label) continue;
        ++compared;
        for (int d = 0; d < 4; ++d) {
          differ += (big.pixel(2 * x + d % 2, 2 * y + d / 2) & 0xffffff) !=
                    (small.pixel(x, y) & 0xffffff);
        }
      }
    }
    EXPECT_GT(compared, 200'000);
    EXPECT_EQ(differ, 0) << "at " << times[static_cast<std::size_t>(i)] << " ms";
  }
}

}  // namespace
}  // namespace zorbin
