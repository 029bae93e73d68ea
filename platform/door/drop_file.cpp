/*
 * Reads BBS door drop files into a Drop_File. Read_Drop_File chooses the format from the file's
 * name unless one is given, and reads a bounded number of bytes. It passes those bytes to
 * Parse_Drop_File, which splits them into lines and runs the reader for that format. A reader
 * stops at the first bad field by throwing a Refusal that carries a 1-based line number;
 * Parse_Drop_File turns it into an error string and returns no file. Names pass through Dos_Text,
 * which turns CP437 into UTF-8 unless the line already is UTF-8, and drops control bytes.
 */
#include "platform/door/drop_file.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform/bounded_read.h"
#include "platform/cp437.h"
#include "platform/plain_letters.h"
#include "platform/visible_name.h"

namespace appgen {

namespace {

// No drop file comes near this; a bigger file is not one.
constexpr std::size_t Size_Limit = 64 * 1024;
// Times at or above these are the caps of 16-bit fields: no limit.
constexpr long Capped_Minutes = 546;
// The same cap in seconds, for formats that give seconds left.
constexpr long Capped_Seconds = Capped_Minutes * 60;

// Thrown by Lines and the readers; only Parse_Drop_File catches it, adding the file name to the
// message.
struct Refusal {
  int line;
  std::string what;
};

std::string Upper(std::string_view text) {
  std::string out(text);
  // The cast to unsigned char keeps bytes above 7Fh from reaching toupper as negative values.
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

std::string_view Trimmed(std::string_view text) {
  std::size_t begin = text.find_first_not_of(" \t\r");
  // A line of blanks alone gives an empty view, so readers see it as empty.
  if (begin == std::string_view::npos) return {};
  std::size_t end = text.find_last_not_of(" \t\r");
  return text.substr(begin, end - begin + 1);
}

// A value as an error shows it: quoted, control bytes escaped, cut short.
std::string Shown(std::string_view value) {
  // Only the first 40 bytes show; a longer value ends in ... inside the closing quote.
  std::string_view cut = value.substr(0, 40);
  return "'" + Visible_Name(cut, true) + (cut.size() < value.size() ? "...'" : "'");
}

bool Is_Utf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    auto c = static_cast<unsigned char>(bytes[i]);
    // The lead byte gives the sequence length; a continuation byte or F8h-FFh as a lead byte gives
    // 0 and fails.
    std::size_t length = c < 0x80             ? 1
                         : (c & 0xE0) == 0xC0 ? 2
                         : (c & 0xF0) == 0xE0 ? 3
                         : (c & 0xF8) == 0xF0 ? 4
                                              : 0;
    // A sequence cut off by the end of the text fails as well.
    if (length == 0 || i + length > bytes.size() ||
        !Utf8_Code_Point(bytes.substr(i, length)).has_value())
      return false;
    i += length;
  }
  return true;
}

// A name from a DOS format as UTF-8: CP437, unless the line is UTF-8 beyond
// ASCII (no CP437 name of letters reads as valid UTF-8). Control bytes go.
std::string Dos_Text(std::string_view bytes) {
  // Decided once for the whole line: either every byte above 7Fh is kept as UTF-8, or each is
  // mapped through CP437. A lone 82h is not valid UTF-8, so it becomes é.
  bool utf8 = Is_Utf8(bytes);
  std::string out;
  for (char c : bytes) {
    auto code = static_cast<unsigned char>(c);
    // Control bytes are dropped either way, so a tab inside a name disappears rather than becoming
    // a glyph.
    if (code < 0x20 || code == 0x7F) continue;
    if (code < 0x80 || utf8)
      out += c;
    else
      out += Cp437_Utf8(code);
  }
  return out;
}

class Lines {
 public:
  // Splits Bytes at LF, each line without its CR; with Strict_Cr a CR
  // anywhere but before an LF is refused.
  Lines(std::string_view bytes, bool strict_cr) {
    // The lines are views into Bytes, which must outlive this object.
    std::size_t start = 0;
    while (start < bytes.size()) {
      std::size_t end = bytes.find('\n', start);
      std::string_view line =
          bytes.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
      // Only one CR before the LF is removed. A last line without an LF is kept, but a trailing LF
      // adds no empty line, because the loop ends when start reaches the end: "a\n" gives one
      // line, "a\n\n" two.
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      if (strict_cr && line.find('\r') != std::string_view::npos)
        throw Refusal{static_cast<int>(lines_.size()) + 1, "a carriage return without a line feed"};
      lines_.push_back(line);
      if (end == std::string_view::npos) break;
      start = end + 1;
    }
  }

