// appgen in a browser page: runs the application form on the web host when
// the page says so (the start card's Start, a journal to replay, or Start
// again), then hands the ending to the page (download, the file as the VGA
// shows it, the error line, and whether the run left the application file
// as it found it: the applicant left before choosing a role).
#include <emscripten.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <string>

#include "forms/application_file.h"
#include "platform/plain_letters.h"
#include "platform/runtime.h"
#include "platform/display/vga_picture.h"
#include "platform/web/web_host.h"
#include "shell/appgen.h"

EM_JS(void, appgen_js_ended,
      (int exit_code, const char* error_line, const char* error_reason, int file_untouched), {
        Module.appgen.ended(exit_code, UTF8ToString(error_line), UTF8ToString(error_reason),
                            !!file_untouched);
      });
EM_ASYNC_JS(void, appgen_js_wait_start, (), { await Module.appgen.waitStart(); });

extern "C" {

// The page's blink timer.
EMSCRIPTEN_KEEPALIVE void appgen_web_tick() {
  if (appgen::Web_Host* host = appgen::Current_Web_Host()) host->Tick();
}

// "Skip intro" (see Web_Host::Skip_Intro).
EMSCRIPTEN_KEEPALIVE void appgen_web_skip_intro() {
  if (appgen::Web_Host* host = appgen::Current_Web_Host()) host->Skip_Intro();
}

// The plain letters Code is typed as, NUL-terminated, or null when it has
// none (platform/plain_letters.h): the page's keys, paste and touch box take
// the program's own table.
EMSCRIPTEN_KEEPALIVE const char* appgen_web_plain_letters(unsigned code) {
  static char text[4];
  auto plain = appgen::Plain_Letters(static_cast<char32_t>(code));
  if (!plain) return nullptr;
  plain->copy(text, sizeof text - 1);
  text[std::min(plain->size(), sizeof text - 1)] = '\0';
  return text;
}

// Draws Rows rows of 80 (character, attribute) cells in the power-on colours
// into Pixels (720 × Rows·16): the page shows the application file with it.
EMSCRIPTEN_KEEPALIVE void appgen_web_draw_cells(const std::uint8_t* cells, int rows,
                                                appgen::Rgba* pixels) {
  static const auto colours = appgen::Frame_Colours(appgen::Power_On_Frame());
  appgen::Draw_Cells(cells, rows, colours, false, true, pixels);
}
}

namespace {

// Whether the run leaves the application file as it found it. A role flow
// empties the file before anything else, so a run that ends without error
// and leaves it untouched ended before a role was chosen. The file's time
// is set to 0 before the run: any truncation or write moves it.
class File_Watch {
 public:
  File_Watch() {
    struct stat st {};
    existed_ = ::stat(appgen::Application_File_Name, &st) == 0 && S_ISREG(st.st_mode);
    const timespec zero[2] = {{0, 0}, {0, 0}};
    known_ = !existed_ || ::utimensat(AT_FDCWD, appgen::Application_File_Name, zero, 0) == 0;
  }
  bool Untouched() const {
    if (!known_) return false;
    struct stat st {};
    bool exists = ::stat(appgen::Application_File_Name, &st) == 0;
    if (!existed_) return !exists;
    return exists && S_ISREG(st.st_mode) && st.st_mtim.tv_sec == 0 && st.st_mtim.tv_nsec == 0;
  }

 private:
  bool existed_ = false;
  bool known_ = false;  // the file's time could be set
};

}  // namespace

int main() {
  for (;;) {
    appgen_js_wait_start();
    appgen::Program_Result result;
    File_Watch file;
    {
      appgen::Web_Host host;
      try {
        result = appgen::Run_Program(host, appgen::Pc_Config{}, appgen::Appgen_Main);
      } catch (const std::exception& error) {
        result.exit_code = 70;
        result.error_line = std::string("appgen: internal error: ") + error.what();
      }
    }
    appgen_js_ended(result.exit_code, result.error_line.c_str(), result.error_reason.c_str(),
                    file.Untouched() ? 1 : 0);
  }
}
