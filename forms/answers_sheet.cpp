#include "forms/answers_sheet.h"

#include <unordered_map>
#include <vector>

namespace appgen {

std::string Csv_Field(std::string_view text) {
  // A cell that a spreadsheet would take as a formula (= + - @, or a tab or
  // CR before one) is made text by a ' in front; so is one that already
  // starts with ', so that taking the first ' off gives back every cell.
  std::string cell;
  if (!text.empty() && std::string_view("=+-@\t\r'").find(text.front()) != std::string_view::npos)
    cell = "'";
  cell += text;
  bool quoted = cell.find_first_of(",\"\r\n") != std::string::npos ||
                (!cell.empty() && (cell.front() == ' ' || cell.back() == ' '));
  if (!quoted) return cell;
  std::string field = "\"";
  for (char ch : cell) {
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
