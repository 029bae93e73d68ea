// What a run owns: made with its start values when first asked for, the
// same object for the rest of the run, dropped (in reverse order of making)
// when the run ends however it ends, and made afresh by the next run.
#include "platform/run_owned.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "platform/headless_host.h"
#include "platform/runtime.h"

namespace appgen {
namespace {

std::string dropped;

struct Counter {
  int value = 7;
  ~Counter() { dropped += "counter "; }
};

struct Name {
  std::string text = "start";
  ~Name() { dropped += "name "; }
};

TEST(RunOwned, EachRunHasItsOwnFromItsStartValues) {
  for (int halt_with : {0, 3}) {
    dropped.clear();
    Headless_Host host;
    Program_Result result = Run_Program(host, {}, [halt_with] {
      EXPECT_EQ(Run_Owned<Counter>().value, 7);
      EXPECT_EQ(Run_Owned<Name>().text, "start");
      Run_Owned<Counter>().value = 8;
      Run_Owned<Name>().text = "changed";
      EXPECT_EQ(&Run_Owned<Counter>(), &Run_Owned<Counter>());
      EXPECT_EQ(Run_Owned<Counter>().value, 8);
      EXPECT_EQ(dropped, "");
      if (halt_with != 0) Program_Halt(halt_with);
    });
    EXPECT_EQ(result.exit_code, halt_with);
    EXPECT_EQ(dropped, "name counter ");
  }
  EXPECT_THROW(Run_Owned<Counter>(), std::logic_error) << "no run, nothing owned";
}

}  // namespace
}  // namespace appgen
