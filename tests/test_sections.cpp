// The end of a section, the pause, the set-up of the next one.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "played_game.h"

namespace zorbin::testing {
namespace {

// The section ends with the pick-up of its last house: the one under the
// player at the start place. The next one is set up a second later.
void pick_up_last_house(PlayedGame& g) {
  // The field is emptied first, so the house under the player is the only one shown.
  g.clear_field();
  g.show_house(kStartHouse);
  // A section starts with ten houses to collect; with the count at 1, the single pick-up of the
  // first tick brings it to 0 and ends the section.
  g.run("set itemsleft 1\n");
  g.first_tick();
}

// The parameter is a template in disguise, so image arrays of different lengths can all be
// counted.
int count_shown(const auto& images) {
  int n = 0;
  for (const Image& img : images) n += img.Visible ? 1 : 0;
  return n;
}

TEST(Sections, TheLastHouseEndsTheSectionAndASecondLaterTheNextOneShows) {
  PlayedGame g;
  g.show_house(kStartHouse);
  g.show_mine(13);
  for (int k = 0; k < 24; ++k) g.f.Imgltikas[static_cast<std::size_t>(k)].Visible = true;
  g.f.Imgvih1[2].Visible = true;
  g.f.Imgpuolikas1.Visible = true;
  // Hidden here so that the check after the pause can tell that the set-up shows it again.
  g.f.Imgvihrea[4].Visible = false;
  // Enemy 2 gets non-zero state, which lets the sum checked below show that the end of the section
  // resets it.
  g.run("set itemsleft 1\nset enemyactive(2) 1\nset enemyside(2) 1\nset enemyemerge(2) 3\n");
  g.first_tick();

  EXPECT_EQ(g.f.score, 100);
  EXPECT_EQ(g.f.itemsleft, 0);
  EXPECT_EQ(g.f.dying, 0);
  EXPECT_FALSE(g.f.Tmr2.Enabled());
  EXPECT_FALSE(g.f.Pic1.Enabled);
  EXPECT_TRUE(g.f.Tmr5.Enabled());
  EXPECT_EQ(count_shown(g.f.Imgmiina1) + count_shown(g.f.Imgmiina2), 0);
  EXPECT_EQ(count_shown(g.f.Imgltikas), 0);
  EXPECT_EQ(g.shown(1) + g.shown(5) + g.shown(17), 0);
  EXPECT_FALSE(g.f.Imgvih1[2].Visible);
  EXPECT_EQ(g.f.enemyactive[2] + g.f.enemyside[2] + g.f.enemyemerge[2], 0);
  EXPECT_EQ(g.f.i, 4);

  // The pause lasts 1000 ms: 999 leaves Tmr5 still pending, and the single millisecond that
  // follows makes it fire. The key is dropped because Pic1 is disabled, so playerx stays at 7500.
  g.run("wait 999\nkeydown 39\n");  // the keyboard is off during the pause
  EXPECT_EQ(g.f.section, 1);
  EXPECT_EQ(g.f.playerx, 7500);
  EXPECT_TRUE(g.f.Tmr5.Enabled());

  g.run("wait 1\n");
  EXPECT_FALSE(g.f.Tmr5.Enabled());
  EXPECT_EQ(g.f.section, 2);
  EXPECT_EQ(g.f.Lblsection2.Caption, " 2");
  EXPECT_TRUE(g.f.Lblsection1.Visible);
  EXPECT_TRUE(g.f.Lblsection2.Visible);
  EXPECT_EQ(count_shown(g.f.Imgtalo1), 10);
  EXPECT_EQ(count_shown(g.f.Imgmiina1), 6);
  EXPECT_EQ(count_shown(g.f.Imgltikas), 0);
  EXPECT_EQ(g.f.itemvalue, 120);
  EXPECT_EQ(g.f.itemsleft, 10);
  EXPECT_EQ(g.f.playerx, 7500);
  EXPECT_EQ(g.f.playery, 6315);
  EXPECT_EQ(g.f.direction, 0);
  EXPECT_EQ(g.shown(1), 4);
  EXPECT_TRUE(g.set_at(1, 7500, 6315));
  EXPECT_TRUE(g.f.Pic1.Enabled);
  // Keys are accepted again but the game tick stays off: the section number stands on screen until
  // play starts, which then hides it.
  EXPECT_FALSE(g.f.Tmr2.Enabled());
  EXPECT_FALSE(g.f.Imgpuolikas1.Visible);
  EXPECT_TRUE(g.f.Imgvihrea[4].Visible);
  EXPECT_EQ(g.f.Lblscore2.Caption, " 100");
  // The last loop shows the six mines, the last scatter placed them.
  EXPECT_EQ(g.f.i, 6);
  EXPECT_EQ(g.f.j, 6);

  g.first_tick();
  EXPECT_TRUE(g.f.Tmr2.Enabled());
  EXPECT_FALSE(g.f.Lblsection2.Visible);
}

// Plays through the sections in one game and compares the listed ones with the table. Up to
// section 10, minecount is section + 4 and itemvalue 80 + 20 * section; ladders start at section 5
// with section - 4. From section 11 the interval is 80 - section, so 12 gives 68, and it stays at
// 2 from section 78 on.
TEST(Sections, EachSectionGrowsUpToSectionTenAndTicksFasterUpToSeventyEight) {
  struct Growth {
    int section, minecount, laddercount, itemvalue, tick;
  };
  const Growth table[] = {
      {1, 5, 0, 100, 70},  {2, 6, 0, 120, 70},   {3, 7, 0, 140, 70},   {4, 8, 0, 160, 70},
      {5, 9, 1, 180, 70},  {6, 10, 2, 200, 70},  {7, 11, 3, 220, 70},  {8, 12, 4, 240, 70},
      {9, 13, 5, 260, 70}, {10, 14, 6, 280, 70}, {11, 14, 6, 280, 69}, {12, 14, 6, 280, 68},
      {78, 14, 6, 280, 2}, {79, 14, 6, 280, 2},  {100, 14, 6, 280, 2},
  };
  PlayedGame g;
  g.run("menu stop\nmenu start\n");  // section 1 as Start scatters it
  int section = 1;
  for (const Growth& row : table) {
    // Sections missing from the table are played too: between the rows for 12 and 78 the loop ends
    // 66 sections.
    while (section < row.section) {
      pick_up_last_house(g);
      g.run("wait 1000\n");
      ++section;
    }
    SCOPED_TRACE("section " + std::to_string(row.section));
    // An assertion that stops the test, since the remaining rows would be compared with the wrong
    // section.
    ASSERT_EQ(g.f.section, row.section);
    EXPECT_EQ(g.f.Lblsection2.Caption, std::string(" ").append(std::to_string(row.section)));
    EXPECT_EQ(g.f.minecount, row.minecount);
    EXPECT_EQ(g.f.laddercount, row.laddercount);
    EXPECT_EQ(g.f.itemvalue, row.itemvalue);
    EXPECT_EQ(g.f.Tmr2.Interval(), row.tick);

    // What is shown is what the lists name, each place once.
    std::set<int> houses(g.f.houses.begin(), g.f.houses.begin() + 10);
    // The set drops duplicates, so ten entries mean ten different places. With ten images shown
    // and each listed one visible, the list and the screen agree.
    EXPECT_EQ(houses.size(), 10U);
    EXPECT_EQ(count_shown(g.f.Imgtalo1), 10);
    for (const int k : houses) EXPECT_TRUE(g.f.Imgtalo4[static_cast<std::size_t>(k)].Visible);
    EXPECT_EQ(count_shown(g.f.Imgmiina1), row.minecount);
    EXPECT_EQ(count_shown(g.f.Imgmiina2), row.minecount);
    for (int m = 0; m < row.minecount; ++m) {
      EXPECT_TRUE(
          g.f.Imgmiina2[static_cast<std::size_t>(g.f.mines[static_cast<std::size_t>(m)])].Visible);
    }
    // A ladder is four consecutive images: group 5 covers 20 to 23, so six ladders fill all 24.
    EXPECT_EQ(count_shown(g.f.Imgltikas), 4 * row.laddercount);
    for (int m = 0; m < row.laddercount; ++m) {
      const int group = g.f.ladders[static_cast<std::size_t>(m)];
      for (int t = 0; t < 4; ++t) {
        EXPECT_TRUE(g.f.Imgltikas[static_cast<std::size_t>(4 * group + t)].Visible);
      }
    }
  }
}

// Stop comes halfway through the 1000 ms pause, and the wait after it runs well past the moment
// the next section was due. A section still at 1 therefore shows that the set-up was cancelled and
// not merely delayed.
TEST(Sections, StopDuringThePauseCancelsTheNextSection) {
  PlayedGame g;
  pick_up_last_house(g);
  g.run("wait 500\nmenu stop\nwait 3000\n");
  EXPECT_FALSE(g.f.Tmr5.Enabled());
  EXPECT_EQ(g.f.section, 1);
  EXPECT_EQ(count_shown(g.f.Imgtalo1), 0);
  EXPECT_FALSE(g.f.Pic1.Enabled);
  g.run("menu start\n");
  EXPECT_EQ(g.f.section, 1);
  EXPECT_EQ(g.f.Lblsection2.Caption, " 1");
}

}  // namespace
}  // namespace zorbin::testing
