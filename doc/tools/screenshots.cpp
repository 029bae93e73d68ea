// Draws the README's pictures: the program run on the headless host (the
// intro passes in virtual time), its frame taken at the menu and in the
// personal info form filled in, each written as the VGA shows it, cursor on.
//
// usage: appgen_screenshots DIRECTORY   (writes DIRECTORY/menu.png, form.png)
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/headless_host.h"
#include "platform/pc.h"
#include "platform/png/png_picture.h"
#include "platform/runtime.h"
#include "shell/appgen.h"

namespace {

using appgen::Frame;

// The form's fields in tab order.
const std::vector<std::string> Answers = {
    "synthwave",  "Kari Nordby",      "121275",      "12 Tracker Lane",
    "Oslo",       "Norway",           "CET",         "5551234567",
    "5557654321", "kari@example.org", "twice a day", "evenings after 6 pm CET"};

bool Write(const std::string& path, const Frame& frame) {
  int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (descriptor < 0) {
    std::perror(path.c_str());
    return false;
  }
  std::string error = appgen::Write_Frame_Png(descriptor, frame);
  if (::close(descriptor) != 0 && error.empty()) error = "cannot close it";
  if (!error.empty()) {
    std::fprintf(stderr, "appgen_screenshots: %s: %s\n", path.c_str(), error.c_str());
    return false;
  }
  std::printf("%s\n", path.c_str());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: appgen_screenshots DIRECTORY\n");
    return 2;
  }
  const std::string directory = argv[1];
  // The run saves nothing (it ends in the form), but it runs where it cannot
  // meet a file of the user's.
  char scratch[] = "/tmp/appgen-screenshots-XXXXXX";
  if (!mkdtemp(scratch)) {
    std::perror("appgen_screenshots: scratch directory");
    return 1;
  }
  char here[4096];
  if (!getcwd(here, sizeof here) || chdir(scratch) != 0) return 1;

  appgen::Headless_Host host(true);
  Frame menu, form;
  bool at_menu = false, in_form = false;
  host.Then([&] {
    menu = host.Last_Frame();
    at_menu = true;
  });
  host.Key('\r');
  for (std::size_t i = 0; i < Answers.size(); ++i) {
    if (i > 0) host.Key('\t');
    host.Keys(Answers[i]);
  }
  host.Then([&] {
    form = host.Last_Frame();
    in_form = true;
  });
  appgen::Run_Program(host, appgen::Pc_Config{}, appgen::Appgen_Main);
  if (chdir(here) != 0) return 1;
  rmdir(scratch);
  if (!at_menu || !in_form) {
    std::fprintf(stderr, "appgen_screenshots: the run never reached the %s\n",
                 at_menu ? "form" : "menu");
    return 1;
  }
  bool written = Write(directory + "/menu.png", menu);
  written = Write(directory + "/form.png", form) && written;
  return written ? 0 : 1;
}
