/*
 * Renders text cells into RGB rows and streams them to an open file descriptor through libpng's
 * custom write callback. Write_Rows_Png owns one 720×16 pixel strip and one RGB line. For each
 * text row it calls a drawing function, repacks the strip into bytes and writes 16 PNG lines.
 * Write_Cells_Png feeds it 160-byte slices of a cell array, and Write_Frame_Png feeds it slices of
 * a full 720×400 picture drawn beforehand. libpng errors jump back into Write_Rows_Png, which
 * returns the first message recorded in Png_Writer.
 */
#include "platform/png/png_picture.h"

#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>

#include "platform/display/vga_picture.h"

namespace appgen {

namespace {

// Reached by the callbacks through libpng's error and I/O pointers. Its destructor frees libpng's
// structures on every return from Write_Rows_Png, the error jump included.
struct Png_Writer {
  png_structp png = nullptr;
  png_infop info = nullptr;
  int descriptor = -1;
  std::string error;
  ~Png_Writer() {
    if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
  }
};

void On_Png_Error(png_structp png, png_const_charp message) {
  auto* writer = static_cast<Png_Writer*>(png_get_error_ptr(png));
  // Keeps only the first message, so the system error that On_Png_Write records survives the
  // "write" message png_error then passes here.
  if (writer->error.empty()) writer->error = message;
  png_longjmp(png, 1);
}

// Warnings are dropped; only errors stop the write.
void On_Png_Warning(png_structp, png_const_charp) {}

void On_Png_Write(png_structp png, png_bytep data, png_size_t length) {
  auto* writer = static_cast<Png_Writer*>(png_get_io_ptr(png));
  // Loops because write may take only part of the buffer. An interrupted call is retried, and a
  // write of 0 bytes is reported as ENOSPC.
  while (length > 0) {
    ssize_t written = ::write(writer->descriptor, data, length);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      writer->error = std::strerror(written < 0 ? errno : ENOSPC);
      png_error(png, "write");
    }
    data += written;
    length -= static_cast<png_size_t>(written);
  }
}

void On_Png_Flush(png_structp) {}

// Writes Rows text rows as a PNG 720 pixels wide, each drawn in its turn
// by Draw_Row into 720×16 pixels: the memory stays the same however tall
// the picture is.
std::string Write_Rows_Png(int descriptor, int rows,
                           const std::function<void(int row, Rgba* pixels)>& draw_row) {
  constexpr int Width = Vga_Picture::Width, Cell_Height = Vga_Picture::Cell_Height;
  std::vector<Rgba> pixels(static_cast<std::size_t>(Width) * Cell_Height);
  std::vector<png_byte> rgb(static_cast<std::size_t>(Width) * 3);

  Png_Writer w;
  w.descriptor = descriptor;
  w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &w, On_Png_Error, On_Png_Warning);
  if (!w.png) return "out of memory";
  w.info = png_create_info_struct(w.png);
  if (!w.info) return "out of memory";
  // libpng jumps back here on any error from this point on, and the call then returns the recorded
  // message.
  if (setjmp(png_jmpbuf(w.png))) return w.error.empty() ? "cannot write the PNG" : w.error;
  png_set_write_fn(w.png, &w, On_Png_Write, On_Png_Flush);
  // The height is 16 lines per text row, so 3 rows give a PNG of 720×48.
  png_set_IHDR(w.png, w.info, static_cast<png_uint_32>(Width),
               static_cast<png_uint_32>(rows * Cell_Height), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(w.png, w.info);
  for (int row = 0; row < rows; ++row) {
    draw_row(row, pixels.data());
    for (int y = 0; y < Cell_Height; ++y) {
      // R, G, B bytes, whatever the machine's byte order.
      const Rgba* line = pixels.data() + static_cast<std::size_t>(y) * Width;
      for (int x = 0; x < Width; ++x) {
        // The Rgba value holds red in its low byte, green in the next and blue in the third; the
        // top byte is not written.
        rgb[static_cast<std::size_t>(x) * 3] = static_cast<png_byte>(line[x] & 0xFF);
        rgb[static_cast<std::size_t>(x) * 3 + 1] = static_cast<png_byte>((line[x] >> 8) & 0xFF);
        rgb[static_cast<std::size_t>(x) * 3 + 2] = static_cast<png_byte>((line[x] >> 16) & 0xFF);
      }
      png_write_row(w.png, rgb.data());
    }
  }
  png_write_end(w.png, nullptr);
  return "";
}

}  // namespace

std::string Write_Cells_Png(int descriptor, const std::vector<std::uint8_t>& cells, int rows) {
  // One row of 80 cells, as character and attribute bytes.
  std::vector<std::uint8_t> row_cells(Frame::Columns * 2);
  const std::array<Rgba, 16> colours = Standard_Colours();
  // A row count of 0 or less is written as a single row.
  return Write_Rows_Png(descriptor, std::max(rows, 1), [&](int row, Rgba* pixels) {
    std::size_t at = static_cast<std::size_t>(row) * row_cells.size();
    // Rows past the end of Cells, and the missing tail of a short last row, are zero bytes.
    std::fill(row_cells.begin(), row_cells.end(), 0);
    if (at < cells.size())
      std::copy_n(cells.begin() + static_cast<std::ptrdiff_t>(at),
                  std::min(row_cells.size(), cells.size() - at), row_cells.begin());
    Draw_Cells(row_cells.data(), 1, colours, false, true, pixels);
  });
}

std::string Write_Frame_Png(int descriptor, const Frame& frame, Blink_Phase phase) {
  // The whole frame is drawn once at Phase, then handed over one 720×16 strip at a time.
  std::vector<Rgba> picture(static_cast<std::size_t>(Vga_Picture::Width) * Vga_Picture::Height);
  Draw_Frame(frame, phase, picture.data());
  constexpr std::size_t Row_Pixels = Vga_Picture::Width * Vga_Picture::Cell_Height;
  return Write_Rows_Png(descriptor, Frame::Rows, [&](int row, Rgba* pixels) {
    std::copy_n(picture.begin() + static_cast<std::ptrdiff_t>(row * Row_Pixels), Row_Pixels,
                pixels);
  });
}

}  // namespace appgen
