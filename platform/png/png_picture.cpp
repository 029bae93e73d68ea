#include "platform/png/png_picture.h"

#include <png.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/web/vga_picture.h"

namespace appgen {

namespace {

// The VGA's standard colours by their colour number (blue is 1, red 4).
std::array<Rgba, 16> Standard_Colours() {
  static constexpr int Rgb[16][3] = {
      {0, 0, 0},     {0, 0, 170},    {0, 170, 0},    {0, 170, 170},
      {170, 0, 0},   {170, 0, 170},  {170, 85, 0},   {170, 170, 170},
      {85, 85, 85},  {85, 85, 255},  {85, 255, 85},  {85, 255, 255},
      {255, 85, 85}, {255, 85, 255}, {255, 255, 85}, {255, 255, 255},
  };
  std::array<Rgba, 16> colours{};
  for (int i = 0; i < 16; ++i)
    colours[i] = static_cast<Rgba>(Rgb[i][0]) | static_cast<Rgba>(Rgb[i][1]) << 8 |
                 static_cast<Rgba>(Rgb[i][2]) << 16 | 0xFF000000u;
  return colours;
}

struct Png_Writer {
  png_structp png = nullptr;
  png_infop info = nullptr;
  std::FILE* file = nullptr;
  ~Png_Writer() {
    if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
    if (file) std::fclose(file);
  }
};

void On_Png_Error(png_structp png, png_const_charp message) {
  auto* error = static_cast<std::string*>(png_get_error_ptr(png));
  *error = message;
  png_longjmp(png, 1);
}

void On_Png_Warning(png_structp, png_const_charp) {}

}  // namespace

std::string Write_Cells_Png(const char* path, const std::vector<std::uint8_t>& cells, int rows) {
  if (rows < 1) rows = 1;
  const int width = Vga_Picture::Width, height = rows * Vga_Picture::Cell_Height;
  std::vector<std::uint8_t> padded(cells);
  padded.resize(static_cast<std::size_t>(rows) * Frame::Columns * 2, 0);
  std::vector<Rgba> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  Draw_Cells(padded.data(), rows, Standard_Colours(), false, true, pixels.data());

  // Rows of R, G, B bytes, whatever the machine's byte order.
  std::vector<png_byte> rgb(pixels.size() * 3);
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    rgb[i * 3] = static_cast<png_byte>(pixels[i] & 0xFF);
    rgb[i * 3 + 1] = static_cast<png_byte>((pixels[i] >> 8) & 0xFF);
    rgb[i * 3 + 2] = static_cast<png_byte>((pixels[i] >> 16) & 0xFF);
  }
  std::vector<png_bytep> row_pointers(static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y)
    row_pointers[static_cast<std::size_t>(y)] = &rgb[static_cast<std::size_t>(y) * width * 3];

  std::string error;
  Png_Writer w;
  w.file = std::fopen(path, "wb");
  if (!w.file) return std::strerror(errno);
  w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, On_Png_Error, On_Png_Warning);
  if (!w.png) return "out of memory";
  w.info = png_create_info_struct(w.png);
  if (!w.info) return "out of memory";
  if (setjmp(png_jmpbuf(w.png))) return error.empty() ? "cannot write the PNG" : error;
  png_init_io(w.png, w.file);
  png_set_IHDR(w.png, w.info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(w.png, w.info);
  png_write_image(w.png, row_pointers.data());
  png_write_end(w.png, nullptr);
  if (std::fflush(w.file) != 0 || std::ferror(w.file)) return std::strerror(errno);
  if (std::fclose(w.file) != 0) {
    w.file = nullptr;
    return std::strerror(errno);
  }
  w.file = nullptr;
  return "";
}

}  // namespace appgen
