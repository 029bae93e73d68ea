#include "forms/section_writer.h"

#include <string>

#include "fields/field_tables.h"

namespace appgen {

namespace {

CountedString Cursor_Sequence(int count, char final) {
  return CountedString(std::string{'\x1B', '['} + std::to_string(count) + final);
}

// Run-time error addresses of the section's writes, one per call below, so a
// failed write names where in the section it was.
namespace Site {
constexpr Code_Address Clear{0x10FB, 0xE3AE}, Clear_End{0x13FB, 0xE867};
constexpr Code_Address Frame{0x14FB, 0xE9FA}, Frame_End{0x07FB, 0xD583};
constexpr Code_Address Bottom{0x09FB, 0xD8A9}, Bottom_End{0x08FB, 0xD716};
constexpr Code_Address Up{0x0DFB, 0xDEF5}, Right{0x0CFB, 0xDD62};
constexpr Code_Address Answer{0x1FFB, 0xFB4B}, Answer_End{0x21FB, 0xFE71};
constexpr Code_Address Reset{0x22FC, 0x0004}, Reset_End{0x25FC, 0x04BD};
constexpr Code_Address Check{0xBDFB, 0x6105};
}  // namespace Site

// The section's pieces in order, each handed to Out.Write, with Out.End_Line
// for every line end: one walk for the file and for memory.
template <typename Output>
void Put_Section(Output& out, const Section_Layout& layout, const Answers& answers) {
  if (layout.clears_screen) {
    out.Write("\x1B[2J\x1B[0m", Site::Clear);
    out.End_Line(Site::Clear_End);
  }
  for (std::size_t i = 0; i < layout.texts.size(); ++i) {
    out.Write(Frame_Line(layout.texts, static_cast<int>(i)), Site::Frame);
    out.End_Line(Site::Frame_End);
  }
  out.Write(Frame_Bottom(), Site::Bottom);
  out.End_Line(Site::Bottom_End);
  for (const Placement& step : layout.steps) {
    if (step.slot) {
      if (step.up) out.Write(Cursor_Sequence(step.up, 'A'), Site::Up);
      if (step.right) out.Write(Cursor_Sequence(step.right, 'C'), Site::Right);
      out.Write(answers.*step.slot, Site::Answer);
    }
    out.End_Line(Site::Answer_End);
  }
  if (layout.resets_colours) {
    out.Write("\x1B[0m", Site::Reset);
    out.End_Line(Site::Reset_End);
  }
}

struct File_Output {
  Text_File& file;
  void Write(const CountedString& text, Code_Address site) { Text_Write(file, text, site); }
  void End_Line(Code_Address site) { Text_Write_Line(file, site); }
};

struct Memory_Output {
  std::string bytes;
  void Write(const CountedString& text, Code_Address) { bytes += text.Text(); }
  void End_Line(Code_Address) { bytes += "\r\n"; }
};

}  // namespace

int Placement::Capacity() const {
  return mask ? Count_Input_Positions(CountedString(mask)) : 0;
}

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
  Text_Check_File(file, Site::Check);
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
