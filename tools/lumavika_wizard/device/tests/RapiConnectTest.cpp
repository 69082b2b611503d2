/*
 * Checks how the connector's Connect behaves in time and result for a handheld that is present,
 * absent, slow or removed. Each test sets up the simulated handheld through Control, calls Connect
 * and then compares the returned value with the connected flag, which must agree. The time limits
 * place the wait at about half a second: an attached handheld answers sooner, an absent one uses
 * it up.
 */
#include <chrono>

#include <gtest/gtest.h>

#include "tools/lumavika_wizard/device/tests/DeviceFixture.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

class RapiConnectTest : public DeviceFixture {};

TEST_F(RapiConnectTest, AnAttachedHandheldConnects) {
  const auto start = Clock::now();
  EXPECT_TRUE(connector.Connect());
  EXPECT_TRUE(connector.connected);
  EXPECT_LT(Clock::now() - start, milliseconds(500));
  EXPECT_TRUE(connector.Connect());  // connecting again initialises again
  EXPECT_TRUE(connector.connected);
}

TEST_F(RapiConnectTest, ADetachedHandheldFailsAfterTheWait) {
  Control("Attached=0\n");
  // Set beforehand so that the later check proves that a failed Connect clears the flag.
  connector.connected = true;
  const auto start = Clock::now();
  EXPECT_FALSE(connector.Connect());
  EXPECT_GE(Clock::now() - start, milliseconds(490));
  EXPECT_FALSE(connector.connected);
}

TEST_F(RapiConnectTest, ASlowConnectionCountsWhenItComesUpWithinTheWait) {
  Control("InitDelayMs=200\n");
  EXPECT_TRUE(connector.Connect());
  Control("InitDelayMs=900\n");
  EXPECT_FALSE(connector.Connect());
  EXPECT_FALSE(connector.connected);
}

TEST_F(RapiConnectTest, AHandheldRemovedAfterConnectingFailsTheNextConnect) {
  ASSERT_TRUE(connector.Connect());
  Control("Attached=0\n");
  EXPECT_FALSE(connector.Connect());
  EXPECT_FALSE(connector.connected);
}

TEST_F(RapiConnectTest, NoDeviceRootIsNoHandheld) {
  env.Set("LMV_DEVICE_ROOT", nullptr);
  EXPECT_FALSE(connector.Connect());
  EXPECT_FALSE(connector.connected);
}

} // namespace
