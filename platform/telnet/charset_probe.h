// Telling a UTF-8 terminal from a CP437 one without asking the caller: the
// probe writes one three-byte UTF-8 character between two cursor-position
// queries (CSI 6n). A UTF-8 terminal moves one column, a CP437 terminal (a
// BBS terminal) three, showing the bytes as three glyphs; the probe then
// takes its character off the line again. A terminal that answers neither
// query is taken for CP437, as BBS terminals are.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace appgen {

// What the probe writes.
std::string_view Charset_Probe();

struct Probe_Answer {
  int reports = 0;  // cursor-position reports found, 0 to 2
  int first_column = 0;
  // Once both came: whether the cursor moved one column between them.
  std::optional<bool> utf8;
};

// Takes the cursor-position reports (CSI row ; column R) out of Input,
// leaving everything else in it in order (keys typed meanwhile), and adds
// them to Answer. An incomplete report at the end stays in Input for more
// bytes to complete it.
void Take_Probe_Reports(std::string& input, Probe_Answer& answer);

}  // namespace appgen
