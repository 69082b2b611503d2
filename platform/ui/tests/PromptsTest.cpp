/*
 * Tests that ScriptedPrompts takes over as the current prompts, answers in order, and gives way
 * again when destroyed. Questions are asked through CurrentPrompts, as a caller elsewhere would
 * ask them, and the recorded requests are then read from the script object.
 */
#include <gtest/gtest.h>

#include "platform/ui/DialogResults.h"
#include "platform/ui/QtPrompts.h"
#include "platform/ui/ScriptedPrompts.h"

namespace platform::ui {
namespace {

TEST(PromptsTest, ScriptedAnswersInOrderRecordKeysAndRestoreQtPrompts) {
  {
    ScriptedPrompts script;
    script.AnswerMessageBox(kIdNo);
    script.AnswerMessageBox(kIdYes);
    script.SetDefaultMessageAnswer(kIdOk);
    script.AnswerFile(QString("/tmp/a.lmf"));
    EXPECT_EQ(&CurrentPrompts(), &script);

    MessageBoxRequest question{"MB_CAP_LMV", "MB_TEXT_Q_INSTEND", "Caption", "Text", kMbYesNo | kMbIconQuestion};
    EXPECT_EQ(CurrentPrompts().ShowMessageBox(nullptr, question), kIdNo);
    EXPECT_EQ(CurrentPrompts().ShowMessageBox(nullptr, question), kIdYes);
    // Both queued answers are used up by now, so the third box gets the default.
    EXPECT_EQ(CurrentPrompts().ShowMessageBox(nullptr, {"MB_CAP_ERROR", "MB_TEXT_NOSPACE", "", "", kMbOk}), kIdOk);
    ASSERT_EQ(script.messageBoxes.size(), 3u);
    EXPECT_EQ(script.messageBoxes[0].captionKey, "MB_CAP_LMV");
    EXPECT_EQ(script.messageBoxes[2].textKey, "MB_TEXT_NOSPACE");

    FileDialogRequest save;
    save.save = true;
    save.captionKey = "DLG_FAV_EXPORT";
    EXPECT_EQ(CurrentPrompts().ChooseFile(nullptr, save), QString("/tmp/a.lmf"));
    // The single file answer is spent; the question counts as cancelled but is still recorded.
    EXPECT_EQ(CurrentPrompts().ChooseFile(nullptr, save), std::nullopt);
    EXPECT_EQ(CurrentPrompts().ChooseFolder(nullptr, {"K", "", ""}), std::nullopt);
    EXPECT_EQ(script.fileDialogs.size(), 2u);
    EXPECT_EQ(script.folderDialogs.size(), 1u);
  }
  // The script's destructor ran at the end of the block and put the earlier prompts back.
  EXPECT_NE(dynamic_cast<QtPrompts*>(&CurrentPrompts()), nullptr);
}

} // namespace
} // namespace platform::ui
