#include "forms/answers_sheet.h"

#include <unordered_map>
#include <vector>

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
  for (const char* label : Sheet_Labels()) {
    row += ',';
    row += Csv_Field(label);
  }
  return row + "\r\n";
}

std::string Sheet_Row(std::string_view name, const Application_Reading& reading) {
  // Each label's column, found once.
  static const std::unordered_map<std::string_view, std::size_t> columns = [] {
    std::unordered_map<std::string_view, std::size_t> all;
    for (const char* label : Sheet_Labels()) all.emplace(label, all.size());
    return all;
  }();
  std::vector<std::string_view> cells(Sheet_Labels().size());
  for (const Labelled_Answer& answer : reading.answers)
    cells[columns.at(answer.label)] = answer.text;
  std::string row = Csv_Field(name);
  row += ',';
  row += Csv_Field(reading.role);
  for (std::string_view cell : cells) {
    row += ',';
    row += Csv_Field(cell);
  }
  return row + "\r\n";
}

}  // namespace appgen
