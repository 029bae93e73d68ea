// Test helper: runs a body after the start-ups the screen services need.
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "platform/headless_host.h"
#include "platform/runtime.h"
#include "screen/keyboard.h"
#include "screen/screen_manager.h"
#include "screen/video.h"

namespace appgen::test {

inline Program_Result Run_Screen(Headless_Host& host, const std::function<void()>& body,
                                 Pc_Config config = {}) {
  Program_Result result = Run_Program(host, config, [&] {
    Console_Start();
    Init_Video();
    Init_Keyboard();
    Init_Screens();
    body();
  });
  // A body cut short (say by running out of scripted input) must not pass.
  EXPECT_EQ(result.error_line, "");
  return result;
}

}  // namespace appgen::test
