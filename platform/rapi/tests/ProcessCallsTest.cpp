/*
 * Starts a small child program through the emulated handheld's CeCreateProcess and checks what
 * reaches it, when the call returns and which error a refused start leaves. The fixture connects
 * first, then stores the host-built child as lmv_agent.exe in the device root. The child runs in
 * parallel and reports through a file in that same root, so the tests poll for its output and for
 * its exit.
 */
#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "platform/rapi/tests/RapiLibrary.h"

namespace {

using rapitest::DeviceTest;
using rapitest::ReadHostFile;

class ProcessCallsTest : public DeviceTest {
protected:
  void SetUp() override {
    DeviceTest::SetUp();
    ASSERT_TRUE(Connect());
    // The program as the wizard writes it: through the handheld's own calls.
    ASSERT_TRUE(PutFile(u"\\lmv_agent.exe", ReadHostFile(RAPI_TEST_CHILD)));
  }

  // Waits (at most 10 s) for the program's output file.
  std::string Output() {
    // The child writes under a temporary name and renames at the end, so once this name exists its
    // content is complete.
    const auto file = root / "child_output.txt";
    for (int i = 0; i < 1000 && !std::filesystem::exists(file); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return ReadHostFile(file);
  }

  static bool Gone(pid_t pid) {
    for (int i = 0; i < 1000; ++i) {
      // Signal 0 delivers nothing and just tests whether the pid exists. A finished child that
      // nobody waited for would still count as existing, so this also proves that the library
      // reaps it.
      if (kill(pid, 0) != 0 && errno == ESRCH) {
        return true;  // reaped: not even a zombie is left
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
};

TEST_F(ProcessCallsTest, RunsTheDeviceFileWithTheCommandLineAsOneArgument) {
  RapiProcessInformation info{};
  // The upper-case path must find the file stored in lower case. The double space and the quotes
  // must arrive unchanged in argv[1], hence argc=2.
  ASSERT_TRUE(api.CeCreateProcess(u"\\LMV_AGENT.EXE", u"GetMountPoints  \"a b\" c", nullptr, nullptr, 0, 0,
                                  nullptr, nullptr, nullptr, &info));
  EXPECT_EQ(Output(), "argc=2\nargv1=GetMountPoints  \"a b\" c\nroot=" + root.string() + "\n");
  EXPECT_GT(info.processId, 0u);
  EXPECT_EQ(info.process, nullptr);
  EXPECT_TRUE(Gone(static_cast<pid_t>(info.processId)));
}

TEST_F(ProcessCallsTest, ReturnsBeforeTheProgramEnds) {
  RapiProcessInformation info{};
  ASSERT_TRUE(api.CeCreateProcess(u"/lmv_agent.exe", u"wait-for-go", nullptr, nullptr, 0, 0, nullptr, nullptr,
                                  nullptr, &info));
  // The child is still waiting for "go", so output at this point would mean that the call had
  // waited for the child to end.
  EXPECT_FALSE(std::filesystem::exists(root / "child_output.txt"));
  rapitest::WriteHostFile(root / "go", "");
  EXPECT_EQ(Output(), "argc=2\nargv1=wait-for-go\nroot=" + root.string() + "\n");
  EXPECT_TRUE(Gone(static_cast<pid_t>(info.processId)));
}

TEST_F(ProcessCallsTest, WithoutCommandLineTheArgumentIsEmpty) {
  ASSERT_TRUE(api.CeCreateProcess(u"\\lmv_agent.exe", nullptr, nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr,
                                  nullptr));
  EXPECT_EQ(Output(), "argc=2\nargv1=\nroot=" + root.string() + "\n");
}

TEST_F(ProcessCallsTest, RefusesWhatCannotBeStarted) {
  const struct {
    const char16_t* program;
    // 2 is a missing file in an existing folder, 3 a missing folder, 5 the root itself or a path
    // that climbs out of it, 193 a file that is no program.
    uint32_t error;
  } cases[] = {
      {u"\\missing.exe", 2}, {u"\\Windows\\missing.exe", 3}, {u"\\", 5}, {u"\\..\\lmv_agent.exe", 5},
      {u"\\data.txt", 193},
  };
  rapitest::WriteHostFile(root / "data.txt", "not a program");
  // With the execute bits set, the refusal has to come from the content and not from the
  // permissions.
  chmod((root / "data.txt").c_str(), 0755);
  for (const auto& c : cases) {
    EXPECT_FALSE(api.CeCreateProcess(c.program, u"x", nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(api.CeGetLastError(), c.error);
  }
}

} // namespace
