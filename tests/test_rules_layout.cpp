// Every control of the window at Load against the playfield's layout: the
// place, visibility and picture of every image, the box, caption, colour and
// font of every label, the timers and the menu. The layout is written here
// as the playfield's own tables, run by run and row by row.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sim/sim.h"

namespace zorbin {
namespace {

// Compares the form as it stands after Load with a layout built separately from tables of
// coordinates. The playfield function expands those tables into a map from control name to
// expected place, visibility and picture, and the first test collects the form's images under the
// same names and matches the two maps. Names are therefore the link between both sides and must be
// spelled alike, with an index in parentheses for array members. The second test needs no map: it
// checks labels, timers and menu items directly on the form.
struct Want {
  int left, top;
  bool visible;
  Picture picture;
};

// Collects the expected images by name and reports a name entered twice, which guards the tables
// against overlapping index ranges.
class Layout {
 public:
  void add(std::string name, int left, int top, bool visible, Picture p) {
    // When the name is already there, emplace keeps the first entry and returns false, so a slip
    // in the tables fails here instead of replacing a value silently.
    const bool fresh = want_.emplace(std::move(name), Want{left, top, visible, p}).second;
    EXPECT_TRUE(fresh) << "a control listed twice";
  }
  // Array members get names such as Imgtaso(7), the same form the image test builds from family
  // and index.
  void add(std::string_view family, int k, int left, int top, bool visible, Picture p) {
    add(std::string(family) + "(" + std::to_string(k) + ")", left, top, visible, p);
  }
  const std::map<std::string, Want>& want() const { return want_; }

