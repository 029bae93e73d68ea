#include "forms/section_writer.h"

#include <string>

namespace appgen {

namespace {

CountedString Cursor_Sequence(int count, char final) {
  return CountedString(std::string{'\x1B', '['} + std::to_string(count) + final);
}

}  // namespace

CountedString Frame_Line(std::span<const char* const> texts, int index) {
  static constexpr std::uint8_t borders[] = {0xB0, 0xB1, 0xB2};
  auto border = static_cast<char>(index < 3 ? borders[index] : 0xDB);
  std::string text = texts[static_cast<std::size_t>(index)];
  text.resize(76, ' ');
  return CountedString(std::string{border, ' '} + text + border);
}

CountedString Frame_Bottom() {
  return CountedString("\xDB") + String_Fill(0xDC, 77) + CountedString("\xDB");
}

void Write_Section(Text_File& file, const Section_Layout& layout, const Answers& answers) {
  if (layout.clears_screen) {
    Text_Write(file, "\x1B[2J\x1B[0m");
    Text_Write_Line(file);
  }
  for (std::size_t i = 0; i < layout.texts.size(); ++i) {
    Text_Write(file, Frame_Line(layout.texts, static_cast<int>(i)));
    Text_Write_Line(file);
  }
  Text_Write(file, Frame_Bottom());
  Text_Write_Line(file);
  for (const Placement& step : layout.steps) {
    if (step.slot) {
      if (step.up) Text_Write(file, Cursor_Sequence(step.up, 'A'));
      if (step.right) Text_Write(file, Cursor_Sequence(step.right, 'C'));
      Text_Write(file, answers.*step.slot);
    }
    Text_Write_Line(file);
  }
  if (layout.resets_colours) {
    Text_Write(file, "\x1B[0m");
    Text_Write_Line(file);
  }
  // The section is in the file only if the file is still under its name and
  // was not changed meanwhile.
  Text_Check_File(file);
}

}  // namespace appgen
