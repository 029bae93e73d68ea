// The answers of applications as one CSV sheet (RFC 4180): a header row of
// "File", "Role" and every label of Sheet_Labels, then a row per application
// with its file name, its role and its answers under their labels, empty
// cells where its forms do not ask that question. Records end with CR LF; a
// field with a comma, a quote, CR, LF or a space at either end is quoted,
// with its quotes doubled. A cell that begins with = + - @, a tab, CR or '
// gets a ' in front, so that no spreadsheet takes it as a formula and the
// text is the cell without its first ' (the JSON output is left exact).
#pragma once

#include <string>
#include <string_view>

#include "forms/application_reader.h"

namespace appgen {

std::string Csv_Field(std::string_view text);
std::string Sheet_Header();
// The row of an accepted Reading of the file named Name.
std::string Sheet_Row(std::string_view name, const Application_Reading& reading);

}  // namespace appgen