  int Count() const { return static_cast<int>(lines_.size()); }
  // Refuses a file of fewer than Count lines.
  void Require(int count, std::string_view format) const {
    if (Count() < count)
      throw Refusal{Count() + 1, "the file ends here; " + std::string(format) + " has " +
                                     std::to_string(count) + " lines"};
  }
  // 1-based and unchecked; the readers call Require first, or test Count, before touching a line.
  std::string_view Raw(int n) const { return lines_[static_cast<std::size_t>(n - 1)]; }
  std::string_view operator[](int n) const { return Trimmed(Raw(n)); }

  // After trimming, accepts digits with an optional leading minus only: "+5" fails the
  // first-character test, and "-x" leaves end on the minus and is refused.
  long Number(int n, const char* what, long min, long max) const {
    std::string text(operator[](n));
    char* end = nullptr;
    // errno is cleared so that only an ERANGE from this call counts as overflow.
    errno = 0;
    long value = std::strtol(text.c_str(), &end, 10);
    bool digits = !text.empty() && (std::isdigit(static_cast<unsigned char>(text[0])) ||
                                    (text[0] == '-' && text.size() > 1));
    // "12a" stops strtol at the a, and twenty nines set ERANGE; both are refused as not numbers.
    if (!digits || *end != '\0' || errno != 0)
      throw Refusal{n, std::string(what) + " is " + Shown(text) + ", not a number"};
    // Range errors show the text unquoted, since by now it is known to be a number.
    if (value < min || value > max)
      throw Refusal{n, std::string(what) + " is " + text + ", not from " + std::to_string(min) +
                           " to " + std::to_string(max)};
    return value;
  }

  bool Yes_No(int n, const char* what) const {
    std::string text = Upper(operator[](n));
    if (text == "Y") return true;
    if (text == "N") return false;
    throw Refusal{n, std::string(what) + " is " + Shown(operator[](n)) + ", not Y or N"};
  }

