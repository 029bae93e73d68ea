#include "forms/answers.h"

namespace appgen {

Answers Application_Answers;
Colors Form_Colors;

void Reset_Application_Answers() {
  Application_Answers = Answers{};
  Form_Colors = Colors{};
}

}  // namespace appgen
