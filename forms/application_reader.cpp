// Reading a file back by writing it again: the walk below only needs to know
// where each answer starts (after its step's cursor sequences) and where it
// ends (at its line's CR LF); all the rest of the file, frames and sequences
// included, is checked by comparing it with the section writer's bytes for
// the answers found. The first byte that differs is the place reported.
#include "forms/application_reader.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "fields/field_masks.h"
#include "forms/answers.h"
#include "forms/section_layouts.h"
#include "forms/section_writer.h"

namespace appgen {

namespace {

const std::array<const Section_Layout*, 4> Role_Sections = {&Musician_Section, &Artist_Section,
                                                            &Coder_Section, &Other_Section};

// The first line of every application: ESC[2J ESC[0m CR LF. A file that
// differs from the program's bytes already there is no application at all.
constexpr std::size_t First_Line_Size = 10;

// The file's lines, one after another; a line without CR LF runs to the end.
struct Line_Walk {
  std::string_view file;
  std::size_t at = 0;

  std::string_view Next() {
    std::size_t end = file.find("\r\n", at);
    std::string_view line = file.substr(at, end == std::string_view::npos ? end : end - at);
    at = end == std::string_view::npos ? file.size() : end + 2;
    return line;
  }
  void Skip(std::size_t lines) {
    for (std::size_t i = 0; i < lines; ++i) Next();
  }
};

struct Found_Answer {
  const Placement* step;
  std::size_t offset;  // of its first byte in the file
};

// Reads Layout's answers into Answers at Walk's place.
void Read_Section(Line_Walk& walk, const Section_Layout& layout, Answers& answers,
                  std::vector<Found_Answer>& found) {
  walk.Skip((layout.clears_screen ? 1 : 0) + layout.texts.size() + 1);
  for (const Placement& step : layout.steps) {
    std::size_t start = walk.at;
    std::string_view line = walk.Next();
    if (!step.slot) continue;
    std::size_t skip = std::min(Placement_Prefix(step).size(), line.size());
    answers.*step.slot = CountedString(line.substr(skip));
    found.push_back({&step, start + skip});
  }
  if (layout.resets_colours) walk.Skip(1);
}

// One way of reading the file: as an application of one role.
struct Candidate {
  const Section_Layout* sections[3];
  std::vector<Found_Answer> found;
  std::size_t same = 0;  // bytes at the start that the rewrite has too
  std::size_t rewritten_size = 0;
};

// Reads the sections From to To (not included) of C at Walk's place, after
// Rewritten (what the sections before them give), and compares as it goes:
// the first section that differs from the file ends the reading. Each
// section has a record of its own: the personal info's how-often answer and
// the role form's are two answers in one slot.
void Read_Sections(std::string_view file, Candidate& c, Line_Walk& walk, std::string rewritten,
                   std::size_t from, std::size_t to) {
  for (std::size_t i = from; i < to; ++i) {
    Answers answers;
    Read_Section(walk, *c.sections[i], answers, c.found);
    std::size_t start = rewritten.size();
    rewritten += Section_Text(*c.sections[i], answers);
    auto [in_file, in_rewrite] =
        std::mismatch(file.begin() + static_cast<std::ptrdiff_t>(start), file.end(),
                      rewritten.begin() + static_cast<std::ptrdiff_t>(start), rewritten.end());
    c.same = static_cast<std::size_t>(in_rewrite - rewritten.begin());
    c.rewritten_size = rewritten.size();
    if (c.same < rewritten.size()) return;
  }
}

enum class Part { First_Line, Frame, Answer_Step, Empty_Step, Last_Line, After };

// What line Row (from 1) of the file is in the sections' terms, in words.
Part Part_Of_Line(std::size_t row, const Candidate& c, std::string& words) {
  std::size_t line = 1;
  for (const Section_Layout* section : c.sections) {
    std::string name = std::string(section->name) + " section";
    if (section->clears_screen && row == line++) {
      words = name + ", first line";
      return Part::First_Line;
    }
    std::size_t frame = section->texts.size() + 1;
    if (row < line + frame) {
      words = name + ", frame line " + std::to_string(row - line + 1);
      return Part::Frame;
    }
    line += frame;
    for (const Placement& step : section->steps) {
      if (row != line++) continue;
      if (step.label) {
        words = name + ", answer \"" + step.label + "\"";
        return Part::Answer_Step;
      }
      words = name + ", placement line " + std::to_string(&step - section->steps.data() + 1);
      return Part::Empty_Step;
    }
    if (section->resets_colours && row == line++) {
      words = name + ", last line";
      return Part::Last_Line;
    }
  }
  words = "after the essay section";
  return Part::After;
}

// Offset's place in File, as "line L, column C (section, part)"; its part.
Part Place(std::string_view file, std::size_t offset, const Candidate& c, std::string& place) {
  std::string_view before = file.substr(0, offset);
  std::size_t row = static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n')) + 1;
  std::size_t line_start = before.rfind('\n');
  std::size_t column = offset - (line_start == std::string_view::npos ? 0 : line_start + 1) + 1;
  std::string words;
  Part part = Part_Of_Line(row, c, words);
  place = "line " + std::to_string(row) + ", column " + std::to_string(column) + " (" + words + ")";
  return part;
}

std::string Place(std::string_view file, std::size_t offset, const Candidate& c) {
  std::string place;
  Place(file, offset, c, place);
  return place;
}

// Why File differs from the rewrite at Offset; Place gets where.
std::string Why_Different(std::string_view file, std::size_t offset, const Candidate& c,
                          std::string& place) {
  Part part = Place(file, offset, c, place);
  if (file.empty()) return "not an application: the file is empty";
  if (offset < First_Line_Size && offset < file.size()) return "not an application";
  if (offset == file.size()) return "the file is cut short";
  if (offset == c.rewritten_size) return "bytes after the end of the application";
  // Only an answer longer than a slot can hold differs inside the answer.
  for (const Found_Answer& answer : c.found)
    if (offset >= answer.offset && offset < file.find("\r\n", answer.offset))
      return "an answer longer than its field";
  switch (part) {
    case Part::Frame:
      return "a form altered";
    case Part::Answer_Step:
      return "an answer moved from its field";
    case Part::Empty_Step:
      return "text outside the fields";
    default:
      return "the application's first or last line altered";
  }
}

std::string Hex_Byte(unsigned char byte) {
  char text[8];
  std::snprintf(text, sizeof text, "%02Xh", byte);
  return text;
}

}  // namespace

Application_Reading Read_Application(std::string_view file) {
  Application_Reading reading;
  if (file.size() > Max_Application_Size) {
    reading.reason = "not an application: larger than any application file";
    reading.place = "line 1, column 1";
    return reading;
  }
  // The personal info first, then after it each role in turn: the one
  // whose rewrite agrees with the file longest.
  Candidate best{{&Personal_Info_Section, Role_Sections[0], &Essay_Section}, {}, 0, 0};
  Line_Walk walk{file};
  Read_Sections(file, best, walk, std::string(), 0, 1);
  if (best.same == best.rewritten_size) {
    const Candidate personal = best;
    const std::string personal_text(file.substr(0, personal.same));
    for (std::size_t i = 0; i < Role_Sections.size(); ++i) {
      Candidate next = personal;
      next.sections[1] = Role_Sections[i];
      Line_Walk role_walk = walk;
      Read_Sections(file, next, role_walk, personal_text, 1, 3);
      if (i == 0 || next.same > best.same) best = std::move(next);
      if (best.same == file.size()) break;
    }
  }
  if (best.same != file.size() || best.rewritten_size != file.size()) {
    reading.reason = Why_Different(file, best.same, best, reading.place);
    return reading;
  }
  // Bytes as written, but only answers the forms could have taken: bytes a
  // key types, as many as the field holds, each one its mask takes.
  std::vector<Labelled_Answer> answers;
  for (const Found_Answer& found : best.found) {
    std::string_view text =
        file.substr(found.offset, file.find("\r\n", found.offset) - found.offset);
    auto bad = std::find_if(text.begin(), text.end(), [](char ch) {
      return static_cast<unsigned char>(ch) < 32 || static_cast<unsigned char>(ch) > 126;
    });
    if (bad != text.end()) {
      reading.reason = "an answer holds a byte that cannot be typed (" + Hex_Byte(*bad) + ")";
      reading.place = Place(file, found.offset + (bad - text.begin()), best);
      return reading;
    }
    const auto capacity = static_cast<std::size_t>(found.step->Capacity());
    if (text.size() > capacity) {
      reading.reason = "an answer longer than its field (" + std::to_string(text.size()) +
                       " characters, the field takes " + std::to_string(capacity) + ")";
      reading.place = Place(file, found.offset + capacity, best);
      return reading;
    }
    // What the field's mask lets the editor store: a date or phone number
    // holds digits and - . E e, never "=1+2" or markup.
    auto refused = std::find_if(text.begin(), text.end(), [&](char ch) {
      return !Field_Can_Hold(found.step->mask, static_cast<unsigned char>(ch));
    });
    if (refused != text.end()) {
      reading.reason =
          std::string("an answer holds a character its field does not take ('") + *refused + "')";
      reading.place = Place(file, found.offset + (refused - text.begin()), best);
      return reading;
    }
    answers.push_back({found.step->label, std::string(text)});
  }
  reading.answers = std::move(answers);
  reading.accepted = true;
  reading.role = best.sections[1]->name;
  return reading;
}

const std::vector<const char*>& Sheet_Labels() {
  static const std::vector<const char*> labels = [] {
    std::vector<const char*> all;
    for (const Section_Layout* section :
         {&Personal_Info_Section, &Musician_Section, &Artist_Section, &Coder_Section,
          &Other_Section, &Essay_Section})
      for (const Placement& step : section->steps)
        if (step.label && std::none_of(all.begin(), all.end(), [&](const char* label) {
              return std::string_view(label) == step.label;
            }))
          all.push_back(step.label);
    return all;
  }();
  return labels;
}

}  // namespace appgen
