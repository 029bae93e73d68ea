// Screen image compiler and viewer.
//
// The screen images are kept as text (.art files under images/art/):
// grids of glyphs, as Unicode, with a matching grid of colour letters. This
// tool checks them and either writes the C++ source that carries them as
// constant data, or prints one in a terminal.
//
//   imagegen --output FILE.cpp IMAGE.art...   compile the images, in this order
//   imagegen --show IMAGE.art [--16]          print an image (24-bit colour,
//                                             or the 16 basic terminal colours)
//   imagegen --check IMAGE.art...             only check
//
// File format (see images/README.md): "#" comments, then directives:
//   image NAME ROWS     this file is the image NAME of ROWS rows (top level only)
//   draw FILE.art       draw another file's grids here (a shared layer)
//   at ROW              a grid starts at ROW: lines "|...80 glyphs...|", then
//   colours             the line "colours" and as many "|...80 letters...|" lines
// A blank colour cell draws nothing. A cell may be drawn by one layer only,
// except that a blank in light grey gives way to whatever else is drawn there.
// Every cell of the image must be drawn.

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int Columns = 80;
constexpr int Max_Rows = 25;
constexpr std::uint8_t Blank_Attr = 0x07;

// The glyphs an image may hold, as CP437 code and Unicode code point.
struct Glyph {
  std::uint8_t code;
  char32_t unicode;
};
constexpr Glyph Glyphs[] = {
    {18, U'\u2195'},   // ↕
    {20, U'\u00B6'},   // ¶
    {29, U'\u2194'},   // ↔
    {176, U'\u2591'},  // ░
    {177, U'\u2592'},  // ▒
    {178, U'\u2593'},  // ▓
    {219, U'\u2588'},  // █
    {220, U'\u2584'},  // ▄
    {221, U'\u258C'},  // ▌
    {222, U'\u2590'},  // ▐
    {223, U'\u2580'},  // ▀
    {254, U'\u25A0'},  // ■
};

// The colour letters and the text attributes they stand for.
struct Colour {
  char letter;
  std::uint8_t attr;
};
constexpr Colour Colours[] = {
    {'t', 0x07},  // light grey on black: texts, field areas, blanks
    {'d', 0x08},  // dark grey on black: frame, dark logo strokes
    {'m', 0x05},  // magenta on black: status line, upper logo strokes
    {'M', 0x0D},  // light magenta on black: logo highlights
    {'b', 0x01},  // blue on black: logo highlights
    {'P', 0x5D},  // light magenta on magenta: logo body
    {'D', 0x58},  // dark grey on magenta: logo body
    {'K', 0x50},  // black on magenta: logo body
    {'L', 0x7D},  // light magenta on light grey: lighter patches
    {'G', 0x78},  // dark grey on light grey: lighter patches
    {'B', 0x18},  // dark grey on blue: lower shadows
};

std::optional<std::uint8_t> Code_Of(char32_t c) {
  if (c >= 32 && c <= 126) return static_cast<std::uint8_t>(c);
  for (const Glyph& g : Glyphs)
    if (g.unicode == c) return g.code;
  return std::nullopt;
}

char32_t Unicode_Of(std::uint8_t code) {
  if (code >= 32 && code <= 126) return code;
  for (const Glyph& g : Glyphs)
    if (g.code == code) return g.unicode;
  return U'?';
}

std::optional<std::uint8_t> Attr_Of(char letter) {
  for (const Colour& c : Colours)
    if (c.letter == letter) return c.attr;
  return std::nullopt;
}

std::string Utf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

// Decodes UTF-8; nullopt on a malformed sequence.
std::optional<std::u32string> Decode(const std::string& text) {
  std::u32string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const int extra = lead < 0x80             ? 0
                      : (lead & 0xE0) == 0xC0 ? 1
                      : (lead & 0xF0) == 0xE0 ? 2
                      : (lead & 0xF8) == 0xF0 ? 3
                                              : -1;
    if (extra < 0 || i + static_cast<std::size_t>(extra) >= text.size()) return std::nullopt;
    char32_t c = extra == 0 ? lead : lead & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
      const auto cont = static_cast<unsigned char>(text[i + k]);
      if ((cont & 0xC0) != 0x80) return std::nullopt;
      c = (c << 6) | (cont & 0x3F);
    }
    out += c;
    i += extra + 1;
  }
  return out;
}

struct Error {
  std::string message;
};

struct Cell {
  std::uint8_t code = ' ';
  std::uint8_t attr = Blank_Attr;
  bool drawn = false;
  bool Blank() const { return code == ' ' && attr == Blank_Attr; }
};

struct Image {
  std::string name;
  int rows = 0;
  std::array<std::array<Cell, Columns>, Max_Rows> cells{};
  std::string source;
};

class Reader {
 public:
  explicit Reader(Image& image) : image_(image) {}

