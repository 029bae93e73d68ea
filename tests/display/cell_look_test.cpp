// How attribute bytes and cursor shapes show, the rules the VGA picture and
// the terminal renderer share.
#include "platform/display/cell_look.h"

#include <gtest/gtest.h>

#include "platform/display/cursor.h"
#include "platform/pc.h"

namespace appgen {
namespace {

// The low nibble is the foreground, bits 4 to 6 are the background, and bit 7 blinks. For example,
// 0xF1 gives foreground 1, background 7 and blinking.
TEST(CellLook, ColourTakesTheNibblesAndTheBlinkBit) {
  EXPECT_EQ(Cell_Look_Of(0x1E, false), (Cell_Look{14, 1, false, false}));
  EXPECT_EQ(Cell_Look_Of(0xF1, false), (Cell_Look{1, 7, false, true}));
  // In colour, foreground 1 is only a colour and draws no underline.
  EXPECT_EQ(Cell_Look_Of(0x01, false), (Cell_Look{1, 0, false, false})) << "no underline in colour";
}

// Monochrome maps every attribute to one of five looks. A reverse attribute drops the bright bit,
// foreground 1 underlines whatever the background, and a background equal to the foreground is not
// reverse.
TEST(CellLook, MonochromeKnowsFiveLooks) {
  struct Case {
    std::uint8_t attr;
    Cell_Look look;
    const char* what;
  } cases[] = {
      {0x07, {7, 0, false, false}, "normal"},
      {0x0F, {15, 0, false, false}, "bright"},
      {0x01, {7, 0, true, false}, "underlined"},
      {0x09, {15, 0, true, false}, "bright underlined"},
      {0x71, {7, 0, true, false}, "foreground 1 underlines on any background"},
      {0x70, {0, 7, false, false}, "reverse"},
      {0x78, {0, 7, false, false}, "reverse keeps a dark glyph"},
      {0x00, {0, 0, false, false}, "invisible"},
      {0x08, {0, 0, false, false}, "invisible, bright bit or not"},
      {0x87, {7, 0, false, true}, "blinking"},
      {0x1E, {15, 0, false, false}, "a colour pair shows as bright"},
      {0x42, {7, 0, false, false}, "and as normal"},
      {0x77, {7, 0, false, false}, "grey on grey is not reverse"},
  };
  // Every case runs with monochrome set to true.
  for (const Case& c : cases)
    EXPECT_EQ(Cell_Look_Of(c.attr, true), c.look) << c.what << " " << int(c.attr);
}

// Colour shape 3-7 counts as a block while 4-7 does not; monochrome shape 6-13 counts as a block
// while 7-13 does not.
TEST(CursorShape, BlockWhenItFillsMoreThanHalfTheCell) {
  struct Case {
    bool monochrome;
    std::uint8_t start, end;
    bool block;
  } cases[] = {
      {false, 6, 7, false}, {false, 0, 7, true},   {false, 3, 7, true},   {false, 4, 7, false},
      {false, 0, 15, true}, {false, 6, 15, false}, {true, 11, 12, false}, {true, 0, 13, true},
      {true, 6, 13, true},  {true, 7, 13, false},
  };
  for (const Case& c : cases) {
    // Starting each case from the power-on frame keeps every field other than the three under test
    // at its default.
    Frame frame = Power_On_Frame();
    frame.monochrome = c.monochrome;
    frame.cursor_start = c.start;
    frame.cursor_end = c.end;
    EXPECT_EQ(Cursor_Is_Block(frame), c.block)
        << (c.monochrome ? "mono " : "colour ") << int(c.start) << "-" << int(c.end);
  }
}

}  // namespace
}  // namespace appgen
