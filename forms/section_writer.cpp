#include "forms/section_writer.h"

#include <string>

namespace appgen {

namespace {

CountedString Cursor_Sequence(int count, char final) {
  return CountedString(std::string{'\x1B', '['} + std::to_string(count) + final);
}

// The section's pieces in order, each handed to Out.Write, with Out.End_Line
// for every line end: one walk for the file and for memory. Each call passes
// on its own site, so a failed write names where in the section it was.
template <typename Output>
void Put_Section(Output& out, const Section_Layout& layout, const Answers& answers) {
  if (layout.clears_screen) {
    out.Write("\x1B[2J\x1B[0m");
    out.End_Line();
  }
  for (std::size_t i = 0; i < layout.texts.size(); ++i) {
    out.Write(Frame_Line(layout.texts, static_cast<int>(i)));
    out.End_Line();
  }
  out.Write(Frame_Bottom());
  out.End_Line();
  for (const Placement& step : layout.steps) {
    if (step.slot) {
      if (step.up) out.Write(Cursor_Sequence(step.up, 'A'));
      if (step.right) out.Write(Cursor_Sequence(step.right, 'C'));
      out.Write(answers.*step.slot);
    }
    out.End_Line();
  }
  if (layout.resets_colours) {
    out.Write("\x1B[0m");
    out.End_Line();
  }
}

struct File_Output {
  Text_File& file;
  void Write(const CountedString& text,
             std::source_location site = std::source_location::current()) {
    Text_Write(file, text, site);
  }
  void End_Line(std::source_location site = std::source_location::current()) {
    Text_Write_Line(file, site);
  }
};

struct Memory_Output {
  std::string bytes;
  void Write(const CountedString& text) { bytes += text.Text(); }
  void End_Line() { bytes += "\r\n"; }
};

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
  File_Output out{file};
  Put_Section(out, layout, answers);
  // The section is in the file only if the file is still under its name and
  // was not changed meanwhile.
  Text_Check_File(file);
}

std::string Placement_Prefix(const Placement& step) {
  std::string prefix;
  if (step.slot && step.up) prefix += Cursor_Sequence(step.up, 'A').Text();
  if (step.slot && step.right) prefix += Cursor_Sequence(step.right, 'C').Text();
  return prefix;
}

std::string Section_Text(const Section_Layout& layout, const Answers& answers) {
  Memory_Output out;
  Put_Section(out, layout, answers);
  return out.bytes;
}

}  // namespace appgen
