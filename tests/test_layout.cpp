// The playfield as laid out when the program starts.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "game/frmzorbin.h"

namespace zorbin {
namespace {

// Builds the key used in the tables below: an element of a control array gets its index, as in
// Imgtaso(9), while a negative index marks a single control, which keeps its bare name.
std::string name_of(std::string_view family, int index) {
  std::string n(family);
  if (index >= 0) n += "(" + std::to_string(index) + ")";
  return n;
}

// The expected position and visibility of one image, looked up by the name that name_of builds.
struct Spot {
  const char* name;
  int left, top;
  bool visible;
};

TEST(Layout, SpotValuesFromThePlayfieldTables) {
  const Frmzorbin f;
  // The pointers lead into f, so the form has to outlive the map.
  std::map<std::string, const Image*> images;
  for_each_image(f, [&](std::string_view family, int k, const Image& im) {
    images[name_of(family, k)] = &im;
  });
  // A sample and not the full list: it takes elements from the start, middle and end of several
  // arrays, so that an index shifted by one shows up as a wrong position. Hidden images are listed
  // with their positions too.
  const Spot spots[] = {
      {"Imgtaso(0)", 0, 1820, true},        {"Imgtaso(9)", 2750, 1820, true},
      {"Imgtaso(10)", 6500, 1820, true},    {"Imgtaso(18)", 9500, 1820, true},
      {"Imgtaso(26)", 2250, 3080, true},    {"Imgtaso(47)", 0, 4325, true},
      {"Imgtaso(68)", 9000, 4325, true},    {"Imgtaso(76)", 3250, 5570, true},
      {"Imgtaso(93)", 9500, 5570, true},    {"Imgtaso(94)", 0, 6825, true},
      {"Imgtaso(127)", 8250, 6825, true},   {"Imgtaso(132)", 9500, 6825, true},
      {"Imgtaso(133)", 8250, 6825, false},  {"Imgtaso(135)", 8750, 6825, false},
      {"Imgptaso(7)", 490, 4325, true},     {"Imgvtikas(1)", 1005, 2075, true},
      {"Imgvtikas(2)", 1010, 2330, true},   {"Imgotikas(9)", 6740, 4070, true},
      {"Imgvtikas(17)", 9260, 4820, true},  {"Imgotikas(29)", 6990, 6570, true},
      {"Imgltikas(10)", 1760, 3335, false}, {"Imgltikas(23)", 7490, 4580, false},
      {"Imgtalo1(0)", 2500, 1325, false},   {"Imgtalo4(0)", 2750, 1565, false},
      {"Imgtalo3(10)", 9250, 4060, false},  {"Imgtalo2(15)", 8000, 5075, false},
      {"Imgtalo4(20)", 9500, 6570, false},  {"Imgmiina1(0)", 1750, 1565, false},
      {"Imgmiina2(4)", 8000, 2825, false},  {"Imgmiina1(13)", 6250, 6570, false},
      {"Imgputki1", 0, 830, true},          {"Imgputki3", 9240, 1070, true},
      {"Imgvihrea(0)", 0, 1085, true},      {"Imgvihrea(6)", 9240, 1565, true},
      {"Imgpuolikas1", 510, 1565, false},   {"Imgpuolikas2", 9000, 1565, false},
      {"Imghissi3", 8740, 2520, false},     {"Imgoma1", 8400, 3840, false},
      {"Imgoma8", 8640, 6240, false},       {"Imgoma19", 8400, 3360, false},
      {"Imgvih2(3)", 5160, 840, false},     {"Imgovih3(1)", 3720, 1800, false},
      {"Imgpvih4(0)", 5760, 1080, false},
  };
  for (const Spot& s : spots) {
    // This has to stop the test, because the lookup below would insert a null pointer for an
    // unknown name and then dereference it.
    ASSERT_TRUE(images.count(s.name)) << s.name;
    const Image& im = *images[s.name];
    EXPECT_EQ(im.Left, s.left) << s.name;
    EXPECT_EQ(im.Top, s.top) << s.name;
    EXPECT_EQ(im.Visible, s.visible) << s.name;
  }
}

TEST(Layout, FamiliesAndWhatIsSeenAtStart) {
  const Frmzorbin f;
  std::map<std::string, int> count, shown;
  for_each_image(f, [&](std::string_view family, int k, const Image& im) {
    std::string fam(family);
    // Single images whose names begin with Imgoma are counted as one family, so Imgoma1 and
    // Imgoma19 both add to Imgoma. The search from position 0 matches only at the start of the
    // name, and the test on k leaves control arrays under their own names.
    if (k < 0 && fam.rfind("Imgoma", 0) == 0) fam = "Imgoma";
    ++count[fam];
    // A family gets an entry only once one of its images is visible, so a wholly hidden family is
    // absent from shown and not there with a zero.
    if (im.Visible) ++shown[fam];
  });
  const std::map<std::string, int> want_count = {
      {"Imgtaso", 136},  {"Imgptaso", 12}, {"Imgvtikas", 30}, {"Imgotikas", 30}, {"Imgltikas", 24},
      {"Imgvihrea", 10}, {"Imgtalo1", 21}, {"Imgtalo4", 21},  {"Imgmiina1", 14}, {"Imgmiina2", 14},
      {"Imgvih1", 4},    {"Imgovih4", 4},  {"Imgpvih2", 4},   {"Imgoma", 20}};
  // Only the families listed are compared, so others may exist without failing here.
  for (const auto& [fam, n] : want_count) EXPECT_EQ(count[fam], n) << fam;
  // The girders but the green trio, the floor pieces, fixed ladders, pipes
  // and mouth blocks; nothing else.
  const std::map<std::string, int> want_shown = {
      {"Imgtaso", 133}, {"Imgptaso", 12}, {"Imgvtikas", 30}, {"Imgotikas", 30}, {"Imgvihrea", 10},
      {"Imgputki1", 1}, {"Imgputki2", 1}, {"Imgputki3", 1},  {"Imgputki4", 1}};
  // Comparing whole maps also catches a visible image in a family that is not listed. Imgtaso has
  // 133 of its 136 shown, the three others being hidden at the start.
  EXPECT_EQ(shown, want_shown);

  std::map<std::string, bool> labels;
  for_each_label(
      f, [&](std::string_view name, const Label& l) { labels[std::string(name)] = l.Visible; });
  // A name the form does not report would read as false here and fail.
  for (const char* l : {"Lblotsikko", "Lblver", "Lblcopy", "Lblwritten"})
    EXPECT_TRUE(labels[l]) << l;
  for (const char* l : {"Lblscore1", "Lblscore2", "Lbllives1", "Lbllives2", "Lblhigh1", "Lblhigh2",
                        "Lblsection1", "Lblsection2"}) {
    EXPECT_FALSE(labels[l]) << l;
  }
}

TEST(Layout, CaptionsFontsAndTimers) {
  const Frmzorbin f;
  EXPECT_EQ(f.Lblotsikko.Caption, "ZORBIN  REMAKE");
  EXPECT_EQ(f.Lblver.Caption, "Ver. 1.03");
  EXPECT_EQ(f.Lbllives1.Caption, "Lifes :");
  EXPECT_EQ(f.Lbllives2.Caption, " 5");
  EXPECT_EQ(f.Lblsection1.Caption, "Section nr.");
  EXPECT_EQ(f.Lblotsikko.style.points, 18);
  EXPECT_TRUE(f.Lblotsikko.style.italic);
  EXPECT_EQ(f.Lblsection2.style.left, 5640);
  EXPECT_EQ(f.Lblsection2.style.width, 735);
  EXPECT_EQ(f.Lblcopy.style.colour.g, 255);
  EXPECT_EQ(f.Lblcopy.style.colour.r, 0);

  // The periods of Tmr1 to Tmr5 in order. Timers are numbered from 1, hence the n - 1 below.
  const int intervals[] = {2, 70, 1, 5, 1000};
  for (int n = 1; n <= 5; ++n) {
    Frmzorbin g;
    EXPECT_EQ(g.timer(n).Interval(), intervals[n - 1]) << "Tmr" << n;
    // Tmr1 alone runs on a new form; the other four wait to be enabled.
    EXPECT_EQ(g.timer(n).Enabled(), n == 1) << "Tmr" << n;
  }
  EXPECT_FALSE(f.Pic1.Enabled);
  EXPECT_TRUE(f.mnustart.Enabled);
}

// A number gets one leading space and no padding to a fixed width, so 5 gives the same text as the
// starting caption of Lbllives2.
TEST(Layout, NumberCaptions) {
  EXPECT_EQ(number_caption(0), " 0");
  EXPECT_EQ(number_caption(5), " 5");
  EXPECT_EQ(number_caption(123456), " 123456");
}

}  // namespace
}  // namespace zorbin
