// A small RFC 4180 reader for the tests: records end with CR LF, a quoted
// field may hold commas, CR, LF and doubled quotes. Anything else the RFC
// does not allow (a bare LF record end, a quote inside an unquoted field,
// text after a closing quote) fails the test that reads it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace appgen::test {

inline std::vector<std::vector<std::string>> Read_Csv(const std::string& text) {
  std::vector<std::vector<std::string>> records;
  std::vector<std::string> record;
  std::size_t i = 0;
  while (i < text.size()) {
    std::string field;
    if (text[i] == '"') {
      for (++i;; ++i) {
        if (i >= text.size()) {
          ADD_FAILURE() << "unterminated quoted field";
          return records;
        }
        if (text[i] == '"') {
          if (i + 1 < text.size() && text[i + 1] == '"') {
            field += '"';
            ++i;
          } else {
            ++i;
            break;
          }
        } else {
          field += text[i];
        }
      }
    } else {
      for (; i < text.size() && text[i] != ',' && text[i] != '\r'; ++i) {
        EXPECT_NE(text[i], '"') << "a quote in an unquoted field at byte " << i;
        EXPECT_NE(text[i], '\n') << "a bare LF at byte " << i;
        field += text[i];
      }
    }
    record.push_back(field);
    if (i < text.size() && text[i] == ',') {
      ++i;
      continue;
    }
    if (text.compare(i, 2, "\r\n") != 0) {
      ADD_FAILURE() << "a record that does not end with CR LF at byte " << i;
      return records;
    }
    i += 2;
    records.push_back(record);
    record.clear();
  }
  return records;
}

// A cell of appgen's sheet as the text it stands for: a cell that begins
// with ' (one that a spreadsheet could take for a formula, or that began
// with ' itself) has one put in front.
inline std::string Sheet_Text(const std::string& cell) {
  return cell.starts_with('\'') ? cell.substr(1) : cell;
}

}  // namespace appgen::test
