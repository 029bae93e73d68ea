// appgen --answers run as the real binary: genuine applications of every role
// listed as CSV and as JSON Lines with every answer exact, altered and
// unreadable files named on standard error while the others are listed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "forms/application_reader.h"
#include "support/csv_reader.h"
#include "support/exec_program.h"
#include "support/random_application.h"

namespace appgen {
namespace {

using test::Role;

// Result of one run of the binary: status is the exit status, or -1 when the child did not exit
// normally; out stays empty when the output went to a path the caller chose.
struct Outcome {
  int status = -1;
  std::string out, err;
};

// Returns the file's bytes unchanged; a file that cannot be opened gives an empty string.
std::string Read_Whole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class AnswersCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* binary = std::getenv("APPGEN_BINARY");
    // Skipping here leaves the test body unrun.
    if (!binary) GTEST_SKIP() << "APPGEN_BINARY is not set";
    binary_ = binary;
    // The process id in the folder name keeps test processes that run at the same time from
    // sharing or removing each other's files.
    dir_ = std::filesystem::temp_directory_path() / ("appgen-answers-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string Write(const std::string& name, const std::string& bytes) {
    std::string path = (dir_ / name).string();
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // whole before the path is handed to Run.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  // The binary run in the test's folder with Args, output to Out_Path (a
  // file of the test's when empty), in the locale Lang ("": none at all).
  Outcome Run(const std::vector<std::string>& args, const std::string& out_path = "",
              const char* lang = nullptr) {
    // When the caller names the output path, for example /dev/full, that file is neither truncated
    // by this code nor read back.
    std::string out_file = out_path.empty() ? (dir_ / ".out").string() : out_path;
    std::string err_file = (dir_ / ".err").string();
    pid_t pid = fork();
    if (pid == 0) {
      int out = open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      int err = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      // Exit status 126 marks a child that could not set itself up. The chdir makes relative
      // names, and the binary's default file, resolve inside the test's folder.
      if (out < 0 || err < 0 || chdir(dir_.c_str()) != 0) _exit(126);
      // A null Lang leaves the environment as inherited. Otherwise LC_ALL and LC_CTYPE are cleared
      // too, since either would override LANG; an empty Lang leaves no locale variable at all.
      if (lang) {
        for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) unsetenv(name);
        if (*lang) setenv("LANG", lang, 1);
      }
      dup2(out, 1);
      dup2(err, 2);
      test::Exec_Program(binary_, args);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    Outcome o;
    o.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Reading only after waitpid ensures the child has finished writing both files.
    if (out_path.empty()) o.out = Read_Whole(out_file);
    o.err = Read_Whole(err_file);
    return o;
  }

  std::string binary_;
  std::filesystem::path dir_;
};

struct Genuine {
  std::string name;
  Role role;
  test::Random_Application application;
};

// Three applications of each role, with random answers.
std::vector<Genuine> Genuine_Files() {
  // A fixed seed makes every call return the same twelve files, so each test sees the same
  // applications.
  std::mt19937 random(2026);
  std::vector<Genuine> files;
  for (int i = 0; i < 12; ++i) {
    // i % 4 cycles through roles 0, 1, 2, 3, so files 0, 4 and 8 share role 0, and so on.
    Role role = static_cast<Role>(i % 4);
    files.push_back(
        {"app" + std::to_string(i) + ".app", role, test::Make_Random_Application(role, random)});
  }
  return files;
}

TEST_F(AnswersCommand, ListsTheGenuineAndNamesTheRefused) {
  std::vector<Genuine> genuine = Genuine_Files();
  const std::string& sample = genuine[0].application.file;
  std::string art = sample;
  // Upper-casing one letter of the frame text, for example "musician" becoming "Musician", is
  // enough to make the file an altered form.
  art[art.find("musician application")] = 'M';
  // A formula as the date of birth, which takes digits and - . E e only.
  std::size_t date = sample.find("\x1b[18C") + 5;
  // Everything from the date's start up to the next CRLF is replaced, so the date answer becomes
  // exactly "=1+2".
  std::string formula = sample.substr(0, date) + "=1+2" + sample.substr(sample.find("\r\n", date));
  struct Refused {
    std::string name, bytes, complaint;
  };
  const Refused refused[] = {
      {"art.app", art, "a form altered, at line 28, column 3 (musician section, frame line 1)"},
      {"short.app", sample.substr(0, 100),
       "the file is cut short, at line 3, column 10 (personal info section, frame line 2)"},
      {"longer.app", sample + "\r\n",
       "bytes after the end of the application, at line 70, column 1 (after the essay section)"},
      {"picture.png", std::string("\x89PNG\r\n\x1A\n", 8),
       "not an application, at line 1, column 1 (personal info section, first line)"},
      {"empty.app", "",
       "not an application: the file is empty, at line 1, column 1 (personal info section, "
       "first line)"},
      {"formula.app", formula,
       "an answer holds a character its field does not take ('='), at line 14, column 6 "
       "(personal info section, answer \"Date of Birth\")"},
  };
  std::vector<std::string> args;
  std::string expected_err;
  // The six refused files are interleaved after the first six genuine ones. Because expected_err
  // follows args, the binary must report refusals in argument order.
  for (std::size_t i = 0; i < genuine.size(); ++i) {
    args.push_back(Write(genuine[i].name, genuine[i].application.file));
    if (i < std::size(refused)) {
      args.push_back(Write(refused[i].name, refused[i].bytes));
      expected_err += "appgen: " + args.back() + ": " + refused[i].complaint + "\n";
    }
  }
  // This file is never written, so the message carries the system's text for a missing file.
  args.push_back((dir_ / "missing.app").string());
  expected_err += "appgen: " + args.back() + ": cannot read it: No such file or directory\n";

  std::vector<std::string> csv_args = args;
  csv_args.insert(csv_args.begin(), "--answers");
  Outcome csv = Run(csv_args);
  // A single refused or unreadable file makes the exit status 1, even though the others are still
  // listed.
  EXPECT_EQ(csv.status, 1);
  EXPECT_EQ(csv.err, expected_err);
  auto records = test::Read_Csv(csv.out);
  // One header record, plus one row for each genuine file; refused files add no row.
  ASSERT_EQ(records.size(), genuine.size() + 1);
  const std::vector<std::string>& header = records[0];

  std::vector<std::string> json_args = args;
  json_args.insert(json_args.begin(), "--json");
  // Inserting at the front twice puts --answers first and --json second.
  json_args.insert(json_args.begin(), "--answers");
  Outcome json = Run(json_args);
  EXPECT_EQ(json.status, 1);
  EXPECT_EQ(json.err, expected_err);
  std::istringstream json_lines(json.out);
  std::vector<nlohmann::ordered_json> objects;
  for (std::string line; std::getline(json_lines, line);)
    objects.push_back(nlohmann::ordered_json::parse(line));
  // JSON Lines has no header line, so there is exactly one object per genuine file.
  ASSERT_EQ(objects.size(), genuine.size());

  for (std::size_t i = 0; i < genuine.size(); ++i) {
    SCOPED_TRACE(genuine[i].name);
    // The rows follow the genuine files' order in args, so row i + 1 belongs to genuine[i].
    const std::vector<std::string>& row = records[i + 1];
    const nlohmann::ordered_json& object = objects[i];
    std::string path = (dir_ / genuine[i].name).string();
    EXPECT_EQ(row[0], path);
    EXPECT_EQ(row[1], test::Role_Name(genuine[i].role));
    EXPECT_EQ(object["file"], path);
    EXPECT_EQ(object["role"], test::Role_Name(genuine[i].role));
    // The labels as the reader gives them (their words are the reader's
    // tests'); the answers from the file's making.
    Application_Reading reading = Read_Application(genuine[i].application.file);
    const std::vector<std::string>& answers = genuine[i].application.answers;
    ASSERT_EQ(reading.answers.size(), answers.size());
    ASSERT_EQ(object["answers"].size(), answers.size());
    std::size_t a = 0;
    // ordered_json keeps keys in the order they were parsed, so this walk checks the binary's
    // answer order against the reader's order.
    for (const auto& [label, value] : object["answers"].items()) {
      EXPECT_EQ(label, reading.answers[a].label);
      EXPECT_EQ(value, answers[a]) << label;
      ++a;
    }
    // Columns from 2 onward are labels. A label that this file's answers lack leaves expected
    // empty, so the cell must be empty.
    for (std::size_t column = 2; column < header.size(); ++column) {
      std::string expected;
      for (std::size_t k = 0; k < answers.size(); ++k)
        if (header[column] == reading.answers[k].label) expected = answers[k];
      EXPECT_EQ(test::Sheet_Text(row[column]), expected) << header[column];
    }
  }
}

TEST_F(AnswersCommand, AllAcceptedIsSuccessAndTheDefaultFileIsTheApplication) {
  std::vector<Genuine> genuine = Genuine_Files();
  // This is the only file in the folder, and Run is given no file name. Row 1 must therefore come
  // from xx-halv.app, named as given; genuine[1] has role 1, which the check expects to be
  // "artist".
  Write("xx-halv.app", genuine[1].application.file);
  Outcome o = Run({"--answers"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.err, "");
  auto records = test::Read_Csv(o.out);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[1][0], "xx-halv.app");
  EXPECT_EQ(records[1][1], "artist");

  // "--" before a name that looks like an option.
  Write("--json", genuine[2].application.file);
  // The second --json, after "--", is the file written above, so the output is one JSON line for
  // genuine[2].
  Outcome named = Run({"--answers", "--json", "--", "--json"});
  EXPECT_EQ(named.status, 0);
  EXPECT_EQ(nlohmann::json::parse(named.out)["role"], "coder");
}

// Names in the output as they are, whatever the locale, and on standard
// error with what could act on a terminal or hide in a name made visible.
TEST_F(AnswersCommand, NamesAsGivenInTheOutputAndShownSafely) {
  std::vector<Genuine> genuine = Genuine_Files();
  struct Name {
    std::string name, in_output;
  };
  // The output keeps valid UTF-8 names byte for byte, including the override character. The
  // Latin-1 byte and the escape byte are written as text, for example \xdf and \x1b.
  const Name names[] = {
      {"Stra\u00dfe.app", "Stra\u00dfe.app"},
      {"e\u202eppa.app", "e\u202eppa.app"},
      {"=HYPERLINK(\"x\").app", "=HYPERLINK(\"x\").app"},
      {"dir\\name.app", "dir\\name.app"},
      {"Stra\xdf"
       "e-latin1.app",
       "Stra\\xdf"
       "e-latin1.app"},
      {"esc\x1b[2J.app", "esc\\x1b[2J.app"},
  };
  std::vector<std::string> args = {"--answers"};
  for (std::size_t i = 0; i < std::size(names); ++i) {
    Write(names[i].name, genuine[i].application.file);
    args.push_back(names[i].name);
  }
  std::string altered = genuine[0].application.file;
  altered[altered.find("musician application")] = 'M';
  Write("r\u202egpj.app", altered);
  // A single byte "x" is refused at its first byte as not an application.
  Write("Stra\u00dfe-short.app", "x");
  args.push_back("r\u202egpj.app");
  args.push_back("Stra\u00dfe-short.app");
  struct Locale {
    const char* lang;
    std::string err;
  };
  const std::string altered_at =
      ": a form altered, at line 28, column 3 (musician section, frame line 1)\n";
  const std::string short_at =
      ": not an application, at line 1, column 1 (personal info section, first line)\n";
  const Locale locales[] = {
      {"C.UTF-8",
       "appgen: r\\u202egpj.app" + altered_at + "appgen: Stra\u00dfe-short.app" + short_at},
      // No locale: the bytes 80h-9Fh and those of the override escaped.
      {"", "appgen: r\\xe2\\x80\\xaegpj.app" + altered_at + "appgen: Stra\xc3\\x9f" +
               "e-short.app" + short_at},
  };
  for (const Locale& locale : locales) {
    SCOPED_TRACE(*locale.lang ? locale.lang : "no locale");
    Outcome csv = Run(args, "", locale.lang);
    EXPECT_EQ(csv.status, 1);
    EXPECT_EQ(csv.err, locale.err);
    auto records = test::Read_Csv(csv.out);
    std::vector<std::string> json_args = args;
    // The insert at begin() + 1 places --json right after --answers and ahead of every name.
    json_args.insert(json_args.begin() + 1, "--json");
    Outcome json = Run(json_args, "", locale.lang);
    EXPECT_EQ(json.err, locale.err);
    std::istringstream json_lines(json.out);
    std::vector<std::string> json_names;
    for (std::string line; std::getline(json_lines, line);)
      json_names.push_back(nlohmann::json::parse(line)["file"]);
    ASSERT_EQ(records.size(), std::size(names) + 1);
    ASSERT_EQ(json_names.size(), std::size(names));
    for (std::size_t i = 0; i < std::size(names); ++i) {
      EXPECT_EQ(test::Sheet_Text(records[i + 1][0]), names[i].in_output);
      EXPECT_EQ(json_names[i], names[i].in_output);
    }
    // Row 3 is the HYPERLINK name. The raw cell starts with an apostrophe, even though its
    // Sheet_Text form equals the name as given.
    EXPECT_EQ(records[3][0], "'=HYPERLINK(\"x\").app");
  }
}

TEST_F(AnswersCommand, RefusesAtOnceWhatIsNoFileOrTooLarge) {
  std::filesystem::create_directories(dir_ / "folder");
  // The file is one byte over Max_Application_Size.
  std::string large = Write("large.app", std::string(Max_Application_Size + 1, '\xB0'));
  // "folder" is relative and resolves in the test's folder; its message repeats the name as given.
  Outcome o = Run({"--answers", "folder", large});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err,
            "appgen: folder: cannot read it: Is a directory\n"
            "appgen: " +
                large + ": not an application: larger than any application file\n");
}

TEST_F(AnswersCommand, UsageErrorsAndAFailedWrite) {
  // --csv is not an option of --answers. Usage errors exit with 2, and rfind(..., 0) == 0 checks
  // only that the message starts with the complaint and the usage line.
  Outcome bogus = Run({"--answers", "--csv", "x.app"});
  EXPECT_EQ(bogus.status, 2);
  EXPECT_EQ(bogus.err.rfind("appgen: unexpected argument '--csv'\nusage: appgen", 0), 0u)
      << bogus.err;
  Outcome twice = Run({"--answers", "--json", "--json"});
  EXPECT_EQ(twice.status, 2);
  // The skip comes after the usage checks, so those still count on machines without /dev/full.
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  std::string app = Write("a.app", Genuine_Files()[0].application.file);
  for (bool json : {false, true}) {
    // Every write to /dev/full fails, so both output formats must report the failed write.
    Outcome full = json ? Run({"--answers", "--json", app}, "/dev/full")
                        : Run({"--answers", app}, "/dev/full");
    EXPECT_EQ(full.status, 1);
    // Only the prefix is checked, because the text after it comes from the system's error message.
    EXPECT_EQ(full.err.rfind("appgen: cannot write the answers: ", 0), 0u) << full.err;
  }
}

}  // namespace
}  // namespace appgen
