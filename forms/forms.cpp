// Placeholder forms until the field forms are built: each shows its screen
// with the usual fades and returns without fields or a file section.
#include "forms/forms.h"

#include "shell/images/images.h"
#include "shell/screen_change.h"

namespace appgen {

namespace {
constexpr std::uint16_t Form_Fade_Delay = 10;
}  // namespace

void Personal_Info_Form() {
  Change_Screen(Personal_Info_Screen, Form_Fade_Delay);
}
void Musician_Form() {
  Change_Screen(Musician_Screen, Form_Fade_Delay);
}
void Artist_Form() {
  Change_Screen(Artist_Screen, Form_Fade_Delay);
}
void Coder_Form() {
  Change_Screen(Coder_Screen, Form_Fade_Delay);
}
void Other_Form() {
  Change_Screen(Other_Screen, Form_Fade_Delay);
}
void Essay_Form() {
  Change_Screen(Essay_Screen, Form_Fade_Delay);
}

}  // namespace appgen
