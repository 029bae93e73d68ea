// The notice shown instead of the picture on a terminal too small for it:
// the size needed and the size it is, wrapped at word boundaries to the
// terminal's width and shortened until it fits its height (down to 20×3 in
// full; smaller terminals get as much as fits).
#pragma once

#include <string>
#include <vector>

namespace appgen {

// The lines of the notice for a terminal of Columns × Rows that needs
// Need_Rows rows (24 or 25), "×" written as "x" unless Utf8.
std::vector<std::string> Size_Notice_Lines(int columns, int rows, int need_rows, bool utf8);
// The number of cells Text takes (UTF-8).
int Text_Width(const std::string& text);

}  // namespace appgen
