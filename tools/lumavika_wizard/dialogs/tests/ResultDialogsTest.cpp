// The check dialog and the closing result dialogs: their texts by the
// finished action, how they end, and how they look in both languages.
#include <QLabel>
#include <QPushButton>

#include "tools/lumavika_wizard/dialogs/DlgCheckInstFiles.h"
#include "tools/lumavika_wizard/dialogs/InstResultDialogs.h"
#include "tools/lumavika_wizard/dialogs/tests/DialogDriver.h"
#include "tools/lumavika_wizard/dialogs/tests/DialogsFixture.h"

namespace {

using platform::ui::DialogBase;
using ResultDialogsTest = DialogsFixture;

// Runs the four pairings of outcome and action in both languages, eight dialogs in all, each
// closed through its own button.
TEST_F(ResultDialogsTest, FailedAndSucceededTellTheFinishedActionAndCloseWithThree) {
  struct Case { bool failed; bool uninstall; const char* key; const char* name; };
  const Case cases[] = {
      {true, false, "DLG_IFAIL_1", "install_failed"},
      {true, true, "DLG_UIFAIL_1", "uninstall_failed"},
      {false, false, "TAB_ISUCC_1", "install_succeeded"},
      {false, true, "TAB_UISUCC_1", "uninstall_succeeded"},
  };
  for (int language : {1033, 1031}) {
    // Switched before the dialog is built, so its texts and the expected ones from Text() are
    // looked up in the same language.
    UseLanguage(language);
    for (const Case& c : cases) {
      std::unique_ptr<InstResultDialog> dialog;
      if (c.failed) {
        dialog = std::make_unique<InstFailedDialog>();
      } else {
        dialog = std::make_unique<InstSuccessDialog>();
      }
      // Must precede RunModal, because OnInitDialog reads the flag to choose the text.
      dialog->uninstall = c.uninstall;
      QString text;
      QString button;
      QString title;
      // The texts are read while the dialog is up and checked after it has closed. Click only
      // queues the button press, so this script finishes before the dialog ends.
      DialogDriver driver([&](DialogBase& up) {
        text = up.ControlText(InstResultDialog::kIdText);
        button = up.ControlText(InstResultDialog::kIdClose);
        title = up.windowTitle();
        Screenshot(up, std::string(c.name) + "_" + LanguageTag(language));
        DialogDriver::Click(up, InstResultDialog::kIdClose);
      });
      EXPECT_EQ(dialog->RunModal(), platform::ui::kResultDone) << c.name;
      EXPECT_EQ(text, Text(c.key)) << c.name;
      // Without this, a lookup that gave an empty string on both sides would pass the comparison
      // above.
      EXPECT_FALSE(text.isEmpty());
      EXPECT_EQ(button, Text("BTN_CLOSE"));
      EXPECT_EQ(title, "Lumavika Wizard");
    }
  }
}

// Opens the success dialog from inside the owner's modal loop, so two drivers are active at once
// and each can see both dialogs. The address comparisons make each script act on its own dialog
// alone.
TEST_F(ResultDialogsTest, AResultDialogWithAnOwnerIsItsOwnWindowOverIt) {
  DialogBase owner(platform::ui::DialogTemplate{0, 200, 120, 9, {}});
  bool overOwner = false;
  DialogDriver driver([&](DialogBase& up) {
    if (&up == &owner) {
      InstSuccessDialog success(&owner);
      DialogDriver inner([&](DialogBase& shown) {
        if (&shown != &success) return;
        overOwner = shown.isWindow() && shown.parentWidget() == &owner && shown.windowModality() == Qt::WindowModal;
        DialogDriver::Click(shown, InstResultDialog::kIdClose);
      });
      success.RunModal();
      // Ends the outer loop once the inner dialog has closed; nothing else in the test ends the
      // owner.
      owner.EndDialog(platform::ui::kResultDone);
    }
  });
  EXPECT_EQ(owner.RunModal(), platform::ui::kResultDone);
  // Stays false if the inner script never reached the success dialog, so this also proves that it
  // was shown.
  EXPECT_TRUE(overOwner);
}

TEST_F(ResultDialogsTest, TheCheckDialogEndsByItselfWithThreeOnceShown) {
  for (int language : {1033, 1031}) {
    UseLanguage(language);
    {
      // Its picture: made without running it, which would end at once.
      DlgCheckInstFiles still;
      // Creates the controls without a modal loop, so the texts can be read and the picture taken
      // before the dialog ends itself.
      ASSERT_TRUE(still.CreateModeless());
      EXPECT_EQ(still.ControlText(DlgCheckInstFiles::kIdHeading), Text("DLG_CHF_1"));
      EXPECT_EQ(still.ControlText(DlgCheckInstFiles::kIdCancel), Text("BTN_CANCEL"));
      EXPECT_EQ(still.windowTitle(), "Lumavika Wizard");
      still.show();
      Screenshot(still, std::string("check_files_") + LanguageTag(language));
    }
    DlgCheckInstFiles check;
    // No driver is running, so nothing clicks a button: RunModal returns only because the dialog
    // ends by itself.
    EXPECT_EQ(check.RunModal(), platform::ui::kResultDone);
    EXPECT_FALSE(check.isVisible());
  }
}

// Modeless again, so the dialog stays up while the button, the close box and Esc are tried in
// turn. The single check at the end covers all three.
TEST_F(ResultDialogsTest, TheCheckDialogIgnoresItsCancelAndCloseBox) {
  DlgCheckInstFiles check;
  ASSERT_TRUE(check.CreateModeless());
  check.show();
  check.ControlAs<QPushButton>(DlgCheckInstFiles::kIdCancel)->click();
  check.close();
  DialogDriver::Press(check, Qt::Key_Escape);
  EXPECT_FALSE(check.IsEnded());
}

} // namespace
