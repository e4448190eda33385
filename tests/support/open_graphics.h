// A test fixture for the kernel: the headless platform and console module reset, graphics
// opened on a fresh screen with the default drawing state.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/console/crt.h"
#include "platform/kernel/graph.h"
#include "platform/backends/headless/runner.h"

namespace loftan::test {

inline void OpenGraphics() {
  std::int16_t driver = kDetect;
  std::int16_t mode = 0;
  InitGraph(driver, mode, "");
  ASSERT_TRUE(graph::IsOpen());
}

class OpenGraphicsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    headless::ResetForTest();
    crt::ResetForTest();
    graph::ResetForTest();
    OpenGraphics();
  }
  void TearDown() override { headless::ResetForTest(); }
};

}  // namespace loftan::test