  void Read(const std::filesystem::path& path, bool top_level, int depth = 0) {
    if (depth > 8) throw Error{path.string() + ": layers drawn within each other too deeply"};
    std::ifstream in(path);
    if (!in) throw Error{path.string() + ": cannot open"};
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
    }
    const std::string name = path.string();
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const std::string& line = lines[i];
      auto where = [&](std::size_t n) { return name + ":" + std::to_string(n + 1) + ": "; };
      if (line.empty() || line[0] == '#') continue;
      std::istringstream words(line);
      std::string word;
      words >> word;
      if (word == "image") {
        if (!top_level) throw Error{where(i) + "\"image\" belongs in an image file, not a layer"};
        if (!image_.name.empty()) throw Error{where(i) + "second \"image\" line"};
        words >> image_.name >> image_.rows;
        if (image_.name.empty() || !words || image_.rows < 1 || image_.rows > Max_Rows)
          throw Error{where(i) + "expected \"image NAME ROWS\" with 1 to 25 rows"};
      } else if (word == "draw") {
        std::string file;
        words >> file;
        if (file.empty()) throw Error{where(i) + "expected \"draw FILE\""};
        Read(path.parent_path() / file, false, depth + 1);
      } else if (word == "at") {
        int first_row = 0;
        words >> first_row;
        if (!words || first_row < 1 || first_row > Max_Rows)
          throw Error{where(i) + "expected \"at ROW\" with a row from 1 to 25"};
        std::vector<std::u32string> glyphs, colours;
        std::size_t glyph_line = i + 1;
        for (++i; i < lines.size() && !lines[i].empty() && lines[i][0] == '|'; ++i)
          glyphs.push_back(Grid_Row(lines[i], where(i)));
        if (glyphs.empty()) throw Error{where(glyph_line) + "a grid row \"|...|\" expected"};
        if (i >= lines.size() || lines[i] != "colours")
          throw Error{where(i) + "\"colours\" expected after " + std::to_string(glyphs.size()) +
                      " rows of glyphs"};
        std::size_t colour_line = i + 1;
        for (++i; i < lines.size() && !lines[i].empty() && lines[i][0] == '|'; ++i)
          colours.push_back(Grid_Row(lines[i], where(i)));
        --i;
        if (colours.size() != glyphs.size())
          throw Error{where(colour_line) + std::to_string(glyphs.size()) + " rows of glyphs but " +
                      std::to_string(colours.size()) + " rows of colours"};
        if (first_row + static_cast<int>(glyphs.size()) - 1 > Max_Rows)
          throw Error{where(glyph_line - 1) + "grid runs past row 25"};
        for (std::size_t r = 0; r < glyphs.size(); ++r)
          Draw_Row(first_row + static_cast<int>(r), glyphs[r], colours[r], where(glyph_line + r),
                   where(colour_line + r));
      } else {
        throw Error{where(i) + "unknown line (expected image, draw, at, or a # comment)"};
      }
    }
  }

 private:
  static std::u32string Grid_Row(const std::string& line, const std::string& where) {
    const auto text = Decode(line);
    if (!text) throw Error{where + "not valid UTF-8"};
    if (text->size() < 2 || text->back() != U'|')
      throw Error{where + "a grid row must end with \"|\""};
    std::u32string row = text->substr(1, text->size() - 2);
    if (row.size() != Columns)
      throw Error{where + "a grid row must hold 80 cells between the bars, this one holds " +
                  std::to_string(row.size())};
    return row;
  }

  void Draw_Row(int row, const std::u32string& glyphs, const std::u32string& colours,
                const std::string& glyph_where, const std::string& colour_where) {
    for (int x = 0; x < Columns; ++x) {
      const std::string column = "column " + std::to_string(x + 1) + ": ";
      const auto code = Code_Of(glyphs[x]);
      if (!code)
        throw Error{glyph_where + column + "glyph U+" + Hex(glyphs[x]) +
                    " is not one the screens use"};
      if (colours[x] == U' ') {
        if (*code != ' ') throw Error{glyph_where + column + "a glyph with no colour"};
        continue;
      }
      const auto attr = colours[x] < 128 ? Attr_Of(static_cast<char>(colours[x])) : std::nullopt;
      if (!attr) throw Error{colour_where + column + "unknown colour letter"};
      Cell& cell = image_.cells[row - 1][x];
      Cell drawn{*code, *attr, true};
      if (cell.drawn && !cell.Blank() && !drawn.Blank() &&
          (cell.code != drawn.code || cell.attr != drawn.attr))
        throw Error{glyph_where + column + "row " + std::to_string(row) +
                    " is already drawn by another layer"};
      if (!cell.drawn || cell.Blank()) cell = drawn;
    }
  }

  static std::string Hex(char32_t c) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%04X", static_cast<unsigned>(c));
    return buffer;
  }

  Image& image_;
};

Image Load(const std::string& path) {
  Image image;
  image.source = path;
  Reader(image).Read(path, true);
  if (image.name.empty()) throw Error{path + ": no \"image NAME ROWS\" line"};
  for (int y = 0; y < Max_Rows; ++y)
    for (int x = 0; x < Columns; ++x) {
      const bool drawn = image.cells[y][x].drawn;
      if (y < image.rows && !drawn)
        throw Error{path + ": column " + std::to_string(x + 1) + ", row " + std::to_string(y + 1) +
                    " is not drawn"};
      if (y >= image.rows && drawn)
        throw Error{path + ": row " + std::to_string(y + 1) + " is drawn but the image has only " +
                    std::to_string(image.rows) + " rows"};
    }
  return image;
}

