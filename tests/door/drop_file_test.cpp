// The drop-file reader against the bytes real boards write, good and broken:
// each row names the board (or the writer's habit) it comes from.
#include "platform/door/drop_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/drop_files.h"

namespace appgen {
namespace {

using test::Chain;
using test::Crlf;
using test::Door_Sys;
using test::Lf;

// 2026-12-14 01:00:00 UTC, the "now" of the logoff times below.
constexpr std::time_t Now = 1'797'210'000;

// DOOR32.SYS with the given comm type, handle, minutes and emulation.
std::vector<std::string> Door32(const std::string& type, const std::string& handle,
                                const std::string& minutes = "60",
                                const std::string& emulation = "1") {
  return {type,    handle,    "38400", "Mystic BBS 1.12 A48", "17", "Kestrel Vale", "Kes", "20",
          minutes, emulation, "3"};
}

std::vector<std::string> Dorinfo(const std::string& port, const std::string& emulation,
                                 const std::string& minutes) {
  return {"The Sound Vault",
          "Ada",
          "Sysop",
          port,
          "38400 BAUD,N,8,1",
          "0",
          "KES",
          "VALE",
          "Bristol, UK",
          emulation,
          "20",
          minutes,
          "-1"};
}

std::vector<std::string> Bbsdev(const std::string& version, const std::string& type,
                                const std::string& parameter, const std::string& logoff,
                                const std::string& encoding) {
  return {version,
          type,
          parameter,
          "Kës",
          "u-1f2e",
          "132",
          "50",
          "Y",
          "N",
          "",
          logoff,
          encoding,
          "en-GB",
          "Synchronet 3.20",
          "The Sound Vault",
          "Ada",
          "20",
          "5",
          "N"};
}

// The fields a door uses, in one line.
std::string Summary(const Drop_File& f) {
  // Both name tables are indexed by the enums' underlying values, so their order must follow the
  // order of Drop_File's connection and character enumerators.
  const char* connection[] = {"local", "stdio", "socket", "serial"};
  const char* characters[] = {"cp437", "utf8", "ascii"};
  std::string s = connection[static_cast<int>(f.connection)];
  // A handle of -1 means none, so stdio rows show no number.
  if (f.handle != -1) s += " " + std::to_string(f.handle);
  s += " alias=" + f.alias + " name=" + f.real_name + " node=" + std::to_string(f.node);
  // Without a limit, seconds_left is empty. The rows show the capped values, 546 minutes or 32767
  // seconds, read this way.
  s += " left=" + (f.seconds_left ? std::to_string(*f.seconds_left) : std::string("none"));
  s += std::string(" ") + characters[static_cast<int>(f.characters)];
  // A column count of 0 means no screen size was given. In the rows, only CHAIN.TXT and BBSDEV.DRP
  // give one.
  if (f.columns != 0) s += " " + std::to_string(f.columns) + "x" + std::to_string(f.rows);
  if (!f.board_name.empty()) s += " board=" + f.board_name;
  return s;
}

// One accepted file: where it comes from, the name it is read under, its bytes, and the summary
// its parse must give.
struct Good_Row {
  const char* source;
  const char* name;
  std::string bytes;
  std::string expected;  // Summary
};

TEST(DropFile, ReadsWhatRealBoardsWrite) {
  std::string door32_no_break = Crlf(Door32("2", "-1"));
  door32_no_break.resize(door32_no_break.size() - 2);
  std::vector<std::string> door_sys_31 = Door_Sys("COM1:", "2700", "45", "GR");
  // DOOR.SYS needs 31 lines. Cut there, the file still parses, but the alias, which lies further
  // on, comes back empty.
  door_sys_31.resize(31);
  std::vector<std::string> bbsdev_newer = Bbsdev("1.1", "stdio", "", "", "IBM437");
  // A 20th line is taken without complaint in minor version 1.1.
  bbsdev_newer.push_back("a line of a newer minor version");
  const Good_Row rows[] = {
      {"Mystic: comm type 2 with handle -1, standard input and output", "DOOR32.SYS",
       Crlf(Door32("2", "-1")), "stdio alias=Kes name=Kestrel Vale node=3 left=3600 cp437"},
      {"Maximus: the caller's TCP socket on line 2", "DOOR32.SYS", Crlf(Door32("2", "7")),
       "socket 7 alias=Kes name=Kestrel Vale node=3 left=3600 cp437"},
      {"a Windows board's socket handle number", "door32.sys", Crlf(Door32("2", "1736")),
       "socket 1736 alias=Kes name=Kestrel Vale node=3 left=3600 cp437"},
      {"a local logon: 0 with handle 0", "door32.sys", Crlf(Door32("0", "0", "60", "0")),
       "local 0 alias=Kes name=Kestrel Vale node=3 left=3600 ascii"},
      {"a serial line: 1 with handle 0", "door32.sys", Crlf(Door32("1", "0")),
       "serial 0 alias=Kes name=Kestrel Vale node=3 left=3600 cp437"},
      {"a 12th, empty line", "door32.sys", Crlf(Door32("2", "-1")) + "\r\n",
       "stdio alias=Kes name=Kestrel Vale node=3 left=3600 cp437"},
      {"minutes capped at 546", "door32.sys", Crlf(Door32("2", "-1", "546")),
       "stdio alias=Kes name=Kestrel Vale node=3 left=none cp437"},
      {"no final line break", "door32.sys", door32_no_break,
       "stdio alias=Kes name=Kestrel Vale node=3 left=3600 cp437"},
      {"Synchronet on Linux: lower-case name, LF lines, Avatar read as ANSI", "door32.sys",
       Lf(Door32("2", "-1", "12", "2")), "stdio alias=Kes name=Kestrel Vale node=3 left=720 cp437"},
      {"a CP437 alias (e with diaeresis, 89h)", "DOOR32.SYS",
       Crlf({"2", "-1", "0", "Mystic", "1", "Kestrel Vale", "K\x89s", "20", "60", "1", "3"}),
       "stdio alias=K\u00ebs name=Kestrel Vale node=3 left=3600 cp437"},
      {"Talisman: temp/<node>/door.sys, 52 lines", "temp/2/door.sys",
       Crlf(Door_Sys("COM1:", "2700", "45", "GR")),
       "stdio alias=Kes name=Kestrel Vale node=2 left=2700 cp437"},
      {"DOOR.SYS stopping at line 31, no alias", "DOOR.SYS", Crlf(door_sys_31),
       "stdio alias= name=Kestrel Vale node=2 left=2700 cp437"},
      {"DOOR.SYS local (COM0:), no graphics", "DOOR.SYS",
       Crlf(Door_Sys("COM0:", "600", "10", "NG")),
       "local alias=Kes name=Kestrel Vale node=2 left=600 ascii"},
      {"DOOR.SYS seconds capped at 32767", "DOOR.SYS",
       Crlf(Door_Sys("COM1:", "32767", "546", "GR")),
       "stdio alias=Kes name=Kestrel Vale node=2 left=none cp437"},
      {"DORINFO1.DEF local, minutes capped at 546", "DORINFO1.DEF", Crlf(Dorinfo("0", "1", "546")),
       "local alias=KES VALE name=KES VALE node=1 left=none cp437 board=The Sound Vault"},
      {"dorinfo4.def over a port, plain", "dorinfo4.def", Crlf(Dorinfo("COM1", "0", "30")),
       "stdio alias=KES VALE name=KES VALE node=4 left=1800 ascii board=The Sound Vault"},
      {"WWIV's CHAIN.TXT: the caller's columns and rows", "CHAIN.TXT",
       Crlf(Chain("132", "50", "1800.000")),
       "stdio alias=Kes name=Kestrel Vale node=4 left=1800 cp437 132x50 board=The Sound Vault"},
      {"CHAIN.TXT with seconds capped", "chain.txt", Lf(Chain("80", "25", "32767.000")),
       "stdio alias=Kes name=Kestrel Vale node=4 left=none cp437 80x25 board=The Sound Vault"},
      {"BBSDEV.DRP 1.0: stdio, UTF-8, a logoff time", "BBSDEV.DRP",
       Crlf(Bbsdev("1.0", "stdio", "", "2026-12-14T01:45:00Z", "UTF-8")),
       "stdio alias=K\u00ebs name= node=5 left=2700 utf8 132x50 board=The Sound Vault"},
      {"BBSDEV.DRP 1.0: a socket, IBM437, no logoff time", "bbsdev.drp",
       Lf(Bbsdev("1.0", "socket", "9", "", "IBM437")),
       "socket 9 alias=K\u00ebs name= node=5 left=none cp437 132x50 board=The Sound Vault"},
      {"BBSDEV.DRP 1.1 with a line more", "BBSDEV.DRP", Crlf(bbsdev_newer),
       "stdio alias=K\u00ebs name= node=5 left=none cp437 132x50 board=The Sound Vault"},
      {"BBSDEV.DRP: a logoff time already past", "BBSDEV.DRP",
       Crlf(Bbsdev("1.0", "local", "", "2026-12-14T00:00:00Z", "IBM437")),
       "local alias=K\u00ebs name= node=5 left=0 cp437 132x50 board=The Sound Vault"},
  };
  // The format comes from the name alone. Now is passed so a logoff time becomes seconds left: 45
  // minutes after Now gives 2700, and a time already past gives 0.
  for (const Good_Row& row : rows) {
    SCOPED_TRACE(row.source);
    std::string format = Drop_File_Format(row.name);
    ASSERT_FALSE(format.empty());
    // The name given is the one the error messages quote, so the case of a board's own spelling
    // shows through.
    Drop_File_Result result = Parse_Drop_File(format, row.name, row.bytes, Now);
    ASSERT_TRUE(result.file.has_value()) << result.error;
    EXPECT_EQ(Summary(*result.file), row.expected);
  }
}

// A refused file and the exact message it must produce: the file's name as given, the line, and
// what was wrong there.
struct Bad_Row {
  const char* source;
  const char* name;
  std::string bytes;
  std::string error;
};

TEST(DropFile, RefusesABrokenFileNamingItsLine) {
  std::vector<std::string> door32_short = Door32("2", "-1");
  door32_short.pop_back();
  std::vector<std::string> door_sys_short = Door_Sys("COM1:", "2700", "45", "GR");
  door_sys_short.resize(20);
  std::string bare_cr = Crlf(Bbsdev("1.0", "stdio", "", "", "UTF-8"));
  bare_cr.erase(bare_cr.find("u-1f2e") - 1, 1);  // the LF after the alias
  const Bad_Row rows[] = {
      {"DOOR32.SYS without its node line", "door32.sys", Crlf(door32_short),
       "door32.sys, line 11: the file ends here; DOOR32.SYS has 11 lines"},
      {"an empty DOOR32.SYS", "door32.sys", "",
       "door32.sys, line 1: the file ends here; DOOR32.SYS has 11 lines"},
      {"minutes left in words", "door32.sys", Crlf(Door32("2", "-1", "lots")),
       "door32.sys, line 9: the minutes left is 'lots', not a number"},
      {"a comm type no board writes", "door32.sys", Crlf(Door32("3", "-1")),
       "door32.sys, line 1: the comm type is 3, not from 0 to 2"},
      {"the lines of another format", "door32.sys", Crlf(Dorinfo("0", "1", "60")),
       "door32.sys, line 1: the comm type is 'The Sound Vault', not a number"},
      {"DOOR.SYS cut short", "DOOR.SYS", Crlf(door_sys_short),
       "DOOR.SYS, line 21: the file ends here; DOOR.SYS has 31 lines"},
      {"DOOR.SYS naming no COM port", "DOOR.SYS", Crlf(Door_Sys("LPT1:", "60", "1", "GR")),
       "DOOR.SYS, line 1: the port is 'LPT1:', not COM0: to COMn:"},
      {"DORINFO with a negative time", "DORINFO1.DEF", Crlf(Dorinfo("0", "1", "-5")),
       "DORINFO1.DEF, line 12: the minutes left is -5, not from 0 to 35791394"},
      {"CHAIN.TXT with the seconds in words", "CHAIN.TXT", Crlf(Chain("80", "25", "soon")),
       "CHAIN.TXT, line 16: the seconds left are 'soon', not a number"},
      {"BBSDEV.DRP of a newer major version", "BBSDEV.DRP",
       Crlf(Bbsdev("2.0", "stdio", "", "", "UTF-8")),
       "BBSDEV.DRP, line 1: the version is '2.0'; appgen reads version 1"},
      {"BBSDEV.DRP with a bare CR", "BBSDEV.DRP", bare_cr,
       "BBSDEV.DRP, line 4: a carriage return without a line feed"},
      {"BBSDEV.DRP with a screen 0 rows high", "BBSDEV.DRP", Crlf([] {
         auto lines = Bbsdev("1.0", "stdio", "", "", "UTF-8");
         lines[6] = "0";
         return lines;
       }()),
       "BBSDEV.DRP, line 7: the screen height is 0, not from 1 to 65535"},
      {"BBSDEV.DRP with a local logoff time", "BBSDEV.DRP",
       Crlf(Bbsdev("1.0", "stdio", "", "2026-12-14 02:00", "UTF-8")),
       "BBSDEV.DRP, line 11: the logoff time is '2026-12-14 02:00', not YYYY-MM-DDTHH:MM:SSZ"},
      {"BBSDEV.DRP with a CP437 alias", "BBSDEV.DRP", Crlf([] {
         auto lines = Bbsdev("1.0", "stdio", "", "", "UTF-8");
         lines[3] = "K\x89s";
         return lines;
       }()),
       "BBSDEV.DRP, line 4: the line is not UTF-8"},
  };
  // Every row must fail with no file returned and exactly the expected text.
  for (const Bad_Row& row : rows) {
    SCOPED_TRACE(row.source);
    Drop_File_Result result = Parse_Drop_File(Drop_File_Format(row.name), row.name, row.bytes, Now);
    EXPECT_FALSE(result.file.has_value());
    EXPECT_EQ(result.error, row.error);
  }
}

TEST(DropFile, KnowsTheFormatsByNameInAnyCase) {
  // Only the last path component is matched, in any case. DORINFO takes exactly one character
  // between "DORINFO" and ".DEF". An extra suffix or a trailing slash matches no format, and that
  // gives "".
  const std::pair<const char*, const char*> names[] = {
      {"/bbs/node1/door32.sys", "DOOR32.SYS"},
      {"Door.Sys", "DOOR.SYS"},
      {"DORINFO1.DEF", "DORINFOn.DEF"},
      {"dorinfoa.def", "DORINFOn.DEF"},
      {"chain.TXT", "CHAIN.TXT"},
      {"bbsdev.drp", "BBSDEV.DRP"},
      {"door32.sys.bak", ""},
      {"DORINFO12.DEF", ""},
      {"door32.sys/", ""},
  };
  for (const auto& [name, format] : names) EXPECT_EQ(Drop_File_Format(name), format) << name;
}

TEST(DropFile, AFileThatCannotBeReadIsNamed) {
  // The process id keeps the directory apart from other runs of the test at the same time.
  std::string dir =
      std::filesystem::temp_directory_path() / ("appgen-drop-" + std::to_string(getpid()));
  // A directory named door32.sys makes reading it fail with the system's "Is a directory" text.
  std::filesystem::create_directories(dir + "/door32.sys");
  // Errors from reading are the path, ": ", and the system's message.
  EXPECT_EQ(Read_Drop_File(dir + "/DOOR.SYS").error, dir + "/DOOR.SYS: No such file or directory");
  EXPECT_EQ(Read_Drop_File(dir + "/door32.sys").error, dir + "/door32.sys: Is a directory");
  EXPECT_EQ(Read_Drop_File(dir + "/node1.txt").error,
            dir +
                "/node1.txt: not a drop file appgen reads (DOOR32.SYS, DOOR.SYS, DORINFOn.DEF, "
                "CHAIN.TXT or BBSDEV.DRP, in any case)");
  // BBSDEV_DRP may name a BBSDEV.DRP of any name.
  std::ofstream(dir + "/node1.txt") << Crlf(Bbsdev("1.0", "stdio", "", "", "UTF-8"));
  // The second argument sets the format, whatever the file is called.
  Drop_File_Result read = Read_Drop_File(dir + "/node1.txt", "BBSDEV.DRP");
  ASSERT_TRUE(read.file.has_value()) << read.error;
  EXPECT_EQ(read.file->alias, "K\u00ebs");
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace appgen