 private:
  std::vector<std::string_view> lines_;
};

std::optional<long> Minutes_Left(long minutes) {
  // For example, 30 minutes gives 1800 seconds, while a value at or above the cap gives nullopt,
  // meaning no limit.
  if (minutes >= Capped_Minutes) return std::nullopt;
  return minutes * 60;
}

std::optional<long> Seconds_Left(long seconds) {
  if (seconds >= Capped_Seconds) return std::nullopt;
  return seconds;
}

// DOOR32.SYS: 11 lines, comm type and handle first.
void Read_Door32(const Lines& lines, Drop_File& file) {
  lines.Require(11, "DOOR32.SYS");
  long type = lines.Number(1, "the comm type", 0, 2);
  // The handle is kept for every comm type, but only type 2 looks at whether it is -1.
  file.handle = lines.Number(2, "the comm handle", -1, 0x7FFFFFFF);
  // The baud rate is range-checked only; nothing stores it.
  lines.Number(3, "the baud rate", 0, 0x7FFFFFFF);
  file.board_software = Dos_Text(lines[4]);
  file.real_name = Dos_Text(lines[6]);
  file.alias = Dos_Text(lines[7]);
  // The maximum keeps minutes * 60 in Minutes_Left within a 32-bit long.
  file.seconds_left = Minutes_Left(lines.Number(9, "the minutes left", 0, 0x7FFFFFFF / 60));
  long emulation = lines.Number(10, "the emulation", 0, 4);
  // Every emulation value but 0 counts as CP437.
  file.characters = emulation == 0 ? Door_Characters::Ascii : Door_Characters::Cp437;
  file.node = lines.Number(11, "the node number", 0, 0x7FFFFFFF);
  // The type was range-checked as 0-2, so default is reached only for 2.
  switch (type) {
    case 0:
      file.connection = Door_Connection::Local;
      break;
    case 1:
      file.connection = Door_Connection::Serial;
      break;
    default:
      // Handle -1: no socket, the caller is on standard input and output.
      file.connection = file.handle < 0 ? Door_Connection::Standard_Io : Door_Connection::Socket;
      break;
  }
}

// DOOR.SYS: 52 lines, or the first 31 of them.
void Read_Door_Sys(const Lines& lines, Drop_File& file) {
  lines.Require(31, "DOOR.SYS");
  // "com2:" becomes COM2 and is accepted; "COM" alone and "COM1A" are refused.
  std::string port = Upper(lines[1]);
  if (!port.empty() && port.back() == ':') port.pop_back();
  if (port.size() < 4 || port.compare(0, 3, "COM") != 0 ||
      port.find_first_not_of("0123456789", 3) != std::string::npos)
    throw Refusal{1, "the port is " + Shown(lines[1]) + ", not COM0: to COMn:"};
  // COM0: is the local console; any port else is a caller, who reaches a
  // door on Linux through its standard input and output.
  file.connection = std::strtol(port.c_str() + 3, nullptr, 10) == 0 ? Door_Connection::Local
                                                                    : Door_Connection::Standard_Io;
  file.node = lines.Number(4, "the node number", 0, 0x7FFFFFFF);
  file.real_name = Dos_Text(lines[10]);
  // Both the seconds and the minutes are read and range-checked, even when only one of them
  // decides the result.
  long seconds = lines.Number(18, "the seconds left", 0, 0x7FFFFFFF);
  long minutes = lines.Number(19, "the minutes left", 0, 0x7FFFFFFF / 60);
  // The seconds are the finer; a cap in either means no limit.
  file.seconds_left =
      Minutes_Left(minutes).has_value() ? Seconds_Left(seconds) : std::optional<long>();
  // Only NG and 7E mean plain ASCII; any other value, an empty line included, means CP437.
  std::string graphics = Upper(lines[20]);
  file.characters =
      graphics == "NG" || graphics == "7E" ? Door_Characters::Ascii : Door_Characters::Cp437;
  if (lines.Count() >= 36) file.alias = Dos_Text(lines[36]);
}

// DORINFOn.DEF: 13 lines; n is the node (1-9, then A for 10 on).
void Read_Dorinfo(const Lines& lines, std::string_view name, Drop_File& file) {
  lines.Require(13, "DORINFOn.DEF");
  file.board_name = Dos_Text(lines[1]);
  // Accepts 0 or COMn; unlike DOOR.SYS, a trailing colon is refused here.
  std::string port = Upper(lines[4]);
  if (port != "0" && (port.size() < 4 || port.compare(0, 3, "COM") != 0 ||
                      port.find_first_not_of("0123456789", 3) != std::string::npos))
    throw Refusal{4, "the port is " + Shown(lines[4]) + ", not 0 or COMn"};
  file.connection =
      port == "0" || port == "COM0" ? Door_Connection::Local : Door_Connection::Standard_Io;
  std::string first = Dos_Text(lines[7]), last = Dos_Text(lines[8]);
  // Joins first and last name with one space, or takes whichever one is set; if both are empty, so
  // is the alias.
  file.alias = last.empty() ? first : first.empty() ? last : first + " " + last;
  file.real_name = file.alias;
  long emulation = lines.Number(10, "the emulation", 0, 9);
  file.characters = emulation == 0 ? Door_Characters::Ascii : Door_Characters::Cp437;
  file.seconds_left = Minutes_Left(lines.Number(12, "the minutes left", 0, 0x7FFFFFFF / 60));
  // With no slash, find_last_of gives npos, and npos + 1 wraps to 0, so the whole name is used.
  std::string base = Upper(name.substr(name.find_last_of('/') + 1));
  // The eighth character is the n of DORINFOn.DEF. DORINFOB.DEF gives node 11. DORINFO.DEF, or a
  // name too short, gives '.', and 0 matches neither range, so no node is set.
  char n = base.size() > 7 ? base[7] : '.';
  if (n >= '1' && n <= '9') file.node = n - '0';
  if (n >= 'A' && n <= 'Z') file.node = n - 'A' + 10;
}

// CHAIN.TXT (WWIV): at least 16 lines; the screen's size on lines 9 and 10.
void Read_Chain(const Lines& lines, Drop_File& file) {
  lines.Require(16, "CHAIN.TXT");
  file.alias = Dos_Text(lines[2]);
  file.real_name = Dos_Text(lines[3]);
  file.columns = static_cast<int>(lines.Number(9, "the screen width", 0, 65535));
  file.rows = static_cast<int>(lines.Number(10, "the screen height", 0, 65535));
  // A 0 in either dimension clears both, so a half-known screen size is never kept.
  if (file.columns == 0 || file.rows == 0) file.columns = file.rows = 0;
  file.characters = lines.Number(14, "the ANSI flag", 0, 1) == 1 ? Door_Characters::Cp437
                                                                 : Door_Characters::Ascii;
  file.connection = lines.Number(15, "the remote flag", 0, 1) == 1 ? Door_Connection::Standard_Io
                                                                   : Door_Connection::Local;
  // Seconds as a decimal number ("3600.000").
  std::string text(lines[16]);
  char* end = nullptr;
  double seconds = std::strtod(text.c_str(), &end);
  if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0])) || *end != '\0' ||
      seconds > 0x7FFFFFFF)
    throw Refusal{16, "the seconds left are " + Shown(text) + ", not a number"};
  // The cast drops the fraction: 3600.9 gives 3600 seconds, before the cap is applied.
  file.seconds_left = Seconds_Left(static_cast<long>(seconds));
  if (lines.Count() >= 22) file.board_name = Dos_Text(lines[22]);
  if (lines.Count() >= 32 && !lines[32].empty())
    file.node = lines.Number(32, "the node number", 0, 0x7FFFFFFF);
}

