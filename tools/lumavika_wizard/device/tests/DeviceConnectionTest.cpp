/*
 * Tests how EnsureDeviceConnection alternates between connection attempts and questions to the
 * user. A scripted prompt supplies the answers and can change the simulated handheld's state
 * between attempts, while a recording window service notes the cursor changes. Both are installed
 * globally for each test and removed after it.
 */
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tools/lumavika_wizard/device/DeviceConnection.h"
#include "tools/lumavika_wizard/device/WindowServices.h"
#include "tools/lumavika_wizard/device/tests/DeviceFixture.h"

namespace {

// Answers the connection question from a script and records what was asked.
class ScriptedPrompt : public DevicePrompt {
public:
  int Ask(const char* textKey, const char* captionKey, uint32_t style) override {
    questions.push_back(std::string(textKey) + "|" + captionKey + "|" + std::to_string(style));
    // The question is already recorded, so its index selects the matching action and answer.
    const size_t i = questions.size() - 1;
    if (i < onAsk.size() && onAsk[i]) {
      // The action runs before the answer is returned, so the next connection attempt already sees
      // the changed handheld.
      onAsk[i]();
    }
    // Questions beyond the script get No, which keeps a retry loop from running on without end.
    return i < answers.size() ? answers[i] : kAnswerNo;
  }
  std::vector<int> answers;
  std::vector<std::function<void()>> onAsk;
  std::vector<std::string> questions;
};

class RecordingWindows : public WindowServices {
public:
  void SetCursor(CursorShape shape) override { cursors.push_back(shape); }
  void PumpMessages() override {}
  void CenterOnDesktop(QWidget*) override {}
  std::vector<CursorShape> cursors;
};

class DeviceConnectionTest : public DeviceFixture {
protected:
  void SetUp() override {
    DeviceFixture::SetUp();
    SetDevicePrompt(&prompt);
    SetWindowServices(&windows);
  }
  void TearDown() override {
    // The globals hold plain pointers to this fixture's members, so they are cleared before the
    // members are destroyed.
    SetDevicePrompt(nullptr);
    SetWindowServices(nullptr);
    // One test sets this global flag; resetting it here keeps the cursor expectations of later
    // tests valid.
    KeepBusyCursor = false;
    DeviceFixture::TearDown();
  }
  std::string Question() const { return "MB_TEXT_ERRCONNDEV|MB_CAP_ERRCONNDEV|36"; }

  ScriptedPrompt prompt;
  RecordingWindows windows;
};

TEST_F(DeviceConnectionTest, AnAttachedHandheldConnectsWithoutAQuestion) {
  EXPECT_TRUE(EnsureDeviceConnection(&connector));
  EXPECT_TRUE(connector.connected);
  EXPECT_TRUE(prompt.questions.empty());
  EXPECT_EQ(windows.cursors, (std::vector<CursorShape>{CursorShape::kBusy, CursorShape::kArrow}));
}

TEST_F(DeviceConnectionTest, YesRetriesWhileTheHandheldStaysAwayAndNoEndsAfterOneMoreAttempt) {
  Control("Attached=0\n");
  prompt.answers = {kAnswerYes, kAnswerYes, kAnswerNo};
  EXPECT_FALSE(EnsureDeviceConnection(&connector));
  EXPECT_FALSE(connector.connected);
  EXPECT_EQ(prompt.questions, (std::vector<std::string>(3, Question())));
  // Three questions still give a single busy and arrow pair, so the cursor is switched once around
  // the whole run, not per attempt.
  EXPECT_EQ(windows.cursors, (std::vector<CursorShape>{CursorShape::kBusy, CursorShape::kArrow}));
}

TEST_F(DeviceConnectionTest, AHandheldAttachedBeforeARetryConnects) {
  Control("Attached=0\n");
  prompt.answers = {kAnswerYes, kAnswerYes};
  // The first question changes nothing, so its retry fails and a second question follows;
  // attaching during that one lets the next attempt succeed.
  prompt.onAsk = {nullptr, [this] { Control("Attached=1\n"); }};
  EXPECT_TRUE(EnsureDeviceConnection(&connector));
  EXPECT_EQ(prompt.questions.size(), 2u);
}

TEST_F(DeviceConnectionTest, TheAttemptAfterNoCounts) {
  Control("Attached=0\n");
  prompt.answers = {kAnswerNo};
  // The handheld appears while the question is open, so success despite No proves that one more
  // attempt follows that answer.
  prompt.onAsk = {[this] { Control("Attached=1\n"); }};
  EXPECT_TRUE(EnsureDeviceConnection(&connector));
  EXPECT_EQ(prompt.questions.size(), 1u);
}

TEST_F(DeviceConnectionTest, AKeptBusyCursorIsLeftAlone) {
  KeepBusyCursor = true;
  Control("Attached=0\n");
  prompt.answers = {kAnswerNo};
  EXPECT_FALSE(EnsureDeviceConnection(&connector));
  // No change at all is expected, neither to busy at the start nor back to the arrow at the end.
  EXPECT_TRUE(windows.cursors.empty());
}

TEST_F(DeviceConnectionTest, WithoutAPromptTheQuestionIsAnsweredNo) {
  SetDevicePrompt(nullptr);
  Control("Attached=0\n");
  EXPECT_FALSE(EnsureDeviceConnection(&connector));
  // The scripted prompt still exists but is no longer installed, so an empty list shows it was not
  // consulted.
  EXPECT_TRUE(prompt.questions.empty());
  // A null connector must give false instead of being dereferenced.
  EXPECT_FALSE(EnsureDeviceConnection(nullptr));
}

} // namespace
