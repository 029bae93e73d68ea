// A group's inbox: finished applications delivered as files that appear
// whole or not at all.
//
// Each delivery is two files, NAME.record (a few "key: value" lines on who
// and when) and NAME.app (the application), each written, put on disk and
// only then given its name (new_file.h), the record first, so that an
// application never waits in the inbox without its record. A name is never
// taken twice: where NAME is taken, NAME-2, NAME-3 ... (inbox_names.h). The
// directory itself is put on disk after, so that the new names outlive a
// crash of the machine once Deliver_To_Inbox has returned.
#pragma once

#include <ctime>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace appgen {

struct Inbox_Delivery {
  std::string name;   // NAME.app, as it is in the inbox; empty when it failed
  std::string error;  // why it failed, in words
};

// The name's stem: Finished (UTC) as YYYYMMDDTHHMMSSZ, a dash and Handle in
// lower-case letters, digits and single underscores, at most 32 long
// ("anonymous" where nothing of it is left).
std::string Inbox_Stem(std::time_t finished, std::string_view handle);

// The record's text: one "key: value" line each, in the order given; a
// value's control characters, invisible characters and backslashes escaped
// (Visible_Name, UTF-8), and at most 200 bytes of it kept.
std::string Inbox_Record(const std::vector<std::pair<std::string, std::string>>& lines);

// Delivers Application with Record into Directory under Stem (see above).
Inbox_Delivery Deliver_To_Inbox(const std::string& directory, const std::string& stem,
                                const std::string& record, const std::string& application);

}  // namespace appgen
