// Looks for the game's pictures in a screenshot of the real window. The
// screenshot is raw RGB, 8 bits a channel, of a window WIDTH pixels wide
// whose playfield (650 x 505 at 15 twips a pixel) starts TOP rows down.
// Every expectation is drawn from the pictures' own pixels at the places of
// the playfield layout, so a match means the window shows exactly those
// pixels there.
//
//   look SHOT WIDTH TOP shows CONTROL[@X,Y]...
//       exit 0 when the controls, drawn in the order given (each at X, Y
//       twips, or at its place in the layout), are what the screenshot shows
//   look SHOT WIDTH TOP find CONTROL...
//       prints "X Y" for every place of the player's grid (X a multiple of
//       250, Y 65 more than one) where the controls, as the quarters of a
//       2 x 2 figure in the order first, second, third, fourth, are shown
//   look SHOT WIDTH TOP count ARRAY...
//       prints how many elements K show ARRAY(K)... at their layout places,
//       then the matching K
//
// Controls are named as on the form: Imgoma9, Imgtalo1(3). Pixels inside the
// boxes of the labels are never compared (a label may cover a picture); a
// figure counts as shown only when at least half of it lies outside them.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "playfield/form_model.h"
#include "playfield/geometry.h"
#include "playfield/pictures.h"

namespace {

using namespace zorbin;

constexpr int kWidth = kPlayfieldWidth;
constexpr int kHeight = kPlayfieldHeight;

// The index of pixel (x, y) in a row-major grid w pixels wide.
std::size_t cell(int x, int y, int w) {
  return static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x);
}

[[noreturn]] void usage_error(const std::string& what) {
  std::fprintf(stderr, "look: %s\n", what.c_str());
  std::exit(2);
}

struct Shot {
  std::vector<unsigned char> bytes;
  int width = 0;
  int top = 0;

  std::uint32_t at(int x, int y) const {
    const std::size_t k = (static_cast<std::size_t>(top + y) * width + x) * 3;
    return (std::uint32_t{bytes[k]} << 16) | (std::uint32_t{bytes[k + 1]} << 8) | bytes[k + 2];
  }
};

Shot read_shot(const char* path, int width, int top) {
  std::ifstream in(path, std::ios::binary);
  if (!in) usage_error(std::string("cannot read ") + path);
  Shot s;
  s.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  s.width = width;
  s.top = top;
  if (width < kWidth || top < 0 ||
      s.bytes.size() < static_cast<std::size_t>(width) * (top + kHeight) * 3) {
    usage_error("the screenshot is smaller than a playfield at the given place");
  }
  return s;
}

// The controls of the form as the layout places them, by name.
class Form {
 public:
  Form() {
    for_each_image(std::as_const(controls_), [&](std::string_view name, int k, const Image& im) {
      std::string key(name);
      if (k >= 0) {
        key += '(';
        key += std::to_string(k);
        key += ')';
      }
      by_name_[key] = &im;
      if (k >= 0) arrays_[std::string(name)].push_back(&im);
    });
    label_mask_.assign(cell(0, kHeight, kWidth), false);
    for_each_label(std::as_const(controls_), [&](std::string_view, const Label& l) {
      const LabelStyle& s = l.style;
      for (int y = std::max(0, twips_to_pixels(s.top)); y < std::min(kHeight, twips_to_pixels(s.top + s.height));
           ++y) {
        for (int x = std::max(0, twips_to_pixels(s.left));
             x < std::min(kWidth, twips_to_pixels(s.left + s.width)); ++x) {
          label_mask_[cell(x, y, kWidth)] = true;
        }
      }
    });
  }

  const Image& image(const std::string& name) const {
    const auto it = by_name_.find(name);
    if (it == by_name_.end()) usage_error("no control " + name);
    return *it->second;
  }

  const std::vector<const Image*>& array(const std::string& name) const {
    const auto it = arrays_.find(name);
    if (it == arrays_.end()) usage_error("no control array " + name);
    return it->second;
  }

  // True for a pixel inside the box of any label.
  bool under_label(int x, int y) const { return label_mask_[cell(x, y, kWidth)]; }

 private:
  // The form as it loads: every control at its place in the layout.
  FormModel controls_;
  std::map<std::string, const Image*> by_name_;
  std::map<std::string, std::vector<const Image*>> arrays_;
  std::vector<bool> label_mask_;
};

struct Placed {
  Picture picture;
  std::int32_t left, top;
};

// The pictures drawn in order over a canvas of "nothing expected", then
// compared with the screenshot where something is expected.
struct Verdict {
  int compared = 0;
  int differing = 0;
  int drawn = 0;
  bool shown() const { return differing == 0 && 2 * compared >= drawn && drawn > 0; }
};

