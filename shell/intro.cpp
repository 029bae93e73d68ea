#include "shell/intro.h"

#include "forms/application_file.h"
#include "platform/runtime.h"
#include "screen/palette.h"
#include "screen/screen_manager.h"

namespace appgen {

const CountedString Intro_Art_Credit = "drawn in blocks by kestrel";
const CountedString Intro_Code_Credit = "coded on cold coffee by wren";
const CountedString Intro_Notice = "halvoren wants your tunes, art & code!";

namespace {

constexpr std::uint8_t White = 15;
constexpr std::uint16_t Start_Up_Fade_Delay = 30;
constexpr std::uint16_t Card_Fade_Delay = 50;
constexpr std::uint16_t Card_Pause = 800;
// Run-time error address of opening the application file at start-up.
constexpr Code_Address Open_File_Site{0xBF80, 0x246E};

void Write_At(std::uint8_t x, std::uint8_t y, const CountedString& text) {
  Screen_Goto(x, y);
  Console_Write(text);
}

}  // namespace

void Start_Up_Shell() {
  Text_Bind(Application_File(), Application_File_Name);
  // Opened without truncating: an application filled in by an earlier run
  // survives until the applicant actually starts a new one.
  Text_Open_Write(Application_File(), Open_File_Site);
  Console_Set_Background(0);
  Read_Palette(Saved_Palette());
  Cursor_Off();
  Fade_Out(Start_Up_Fade_Delay);
}

void Play_Intro() {
  Console_Clear();
  Console_Set_Foreground(White);

  Write_At(30, 12, "Halvoren Productions");
  Write_At(24, 13, "1996 Group Application Generator");
  Fade_In(Card_Fade_Delay);
  Delay_Ms(Card_Pause);
  Fade_Out(Card_Fade_Delay);
  Console_Clear();

  Write_At(28, 12, Intro_Art_Credit);
  Write_At(27, 13, Intro_Code_Credit);
  Fade_In(Card_Fade_Delay);
  Delay_Ms(Card_Pause);
  Fade_Out(Card_Fade_Delay);
  Console_Clear();

  Write_At(22, 12, Intro_Notice);
  Fade_In(Card_Fade_Delay);
  Fade_Out(Card_Fade_Delay);
}

}  // namespace appgen