 private:
  // Keyed by full control name, so its size is the number of different images expected.
  std::map<std::string, Want> want_;
};

// "0..3: 0..750; 4..9: 1500..2750": runs of girder tiles, indices first..last
// from x to x', one tile (250) apart.
void girder_runs(Layout& l, std::string_view runs, int y, bool visible, Picture p) {
  std::size_t at = 0;
  while (at < runs.size()) {
    // The last run has no semicolon after it; find then returns npos and min cuts that to the end
    // of the text.
    const std::size_t end = std::min(runs.find(';', at), runs.size());
    int first = 0, last = 0, from = 0, to = 0;
    const std::string run(runs.substr(at, end - at));
    // The space at the start of the format matches any amount of blank, including none, so the
    // first run and those after a semicolon and space both parse. A failed assertion leaves this
    // function only; the tiles not added then show up as a difference in the number of images.
    ASSERT_EQ(std::sscanf(run.c_str(), " %d..%d: %d..%d", &first, &last, &from, &to), 4) << run;
    // Checks the table against itself: for 4..9 at 1500..2750 the span is 1250, which is 250 times
    // 5, giving six tiles.
    ASSERT_EQ(to - from, 250 * (last - first)) << run;
    for (int k = first; k <= last; ++k)
      l.add("Imgtaso", k, from + 250 * (k - first), y, visible, p);
    // Steps over the semicolon; after the last run this passes the end of the text and stops the
    // loop.
    at = end + 1;
  }
}

// Builds the whole expected layout. Where an index is counted instead of written out, as for
// houses and mines, the order of the table rows decides which control gets which place, so rows
// must not be reordered.
Layout playfield() {
  Layout l;
  using P = Picture;
  // Girders, floor by floor.
  girder_runs(l,
              "0..3: 0..750; 4..9: 1500..2750; 10..12: 6500..7000; 13..14: 7750..8000; "
              "15..18: 8750..9500",
              1820, true, P::GirderRed);
  girder_runs(l,
              "19..25: 0..1500; 26..32: 2250..3750; 33..38: 5000..6250; 39..43: 7000..8000; "
              "44..46: 9000..9500",
              3080, true, P::GirderRed);
  girder_runs(l,
              "47..47: 0..0; 48..54: 750..2250; 55..56: 3000..3250; 57..58: 4000..4250; "
              "59..65: 5500..7000; 66..67: 7750..8000; 68..68: 9000..9000",
              4325, true, P::GirderRed);
  girder_runs(l,
              "69..71: 0..500; 72..75: 1250..2000; 76..84: 3250..5250; 85..86: 6250..6500; "
              "87..90: 7250..8000; 91..93: 9000..9500",
              5570, true, P::GirderRed);
  girder_runs(l, "94..132: 0..9500", 6825, true, P::GirderRed);
  // Hidden green tiles lying at the same places as red tiles 127 to 129 of the row above, since 94
  // + (8250 / 250) is 127.
  girder_runs(l, "133..135: 8250..8750", 6825, false, P::GirderGreen);

  // Floor pieces at the extra ladders, two for each group.
  const std::pair<int, int> pieces[12] = {{7250, 1820}, {7500, 1820}, {8250, 1820}, {8500, 1820},
                                          {1750, 3080}, {2000, 3080}, {260, 4325},  {490, 4325},
                                          {2500, 4325}, {2750, 4325}, {7250, 4325}, {7500, 4325}};
  // Pieces 2g and 2g + 1 belong to group g and fill the gaps left in the girder runs. They are
  // visible at Load, while the ladder tiles of the same groups are hidden.
  for (int k = 0; k < 12; ++k)
    l.add("Imgptaso", k, pieces[k].first, pieces[k].second, true, P::GirderRed);

  // Fixed ladders: left rail x, right rail x, tile y from the top.
  struct Ladder {
    int left, right, y[5];
  };
  // The tile heights are listed one by one because their steps are uneven: the first ladder goes
  // down by 255, 255, 240 and 255.
  const Ladder ladders[6] = {
      {1010, 1240, {1820, 2075, 2330, 2570, 2825}}, {6510, 6740, {3080, 3320, 3575, 3830, 4070}},
      {3510, 3740, {4325, 4580, 4820, 5075, 5315}}, {9260, 9490, {4325, 4580, 4820, 5075, 5315}},
      {760, 990, {5570, 5825, 6075, 6320, 6570}},   {6760, 6990, {5570, 5825, 6075, 6320, 6570}},
  };
  for (int n = 0; n < 6; ++n) {
    for (int r = 0; r < 5; ++r) {
      // Five tiles to a ladder, so the third tile of the fourth ladder (n 3, r 2) is number 17 in
      // both rail arrays.
      const int k = 5 * n + r;
      // Only the left rail is shifted by 5 there; the right rail stays at 1240.
      const int left = k == 1 ? 1005 : ladders[n].left;  // the second rung of ladder 1
      l.add("Imgvtikas", k, left, ladders[n].y[r], true, P::LadderLeft);
      l.add("Imgotikas", k, ladders[n].right, ladders[n].y[r], true, P::LadderRight);
    }
  }

  // Extra ladders: left x, right x, top y, bottom y of each group.
  const int extra[6][4] = {{7260, 7490, 1820, 2075}, {8260, 8490, 1820, 2075},
                           {1760, 1990, 3080, 3335}, {260, 490, 4325, 4580},
                           {2510, 2740, 4325, 4580}, {7260, 7490, 4325, 4580}};
  // Within a group the order is top left, top right, bottom left, bottom right. Group 5 takes
  // tiles 20 to 23, with its first tile at 7260, 1820 + 2505 = 4325.
  for (int g = 0; g < 6; ++g) {
    const int* e = extra[g];
    l.add("Imgltikas", 4 * g, e[0], e[2], false, P::LadderLeft);
    l.add("Imgltikas", 4 * g + 1, e[1], e[2], false, P::LadderRight);
    l.add("Imgltikas", 4 * g + 2, e[0], e[3], false, P::LadderLeft);
    l.add("Imgltikas", 4 * g + 3, e[1], e[3], false, P::LadderRight);
  }

  // Houses: top row y, bottom row yb, x of each house in index order.
  struct Houses {
    int y, yb;
    std::vector<int> xs;
  };
  // The bottom row has its own height because the distance varies: 240 on the first floor, 250 on
  // the third.
  const Houses houses[] = {
      {1325, 1565, {2500}},
      {2585, 2825, {250, 2750, 5000, 9250}},
      {3810, 4060, {0, 1500, 2250, 4000, 6000, 9250}},
      {5075, 5315, {250, 1750, 4000, 6250, 7750}},
      {6315, 6570, {1250, 2500, 4250, 7500, 9250}},
  };
  // Runs on across the floors, so the first house at height 3810 is number 5, after one and four
  // above it.
  int house = 0;
  for (const Houses& h : houses) {
    for (int x : h.xs) {
      l.add("Imgtalo1", house, x, h.y, false, P::HouseTopLeft);
      l.add("Imgtalo2", house, x + 250, h.y, false, P::HouseTopRight);
      l.add("Imgtalo3", house, x, h.yb, false, P::HouseBottomLeft);
      l.add("Imgtalo4", house, x + 250, h.yb, false, P::HouseBottomRight);
      ++house;
    }
  }
  // 1 + 4 + 6 + 5 + 5 houses; a house dropped from or added to the table shows here before any
  // place is compared.
  EXPECT_EQ(house, 21);

  // Mines: y, x of each left half in index order.
  const std::pair<int, std::vector<int>> mines[] = {{1565, {1750}},
                                                    {2825, {1500, 5500, 7000, 7750}},
                                                    {4060, {750, 3000, 7750}},
                                                    {5315, {1250, 5000, 7250}},
                                                    {6570, {3000, 3500, 6250}}};
  // Also counted across floors: the mine at 750, 4060 is number 5. The right half always lies 250
  // beside the left one.
  int mine = 0;
  for (const auto& [y, xs] : mines) {
    for (int x : xs) {
      l.add("Imgmiina1", mine, x, y, false, P::MineLeft);
      l.add("Imgmiina2", mine, x + 250, y, false, P::MineRight);
      ++mine;
    }
  }
  // 1 + 4 + 3 + 3 + 3 mines.
  EXPECT_EQ(mine, 14);

  // The pipes and their mouths.
  l.add("Imgputki1", 0, 830, true, P::Pipe1);
  l.add("Imgputki2", 250, 1070, true, P::Pipe2);
  l.add("Imgputki3", 9240, 1070, true, P::Pipe3);
  l.add("Imgputki4", 9500, 830, true, P::Pipe4);
  // Under each pipe piece a column of blocks starts 255 lower, as 830 + 255 = 1085 at the edges
  // and 1070 + 255 = 1325 further in. That makes three blocks in each outer column and two in each
  // inner one.
  const std::pair<int, int> blocks[10] = {{0, 1085},    {0, 1325},    {0, 1565},    {250, 1325},
                                          {250, 1565},  {9240, 1325}, {9240, 1565}, {9500, 1085},
                                          {9500, 1325}, {9500, 1565}};
  for (int k = 0; k < 10; ++k)
    l.add("Imgvihrea", k, blocks[k].first, blocks[k].second, true, P::Block);
  // Unlike the full blocks, the two halves are hidden at Load.
  l.add("Imgpuolikas1", 510, 1565, false, P::HalfBlock);
  l.add("Imgpuolikas2", 9000, 1565, false, P::HalfBlock);

  // The lift.
  l.add("Imghissi1", 8240, 2520, false, P::Lift1);
  l.add("Imghissi2", 8490, 2520, false, P::Lift2);
  l.add("Imghissi3", 8740, 2520, false, P::Lift3);

  // The player's five sets at their design places: quarters 1 and 3 at x
  // 8400, 2 and 4 at 8640; the lower quarters 240 below the upper ones.
  struct Set {
    // The number in the name of the set's first image; the other three follow it.
    int first, top;
    Picture pics[4];
  };
  const Set sets[] = {
      {1, 3840, {P::Oma1, P::Oma2, P::Oma3, P::Oma4}},       // A
      {5, 6000, {P::Oma5, P::Oma6, P::Empty, P::Empty}},     // B
      {9, 4560, {P::Oma9, P::Oma10, P::Oma11, P::Oma12}},    // C
      {13, 5280, {P::Oma13, P::Oma14, P::Oma15, P::Oma16}},  // D
      {17, 3120, {P::Oma1, P::Oma2, P::Oma19, P::Oma20}},    // E: A's head
  };
  for (const Set& s : sets) {
    for (int q = 0; q < 4; ++q) {
      // These are single controls, so the number is part of the name and there are no parentheses.
      // The last quarter of set C is Imgoma12, at 8640 and 4560 + 240 = 4800.
      l.add("Imgoma" + std::to_string(s.first + q), q % 2 == 0 ? 8400 : 8640,
            q < 2 ? s.top : s.top + 240, false, s.pics[q]);
    }
  }

  // The enemies' three poses: quarters at x0 + 600i and x0 + 600i + 240,
  // y0 and y0 + 240, for enemy i.
  struct Pose {
    const char* name;
    int x0, y0;
    // Picture of the upper left quarter, from which the other three are counted.
    Picture first;
  };
  const Pose poses[] = {{"Imgvih", 3120, 840, P::Vih1},
                        {"Imgovih", 3120, 1560, P::Ovih1},
                        {"Imgpvih", 5520, 840, P::Pvih1}};
  for (const Pose& p : poses) {
    for (int q = 0; q < 4; ++q) {
      for (int i = 0; i < 4; ++i) {
        // The cast needs the four quarter pictures of a pose to follow one another in the Picture
        // enumeration. For Imgpvih3(2), q is 2 and i is 2, which gives x 5520 + 1200 = 6720, y 840
        // + 240 = 1080 and the picture two after Pvih1.
        l.add(std::string(p.name) + std::to_string(q + 1), i, p.x0 + 600 * i + (q % 2) * 240,
              p.y0 + (q / 2) * 240, false, static_cast<Picture>(static_cast<int>(p.first) + q));
      }
    }
  }
  return l;
}

TEST(LayoutRows, EveryImageAtLoadStandsWhereThePlayfieldPutsIt) {
  const Sim sim(0);
  const Layout layout = playfield();
  std::map<std::string, Want> seen;
  for_each_image(sim.form(), [&](std::string_view family, int k, const Image& im) {
    std::string name(family);
    // A negative index marks a control outside an array, whose family name is already its full
    // name.
    if (k >= 0) name.append("(").append(std::to_string(k)).append(")");
    seen[name] = {im.Left, im.Top, im.Visible, im.picture};
  });
  // Equal sizes, together with finding each expected name below, mean that the form has no image
  // missing from the tables.
  EXPECT_EQ(seen.size(), layout.want().size());
  for (const auto& [name, w] : layout.want()) {
    SCOPED_TRACE(name);
    const auto got = seen.find(name);
    // Must be fatal, since the lines below read through the iterator.
    ASSERT_NE(got, seen.end());
    EXPECT_EQ(got->second.left, w.left);
    EXPECT_EQ(got->second.top, w.top);
    EXPECT_EQ(got->second.visible, w.visible);
    EXPECT_EQ(got->second.picture, w.picture);
  }
}

TEST(LayoutRows, EveryLabelTimerAndMenuItemAtLoad) {
  const Sim sim(0);
  const Frmzorbin& f = sim.form();
  const Rgb yellow{255, 255, 0}, green{0, 255, 0}, white{255, 255, 255};
  struct Row {
    // A reference into the form, so the Sim above must outlive the table.
    const Label& label;
    const char* caption;  // nullptr: the credit lines, whose text is free
    int left, top, width, height;
    Rgb colour;
    // Font sizes can be fractions, as 9.75 for the version line; the values used here are exact in
    // binary, so a plain equality check will do.
    double points;
    bool italic, visible;
  };
  const Row rows[] = {
      {f.Lblotsikko, "ZORBIN  REMAKE", 3000, 120, 3855, 495, yellow, 18, true, true},
      {f.Lblver, "Ver. 1.03", 4440, 600, 1095, 375, yellow, 9.75, true, true},
      {f.Lblcopy, nullptr, 120, 7200, 1815, 375, green, 12, true, true},
      {f.Lblwritten, nullptr, 6360, 7200, 3255, 375, green, 12, true, true},
      {f.Lblscore1, "Score :", 120, 0, 975, 375, white, 12, false, false},
      {f.Lblscore2, " 0", 1080, 0, 1695, 375, white, 12, false, false},
      {f.Lbllives1, "Lifes :", 120, 360, 975, 375, white, 12, false, false},
      {f.Lbllives2, " 5", 1080, 360, 1695, 375, white, 12, false, false},
      {f.Lblhigh1, "High :", 7080, 0, 855, 375, white, 12, false, false},
      {f.Lblhigh2, " 0", 7920, 0, 1695, 375, white, 12, false, false},
      {f.Lblsection1, "Section nr.", 4080, 2280, 1575, 375, white, 12, false, false},
      {f.Lblsection2, " 1", 5640, 2280, 735, 375, white, 12, false, false},
  };
  for (const Row& r : rows) {
    const Label& l = r.label;
    SCOPED_TRACE(r.caption ? r.caption : "a credit line");
    // A null caption must not reach the comparison with std::string. For the credit lines the
    // check below that the text is not empty is all that is asked of it.
    if (r.caption) {
      EXPECT_EQ(std::string(l.Caption), r.caption);
    }
    EXPECT_FALSE(std::string(l.Caption).empty());
    EXPECT_EQ(l.style.left, r.left);
    EXPECT_EQ(l.style.top, r.top);
    EXPECT_EQ(l.style.width, r.width);
    EXPECT_EQ(l.style.height, r.height);
    EXPECT_EQ(l.style.colour.r, r.colour.r);
    EXPECT_EQ(l.style.colour.g, r.colour.g);
    EXPECT_EQ(l.style.colour.b, r.colour.b);
    EXPECT_EQ(l.style.points, r.points);
    // Has no column in the table because all twelve labels are expected to be bold.
    EXPECT_TRUE(l.style.bold);
    EXPECT_EQ(l.style.italic, r.italic);
    EXPECT_EQ(l.Visible, r.visible);
  }

  const Timer* timers[] = {&f.Tmr1, &f.Tmr2, &f.Tmr3, &f.Tmr4, &f.Tmr5};
  const int intervals[] = {2, 70, 1, 5, 1000};
  for (int n = 0; n < 5; ++n) {
    EXPECT_EQ(timers[n]->Interval(), intervals[n]) << "Tmr" << n + 1;
    // Of the five timers, Tmr1 alone runs after Load; the others must already have their intervals
    // but stay off.
    EXPECT_EQ(timers[n]->Enabled(), n == 0) << "Tmr" << n + 1;
  }
  EXPECT_FALSE(f.Pic1.Enabled);
  EXPECT_TRUE(f.mnufile.Enabled);
  EXPECT_TRUE(f.mnustart.Enabled);
  // Start is enabled and stop is not, as no game is under way yet.
  EXPECT_FALSE(f.mnustop.Enabled);  // Load disables it
  EXPECT_TRUE(f.mnuexit.Enabled);
}

}  // namespace
}  // namespace zorbin
