/*
 * Builds the notice for a terminal too small for the picture. Three wordings, longest first, are
 * each word-wrapped to the terminal's width; the first whose lines fit its rows is returned,
 * otherwise the shortest is cut to the rows. Text_Width counts UTF-8 lead bytes, and both the wrap
 * and the cut rely on that count.
 */
#include "platform/terminal/size_notice.h"

#include <algorithm>

namespace appgen {

namespace {

// Greedy word wrap; a word wider than Width is cut.
std::vector<std::string> Wrap(const std::string& text, int width) {
  std::vector<std::string> lines;
  std::string line;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    std::string word = text.substr(start, end - start);
    start = end + 1;
    // A word joins the current line, after one space, while the total width stays within Width.
    if (!line.empty() && Text_Width(line) + 1 + Text_Width(word) <= width) {
      line += ' ' + word;
      continue;
    }
    if (!line.empty()) lines.push_back(line);
    line.clear();
    // Example: width 5, word "abcdefghij": "abcde" is pushed, and "fghij" (width 5, no longer
    // wider) starts the next line.
    while (Text_Width(word) > width) {
      // Cut after Width characters, keeping UTF-8 sequences whole.
      std::size_t cut = 0;
      for (int cells = 0; cut < word.size() && cells < width; ++cells) {
        ++cut;
        while (cut < word.size() && (word[cut] & 0xC0) == 0x80) ++cut;
      }
      lines.push_back(word.substr(0, cut));
      word.erase(0, cut);
    }
    line = word;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

}  // namespace

// Counts every byte that is not a continuation byte (10xxxxxx), so "×", two bytes, counts as one
// cell.
int Text_Width(const std::string& text) {
  return static_cast<int>(
      std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

std::vector<std::string> Size_Notice_Lines(int columns, int rows, int need_rows, bool utf8) {
  std::string times = utf8 ? "\u00D7" : "x";
  std::string need = "80" + times + std::to_string(need_rows);
  std::string have = std::to_string(columns) + times + std::to_string(rows);
  const std::string texts[] = {
      "appgen needs a terminal of at least " + need + "; this one is " + have,
      "appgen needs at least " + need + "; this terminal is " + have,
      "appgen needs " + need + "; this is " + have,
  };
  // At least 1, so each cut advances by a character and the cut loop ends.
  int width = std::max(columns, 1);
  std::vector<std::string> lines;
  for (const std::string& text : texts) {
    lines = Wrap(text, width);
    if (static_cast<int>(lines.size()) <= rows) return lines;
  }
  // Reached only when even the shortest wording has more lines than Rows: its first lines are
  // kept, and at least one line when Rows is 0 or less.
  lines.resize(static_cast<std::size_t>(std::max(rows, 1)));
  return lines;
}

}  // namespace appgen
