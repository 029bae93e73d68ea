/*
 * Counts the inbox names in a directory that have the form STEM.record or STEM-N.record, and
 * builds the name for a given number, where number 1 is the bare stem.
 */
#include "platform/inbox_names.h"

#include <dirent.h>

#include <string_view>

namespace appgen {

int Inbox_Names_Taken(const std::string& directory, const std::string& stem) {
  DIR* dir = ::opendir(directory.c_str());
  if (dir == nullptr) return 0;
  int taken = 0;
  while (const dirent* entry = ::readdir(dir)) {
    std::string_view name = entry->d_name;
    constexpr std::string_view Suffix = ".record";
    if (name.size() < stem.size() + Suffix.size() || name.substr(0, stem.size()) != stem ||
        name.substr(name.size() - Suffix.size()) != Suffix)
      continue;
    std::string_view number = name.substr(stem.size(), name.size() - stem.size() - Suffix.size());
    if (number.empty()) {
      ++taken;
      continue;
    }
    // Only a dash followed by 1 to 9 digits, with no leading zero, counts: "-12" does, while
    // "-012", "-" and "-1x" do not.
    if (number.size() < 2 || number.size() > 10 || number[0] != '-' || number[1] == '0') continue;
    number.remove_prefix(1);
    if (number.find_first_not_of("0123456789") == std::string_view::npos) ++taken;
  }
  ::closedir(dir);
  return taken;
}

std::string Inbox_Name(const std::string& stem, int number) {
  return number <= 1 ? stem : stem + "-" + std::to_string(number);
}

}  // namespace appgen