void Write_Source(const std::vector<Image>& images, const std::string& output) {
  std::ostringstream out;
  out << "// Generated by images/tools/imagegen.cpp from images/art/. Do not edit.\n"
         "#include \"images/images.h\"\n\nnamespace appgen {\n\nnamespace {\n"
         "// The images one after another, in the cell layout.\n"
         "constexpr std::uint8_t Image_Cells[] = {\n";
  std::vector<std::size_t> offsets;
  std::size_t offset = 0;
  for (const Image& image : images) {
    offsets.push_back(offset);
    out << "    // " << image.name << "\n";
    for (int y = 0; y < image.rows; ++y) {
      out << "   ";
      for (int x = 0; x < Columns; ++x) {
        char cell[24];
        std::snprintf(cell, sizeof cell, " %u,%u,", image.cells[y][x].code, image.cells[y][x].attr);
        out << cell;
      }
      out << "\n";
    }
    offset += static_cast<std::size_t>(image.rows) * Columns * 2;
  }
  out << "};\n}  // namespace\n\n";
  for (std::size_t i = 0; i < images.size(); ++i)
    out << "const ScreenImage " << images[i].name << "{Image_Cells + " << offsets[i] << ", "
        << images[i].rows * Columns * 2 << "};\n";
  out << "\n}  // namespace appgen\n";

  // Leave an unchanged file alone so the build does not recompile it.
  std::ifstream old(output, std::ios::binary);
  std::stringstream existing;
  existing << old.rdbuf();
  if (old && existing.str() == out.str()) return;
  std::ofstream file(output, std::ios::binary | std::ios::trunc);
  file << out.str();
  if (!file) throw Error{output + ": cannot write"};
}

// VGA text palette, 6-bit DAC values scaled to 8 bits.
constexpr std::array<std::array<int, 3>, 16> Vga = {{{0, 0, 0},
                                                     {0, 0, 42},
                                                     {0, 42, 0},
                                                     {0, 42, 42},
                                                     {42, 0, 0},
                                                     {42, 0, 42},
                                                     {42, 21, 0},
                                                     {42, 42, 42},
                                                     {21, 21, 21},
                                                     {21, 21, 63},
                                                     {21, 63, 21},
                                                     {21, 63, 63},
                                                     {63, 21, 21},
                                                     {63, 21, 63},
                                                     {63, 63, 21},
                                                     {63, 63, 63}}};

void Show(const Image& image, bool basic_colours) {
  // VGA colour number to the terminal's 16 basic colours (red and blue swap).
  constexpr int Ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  std::string out;
  for (int y = 0; y < image.rows; ++y) {
    int last = -1;
    for (int x = 0; x < Columns; ++x) {
      const Cell& cell = image.cells[y][x];
      if (cell.attr != last) {
        const int fore = cell.attr & 0x0F, back = (cell.attr >> 4) & 0x07;
        char sgr[96];
        if (basic_colours) {
          std::snprintf(sgr, sizeof sgr, "\x1b[0;%d;%dm", (fore & 8 ? 90 : 30) + Ansi[fore & 7],
                        40 + Ansi[back]);
        } else {
          auto scale = [](int v) { return v * 255 / 63; };
          std::snprintf(sgr, sizeof sgr, "\x1b[0;38;2;%d;%d;%d;48;2;%d;%d;%dm", scale(Vga[fore][0]),
                        scale(Vga[fore][1]), scale(Vga[fore][2]), scale(Vga[back][0]),
                        scale(Vga[back][1]), scale(Vga[back][2]));
        }
        out += sgr;
        last = cell.attr;
      }
      out += Utf8(Unicode_Of(cell.code));
    }
    out += "\x1b[0m\n";
  }
  std::cout << out << std::flush;
}

int Usage() {
  std::cerr << "usage: imagegen --output FILE.cpp IMAGE.art...\n"
               "       imagegen --show IMAGE.art [--16]\n"
               "       imagegen --check IMAGE.art...\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() < 2) return Usage();
  try {
    if (args[0] == "--show") {
      if (args.size() > 3 || (args.size() == 3 && args[2] != "--16")) return Usage();
      Show(Load(args[1]), args.size() == 3);
      return 0;
    }
    const bool check_only = args[0] == "--check";
    if (!check_only && (args[0] != "--output" || args.size() < 3)) return Usage();
    std::vector<Image> images;
    std::map<std::string, std::string> names;
    for (std::size_t i = check_only ? 1 : 2; i < args.size(); ++i) {
      images.push_back(Load(args[i]));
      auto [it, fresh] = names.emplace(images.back().name, args[i]);
      if (!fresh)
        throw Error{args[i] + ": image " + images.back().name + " is already defined in " +
                    it->second};
    }
    if (!check_only) Write_Source(images, args[1]);
    return 0;
  } catch (const Error& error) {
    std::cerr << "imagegen: error: " << error.message << "\n";
    return 1;
  }
}
