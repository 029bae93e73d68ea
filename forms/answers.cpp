/*
 * Holds the answers record and the form colours in one run-owned state, reached through two
 * accessors that return references.
 */
#include "forms/answers.h"

#include "platform/run_owned.h"

namespace appgen {

namespace {

struct Answers_State {
  Answers Application_Answers;
  Colors Form_Colors{};
};

}  // namespace

Answers& Application_Answers() {
  return Run_Owned<Answers_State>().Application_Answers;
}

Colors& Form_Colors() {
  return Run_Owned<Answers_State>().Form_Colors;
}

}  // namespace appgen