// BBSDEV.DRP's logoff time, "YYYY-MM-DDTHH:MM:SSZ" in UTC.
std::optional<std::time_t> Utc_Time(std::string_view text) {
  // The punctuation must sit at its fixed places; any other length is refused outright.
  if (text.size() != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
      text[16] != ':' || text[19] != 'Z')
    return std::nullopt;
  for (int i : {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18})
    if (!std::isdigit(static_cast<unsigned char>(text[static_cast<std::size_t>(i)])))
      return std::nullopt;
  auto number = [&](std::size_t at, std::size_t length) {
    return std::atoi(std::string(text.substr(at, length)).c_str());
  };
  std::tm t{};
  t.tm_year = number(0, 4) - 1900;
  t.tm_mon = number(5, 2) - 1;
  t.tm_mday = number(8, 2);
  t.tm_hour = number(11, 2);
  t.tm_min = number(14, 2);
  t.tm_sec = number(17, 2);
  // Only coarse ranges are checked, so a day of 31 is not refused here in a shorter month; a
  // seconds value of 60 allows a leap second.
  if (t.tm_mon > 11 || t.tm_mday < 1 || t.tm_mday > 31 || t.tm_hour > 23 || t.tm_min > 59 ||
      t.tm_sec > 60)
    return std::nullopt;
  // timegm reads the fields as UTC, where mktime would apply the local time zone.
  return timegm(&t);
}

// BBSDEV.DRP 1.x: 19 lines of UTF-8 (a newer minor version may add more).
void Read_Bbsdev(const Lines& lines, std::time_t now, Drop_File& file) {
  // The version is checked before Require, so a file of another version, an empty one included,
  // gets a version error instead of a line-count error.
  std::string_view version = lines.Count() >= 1 ? lines[1] : std::string_view();
  // "1." followed by digits passes, as in 1.0 or 1.12; "1." alone and "2.0" are refused.
  if (version.size() < 3 || version.substr(0, 2) != "1." ||
      version.find_first_not_of("0123456789", 2) != std::string_view::npos)
    throw Refusal{1, "the version is " + Shown(version) + "; appgen reads version 1"};
  lines.Require(19, "BBSDEV.DRP");
  for (int n = 1; n <= lines.Count(); ++n)
    if (!Is_Utf8(lines.Raw(n))) throw Refusal{n, "the line is not UTF-8"};
  std::string type(lines[2]);
  if (type == "local") {
    file.connection = Door_Connection::Local;
  } else if (type == "stdio") {
    file.connection = Door_Connection::Standard_Io;
  } else if (type == "socket") {
    file.connection = Door_Connection::Socket;
    // Only the socket type reads a handle, and it must not be negative.
    file.handle = lines.Number(3, "the socket", 0, 0x7FFFFFFF);
  } else if (type == "serial" || type == "winserial" || type == "uart" || type == "fossil") {
    file.connection = Door_Connection::Serial;
  } else {
    throw Refusal{2, "the comm type is " + Shown(type) +
                         ", not local, stdio, socket, serial, winserial, uart or fossil"};
  }
  file.alias = Dos_Text(lines[4]);
  file.columns = static_cast<int>(lines.Number(6, "the screen width", 1, 65535));
  file.rows = static_cast<int>(lines.Number(7, "the screen height", 1, 65535));
  bool ansi = lines.Yes_No(8, "the ANSI flag");
  // A blank logoff time leaves seconds_left unset, meaning no limit.
  if (!lines[11].empty()) {
    std::optional<std::time_t> logoff = Utc_Time(lines[11]);
    if (!logoff)
      throw Refusal{11, "the logoff time is " + Shown(lines[11]) + ", not YYYY-MM-DDTHH:MM:SSZ"};
    // A logoff time already past gives 0 seconds rather than a negative count.
    file.seconds_left = static_cast<long>(std::max<std::time_t>(*logoff - now, 0));
  }
  std::string encoding = Upper(lines[12]);
  // Hyphens are removed so utf-8 and UTF8, or IBM-437 and IBM437, match the same names.
  encoding.erase(std::remove(encoding.begin(), encoding.end(), '-'), encoding.end());
  if (encoding == "UTF8")
    file.characters = Door_Characters::Utf8;
  else if (encoding == "IBM437" || encoding == "CP437" || encoding == "437")
    file.characters = Door_Characters::Cp437;
  else
    file.characters = Door_Characters::Ascii;
  // Without ANSI, CP437 falls back to ASCII; UTF-8 is kept whatever the ANSI flag says.
  if (!ansi && file.characters == Door_Characters::Cp437) file.characters = Door_Characters::Ascii;
  file.board_software = Dos_Text(lines[14]);
  file.board_name = Dos_Text(lines[15]);
  file.node = lines.Number(18, "the node number", 0, 0x7FFFFFFF);
}

}  // namespace

