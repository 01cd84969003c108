// The game state record: every field under its own name and width. It is
// zero in every field when the form is created.
#pragma once

#include <array>
#include <cstdint>
#include <limits>

namespace zorbin {

using i16 = std::int16_t;
using i32 = std::int32_t;

struct GameState {
  // Shared loop counters of every counted loop of the form.
  i32 i = 0;
  i32 j = 0;

  // Score line and progress.
  i32 score = 0;
  i32 highscore = 0;
  i32 lives = 0;
  i16 lifepoints = 0;
  i32 itemvalue = 0;
  i16 collected = 0;
  i32 itemsleft = 0;
  i32 section = 0;
  i32 dying = 0;
  i32 blinkcount = 0;

  // Section content.
  std::array<i16, 11> houses{};
  std::array<i16, 15> mines{};
  i32 minecount = 0;
  std::array<i16, 7> ladders{};
  i16 laddercount = 0;

  // The player.
  i32 playerx = 0;
  i32 playery = 0;
  i32 direction = 0;
  i16 climbdir = 0;
  i32 moving = 0;
  i32 facing = 0;
  i32 walkframe = 0;
  i16 crouch = 0;
  i32 onladder = 0;
  i32 jumpphase = 0;
  i32 jumpstage = 0;
  i32 onlift = 0;

  // The lift.
  i32 liftphase = 0;
  i16 lifty = 0;
  i16 liftmoving = 0;

  // Keyboard latches.
  i32 rightkey = 0;
  i32 downkey = 0;
  i32 leftkey = 0;
  i32 upkey = 0;
  i16 spacekey = 0;
  i32 goright = 0;
  i32 godown = 0;
  i32 goleft = 0;
  i16 goup = 0;

  // Enemies 0 to 3 (entry 4 is never used).
  std::array<i32, 5> enemyactive{};
  std::array<i32, 5> enemyside{};
  std::array<i16, 5> enemyemerge{};
  std::array<i32, 5> enemyx{};
  std::array<i32, 5> enemyy{};
  std::array<i32, 5> enemydir{};
  std::array<i16, 5> enemystep{};

  // Scratch: a whole number drawn at random.
  float rnd = 0.0F;
};

// The score stops at the largest number the record's score holds instead of
// running past it, and bounds how far a game can get.
inline constexpr i32 kMaxScore = std::numeric_limits<decltype(GameState::score)>::max();
// An extra life for every 5000 points (lifepoints counts up to the next).
inline constexpr i32 kLifeEvery = 5000;

// Visits every field by name, in the record's order: f(name, field).
template <class S, class F>
void for_each_field(S& s, F&& f) {
  f("i", s.i);
  f("j", s.j);
  f("score", s.score);
  f("highscore", s.highscore);
  f("lives", s.lives);
  f("lifepoints", s.lifepoints);
  f("itemvalue", s.itemvalue);
  f("collected", s.collected);
  f("itemsleft", s.itemsleft);
  f("section", s.section);
  f("dying", s.dying);
  f("blinkcount", s.blinkcount);
  f("houses", s.houses);
  f("mines", s.mines);
  f("minecount", s.minecount);
  f("ladders", s.ladders);
  f("laddercount", s.laddercount);
  f("playerx", s.playerx);
  f("playery", s.playery);
  f("direction", s.direction);
  f("climbdir", s.climbdir);
  f("moving", s.moving);
  f("facing", s.facing);
  f("walkframe", s.walkframe);
  f("crouch", s.crouch);
  f("onladder", s.onladder);
  f("jumpphase", s.jumpphase);
  f("jumpstage", s.jumpstage);
  f("onlift", s.onlift);
  f("liftphase", s.liftphase);
  f("lifty", s.lifty);
  f("liftmoving", s.liftmoving);
  f("rightkey", s.rightkey);
  f("downkey", s.downkey);
  f("leftkey", s.leftkey);
  f("upkey", s.upkey);
  f("spacekey", s.spacekey);
  f("goright", s.goright);
  f("godown", s.godown);
  f("goleft", s.goleft);
  f("goup", s.goup);
  f("enemyactive", s.enemyactive);
  f("enemyside", s.enemyside);
  f("enemyemerge", s.enemyemerge);
  f("enemyx", s.enemyx);
  f("enemyy", s.enemyy);
  f("enemydir", s.enemydir);
  f("enemystep", s.enemystep);
  f("rnd", s.rnd);
}

}  // namespace zorbin
