#include "forms/answers_sheet.h"

#include <cstring>

namespace appgen {

std::string Csv_Field(std::string_view text) {
  bool quoted = text.find_first_of(",\"\r\n") != std::string_view::npos ||
                (!text.empty() && (text.front() == ' ' || text.back() == ' '));
  if (!quoted) return std::string(text);
  std::string field = "\"";
  for (char ch : text) {
    if (ch == '"') field += '"';
    field += ch;
  }
  return field + '"';
}

std::string Sheet_Header() {
  std::string row = "File,Role";
  for (const char* label : Sheet_Labels()) row += "," + Csv_Field(label);
  return row + "\r\n";
}

std::string Sheet_Row(std::string_view name, const Application_Reading& reading) {
  std::string row = Csv_Field(name) + "," + Csv_Field(reading.role);
  for (const char* label : Sheet_Labels()) {
    row += ',';
    for (const Labelled_Answer& answer : reading.answers)
      if (std::strcmp(answer.label, label) == 0) {
        row += Csv_Field(answer.text);
        break;
      }
  }
  return row + "\r\n";
}

}  // namespace appgen
