// The image compiler: it accepts the real art, and a broken grid stops the
// build with a message that names the file, line and what is wrong.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Outcome of one run of the tool: status is its exit code, or -1 when the pipe could not be opened
// or the process did not exit normally, and output holds its stdout and stderr interleaved in the
// order they were written.
struct Result {
  int status;
  std::string output;  // stdout and stderr
};

// Runs the tool at APPGEN_IMAGEGEN with the arguments through the shell, with stderr redirected
// into the pipe so error messages are captured too. It reads in 4096-byte chunks until fread
// returns 0.
Result Imagegen(const std::string& arguments) {
  const std::string command = std::string(APPGEN_IMAGEGEN) + " " + arguments + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  Result run{-1, ""};
  if (!pipe) return run;
  char buffer[4096];
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    run.output.append(buffer, n);
  const int status = pclose(pipe);
  // A process ended by a signal reports -1, so it can never match the 0 or 1 the tests expect.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

class Imagegen_Test : public testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name make the directory unique to this test and this run, so
    // concurrent runs and successive tests never see each other's files; TearDown removes it.
    dir_ =
        fs::temp_directory_path() / ("imagegen_test_" + std::to_string(::getpid()) + "_" +
                                     testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  // Creates or overwrites the file in the test's directory and returns its full path for the
  // command line.
  std::string Write(const std::string& name, const std::string& text) {
    std::ofstream(dir_ / name) << text;
    return (dir_ / name).string();
  }
  fs::path dir_;
};

// A grid row as the art format writes it: the cells between two bars, ending in a newline.
std::string Row(const std::string& cells) {
  return "|" + cells + "|\n";
}
// The row of Cells with its first cell First. (The rest is named rather than
// concatenated in place: GCC 12 warns falsely of overlap, -Wrestrict, when a
// literal is put before a temporary string.)
std::string Row(const std::string& first, const std::string& cells) {
  // Dropping one character of cells and putting first in its place keeps the row length: Row("A",
  // Blanks) gives "|A" followed by 79 blanks and "|".
  const std::string rest = cells.substr(1);
  return Row(first + rest);
}
// Each is one full 80-cell row: blank glyphs, and the matching row of colour letters.
const std::string Blanks(80, ' ');
const std::string Greys(80, 't');

// Both real art files pass --check, and --show of the menu prints one line per screen row, 25 in
// all, including its status line text.
TEST_F(Imagegen_Test, RealArtPassesAndShows) {
  const std::string art = APPGEN_ART_DIR;
  EXPECT_EQ(Imagegen("--check " + art + "/menu.art " + art + "/thanks.art").status, 0);
  const Result shown = Imagegen("--show " + art + "/menu.art");
  EXPECT_EQ(shown.status, 0) << shown.output;
  EXPECT_EQ(std::count(shown.output.begin(), shown.output.end(), '\n'), 25);
  EXPECT_NE(shown.output.find("to select application type"), std::string::npos);
}

TEST_F(Imagegen_Test, WritesTheImagesInOrder) {
  const std::string one =
      Write("one.art", "image First 1\nat 1\n" + Row(Blanks) + "colours\n" + Row(Greys));
  const std::string two =
      Write("two.art", "image Second 1\nat 1\n" + Row("A", Blanks) + "colours\n" + Row("m", Greys));
  const std::string out = (dir_ / "out.cpp").string();
  ASSERT_EQ(Imagegen("--output " + out + " " + one + " " + two).status, 0);
  std::ifstream in(out);
  const std::string source{std::istreambuf_iterator<char>(in), {}};
  // Each one-row image takes 160 bytes (80 cells of character and attribute). Second starts at
  // offset 160, directly after First, so images are laid out in the order they are named on the
  // command line.
  EXPECT_NE(source.find("const ScreenImage First{Image_Cells + 0, 160};"), std::string::npos);
  EXPECT_NE(source.find("const ScreenImage Second{Image_Cells + 160, 160};"), std::string::npos);
  // The glyph 'A' (65) with colour letter m is emitted as the byte pair 65,5.
  EXPECT_NE(source.find(" 65,5,"), std::string::npos) << "the A in magenta";
}

TEST_F(Imagegen_Test, RejectsBrokenGrids) {
  struct Case {
    const char* what;
    std::string layer;  // drawn by the image under test (empty: none)
    std::string image;  // the image file after its "image" line
    std::string message;
  };
  const std::vector<Case> cases = {
      {"short row", "", "at 1\n" + Row(Blanks.substr(1)) + "colours\n" + Row(Greys),
       "image.art:3: a grid row must hold 80 cells between the bars, this one holds 79"},
      {"foreign glyph", "", "at 1\n" + Row("\u263A", Blanks) + "colours\n" + Row(Greys),
       "image.art:3: column 1: glyph U+263A is not one the screens use"},
      {"unknown colour", "", "at 1\n" + Row(Blanks) + "colours\n" + Row("z", Greys),
       "image.art:5: column 1: unknown colour letter"},
      {"glyph without colour", "", "at 1\n" + Row("#", Blanks) + "colours\n" + Row(" ", Greys),
       "image.art:3: column 1: a glyph with no colour"},
      {"missing colours", "", "at 1\n" + Row(Blanks) + Row(Blanks) + "colours\n" + Row(Greys),
       "image.art:6: 2 rows of glyphs but 1 rows of colours"},
      {"undrawn row", "", "at 1\n" + Row(Blanks) + "colours\n" + Row(Greys),
       "column 1, row 2 is not drawn"},
      {"two layers on one cell",
       "at 1\n" + Row("#", Blanks) + "colours\n" + Row("d" + std::string(79, ' ')),
       "draw layer.art\nat 1\n" + Row("%", Blanks) + "colours\n" + Row(Greys),
       "image.art:4: column 1: row 1 is already drawn by another layer"},
      {"unknown line", "", "pixels 1\n", "image.art:2: unknown line"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    // Only the layer case writes layer.art; its image names it with "draw layer.art", and both
    // draw a glyph into column 1 of row 1.
    if (!test.layer.empty()) Write("layer.art", test.layer);
    // Only the undrawn-row case declares 2 rows while supplying one, which leaves row 2 undrawn.
    const std::string rows = test.what == std::string("undrawn row") ? "2" : "1";
    const std::string image = Write("image.art", "image Broken " + rows + "\n" + test.image);
    const Result run = Imagegen("--check " + image);
    // Each broken input must fail with exit status 1, the tool's error prefix and the case's own
    // message.
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("imagegen: error: "), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(test.message), std::string::npos) << run.output;
  }
}

}  // namespace
