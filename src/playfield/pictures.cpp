// The game's pictures as text: 17 rows of 17 palette characters each, a
// small palette of bright and dark shades on a black background. A 2 x 2
// figure is drawn as four quarters that join into one 34 x 34 picture.
#include "playfield/pictures.h"

#include <cstddef>

namespace zorbin {
namespace {

// Turns a picture number and a pixel position into a 24-bit colour by a chain of table lookups.
// pixel checks the position, art uses the Picture value as an index into kArt to find the rows of
// text, and palette_rgb searches the Ink pairs of kPalette for the character found there. The
// tables are compile-time constants and the functions change nothing, so calls may come in any
// order. What the chain can't resolve, whether a position, a picture or a character, ends as black
// instead of an error. The order of kArt must follow the Picture enum, because nothing but the
// index ties a drawing to its name.
struct Ink {
  // Matched exactly, so case matters: 'R' is the bright shade and 'r' the dark one of the same
  // hue.
  char c;
  // Packed as 0xRRGGBB with the top byte zero: 0xAA9600 is red 170, green 150, blue 0.
  std::uint32_t rgb;
};

// '.' (and any character not listed) is black.
constexpr std::array<Ink, 13> kPalette = {{
    {'R', 0xFF0000},  // red
    {'r', 0x960000},  // dark red
    {'P', 0xFF9696},  // pale red, a highlight
    {'G', 0x00E600},  // green
    {'g', 0x007800},  // dark green
    {'Y', 0xFFFF00},  // yellow
    {'y', 0xAA9600},  // dark yellow
    {'W', 0xFFFFFF},  // white
    {'w', 0x969696},  // grey
    {'M', 0xFF00FF},  // magenta
    {'m', 0x8C008C},  // dark magenta
    {'C', 0x00FFFF},  // cyan
    {'c', 0x008CA0},  // dark cyan
}};

// clang-format off
// A red I-beam: flanges above and below, a web with lightening holes.
constexpr PixelArt kGirderRed = {{
    "RRRRRRRRRRRRRRRRR",
    "RRRRRRRRRRRRRRRRR",
    "RRRRRRRRRRRRRRRRR",
    "rrrrrrrrrrrrrrrrr",
    "RrrrrrrrrrrrrrrrR",
    "RrrrrrrrrrrrrrrrR",
    "Rrrrrrr...rrrrrrR",
    "Rrrrrr.....rrrrrR",
    "Rrrrrr.....rrrrrR",
    "Rrrrrr.....rrrrrR",
    "Rrrrrrr...rrrrrrR",
    "RrrrrrrrrrrrrrrrR",
    "RrrrrrrrrrrrrrrrR",
    "rrrrrrrrrrrrrrrrr",
    "RRRRRRRRRRRRRRRRR",
    "RRRRRRRRRRRRRRRRR",
    "RRRRRRRRRRRRRRRRR",
}};

// The same I-beam in green, under the lift shaft.
constexpr PixelArt kGirderGreen = {{
    "GGGGGGGGGGGGGGGGG",
    "GGGGGGGGGGGGGGGGG",
    "GGGGGGGGGGGGGGGGG",
    "ggggggggggggggggg",
    "GgggggggggggggggG",
    "GgggggggggggggggG",
    "Ggggggg...ggggggG",
    "Gggggg.....gggggG",
    "Gggggg.....gggggG",
    "Gggggg.....gggggG",
    "Ggggggg...ggggggG",
    "GgggggggggggggggG",
    "GgggggggggggggggG",
    "ggggggggggggggggg",
    "GGGGGGGGGGGGGGGGG",
    "GGGGGGGGGGGGGGGGG",
    "GGGGGGGGGGGGGGGGG",
}};

// Ladder tiles: a rail post and one rung. The left tile and the right tile
// 230 twips further on make one ladder, the rungs meeting in the middle.
constexpr PixelArt kLadderLeft = {{
    ".Ww..............",
    ".Ww..............",
    ".Ww..............",
    ".Ww..............",
    ".Ww..............",
    ".Ww..............",
    ".Ww..............",
    ".WwWWWWWWWWWWWWWW",
    ".Wwwwwwwwwwwwwwww",
    ".Ww..............",
    ".Ww..............",
    ".Ww..............",
    ".Ww..............",
    ".Ww..............",
    ".Ww..............",
    ".Ww..............",
    ".Ww..............",
}};

// An exact mirror of kLadderLeft. The rung has to stay in rows 7 and 8 of both tiles, or it would
// show a step where the halves meet. At 15 twips to the pixel the 230 twips between the tiles are
// a little over 15 pixels, less than the 17 of a tile, so the tiles overlap there. Apart from the
// rung, the columns near that join are black in both.
constexpr PixelArt kLadderRight = {{
    "..............wW.",
    "..............wW.",
    "..............wW.",
    "..............wW.",
    "..............wW.",
    "..............wW.",
    "..............wW.",
    "WWWWWWWWWWWWWWwW.",
    "wwwwwwwwwwwwwwwW.",
    "..............wW.",
    "..............wW.",
    "..............wW.",
    "..............wW.",
    "..............wW.",
    "..............wW.",
    "..............wW.",
    "..............wW.",
}};

// A house, 2 x 2 tiles: roof and chimney, a lit window, a door.
constexpr PixelArt kHouseTopLeft = {{
    ".................",
    "................M",
    "...............Mm",
    ".............MMmm",
    "............MmmmM",
    "...........Mmmmmm",
    ".........MMmmmmmm",
    "........MMmmmMmmm",
    ".......Mmmmmmmmmm",
    ".....MMmmmmmmmmmm",
    "....MmMmmmMmmmMmm",
    "..MMmmmmmmmmmmmmm",
    ".MMMMMMMMMMMMMMMM",
    "MMMMMMMMMMMMMMMMM",
    "..mmmmmmmmmmmmmmm",
    "..MMMMMMMMMMMMMMM",
    "..MMMMMMMMMMMMMMM",
}};

// The ridge straddles the seam: row 1 has its 'M' in column 16 of the left quarter and in column 0
// here. The eaves in row 13 are the widest part and fill the 34 pixels of both quarters, and the
// wall below them ends at column 14, as it does in the quarter underneath.
constexpr PixelArt kHouseTopRight = {{
    ".................",
    "M....MMMMMM......",
    "mM...MMMMMM......",
    "mmMM..MMMM.......",
    "mmmMM.MMMM.......",
    "mmmmmMMMMM.......",
    "mmmmmmMMMM.......",
    "MmmmMmmmMM.......",
    "mmmmmmmmmM.......",
    "mmmmmmmmmmMM.....",
    "mMmmmMmmmMmmM....",
    "mmmmmmmmmmmmmMM..",
    "MMMMMMMMMMMMMMMM.",
    "MMMMMMMMMMMMMMMMM",
    "mmmmmmmmmmmmmmm..",
    "MMMMMMMMMMMMMMM..",
    "MMMMMMMMMMMMMMM..",
}};

// The window is four panes of 3 x 3 yellow pixels, in columns 6 to 8 and 10 to 12, with dark bars
// one pixel wide around and between them. The wall starts at column 2, as in the quarter above.
// kHouses puts the lower quarters 240, 250 or 255 twips below the upper ones, and with the edges
// in the same column the outline stays straight at any of these distances.
constexpr PixelArt kHouseBottomLeft = {{
    "..MMMmmmmmmmmmMMM",
    "..MMMmYYYmYYYmMMM",
    "..MMMmYYYmYYYmMMM",
    "..MMMmYYYmYYYmMMM",
    "..MMMmmmmmmmmmMMM",
    "..MMMmYYYmYYYmMMM",
    "..MMMmYYYmYYYmMMM",
    "..MMMmYYYmYYYmMMM",
    "..MMMmmmmmmmmmMMM",
    "..MMMMMMMMMMMMMMM",
    "..MMMMMMMMMMMMMMM",
    "..MMMMMMMMMMMMMMM",
    "..MMMMMMMMMMMMMMM",
    "..MMMMMMMMMMMMMMM",
    "..MMMMMMMMMMMMMMM",
    "..MMMMMMMMMMMMMMM",
    "..MMMMMMMMMMMMMMM",
}};

// The door takes columns 2 to 10 and runs down to row 16, the last one, so that it reaches the
// ground line of the tile. The single 'Y' in row 11 is its handle.
constexpr PixelArt kHouseBottomRight = {{
    "MMMMMMMMMMMMMMM..",
    "MMMMMMMMMMMMMMM..",
    "MMmmmmmmmmmMMMM..",
    "MMmmmmmmmmmMMMM..",
    "MMmmMMMMMmmMMMM..",
    "MMmmMmmmMmmMMMM..",
    "MMmmMmmmMmmMMMM..",
    "MMmmMmmmMmmMMMM..",
    "MMmmMmmmMmmMMMM..",
    "MMmmMMMMMmmMMMM..",
    "MMmmmmmmmmmMMMM..",
    "MMmmmmmmYmmMMMM..",
    "MMmmmmmmmmmMMMM..",
    "MMmmmmmmmmmMMMM..",
    "MMmmmmmmmmmMMMM..",
    "MMmmmmmmmmmMMMM..",
    "MMmmmmmmmmmMMMM..",
}};

// A mine, two tiles wide: a white spiked half-dome.
constexpr PixelArt kMineLeft = {{
    ".................",
    ".................",
    "................W",
    "................W",
    "................w",
    ".......WW.......w",
    ".......WW.......w",
    "........ww...WWWW",
    ".........wwWWWWWW",
    "..........WWWWWWW",
    ".........WWWWWWWW",
    "........WWWWWWWWW",
    "........WWWWWWWWW",
    "..WW...WWWWWWWWWW",
    "..WWwwwWWWWWWWWWW",
    "......wWWWWWWWWWW",
    "....wwwwwwwwwwwww",
}};

// The outline mirrors the left half, but the shading does not: the grey lies along this right
// flank, as if the light came from the left. The top spike is two pixels wide and is shared by the
// halves, column 16 there and column 0 here. kMines stores a place for the left half only, so this
// tile's place has to be worked out from it.
constexpr PixelArt kMineRight = {{
    ".................",
    ".................",
    "W................",
    "W................",
    "w................",
    "w.......WW.......",
    "w.......WW.......",
    "Wwww...ww........",
    "Wwwwwwww.........",
    "WWWWwww..........",
    "WWWWWWww.........",
    "WWWWWWWww........",
    "WWWWWWWww........",
    "WWWWWWWWww...WW..",
    "WWWWWWWWwwwwwWW..",
    "WWWWWWWWwww......",
    "wwwwwwwwwwwww....",
}};

// The top-left pipe, a chain of links running down to the right: Pipe1
// above, Pipe2 one tile down and to the right. Pipe4 and Pipe3 mirror them
// in the top-right corner.
constexpr PixelArt kPipe1 = {{
    "GG...............",
    "gGG..............",
    ".gGG.GG..........",
    "..gGGGGGGG.......",
    "...GGGGGGGG......",
    "..ggG....GGG.....",
    "..ggg.....GGG....",
    "...gg......GGG...",
    "...gg.......GG...",
    "...ggg......GG...",
    "....ggg.....GGG..",
    ".....ggg....GGG..",
    "......gggggGGG...",
    ".......ggggggGG..",
    "..........gg.gGG.",
    "..............gGG",
    "...............gG",
}};

// Rows 0 to 13 are the same as in kPipe1, so a change to the link belongs in both. Only the end
// differs: kPipe1 runs out through its bottom right corner into the top left corner of this tile,
// while this one closes with a flat rim in rows 15 and 16.
constexpr PixelArt kPipe2 = {{
    "GG...............",
    "gGG..............",
    ".gGG.GG..........",
    "..gGGGGGGG.......",
    "...GGGGGGGG......",
    "..ggG....GGG.....",
    "..ggg.....GGG....",
    "...gg......GGG...",
    "...gg.......GG...",
    "...ggg......GG...",
    "....ggg.....GGG..",
    ".....ggg....GGG..",
    "......gggggGGG...",
    ".......ggggggGG..",
    "..........ggggGG.",
    ".......GGGGGGGGGG",
    ".......Gggggggggg",
}};

// The exact mirror of kPipe2, rim included, which makes it the lower tile on the right side
// although its number comes before that of the upper one.
constexpr PixelArt kPipe3 = {{
    "...............GG",
    "..............GGg",
    "..........GG.GGg.",
    ".......GGGGGGGg..",
    "......GGGGGGGG...",
    ".....GGG....Ggg..",
    "....GGG.....ggg..",
    "...GGG......gg...",
    "...GG.......gg...",
    "...GG......ggg...",
    "..GGG.....ggg....",
    "..GGG....ggg.....",
    "...GGGggggg......",
    "..GGgggggg.......",
    ".GGgggg..........",
    "GGGGGGGGGG.......",
    "gggggggggG.......",
}};

// The exact mirror of kPipe1. The chain enters at the top right and leaves at the bottom left,
// where the next tile down and to the left takes it up. A change to any of the four pipe tiles has
// to be carried to its mirror image by hand, as nothing derives one from another.
constexpr PixelArt kPipe4 = {{
    "...............GG",
    "..............GGg",
    "..........GG.GGg.",
    ".......GGGGGGGg..",
    "......GGGGGGGG...",
    ".....GGG....Ggg..",
    "....GGG.....ggg..",
    "...GGG......gg...",
    "...GG.......gg...",
    "...GG......ggg...",
    "..GGG.....ggg....",
    "..GGG....ggg.....",
    "...GGGggggg......",
    "..GGgggggg.......",
    ".GGg.gg..........",
    "GGg..............",
    "Gg...............",
}};

// A pipe-mouth block, a square within a square, and its upper half.
constexpr PixelArt kBlock = {{
    "GGGGGGGGGGGGGGGGG",
    "GGGGGGGGGGGGGGGGG",
    "GGgggggggggggggGG",
    "GGg...........gGG",
    "GGg...........gGG",
    "GGg..GGGGGGG..gGG",
    "GGg..GgggggG..gGG",
    "GGg..GgggggG..gGG",
    "GGg..GgggggG..gGG",
    "GGg..GgggggG..gGG",
    "GGg..GgggggG..gGG",
    "GGg..GGGGGGG..gGG",
    "GGg...........gGG",
    "GGg...........gGG",
    "GGgggggggggggggGG",
    "GGGGGGGGGGGGGGGGG",
    "GGGGGGGGGGGGGGGGG",
}};

// Rows 0 to 8 repeat kBlock and the remaining eight are black. The cut goes through the inner
// square, so the block looks as if its lower part were hidden. The black rows are ordinary black
// pixels to pixel, which has no separate value for transparent.
constexpr PixelArt kHalfBlock = {{
    "GGGGGGGGGGGGGGGGG",
    "GGGGGGGGGGGGGGGGG",
    "GGgggggggggggggGG",
    "GGg...........gGG",
    "GGg...........gGG",
    "GGg..GGGGGGG..gGG",
    "GGg..GgggggG..gGG",
    "GGg..GgggggG..gGG",
    "GGg..GgggggG..gGG",
    ".................",
    ".................",
    ".................",
    ".................",
    ".................",
    ".................",
    ".................",
    ".................",
}};

// The lift: a slab with a crenellated top, left end, middle, right end.
constexpr PixelArt kLift1 = {{
    ".GG...GGG...GGG..",
    ".GG...GGG...GGG..",
    ".GG...GGG...GGG..",
    ".GG...GGG...GGG..",
    ".GGGGGGGGGGGGGGGG",
    "GGGGGGGGGGGGGGGGG",
    "GGGGGGGGGGGGGGGGG",
    "GGGGGGGGGGGGGGGGG",
    "GGGgGGGGGgGGGGGgG",
    "GGGGGGGGGGGGGGGGG",
    "GGGGGGGGGGGGGGGGG",
    "ggggggggggggggggg",
    ".gggggggggggggggg",
    ".................",
    ".................",
    ".................",
    ".................",
}};

// The teeth repeat every 6 pixels while a tile is 17 wide, so the pattern has to shift by one
// column from tile to tile. The last full tooth of kLift1 starts at column 12, the next is due at
// 18, and 18 - 17 gives column 1 here. The dark dots in row 8 follow the same step: column 15
// there, 21 - 17 = 4 here. Redrawing one tile alone would break the rhythm at the seam.
constexpr PixelArt kLift2 = {{
    ".GGG...GGG...GGG.",
    ".GGG...GGG...GGG.",
    ".GGG...GGG...GGG.",
    ".GGG...GGG...GGG.",
    "GGGGGGGGGGGGGGGGG",
    "GGGGGGGGGGGGGGGGG",
    "GGGGGGGGGGGGGGGGG",
    "GGGGGGGGGGGGGGGGG",
    "GGGGgGGGGGgGGGGGg",
    "GGGGGGGGGGGGGGGGG",
    "GGGGGGGGGGGGGGGGG",
    "ggggggggggggggggg",
    "ggggggggggggggggg",
    ".................",
    ".................",
    ".................",
    ".................",
}};

// Continues the 6-pixel step: the last tooth of kLift2 starts at column 13, the next at 19, which
// is column 2 here. Column 16 is black in rows 4 and 12 to round the corners, as column 0 is in
// kLift1. The slab ends at row 12 in the three tiles, so the lowest four rows of the lift are
// black.
constexpr PixelArt kLift3 = {{
    "..GGG...GGG...GG.",
    "..GGG...GGG...GG.",
    "..GGG...GGG...GG.",
    "..GGG...GGG...GG.",
    "GGGGGGGGGGGGGGGG.",
    "GGGGGGGGGGGGGGGGG",
    "GGGGGGGGGGGGGGGGG",
    "GGGGGGGGGGGGGGGGG",
    "GGGGGgGGGGGgGGGGG",
    "GGGGGGGGGGGGGGGGG",
    "GGGGGGGGGGGGGGGGG",
    "ggggggggggggggggg",
    "gggggggggggggggg.",
    ".................",
    ".................",
    ".................",
    ".................",
}};

// The player, set A: a red double-orb head over two yellow legs standing
// apart. The head quarters Oma1 and Oma2 also serve set E and the icon.
constexpr PixelArt kOma1 = {{
    ".................",
    "......rRRRRrr....",
    ".....RRRRRRRRr...",
    "....RRRRRRRRRRr..",
    "...RRPPRRRRRRRRr.",
    "..rRRRRRRRRRRRRrr",
    "..RRRRRRRRRRRRRrr",
    "..RRRRRRRRRRRRRrr",
    "..RRRRRRRRWWWRRrr",
    "..RRRRRRRRWW.RRrr",
    "..rRRRRRRRWWWRRrr",
    "..rRRRRRRRRRRRrrr",
    "...rRRRRRRRRRRrr.",
    "....rRRRRRRRrrr..",
    ".....rrrrrrrrr...",
    "......rrrrrrr....",
    ".........YY......",
}};

// The orb is that of kOma1 moved two columns to the left, not mirrored, which keeps the highlight
// at the upper left and the shade at the right on both. The eye and the stub of the leg are
// mirrored instead: the pupils, column 12 there and column 4 here, look towards each other.
constexpr PixelArt kOma2 = {{
    ".................",
    "....rRRRRrr......",
    "...RRRRRRRRr.....",
    "..RRRRRRRRRRr....",
    ".RRPPRRRRRRRRr...",
    "rRRRRRRRRRRRRrr..",
    "RRRRRRRRRRRRRrr..",
    "RRRRRRRRRRRRRrr..",
    "RRRRWWWRRRRRRrr..",
    "RRRR.WWRRRRRRrr..",
    "rRRRWWWRRRRRRrr..",
    "rRRRRRRRRRRRrrr..",
    ".rRRRRRRRRRRrr...",
    "..rRRRRRRRrrr....",
    "...rrrrrrrrr.....",
    "....rrrrrrr......",
    "......YY.........",
}};

// The leg goes on from the stub in row 16 of kOma1, in the same columns 9 and 10. The foot lies in
// rows 15 and 16, the last of the tile, with the dark sole at the very bottom.
constexpr PixelArt kOma3 = {{
    ".........YY......",
    ".........YY......",
    "........YYY......",
    "........YYY......",
    "........YY.......",
    "........YY.......",
    "........YY.......",
    ".......YYY.......",
    ".......YY........",
    ".......YY........",
    ".......YY........",
    ".......YY........",
    "......YYY........",
    "......YY.........",
    "......YY.........",
    "..YYYYYY.........",
    "..yyyyyy.........",
}};

// The exact mirror of kOma3, joined to the stub in columns 6 and 7 of kOma2.
constexpr PixelArt kOma4 = {{
    "......YY.........",
    "......YY.........",
    "......YYY........",
    "......YYY........",
    ".......YY........",
    ".......YY........",
    ".......YY........",
    ".......YYY.......",
    "........YY.......",
    "........YY.......",
    "........YY.......",
    "........YY.......",
    "........YYY......",
    ".........YY......",
    ".........YY......",
    ".........YYYYYY..",
    ".........yyyyyy..",
}};

// Set B, jumping: the head with the legs spread flat under it; its lower
// quarters are the empty tile.
constexpr PixelArt kOma5 = {{
    ".................",
    "......rRRRRrr....",
    ".....rRRRRRRrr...",
    "....rRPPRRRRRrr..",
    "....RRPRRRRRRRr..",
    "...rRRRRRRRRRRrr.",
    "...rRRRRRRWWWRrr.",
    "...rRRRRRRWW.Rrr.",
    "....RRRRRRWWWrr..",
    "....rRRRRRRRRrr..",
    ".....rRRRRRrrr...",
    ".....rrrrrrrrr...",
    "....YYYrrrrr.....",
    ".YYYYYYY.........",
    "YYYYY............",
    "YY...............",
    "YY...............",
}};

// As in set A the orb is a shifted copy and the eye and leg are mirrored. The legs must end by row
// 16, because the quarters below are the shared kEmpty and can't take any pixels of this pose.
constexpr PixelArt kOma6 = {{
    ".................",
    "....rRRRRrr......",
    "...rRRRRRRrr.....",
    "..rRPPRRRRRrr....",
    "..RRPRRRRRRRr....",
    ".rRRRRRRRRRRrr...",
    ".rRRWWWRRRRRrr...",
    ".rRR.WWRRRRRrr...",
    "..RRWWWRRRRrr....",
    "..rRRRRRRRRrr....",
    "...rRRRRRrrr.....",
    "...rrrrrrrrr.....",
    ".....rrrrrYYY....",
    ".........YYYYYYY.",
    "............YYYYY",
    "...............YY",
    "...............YY",
}};

// Used in three ways: as the entry for Picture::None, as the entry for Picture::Empty and as the
// answer of art for a value beyond the table. It has to stay wholly black, since a pixel drawn
// here would show up in each of these cases.
constexpr PixelArt kEmpty = {{
    ".................",
    ".................",
    ".................",
    ".................",
    ".................",
    ".................",
    ".................",
    ".................",
    ".................",
    ".................",
    ".................",
    ".................",
    ".................",
    ".................",
    ".................",
    ".................",
    ".................",
}};

// Set C, the dead player: upside down, kicking its legs above the head.
constexpr PixelArt kOma9 = {{
    ".................",
    ".................",
    "YYY..............",
    "YYY..............",
    "YYY..............",
    ".YY..............",
    ".YYY.............",
    "..YYY............",
    "...YY............",
    "...YYY...........",
    "....YY...........",
    ".....YY..........",
    ".....YYY.........",
    "......YY.........",
    ".......YY........",
    ".......YYY.......",
    "........YY.......",
}};

// Not a mirror of kOma9: this leg is bent and starts at row 6, where the other reaches up to row
// 2, which gives the uneven kick. Its lower end in row 16 meets the stub in row 0 of kOma12.
constexpr PixelArt kOma10 = {{
    ".................",
    ".................",
    ".................",
    ".................",
    ".................",
    ".................",
    ".............YYYY",
    ".............YYYY",
    ".............YYYY",
    "...........YYYY..",
    "..........YYYY...",
    ".........YYY.....",
    ".........YY......",
    "........YYY......",
    "........YY.......",
    ".......YY........",
    "......YYY........",
}};

// The rows of kOma1 from last to first: the leg stub of its row 16 is row 0 here, and the
// highlight of its row 4 is in row 12. Only the eye is new, a white cross in rows 6 to 8 in place
// of the open eye.
constexpr PixelArt kOma11 = {{
    ".........YY......",
    "......rrrrrrr....",
    ".....rrrrrrrrr...",
    "....rRRRRRRRrrr..",
    "...rRRRRRRRRRRrr.",
    "..rRRRRRRRRRRRrrr",
    "..rRRRRRRRWRWRRrr",
    "..RRRRRRRRRWRRRrr",
    "..RRRRRRRRWRWRRrr",
    "..RRRRRRRRRRRRRrr",
    "..RRRRRRRRRRRRRrr",
    "..rRRRRRRRRRRRRrr",
    "...RRPPRRRRRRRRr.",
    "....RRRRRRRRRRr..",
    ".....RRRRRRRRr...",
    "......rRRRRrr....",
    ".................",
}};

// Made from kOma2 in the same way, upside down but not turned left to right, so the shade stays on
// the right side. The cross sits in columns 4 to 6, where the open eye was.
constexpr PixelArt kOma12 = {{
    "......YY.........",
    "....rrrrrrr......",
    "...rrrrrrrrr.....",
    "..rRRRRRRRrrr....",
    ".rRRRRRRRRRRrr...",
    "rRRRRRRRRRRRrrr..",
    "rRRRWRWRRRRRRrr..",
    "RRRRRWRRRRRRRrr..",
    "RRRRWRWRRRRRRrr..",
    "RRRRRRRRRRRRRrr..",
    "RRRRRRRRRRRRRrr..",
    "rRRRRRRRRRRRRrr..",
    ".RRPPRRRRRRRRr...",
    "..RRRRRRRRRRr....",
    "...RRRRRRRRr.....",
    "....rRRRRrr......",
    ".................",
}};

// Set D, the second frame of the death blink: upside down, legs spread flat.
constexpr PixelArt kOma13 = {{
    ".................",
    ".................",
    ".................",
    ".................",
    ".................",
    ".................",
    ".................",
    ".................",
    ".................",
    ".................",
    ".................",
    "YY...............",
    "YY...............",
    "YY...............",
    "YYYYY............",
    ".YYYYYY..........",
    "....YYYYY........",
}};

// The exact mirror of kOma13. Rows 0 to 10 are black in both, the space where set C has its raised
// legs, so a change between the two sets makes the legs drop and rise.
constexpr PixelArt kOma14 = {{
    ".................",
    ".................",
    ".................",
    ".................",
    ".................",
    ".................",
    ".................",
    ".................",
    ".................",
    ".................",
    ".................",
    "...............YY",
    "...............YY",
    "...............YY",
    "............YYYYY",
    "..........YYYYYY.",
    "........YYYYY....",
}};

// This head is smaller than that of set C, 13 columns wide instead of 15, and ends at row 13. The
// eye is a single white bar in row 6, so it too changes when the two sets alternate.
constexpr PixelArt kOma15 = {{
    "......YYYYY......",
    "......rrrrrrr....",
    ".....rrrrrrrrr...",
    "....rrRRRRRRrrr..",
    "...rrRRRRRRRRrrr.",
    "...rRRRRRRRRRRrr.",
    "...rRRRRRRWWWRrr.",
    "...RRRRRRRRRRRrr.",
    "...RRRRRRRRRRRrr.",
    "...RRRRRRRRRRRrr.",
    "...rRRPRRRRRRRrr.",
    "....RRPRRRRRRrr..",
    ".....RRRRRRRrr...",
    "......rRRRrrr....",
    ".................",
    ".................",
    ".................",
}};

// The orb of kOma15 moved two columns to the left. The leg piece in row 0 isn't moved: it covers
// columns 6 to 10 in both tiles, which is symmetrical about the middle column 8 and so fits the
// mirrored legs above.
constexpr PixelArt kOma16 = {{
    "......YYYYY......",
    "....rrrrrrr......",
    "...rrrrrrrrr.....",
    "..rrRRRRRRrrr....",
    ".rrRRRRRRRRrrr...",
    ".rRRRRRRRRRRrr...",
    ".rRRWWWRRRRRrr...",
    ".RRRRRRRRRRRrr...",
    ".RRRRRRRRRRRrr...",
    ".RRRRRRRRRRRrr...",
    ".rRRPRRRRRRRrr...",
    "..RRPRRRRRRrr....",
    "...RRRRRRRrr.....",
    "....rRRRrrr......",
    ".................",
    ".................",
    ".................",
}};

// Set E, the legs crossed mid-step (under the head of set A).
constexpr PixelArt kOma19 = {{
    "...........YY....",
    "...........YYY...",
    "............YYY..",
    ".............YYY.",
    "..............YY.",
    "..............YYY",
    "...............YY",
    "...............YY",
    "...............YY",
    "..............YYY",
    ".............YYY.",
    "............YYY..",
    "............YY...",
    "...........YYY...",
    "..........YYY....",
    ".......YYYYYY....",
    ".......yyyyyy....",
}};

// The exact mirror of kOma19. The legs touch at the seam in rows 5 to 9, columns 14 to 16 there
// and 0 to 2 here. The feet are in rows 15 and 16 as in set A, so the player stands at the same
// height when the legs change under the unchanged head.
constexpr PixelArt kOma20 = {{
    "....YY...........",
    "...YYY...........",
    "..YYY............",
    ".YYY.............",
    ".YY..............",
    "YYY..............",
    "YY...............",
    "YY...............",
    "YY...............",
    "YYY..............",
    ".YYY.............",
    "..YYY............",
    "...YY............",
    "...YYY...........",
    "....YYY..........",
    "....YYYYYY.......",
    "....yyyyyy.......",
}};

// Enemy, walking: a horned, horseshoe-shaped creature.
constexpr PixelArt kVih1 = {{
    "..CC.............",
    "...CC............",
    "...CCC...........",
    "....CCC.....CCCCC",
    ".....CCC..CCCCCCC",
    "......CCCCCCCCCCC",
    ".......CCCCCCCCCC",
    ".......CCCCCCCCCC",
    "......CCCCWWWCCCC",
    ".....CCCCCW.WCCCC",
    ".....CCCCCWWWCCCC",
    ".....CCCCCCCCCCcc",
    "....CCCCCCCCCcccc",
    "....CCCCCCCCcc...",
    "....CCCCCCCcc....",
    "....CCCCCCcc.....",
    "....CCCCCCc......",
}};

// Mirrors kVih1 except for the outer edge of rows 12 to 16, which is dark here and bright there. A
// plain flip of the left quarter would lose that shade.
constexpr PixelArt kVih2 = {{
    ".............CC..",
    "............CC...",
    "...........CCC...",
    "CCCCC.....CCC....",
    "CCCCCCC..CCC.....",
    "CCCCCCCCCCC......",
    "CCCCCCCCCC.......",
    "CCCCCCCCCC.......",
    "CCCCWWWCCCC......",
    "CCCCW.WCCCCC.....",
    "CCCCWWWCCCCC.....",
    "ccCCCCCCCCCC.....",
    "ccccCCCCCCCCc....",
    "...ccCCCCCCCc....",
    "....ccCCCCCCc....",
    ".....ccCCCCCc....",
    "......cCCCCCc....",
}};

// The leg keeps columns 4 to 10 from row 0 to row 13, the same columns in which kVih1 ends, so
// head and leg join without a step. The foot points outwards, to column 1.
constexpr PixelArt kVih3 = {{
    "....CCCCCCc......",
    "....CCCCCCc......",
    "....CCCCCCc......",
    "....CCCCCCc......",
    "....CCCCCCc......",
    "....CCCCCCc......",
    "....CCCCCCc......",
    "....CCCCCCc......",
    "....CCCCCCc......",
    "....CCCCCCc......",
    "....CCCCCCc......",
    "....CCCCCCc......",
    "....CCCCCCc......",
    "....CCCCCCc......",
    ".CCCCCCCCCC......",
    ".CCCCCCCCCC......",
    ".cccccccccc......",
}};

// Has the mirrored outline of kVih3, but with a dark edge on both sides of the leg, which carries
// on the shading at the foot of kVih2.
constexpr PixelArt kVih4 = {{
    "......cCCCCCc....",
    "......cCCCCCc....",
    "......cCCCCCc....",
    "......cCCCCCc....",
    "......cCCCCCc....",
    "......cCCCCCc....",
    "......cCCCCCc....",
    "......cCCCCCc....",
    "......cCCCCCc....",
    "......cCCCCCc....",
    "......cCCCCCc....",
    "......cCCCCCc....",
    "......cCCCCCc....",
    "......cCCCCCc....",
    "......CCCCCCCCCC.",
    "......CCCCCCCCCC.",
    "......cccccccccc.",
}};

// Enemy, flattened on landing: a saucer.
constexpr PixelArt kOvih1 = {{
    ".................",
    ".................",
    ".................",
    ".................",
    ".................",
    ".................",
    ".................",
    ".................",
    "................C",
    "...............CC",
    "................C",
    "................c",
    "................c",
    "................c",
    "................c",
    "..............CCC",
    "............CCCCC",
}};

// The exact mirror of kOvih1. The thin mast is one column in each quarter, 16 there and 0 here, so
// it is two pixels wide once they are joined.
constexpr PixelArt kOvih2 = {{
    ".................",
    ".................",
    ".................",
    ".................",
    ".................",
    ".................",
    ".................",
    ".................",
    "C................",
    "CC...............",
    "C................",
    "c................",
    "c................",
    "c................",
    "c................",
    "CCC..............",
    "CCCCC............",
}};

// The dome goes on from the widening in the last two rows of kOvih1. Row 9 cuts a line of gaps
// into the rim, each two pixels wide and five pixels after the one before: columns 5, 10 and 15.
constexpr PixelArt kOvih3 = {{
    "...........CCCCCC",
    "..........CWWWCCC",
    ".........CCW.WCCC",
    ".........CCCCCCCC",
    ".........CCCCCCCC",
    ".........CCCCCCCC",
    "....CCCCCCCCCCCCC",
    "..CCCCCCCCCCCCCCC",
    ".CCCCCCCCCCCCCCCC",
    "CCCCC..CCC..CCC..",
    ".cccccccccccccccc",
    "..ccccccccccccccc",
    "....ccccccccccccc",
    ".......c.cccccccc",
    "......cc.........",
    ".....cc..........",
    ".....c...........",
}};

// A mirror of kOvih3 except for row 9, where the gaps go on across the seam instead: after column
// 15 the next is due at 20, and 20 - 17 gives column 3 here, then 8 and 13. A mirrored row would
// put two gaps side by side in the middle.
constexpr PixelArt kOvih4 = {{
    "CCCCCC...........",
    "CCCWWWC..........",
    "CCCW.WCC.........",
    "CCCCCCCC.........",
    "CCCCCCCC.........",
    "CCCCCCCC.........",
    "CCCCCCCCCCCCC....",
    "CCCCCCCCCCCCCCC..",
    "CCCCCCCCCCCCCCCC.",
    "CCC..CCC..CCC..CC",
    "cccccccccccccccc.",
    "ccccccccccccccc..",
    "ccccccccccccc....",
    "cccccccc.c.......",
    ".........cc......",
    "..........cc.....",
    "...........c.....",
}};

// Enemy, upright (going down and jumping): a pointed creature with spread
// arms.
constexpr PixelArt kPvih1 = {{
    ".................",
    "................C",
    "................C",
    "...............CC",
    "...............CC",
    "..............CCC",
    "..............CCC",
    ".............CCCC",
    "C.CC.........CCCC",
    "CCC..........CCCC",
    ".CC.........CCCCC",
    "CCCC........CCCCC",
    "..CCCC......CCCCC",
    "...CCCC....CCCCCC",
    ".....CCC...CCCCCC",
    "......CCCC.CWWWCC",
    ".......CCCCCW.WCC",
}};

// The outline mirrors kPvih1, and the dark right edge is found on this side only. The eye is split
// between quarters: its upper two rows are rows 15 and 16 here, its last row is row 0 of kPvih4,
// in columns 2 to 4 of both. Moving the eye means changing both tiles.
constexpr PixelArt kPvih2 = {{
    ".................",
    "C................",
    "C................",
    "Cc...............",
    "Cc...............",
    "CCc..............",
    "CCc..............",
    "CCcc.............",
    "CCcc.........CC.C",
    "CCcc..........CCC",
    "CCccc.........CC.",
    "CCCcc........CCCC",
    "CCCcc......CCCC..",
    "CCCccc....CCCC...",
    "CCCccc...CCC.....",
    "CCWWWc.CCCC......",
    "CCW.WcCCCC.......",
}};

// Row 0 closes the eye begun in kPvih1, in the same columns 12 to 14. The black end of row 5 joins
// the black start of the same row in kPvih4 and makes one gap six pixels wide across the body.
constexpr PixelArt kPvih3 = {{
    ".........CCCWWWCC",
    ".........CCCCCCCC",
    ".........CCCCCCCC",
    ".........CCCCCCCC",
    "........CCCCCCCCC",
    ".........CCCCC...",
    ".........CCCCCCCC",
    ".........CCCCCCCC",
    ".........CCCCCCCC",
    "..........CCCCCCC",
    "...........CCCCCC",
    "...........CCCCCC",
    "..........CCC.CCC",
    "..........CC.....",
    ".........CC......",
    "........CCC......",
    ".......CCC.......",
}};

// The legs below row 11 mirror those of kPvih3, while the body above keeps the dark right edge
// that runs down from kPvih2.
constexpr PixelArt kPvih4 = {{
    "CCWWWCCC.........",
    "CCCCccCc.........",
    "CCCCcccc.........",
    "CCCCcccc.........",
    "CCCCccccc........",
    "...Ccccc.........",
    "CCCCcccc.........",
    "CCCCcccc.........",
    "CCCCcccc.........",
    "CCCcccc..........",
    "CCCcCc...........",
    "CCcCCC...........",
    "CCc.CCC..........",
    ".....CC..........",
    "......CC.........",
    "......CCC........",
    ".......CCC.......",
}};

// clang-format on

// Indexed by Picture.
constexpr auto kArt = std::to_array<const PixelArt*>({
    &kEmpty,  // None: not a picture, drawn black
    &kGirderRed,
    &kGirderGreen,
    &kLadderLeft,
    &kLadderRight,
    &kHouseTopLeft,
    &kHouseTopRight,
    &kHouseBottomLeft,
    &kHouseBottomRight,
    &kMineLeft,
    &kMineRight,
    &kPipe1,
    &kPipe2,
    &kPipe3,
    &kPipe4,
    &kBlock,
    &kHalfBlock,
    &kLift1,
    &kLift2,
    &kLift3,
    &kOma1,
    &kOma2,
    &kOma3,
    &kOma4,
    &kOma5,
    &kOma6,
    &kEmpty,
    &kOma9,
    &kOma10,
    &kOma11,
    &kOma12,
    &kOma13,
    &kOma14,
    &kOma15,
    &kOma16,
    &kOma19,
    &kOma20,
    &kVih1,
    &kVih2,
    &kVih3,
    &kVih4,
    &kOvih1,
    &kOvih2,
    &kOvih3,
    &kOvih4,
    &kPvih1,
    &kPvih2,
    &kPvih3,
    &kPvih4,
});
// Stops the build when a Picture is added or removed without its entry in kArt; at present both
// sides are 49, None included. It compares the counts only: two entries in the wrong order would
// still compile and show each other's picture.
static_assert(kArt.size() == static_cast<std::size_t>(Picture::Count));

}  // namespace

// Hands out a reference to a constant that lives as long as the program, so the caller may keep it
// and nothing is copied.
const PixelArt& art(Picture p) {
  // Picture is stored in an unsigned byte, so the index can't be negative and the upper bound is
  // the only one to test.
  const auto k = static_cast<std::size_t>(p);
  // Picture::Count is a valid enum value but not a picture: its index 49 fails 49 < 49 and gives
  // kEmpty, as would a larger number cast to Picture.
  return k < kArt.size() ? *kArt[k] : kEmpty;
}

// Searches the palette from the start, which is cheap with 13 entries. A result of 0x000000
// doesn't tell a wanted '.' from a mistyped character; a slip in the art shows up only as a black
// pixel.
std::uint32_t palette_rgb(char c) {
  for (const Ink& ink : kPalette) {
    // The characters in kPalette are distinct, so the first match is the only one.
    if (ink.c == c) return ink.rgb;
  }
  // The normal way out for '.', which has no entry of its own in the palette.
  return 0x000000;
}

// Takes x as the column and y as the row, both from 0 at the top left, while the art is indexed
// row first. For example, pixel(Picture::LadderLeft, 1, 0) reads row 0, ".Ww..............", finds
// 'W' in column 1 and returns 0xFFFFFF.
std::uint32_t pixel(Picture p, int x, int y) {
  // Has to come before the casts below: a negative number turned into std::size_t would become a
  // huge index, and the rows array doesn't check its index. Valid positions are 0 to 16, so 17 is
  // already outside.
  if (x < 0 || y < 0 || x >= kPictureSize || y >= kPictureSize) return 0x000000;
  // Copies only the view, a pointer and a length. The characters are string literals that outlive
  // the call.
  const std::string_view row = art(p).rows[static_cast<std::size_t>(y)];
  const auto col = static_cast<std::size_t>(x);
  // PixelArt fixes the number of rows but not their length, so a row typed too short would
  // compile. This test makes its missing right end black instead of reading past the text;
  // characters beyond the 17th are never reached, because x was limited above.
  return col < row.size() ? palette_rgb(row[col]) : 0x000000;
}

}  // namespace zorbin