Verdict compare(const Shot& shot, const Form& form, const std::vector<Placed>& pictures) {
  if (pictures.empty()) return {};
  int left = kWidth, top = kHeight, right = 0, bottom = 0;
  for (const Placed& p : pictures) {
    left = std::min(left, twips_to_pixels(p.left));
    top = std::min(top, twips_to_pixels(p.top));
    right = std::max(right, twips_to_pixels(p.left) + kPictureSize);
    bottom = std::max(bottom, twips_to_pixels(p.top) + kPictureSize);
  }
  constexpr std::uint32_t kNothing = 0xFFFFFFFFu;
  const int w = right - left;
  std::vector<std::uint32_t> expected(cell(0, bottom - top, w), kNothing);
  for (const Placed& p : pictures) {
    const int x0 = twips_to_pixels(p.left) - left;
    const int y0 = twips_to_pixels(p.top) - top;
    for (int y = 0; y < kPictureSize; ++y) {
      for (int x = 0; x < kPictureSize; ++x) {
        expected[cell(x0 + x, y0 + y, w)] = pixel(p.picture, x, y);
      }
    }
  }
  Verdict v;
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) {
      const std::uint32_t rgb = expected[cell(x - left, y - top, w)];
      if (rgb == kNothing || x < 0 || y < 0 || x >= kWidth || y >= kHeight) continue;
      ++v.drawn;
      if (form.under_label(x, y)) continue;
      ++v.compared;
      if (shot.at(x, y) != rgb) ++v.differing;
    }
  }
  return v;
}

// NAME or NAME@X,Y.
Placed parse_placed(const Form& form, const std::string& arg) {
  const auto at = arg.find('@');
  const Image& im = form.image(arg.substr(0, at));
  Placed p{im.picture, im.Left, im.Top};
  if (at != std::string::npos) {
    int x = 0, y = 0;
    char tail = 0;
    if (std::sscanf(arg.c_str() + at + 1, "%d,%d%c", &x, &y, &tail) != 2) {
      usage_error("bad place in " + arg);
    }
    p.left = x;
    p.top = y;
  }
  return p;
}

int cmd_shows(const Shot& shot, const Form& form, const std::vector<std::string>& wanted) {
  std::vector<Placed> pictures;
  pictures.reserve(wanted.size());
  for (const std::string& s : wanted) pictures.push_back(parse_placed(form, s));
  const Verdict v = compare(shot, form, pictures);
  if (v.shown()) return 0;
  std::printf("%d of %d pixels differ (%d inside label boxes not compared)\n", v.differing,
              v.compared, v.drawn - v.compared);
  return 1;
}

int cmd_find(const Shot& shot, const Form& form, const std::vector<std::string>& quarters) {
  if (quarters.empty() || quarters.size() > 4) usage_error("find takes one to four quarters");
  std::vector<Picture> pics;
  pics.reserve(quarters.size());
  for (const std::string& q : quarters) pics.push_back(form.image(q).picture);
  for (std::int32_t y = 65; y <= 7065; y += 250) {
    for (std::int32_t x = 0; x <= 9500; x += 250) {
      std::vector<Placed> figure;
      for (std::size_t k = 0; k < pics.size(); ++k) {
        figure.push_back({pics[k], x + static_cast<std::int32_t>(k % 2) * 250,
                          y + static_cast<std::int32_t>(k / 2) * 250});
      }
      if (compare(shot, form, figure).shown()) std::printf("%d %d\n", x, y);
    }
  }
  return 0;
}

int cmd_count(const Shot& shot, const Form& form, const std::vector<std::string>& arrays) {
  if (arrays.empty()) usage_error("count takes at least one control array");
  std::size_t n = form.array(arrays[0]).size();
  for (const std::string& a : arrays) n = std::min(n, form.array(a).size());
  std::vector<std::size_t> shown;
  for (std::size_t k = 0; k < n; ++k) {
    std::vector<Placed> group;
    for (const std::string& a : arrays) {
      const Image& im = *form.array(a)[k];
      group.push_back({im.picture, im.Left, im.Top});
    }
    if (compare(shot, form, group).shown()) shown.push_back(k);
  }
  std::printf("%zu", shown.size());
  for (std::size_t k : shown) std::printf(" %zu", k);
  std::printf("\n");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 6) usage_error("usage: look SHOT WIDTH TOP shows|find|count NAME...");
  const Shot shot = read_shot(argv[1], std::atoi(argv[2]), std::atoi(argv[3]));
  const Form form;
  const std::string command = argv[4];
  const std::vector<std::string> names(argv + 5, argv + argc);
  if (command == "shows") return cmd_shows(shot, form, names);
  if (command == "find") return cmd_find(shot, form, names);
  if (command == "count") return cmd_count(shot, form, names);
  usage_error("unknown command " + command);
}
