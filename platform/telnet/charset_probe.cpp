#include "platform/telnet/charset_probe.h"

#include <cstddef>

namespace appgen {

namespace {

// A cursor-position report, or what stands at a place where one could.
struct Report {
  bool complete = false;  // false: Input ends inside it
  bool is_report = false;
  std::size_t length = 0;
  int column = 0;
};

// Reads "ESC [ digits ; digits R" at Input[At].
Report Read_Report(std::string_view input, std::size_t at) {
  Report report;
  std::size_t i = at;
  auto end = [&] { return i == input.size(); };
  if (input[i] != '\x1b') return report;
  ++i;
  if (end()) return report;
  if (input[i] != '[') {
    report.complete = true;
    return report;
  }
  ++i;
  int numbers[2] = {0, 0};
  for (int n = 0; n < 2; ++n) {
    std::size_t digits = 0;
    while (!end() && input[i] >= '0' && input[i] <= '9' && digits < 5) {
      numbers[n] = numbers[n] * 10 + (input[i] - '0');
      ++i;
      ++digits;
    }
    if (end()) return report;
    char expected = n == 0 ? ';' : 'R';
    report.complete = true;
    if (digits == 0 || input[i] != expected) return report;
    ++i;
    report.complete = n == 1;
  }
  report.complete = true;
  report.is_report = true;
  report.length = i - at;
  report.column = numbers[1];
  return report;
}

}  // namespace

std::string_view Charset_Probe() {
  // At column 1: query, U+2500 (three bytes), query, then the line cleared.
  return "\r\x1b[6n\xE2\x94\x80\x1b[6n\r\x1b[K";
}

void Take_Probe_Reports(std::string& input, Probe_Answer& answer) {
  std::string kept;
  std::size_t i = 0;
  while (i < input.size()) {
    if (input[i] == '\x1b' && answer.reports < 2) {
      Report report = Read_Report(input, i);
      if (!report.complete) break;  // the rest waits for more bytes
      if (report.is_report) {
        if (++answer.reports == 1)
          answer.first_column = report.column;
        else
          answer.utf8 = report.column - answer.first_column == 1;
        i += report.length;
        continue;
      }
    }
    kept += input[i++];
  }
  kept.append(input, i, std::string::npos);
  input = std::move(kept);
}

}  // namespace appgen
