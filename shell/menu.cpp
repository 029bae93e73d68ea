#include "shell/menu.h"

#include "images/images.h"
#include "platform/pc_keys.h"
#include "platform/run_owned.h"
#include "platform/runtime.h"
#include "screen/palette.h"
#include "screen/screen_change.h"
#include "screen/screen_manager.h"
#include "shell/role_flow.h"

namespace appgen {

namespace {

struct Menu_State {
  std::int16_t Menu_Row = First_Menu_Row;
  bool Quit_Requested = false;
};

constexpr std::uint8_t Item_Column = 31;
constexpr std::uint8_t Item_Colour = 5;
constexpr std::uint8_t Selected_Colour = 13;
constexpr std::uint8_t Caption_Colour = 7;
constexpr std::uint16_t Menu_Fade_Delay = 20;
// The menu reads the console itself: characters, and the scan codes of
// extended keys.
constexpr std::uint8_t Scan_Up = Pc_Key_Scan(Pc_Key::Up, 0);
constexpr std::uint8_t Scan_Down = Pc_Key_Scan(Pc_Key::Down, 0);
constexpr std::uint8_t Char_Enter = Pc_Key_Stroke(Pc_Key::Enter, 0).ch;
constexpr std::uint8_t Char_Esc = Pc_Key_Stroke(Pc_Key::Esc, 0).ch;
// Run-time error addresses of the menu's key reads.
constexpr Code_Address Menu_Key_Site{0xA647, 0xE5F2};
constexpr Code_Address Menu_Scan_Site{0xA147, 0xDE13};

// Items by row, from row 19; each begins with CP437 254, a small square.
const CountedString Menu_Items[] = {
    "\xFE apply as musician",
    "\xFE apply as artist",
    "\xFE apply as coder",
    "\xFE apply as other",
};

const CountedString& Item_On(std::int16_t row) {
  return Menu_Items[row - First_Menu_Row];
}

// The flow of the item on the console cursor's row; after Highlight_Menu_Item
// that is the highlighted item.
void Start_Selected_Flow(const Role_Forms& forms) {
  switch (Screen_Where_Row()) {
    case 19:
      Musician_Flow(forms);
    case 20:
      Artist_Flow(forms);
    case 21:
      Coder_Flow(forms);
    case 22:
      Other_Flow(forms);
    default:
      break;
  }
}

}  // namespace

std::int16_t& Menu_Row() {
  return Run_Owned<Menu_State>().Menu_Row;
}

bool& Quit_Requested() {
  return Run_Owned<Menu_State>().Quit_Requested;
}

void Draw_Menu() {
  Console_Set_Foreground(Item_Colour);
  for (std::int16_t row = First_Menu_Row; row <= Last_Menu_Row; ++row) {
    Screen_Goto(Item_Column, static_cast<std::uint8_t>(row));
    Console_Write(Item_On(row));
  }
}

void Highlight_Menu_Item() {
  Console_Set_Foreground(Selected_Colour);
  Screen_Goto(Item_Column, static_cast<std::uint8_t>(Menu_Row()));
  Console_Write(Item_On(Menu_Row()));
}

void Run_Menu(const Role_Forms& forms) {
  Quit_Requested() = false;
  Put_Screen_Image(Menu_Screen);
  Fade_In(Menu_Fade_Delay);
  Console_Set_Foreground(Caption_Colour);
  Screen_Goto(45, 15);
  Console_Write("halvoren appgen");
  Menu_Row() = First_Menu_Row;
  do {
    Draw_Menu();
    Highlight_Menu_Item();
    std::uint8_t ch = Console_Read_Key(Menu_Key_Site);
    std::uint8_t scan = ch == 0 ? Console_Read_Key(Menu_Scan_Site) : 0;
    if (ch == 0 && scan == Scan_Up && Menu_Row() > First_Menu_Row) --Menu_Row();
    if (ch == 0 && scan == Scan_Down && Menu_Row() < Last_Menu_Row) ++Menu_Row();
    if (ch == Char_Enter) Start_Selected_Flow(forms);
    if (ch == Char_Esc) Quit_Requested() = true;
  } while (!Quit_Requested());
  // The menu stays on display, the cursor hidden, the file as opened.
  Program_Halt(0);
}

}  // namespace appgen
