/*
 * Tests how a connection to the emulated handheld comes up, fails to come up and ends, through the
 * entry points of the loaded library. CeRapiInitEx can succeed before the connection is up; the
 * outcome arrives later through the event and result in the caller's record, so a test waits on
 * the event before it judges. The control text and the LMV_DEVICE_ROOT variable decide whether and
 * when the handheld appears. Without a connection, device calls fail with error 1167.
 */
#include <dlfcn.h>
#include <stdlib.h>

#include <chrono>

#include <gtest/gtest.h>

#include "platform/rapi/tests/RapiLibrary.h"

namespace {

using rapitest::DeviceTest;
using rapitest::U;

class ConnectionTest : public DeviceTest {};

TEST(RapiLibrary, ExportsTheEntryPointsByNameAndNothingOfItsInsides) {
  void* module = rapitest::RapiModule();
  ASSERT_NE(module, nullptr);
  const char* names[] = {"CeRapiInitEx",    "CeCreateFile",       "CeRapiUninit",         "CeCreateDirectory",
                         "CeSetFileAttributes", "CeGetLastError", "CeWriteFile",          "CeCloseHandle",
                         "CeCreateProcess", "CeGetFileSize",      "CeReadFile",           "CeDeleteFile",
                         "CeGetSpecialFolderPath", "CeSHCreateShortcut", "CeFindFirstFile", "CeFindNextFile",
                         "CeGetFileAttributes"};
  for (const char* name : names) {
    EXPECT_NE(dlsym(module, name), nullptr) << name;
  }
  // dlsym on a module handle also searches the libraries that module depends on, so these mangled
  // C++ names must be hidden there too.
  EXPECT_EQ(dlsym(module, "_ZN8platform14ErrorFromErrnoEi"), nullptr);
  EXPECT_EQ(dlsym(module, "_ZN8platform4rapi11DeviceErrorEv"), nullptr);
}

TEST_F(ConnectionTest, AttachedHandheldConnectsAndAnswers) {
  // The result starts at 1 so that RAPI_S_OK after the wait proves the library wrote it.
  RapiInit init{12, nullptr, 1};
  ASSERT_EQ(api.CeRapiInitEx(&init), RAPI_S_OK);
  ASSERT_NE(init.event, nullptr);
  EXPECT_EQ(RapiWaitForEvent(init.event, 500), RAPI_WAIT_OBJECT_0);
  EXPECT_EQ(init.result, RAPI_S_OK);
  EXPECT_EQ(RapiWaitForEvent(init.event, 0), RAPI_WAIT_OBJECT_0);  // stays signalled
  EXPECT_EQ(api.CeGetFileAttributes(u"\\"), RAPI_FILE_ATTRIBUTE_DIRECTORY);
}

TEST_F(ConnectionTest, DetachedHandheldNeverSignalsAndRefusesEveryCall) {
  Control("Attached=0\n");
  RapiInit init{12, nullptr, 1};
  ASSERT_EQ(api.CeRapiInitEx(&init), RAPI_S_OK);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(RapiWaitForEvent(init.event, 500), RAPI_WAIT_TIMEOUT);
  // A wait that gave up early would also report a timeout, so the elapsed time is checked too.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
  EXPECT_EQ(init.result, 1);  // left as the caller set it
  EXPECT_EQ(api.CeCreateFile(u"\\x", RAPI_GENERIC_WRITE, 0, nullptr, RAPI_CREATE_ALWAYS, 0, nullptr),
            RAPI_INVALID_HANDLE);
  EXPECT_EQ(api.CeGetLastError(), 1167u);
  EXPECT_FALSE(std::filesystem::exists(root / "x"));
  EXPECT_FALSE(api.CeCreateDirectory(u"\\d", nullptr));
  EXPECT_EQ(api.CeGetLastError(), 1167u);
}

TEST_F(ConnectionTest, NoDeviceRootIsLikeNoHandheld) {
  unsetenv("LMV_DEVICE_ROOT");
  EXPECT_FALSE(Connect(50));
  setenv("LMV_DEVICE_ROOT", (root / "missing").c_str(), 1);
  EXPECT_FALSE(Connect(50));
  EXPECT_EQ(api.CeGetFileAttributes(u"\\"), RAPI_INVALID_FILE_ATTRIBUTES);
}

TEST_F(ConnectionTest, SlowConnectionComesUpAfterItsDelay) {
  Control("InitDelayMs=300\n");
  RapiInit init{12, nullptr, 1};
  ASSERT_EQ(api.CeRapiInitEx(&init), RAPI_S_OK);
  // 50 ms falls well inside the 300 ms delay; the later 5000 ms limit leaves room for a slow
  // machine.
  EXPECT_EQ(RapiWaitForEvent(init.event, 50), RAPI_WAIT_TIMEOUT);
  EXPECT_EQ(api.CeGetFileAttributes(u"\\"), RAPI_INVALID_FILE_ATTRIBUTES);  // not up yet
  EXPECT_EQ(api.CeGetLastError(), 1167u);
  EXPECT_EQ(RapiWaitForEvent(init.event, 5000), RAPI_WAIT_OBJECT_0);
  EXPECT_EQ(api.CeGetFileAttributes(u"\\"), RAPI_FILE_ATTRIBUTE_DIRECTORY);
}

TEST_F(ConnectionTest, DelayLongerThanTheWizardsWaitFailsItsConnect) {
  Control("InitDelayMs=800\n");
  EXPECT_FALSE(Connect(500));
}

TEST_F(ConnectionTest, UninitEndsTheConnectionAndClosesItsHandles) {
  ASSERT_TRUE(Connect());
  RapiHandle h = api.CeCreateFile(u"\\f", RAPI_GENERIC_WRITE, 0, nullptr, RAPI_CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, RAPI_INVALID_HANDLE);
  RapiInit init{12, nullptr, 1};
  ASSERT_EQ(api.CeRapiInitEx(&init), RAPI_S_OK);  // a second initialisation keeps handles
  ASSERT_EQ(RapiWaitForEvent(init.event, 500), RAPI_WAIT_OBJECT_0);
  uint32_t written = 0;
  EXPECT_TRUE(api.CeWriteFile(h, "ab", 2, &written, nullptr));
  EXPECT_EQ(api.CeRapiUninit(), RAPI_S_OK);
  // The event was signalled a moment ago, yet ending the connection makes it unusable rather than
  // leaving it signalled.
  EXPECT_EQ(RapiWaitForEvent(init.event, 10), RAPI_WAIT_FAILED);
  EXPECT_FALSE(api.CeWriteFile(h, "ab", 2, &written, nullptr));
  // The lost connection is reported ahead of the dead handle: 1167 here, and 6 for the same handle
  // once a new connection is up.
  EXPECT_EQ(api.CeGetLastError(), 1167u);
  ASSERT_TRUE(Connect());
  EXPECT_FALSE(api.CeCloseHandle(h));  // closed with the connection
  EXPECT_EQ(api.CeGetLastError(), 6u);
  // Only the first write is in the file; the one refused after CeRapiUninit added nothing.
  EXPECT_EQ(rapitest::ReadHostFile(root / "f"), "ab");
}

TEST_F(ConnectionTest, InitWithoutRecordIsRefused) {
  EXPECT_LT(api.CeRapiInitEx(nullptr), 0);
  EXPECT_EQ(RapiWaitForEvent(nullptr, 10), RAPI_WAIT_FAILED);
}

} // namespace