std::string Drop_File_Format(std::string_view path) {
  // The base name is matched after upper-casing, so door.sys is read as DOOR.SYS.
  std::string base = Upper(path.substr(path.find_last_of('/') + 1));
  if (base == "DOOR32.SYS" || base == "DOOR.SYS" || base == "CHAIN.TXT" || base == "BBSDEV.DRP")
    return base;
  // DORINFO.DEF alone, or DORINFO plus one letter or digit and then .DEF, all become one format
  // name; the node is read from the name later.
  if (base == "DORINFO.DEF" ||
      (base.size() == 12 && base.compare(0, 7, "DORINFO") == 0 &&
       std::isalnum(static_cast<unsigned char>(base[7])) && base.compare(8, 4, ".DEF") == 0))
    return "DORINFOn.DEF";
  return {};
}

Drop_File_Result Parse_Drop_File(std::string_view format, std::string_view name,
                                 std::string_view bytes, std::time_t now) {
  Drop_File_Result result;
  Drop_File file;
  file.format = std::string(format);
  try {
    // Only BBSDEV.DRP strips a byte-order mark and refuses bare CRs; the other formats keep a
    // stray CR inside a line.
    bool bbsdev = format == "BBSDEV.DRP";
    // Some writers begin with a byte-order mark.
    if (bbsdev && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    Lines lines(bytes, bbsdev);
    // Any format string not matched here falls through to the BBSDEV.DRP reader.
    if (format == "DOOR32.SYS")
      Read_Door32(lines, file);
    else if (format == "DOOR.SYS")
      Read_Door_Sys(lines, file);
    else if (format == "DORINFOn.DEF")
      Read_Dorinfo(lines, name, file);
    else if (format == "CHAIN.TXT")
      Read_Chain(lines, file);
    else
      Read_Bbsdev(lines, now, file);
  } catch (const Refusal& refusal) {
    result.error =
        Visible_Name(name) + ", line " + std::to_string(refusal.line) + ": " + refusal.what;
    return result;
  }
  // The file is moved into the result only when no reader refused it.
  result.file = std::move(file);
  return result;
}

Drop_File_Result Read_Drop_File(const std::string& path, std::string_view as_format) {
  Drop_File_Result result;
  // A format given by the caller is used as it stands; otherwise the file name decides.
  std::string format = as_format.empty() ? Drop_File_Format(path) : std::string(as_format);
  if (format.empty()) {
    result.error = Visible_Name(path) +
                   ": not a drop file appgen reads (DOOR32.SYS, DOOR.SYS, DORINFOn.DEF, "
                   "CHAIN.TXT or BBSDEV.DRP, in any case)";
    return result;
  }
  std::string bytes;
  Bounded_Read read = Read_Bounded(path.c_str(), Size_Limit, bytes);
  // A failed read is reported before a file that is too large, and each gets its own message.
  if (!read.reason.empty()) {
    result.error = Visible_Name(path) + ": " + read.reason;
    return result;
  }
  if (read.too_large) {
    result.error = Visible_Name(path) + ": too large for a drop file";
    return result;
  }
  // The current time is taken here so that BBSDEV.DRP's logoff time becomes seconds left from now.
  return Parse_Drop_File(format, path, bytes, std::time(nullptr));
}

}  // namespace appgen
