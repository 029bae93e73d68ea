// The VGA picture: the ninth column, colours through the DAC and the
// attribute palette, monochrome looks, blinking and the hardware cursor.
#include "platform/display/vga_picture.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/display/vga_font.h"
#include "platform/pc.h"

namespace appgen {
namespace {

class VgaPicture : public ::testing::Test {
 protected:
  VgaPicture() : frame(Power_On_Frame()), pixels(Vga_Picture::Width * Vga_Picture::Height) {}

  void Draw(Blink_Phase phase = {}) { Draw_Frame(frame, phase, pixels.data()); }
  // The pixel at X, Y of the cell at Column, Row (1-based cells).
  Rgba At(int column, int row, int x, int y) const {
    return pixels[((row - 1) * 16 + y) * Vga_Picture::Width + (column - 1) * 9 + x];
  }
  void Put(int column, int row, std::uint8_t ch, std::uint8_t attr) {
    frame.cells[Frame::Offset(column, row)] = ch;
    frame.cells[Frame::Offset(column, row) + 1] = attr;
  }
  std::array<Rgba, 16> colours() const { return Frame_Colours(frame); }

  Frame frame;
  std::vector<Rgba> pixels;
};

TEST_F(VgaPicture, NinthColumnRepeatsTheEighthOnlyForLineDrawingCodes) {
  frame.cursor_start = 0x20;  // hidden
  for (int code = 0; code < 256; ++code) Put(code % 80 + 1, code / 80 + 1, code, 0x1E);
  Draw();
  const Rgba fg = colours()[14], bg = colours()[1];
  for (int code = 0; code < 256; ++code) {
    const int column = code % 80 + 1, row = code / 80 + 1;
    for (int y = 0; y < 16; ++y) {
      const std::uint8_t bits = Vga_Font[code * 16 + y];
      for (int x = 0; x < 8; ++x)
        ASSERT_EQ(At(column, row, x, y), (bits & (0x80 >> x)) ? fg : bg) << code << " " << y;
      const bool joined = code >= 0xC0 && code <= 0xDF && (bits & 1);
      ASSERT_EQ(At(column, row, 8, y), joined ? fg : bg) << "code " << code << " line " << y;
    }
  }
}

TEST_F(VgaPicture, ColoursComeFromTheDacThroughTheAttributePalette) {
  EXPECT_EQ(colours()[1], 0xFFAA0000u);   // blue: 0, 0, 2Ah widened to 170
  EXPECT_EQ(colours()[6], 0xFF0055AAu);   // brown, DAC entry 20
  EXPECT_EQ(colours()[15], 0xFFFFFFFFu);  // white: 3Fh widened to 255
  frame.dac[20 * 3] = 0x3F;               // entry 20 red at full: colour 6, not colour 4
  frame.dac[20 * 3 + 1] = frame.dac[20 * 3 + 2] = 0;
  EXPECT_EQ(colours()[6], 0xFF0000FFu);
  EXPECT_EQ(colours()[4], 0xFF0000AAu);
}

TEST_F(VgaPicture, MonochromeUnderlinesRevertsAndHides) {
  frame.monochrome = true;
  frame.cursor_start = 0x20;  // hidden
  Put(1, 1, ' ', 0x01);       // underlined: line 14, the glyph's eight columns
  Put(2, 1, 0xDB, 0x70);      // reverse: a full block shows black on grey
  Put(3, 1, 0xDB, 0x00);      // invisible
  Draw();
  const Rgba black = colours()[0], grey = colours()[7];
  for (int x = 0; x < 9; ++x) {
    EXPECT_EQ(At(1, 1, x, 14), x < 8 ? grey : black) << x;
    EXPECT_EQ(At(1, 1, x, 13), black);
    EXPECT_EQ(At(2, 1, x, 8), black);
    EXPECT_EQ(At(3, 1, x, 8), black);
  }
  EXPECT_EQ(At(2, 1, 8, 8), black) << "DBh is no line-drawing code";
}

TEST_F(VgaPicture, BlinkingCharactersShowTheirBackgroundInTheOffPhase) {
  frame.cursor_start = 0x20;
  Put(1, 1, 0xDB, 0x9C);  // blinking light red block on blue
  Draw({true, true});
  EXPECT_EQ(At(1, 1, 3, 3), colours()[12]);
  Draw({true, false});
  EXPECT_EQ(At(1, 1, 3, 3), colours()[1]);
  EXPECT_TRUE(Frame_Blinks(frame));
}

TEST_F(VgaPicture, CursorShapesFitTheSixteenLineCell) {
  struct Case {
    std::uint8_t start, end;
    int first, last;  // scan lines drawn, or -1
  };
  const Case cases[] = {{6, 7, 13, 14},   {0, 7, 0, 15},   {4, 7, 8, 15},
                        {12, 13, 12, 13}, {14, 0, -1, -1}, {0x20, 7, -1, -1}};
  for (const Case& c : cases) {
    frame = Power_On_Frame();
    Put(5, 3, ' ', 0x1E);
    frame.cursor_column = 5;
    frame.cursor_row = 3;
    frame.cursor_start = c.start;
    frame.cursor_end = c.end;
    Draw();
    for (int y = 0; y < 16; ++y) {
      const bool lit = y >= c.first && y <= c.last;
      EXPECT_EQ(At(5, 3, 0, y), lit ? colours()[14] : colours()[1])
          << "shape " << int(c.start) << "-" << int(c.end) << " line " << y;
    }
    Draw({false, true});
    for (int y = 0; y < 16; ++y) EXPECT_EQ(At(5, 3, 8, y), colours()[1]) << "off phase";
  }
}

TEST(BlinkPhase, CursorEverySixteenFramesCharactersEveryThirtyTwo) {
  const Nanoseconds frame = 14'285'714;
  EXPECT_TRUE(Blink_Phase_At(0).cursor_on);
  EXPECT_TRUE(Blink_Phase_At(7 * frame).cursor_on);
  EXPECT_FALSE(Blink_Phase_At(8 * frame).cursor_on);
  EXPECT_TRUE(Blink_Phase_At(16 * frame).cursor_on);
  EXPECT_TRUE(Blink_Phase_At(15 * frame).characters_on);
  EXPECT_FALSE(Blink_Phase_At(16 * frame).characters_on);
  EXPECT_TRUE(Blink_Phase_At(32 * frame).characters_on);
}

// Drawing only the rows that changed gives the picture of drawing them all.
TEST_F(VgaPicture, RowsDrawnAloneMatchTheWholeFrame) {
  Put(3, 4, 'A', 0x1E);
  Draw();
  Frame before = frame;
  Put(10, 7, 'B', 0x2F);
  Put(11, 9, 'C', 0x4A);
  frame.cursor_column = 5;
  frame.cursor_row = 12;
  Row_Span rows = Changed_Rows(before, frame);
  EXPECT_EQ(rows.first, 0) << "the cursor's old row (1)";
  EXPECT_EQ(rows.last, 11) << "the cursor's new row (12)";
  Draw_Frame(frame, {}, pixels.data(), rows);
  std::vector<Rgba> partial = pixels;
  Draw();
  EXPECT_EQ(partial, pixels);
}

TEST_F(VgaPicture, ChangedRowsAreAllOnAColourChangeAndNoneWhenTheSame) {
  Frame before = frame;
  EXPECT_TRUE(Changed_Rows(before, frame).Empty());
  Put(80, 25, 'x', 0x07);
  EXPECT_EQ(Changed_Rows(before, frame).first, 24) << "the cursor did not move";
  EXPECT_EQ(Changed_Rows(before, frame).last, 24);
  before = frame;
  frame.dac[3] = 63;
  Row_Span all = Changed_Rows(before, frame);
  EXPECT_EQ(all.first, 0);
  EXPECT_EQ(all.last, Frame::Rows - 1);
}

// The blink timer runs only while something shown blinks: at the cursor's
// rate while it is shown, else at the blinking cells' rate, else not at all.
TEST_F(VgaPicture, BlinkChangesOnlyWhileSomethingBlinks) {
  const Nanoseconds display_frame = 14'285'714;
  EXPECT_EQ(Next_Blink_Change(frame, 0), 8 * display_frame);
  EXPECT_EQ(Next_Blink_Change(frame, 9 * display_frame), 16 * display_frame);
  frame.cursor_start = 0x20;
  EXPECT_EQ(Next_Blink_Change(frame, 0), -1);
  Put(40, 20, 'b', 0x87);
  EXPECT_EQ(Next_Blink_Change(frame, 0), 16 * display_frame);
  Row_Span blinking = Blinking_Rows(frame, {true, true}, {true, false});
  EXPECT_EQ(blinking.first, 19);
  EXPECT_EQ(blinking.last, 19);
  EXPECT_TRUE(Blinking_Rows(frame, {true, true}, {false, true}).Empty()) << "the cursor is hidden";
}

}  // namespace
}  // namespace appgen
