// Drop files: what a bulletin board tells a door about its caller.
//
// Read: DOOR32.SYS, DOOR.SYS, DORINFOn.DEF, CHAIN.TXT and BBSDEV.DRP, the
// format chosen by the file's name in any case. Lines end in CR LF or LF, the
// last line break may be missing, and lines past the ones the format has (an
// empty 12th line of DOOR32.SYS) are ignored. The bytes are taken as real
// boards write them, not only as the formats say: a telnet type with handle
// -1 means standard input and output, a time left capped at 546 minutes or
// 32767 seconds means no limit, DOOR.SYS may stop at line 31. The text of the
// DOS formats is CP437 (UTF-8 where a line is valid UTF-8 beyond ASCII, as
// some boards on Linux write it); BBSDEV.DRP is UTF-8.
//
// A file that cannot be read, or whose lines do not say what the format has
// there, is refused with one line naming the file and the line.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace appgen {

enum class Door_Connection {
  Local,        // the sysop at the board's own console
  Standard_Io,  // the caller through standard input and output (a pty)
  Socket,       // the caller's socket, its number in Drop_File::handle
  Serial,       // a serial line or a FOSSIL driver
};

// What the caller's terminal shows: CP437 bytes, UTF-8, or plain ASCII.
enum class Door_Characters { Cp437, Utf8, Ascii };

struct Drop_File {
  std::string format;  // "DOOR32.SYS", "DOOR.SYS", "DORINFOn.DEF", "CHAIN.TXT", "BBSDEV.DRP"
  Door_Connection connection = Door_Connection::Local;
  long handle = -1;              // the socket or comm handle the file gives, -1 where none
  std::string alias, real_name;  // UTF-8, trimmed; empty where the file has none
  long node = 0;                 // 0 where the file gives none
  // Seconds the caller has left from the start; none: no limit.
  std::optional<long> seconds_left;
  Door_Characters characters = Door_Characters::Cp437;
  int columns = 0, rows = 0;  // the caller's screen, 0 where the file gives none
  std::string board_name;     // UTF-8; empty where the file gives none
  std::string board_software;
};

struct Drop_File_Result {
  std::optional<Drop_File> file;
  std::string error;  // "door32.sys, line 9: ...", when refused
};

// The format a file of this name is in ("DOOR32.SYS" ...), matched without
// regard to case and to the folders before it; empty when none.
std::string Drop_File_Format(std::string_view path);

// Parses Bytes as Format (Drop_File_Format's names); Name is the file as the
// error names it, Now the time a logoff time is counted from.
Drop_File_Result Parse_Drop_File(std::string_view format, std::string_view name,
                                 std::string_view bytes, std::time_t now);

// Reads the drop file at Path; As_Format, when not empty, is its format
// whatever its name (BBSDEV_DRP names a BBSDEV.DRP of any name).
Drop_File_Result Read_Drop_File(const std::string& path, std::string_view as_format = {});

}  // namespace appgen
