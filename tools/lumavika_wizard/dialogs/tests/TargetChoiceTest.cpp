// The target choice with its real pieces: card folders from LMV_CARD_ROOTS,
// and the emulated handheld whose storages the real agent reports.
#include <algorithm>
#include <functional>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>

#include "platform/rapi/EmulatorControl.h"
#include "platform/rapi/StorageSpace.h"
#include "tools/lumavika_wizard/dialogs/ConnDevSplashDlg.h"
#include "tools/lumavika_wizard/dialogs/DlgInstStep1.h"
#include "tools/lumavika_wizard/dialogs/DlgInstStep2.h"
#include "tools/lumavika_wizard/dialogs/InstallWizard.h"
#include "tools/lumavika_wizard/dialogs/tests/DialogDriver.h"
#include "tools/lumavika_wizard/dialogs/tests/DialogsFixture.h"

namespace {

using platform::ui::DialogBase;

// A 64-bit constant, so products such as 40 * kMiB are worked out in 64 bits too.
constexpr uint64_t kMiB = 1024 * 1024;

// What step 2 showed when the script looked at it.
struct Step2Seen {
  // Stays false when step 2 never came up. The tests assert it before they read the rest, so that
  // the defaults below are not taken for what a dialog showed.
  bool seen = false;
  QStringList items;
  QString selected;
  // The record index that the chosen row carries as its item data, which need not be the row
  // number; -1 while no row is chosen.
  int selectedIndex = -1;
  QString label;
  std::vector<uint64_t> free;  // of the listed records, in listing order
};

// Copies everything out by value, because the tests compare it only after the wizard has returned,
// when the step must no longer be touched.
Step2Seen Look(DlgInstStep2& step) {
  Step2Seen seen;
  seen.seen = true;
  auto* list = step.ControlAs<QComboBox>(DlgInstStep2::kIdStorageList);
  for (int row = 0; row < list->count(); ++row) seen.items << list->itemText(row);
  seen.selected = list->currentText();
  // Without the test for a current row an empty list would give 0, since an invalid QVariant
  // converts to 0, and that would look like a choice of the first record.
  seen.selectedIndex = list->currentIndex() >= 0 ? list->currentData().toInt() : -1;
  seen.label = step.ControlText(DlgInstStep2::kIdSizeLabel);
  // Card records go in first, so position i in free is card record i. The card test relies on this
  // when it compares a position in free with selectedIndex.
  for (const auto& card : step.CardStorages()) seen.free.push_back(card.free);
  for (const auto& point : step.DeviceStorages()) seen.free.push_back(point.free);
  return seen;
}

// Only moves the radio mark, which also takes it off the card, as the two exclude each other. The
// script still has to press Next for the choice to take effect.
void ChooseDevice(DialogBase& step1) {
  step1.ControlAs<QRadioButton>(DlgInstStep1::kIdDeviceRadio)->setChecked(true);
}

// Runs the target choice for the handheld with the size required; step 2 is
// looked at before its Next is pressed. The choice's result.
int ChooseOnHandheld(uint64_t required, const std::function<void(DlgInstStep2&)>& atStep2) {
  // The driver has to exist before RunInstallWizard is called: that call returns only when the
  // dialogs have ended, so the script acts from within it. A dialog that is neither of the two
  // steps is left alone.
  DialogDriver driver([&](DialogBase& up) {
    if (dynamic_cast<DlgInstStep1*>(&up) != nullptr) {
      ChooseDevice(up);
      DialogDriver::Click(up, DlgInstStep1::kIdNext);
    } else if (auto* step2 = dynamic_cast<DlgInstStep2*>(&up)) {
      atStep2(*step2);
      DialogDriver::Click(up, DlgInstStep2::kIdNext);
    }
  });
  return RunInstallWizard(false, required);
}

// The free bytes the handheld's own storage has now, as the emulated
// handheld works them out for any program that asks.
uint64_t MainStorageFreeBytes(const std::string& deviceRoot) {
  std::vector<std::string> warnings;
  const auto control = platform::rapi::ReadEmulatorControl(deviceRoot, warnings);
  const auto space = platform::rapi::GetStorageSpace(deviceRoot, control, platform::rapi::kMainStorage);
  // A storage that cannot be read counts as 0 bytes, which the caller rejects with its own
  // assertion before it compares any size text.
  return space ? space->freeBytes : 0;
}

// Bytes as megabytes with two decimals, in the language's way.
QString MegabytesIn(uint64_t bytes, int language) {
  // QString::number writes a point whatever the locale, so German needs the replacement. 1572864
  // bytes are 1.5 megabytes: "1.50 MB" for 1033 and "1,50 MB" for 1031.
  QString text = QString::number(static_cast<double>(bytes) / kMiB, 'f', 2);
  if (language == 1031) text.replace('.', ',');
  return text + " MB";
}

using TargetChoiceTest = DialogsFixture;

// The script only records what it sees in local variables and presses Next; the checks follow once
// the wizard has returned. The whole run is repeated for both languages, as the size texts depend
// on them.
TEST_F(TargetChoiceTest, TheCardListsTheCardFoldersWithTheirSpaceAndStoresTheChoice) {
  MakeCards({"card_a", "card_b"});
  for (int language : {1033, 1031}) {
    UseLanguage(language);
    const std::string tag = LanguageTag(language);
    // Empties the selection left by the previous language, so that the check of the chosen root at
    // the end can only be met by this run.
    SelectLogicalDrive(LogicalDrive());
    bool step1Checked = false;
    Step2Seen seen;
    DialogDriver driver([&](DialogBase& up) {
      if (auto* step1 = dynamic_cast<DlgInstStep1*>(&up)) {
        step1Checked = step1->ControlAs<QRadioButton>(DlgInstStep1::kIdCardRadio)->isChecked() &&
                       step1->Control(DlgInstStep1::kIdBack)->isHidden() &&
                       step1->Control(DlgInstStep1::kIdDeviceRadio)->isEnabled() &&
                       step1->Control(DlgInstStep1::kIdActiveSyncNote)->isHidden() &&
                       step1->windowTitle() == "Lumavika Wizard";
        Screenshot(*step1, "target_step1_" + tag);
        DialogDriver::Click(up, DlgInstStep1::kIdNext);
      } else if (auto* step2 = dynamic_cast<DlgInstStep2*>(&up)) {
        seen = Look(*step2);
        Screenshot(*step2, "target_step2_card_" + tag);
        DialogDriver::Click(up, DlgInstStep2::kIdNext);
      }
    });
    EXPECT_EQ(RunInstallWizard(true, 0), kTargetChosen);
    EXPECT_FALSE(platform::ui::IsQuitPosted());
    EXPECT_TRUE(step1Checked) << tag;
    ASSERT_TRUE(seen.seen);
    // Has to be an assertion that stops the test, because items[0] is read further down.
    ASSERT_EQ(seen.items.size(), 2);
    // Sizes with the decimal separator of the wizard's language.
    const QString separator = language == 1031 ? "," : "\\.";
    // The temporary path is escaped since it may hold characters with a meaning in a pattern, such
    // as a point. A matching row in English looks like "<temp>/card_a/ (1234.56 MB)", with exactly
    // two decimals.
    const QRegularExpression cardItem("^" + QRegularExpression::escape(QString::fromStdString(temp.Path())) +
                                      "/card_[ab]/ \\(\\d+" + separator + "\\d\\d MB\\)$");
    for (const QString& item : seen.items) EXPECT_TRUE(cardItem.match(item).hasMatch()) << item.toStdString();
    EXPECT_TRUE(seen.items[0].contains("card_a/"));  // sorted by text
    // No size required: the most free space, the later drive on a tie.
    const auto most = std::max_element(seen.free.rbegin(), seen.free.rend());
    // max_element keeps the first of equal values, and running backwards makes that the last
    // drive. With two equal cards, most is rbegin, rend - most is 2 and the expected index is 1;
    // if only the first card has the most, the distance is 1 and the index 0.
    EXPECT_EQ(seen.selectedIndex, static_cast<int>(seen.free.rend() - most) - 1);
    EXPECT_EQ(seen.label, Text("DLG_IS2_ENOUGHSPACE"));
    EXPECT_FALSE(TargetIsDevice);
    // The " (" after the root makes the comparison cover the whole path, so a root that is merely
    // the beginning of the listed one does not pass.
    EXPECT_TRUE(seen.selected.startsWith(QString::fromUtf8(SelectedLogicalDrive.root.c_str()) + " ("));
  }
}

// Runs the choice five times against one emulated handheld with its own storage and two cards,
// varying the size required. Besides the preselected storage it checks the side effect of
// choosing: the variables file becomes writable on the chosen storage and stays read-only
// otherwise.
TEST_F(TargetChoiceTest, TheHandheldListsTheStoragesTheAgentReports) {
  std::filesystem::create_directories(DeviceRoot() + "/Storage Card");
  std::filesystem::create_directories(DeviceRoot() + "/SD Card");
  Control("Capacity=32M\nCards=Storage Card:64M, SD Card:16M\n");
  // The navigation program's variables file, read-only as the copy leaves
  // files on the handheld: choosing its storage makes it writable again.
  const std::string variables = DeviceRoot() + "/Storage Card/Lumavika/lmvvars.bin";
  std::filesystem::create_directories(DeviceRoot() + "/Storage Card/Lumavika");
  // The temporary stream is closed at the end of this statement, so the content is written before
  // the write permission is taken away.
  std::ofstream(variables) << "vars";
  std::filesystem::permissions(variables, std::filesystem::perms::owner_write, std::filesystem::perm_options::remove);
  // Looks at the permission bit instead of trying to open the file, since a privileged user may
  // open a read-only file for writing all the same.
  auto writable = [&] {
    return (std::filesystem::status(variables).permissions() & std::filesystem::perms::owner_write) !=
           std::filesystem::perms::none;
  };
  // A null label stands for a run without a required size, where the step shows its general text;
  // otherwise label is the size that follows the "required" text.
  struct Case { int language; uint64_t required; const char* chosen; const char* label; };
  // For 10 MB all three storages would do and the handheld's own comes first, although the card
  // has more. For 20 MB the 16 MB card is too small, but the own storage still has enough of its
  // 32 MB. For 40 MB only the 64 MB card is left.
  const Case cases[] = {
      {1033, 0, "\\Storage Card\\", nullptr},         // the most free space
      {1031, 0, "\\Storage Card\\", nullptr},
      {1033, 10 * kMiB, "\\", " 10.00 MB"},           // the first in the agent's order with enough
      {1033, 20 * kMiB, "\\", " 20.00 MB"},
      {1033, 40 * kMiB, "\\Storage Card\\", " 40.00 MB"},
  };
  for (const Case& c : cases) {
    UseLanguage(c.language);
    const std::string tag = LanguageTag(c.language);
    // Set back before each case, so that the later check shows that this run switched the target
    // to the handheld.
    TargetIsDevice = false;
    Step2Seen seen;
    EXPECT_EQ(ChooseOnHandheld(c.required,
                               [&](DlgInstStep2& step2) {
                                 seen = Look(step2);
                                 if (c.required == 0) Screenshot(step2, "target_step2_handheld_" + tag);
                               }),
              kTargetChosen)
        << c.required;
    ASSERT_TRUE(seen.seen);
    ASSERT_EQ(seen.items.size(), 3);
    // Only the beginning is compared, as the free space of the handheld's own storage also depends
    // on what the agent takes up there.
    EXPECT_TRUE(seen.items[0].startsWith(" \\ (")) << seen.items[0].toStdString();
    // The cards are as good as empty, so their free space reads as their full capacity; the four
    // bytes of the variables file would vanish in the rounding to two decimals.
    const char* const sd = c.language == 1031 ? " \\SD Card\\ (16,00 MB)" : " \\SD Card\\ (16.00 MB)";
    const char* const card = c.language == 1031 ? " \\Storage Card\\ (64,00 MB)" : " \\Storage Card\\ (64.00 MB)";
    EXPECT_EQ(seen.items[1], sd);
    EXPECT_EQ(seen.items[2], card);
    EXPECT_TRUE(TargetIsDevice);
    EXPECT_EQ(std::string(SelectedMountPoint.name.c_str()), c.chosen) << c.required;
    EXPECT_EQ(writable(), std::string(c.chosen) == "\\Storage Card\\") << c.required;  // only the chosen storage
    // Takes the permission away again, or a case that chooses another storage would find the file
    // writable from the case before.
    std::filesystem::permissions(variables, std::filesystem::perms::owner_write, std::filesystem::perm_options::remove);
    if (c.label == nullptr) {
      EXPECT_EQ(seen.label, Text("DLG_IS2_ENOUGHSPACE"));
    } else {
      EXPECT_EQ(seen.label, Text("DLG_IS2_REQSPACE") + c.label);
    }
  }
  EXPECT_TRUE(prompts.messageBoxes.empty());
}

// The demo's handheld: its own storage without a configured capacity and a
// 256 MB card. The handheld's own memory is that of a handheld, never the
// host's disk, so with no size required the card is pre-selected; sizes read
// in the wizard's language.
TEST_F(TargetChoiceTest, TheDemosHandheldPreselectsItsCard) {
  std::filesystem::create_directories(DeviceRoot() + "/Storage Card");
  Control("[Emulator]\nCards=Storage Card:256M\n");
  for (int language : {1033, 1031}) {
    UseLanguage(language);
    const std::string tag = LanguageTag(language);
    Step2Seen seen;
    uint64_t ownFree = 0;
    EXPECT_EQ(ChooseOnHandheld(0,
                               [&](DlgInstStep2& step2) {
                                 seen = Look(step2);
                                 // Measured while step 2 is up, so that it describes the same
                                 // state of the storage as the size in the list.
                                 ownFree = MainStorageFreeBytes(DeviceRoot());
                                 Screenshot(step2, "target_step2_demo_handheld_" + tag);
                               }),
              kTargetChosen);
    ASSERT_TRUE(seen.seen);
    ASSERT_EQ(seen.items.size(), 2);
    // The handheld's own storage holds the agent (whose size depends on the
    // build): what is left of its 64 MB, as the storage itself reports it.
    ASSERT_GT(ownFree, 0u);
    EXPECT_LT(ownFree, platform::rapi::kDefaultMainCapacity);
    EXPECT_EQ(seen.items[0].toStdString(), (" \\ (" + MegabytesIn(ownFree, language) + ")").toStdString());
    EXPECT_EQ(seen.items[1], language == 1031 ? " \\Storage Card\\ (256,00 MB)" : " \\Storage Card\\ (256.00 MB)");
    // The card's 256 MB are more than the own storage can have free out of 64 MB, so the second
    // row must be the preselected one.
    EXPECT_EQ(seen.selected, seen.items[1]);
    EXPECT_EQ(std::string(SelectedMountPoint.name.c_str()), "\\Storage Card\\");
  }
  // A size required shows in the language's way too.
  UseLanguage(1031);
  QString label;
  // 100 MB are more than the own storage holds at all, so only the card can meet them and the
  // choice succeeds. The label is copied out while the step is still there.
  EXPECT_EQ(ChooseOnHandheld(100 * kMiB,
                             [&](DlgInstStep2& step2) { label = step2.ControlText(DlgInstStep2::kIdSizeLabel); }),
            kTargetChosen);
  EXPECT_EQ(label, Text("DLG_IS2_REQSPACE") + " 100,00 MB");
}

// Each case presses Next in a step 2 that cannot accept it, checks that the step is still running
// after the message, and leaves with Escape. So the wizard's result is a cancelled choice, and
// nothing may have been stored on the way.
TEST_F(TargetChoiceTest, TooLittleSpaceAndNoStorageGiveTheirMessagesAndTheStepStays) {
  std::filesystem::create_directories(DeviceRoot() + "/Storage Card");
  MakeCards({"card"});
  const char* const kTwoStorages = "Capacity=8M\nCards=Storage Card:16M\n";
  // The agent's answer cannot be read: the handheld reports no storage.
  const char* const kNoAnswer = "FailOpen=\\lmv_agent_output.dta\n";
  // The items field is the number of rows expected in the storage list; label is null where no
  // size is required, as in the handheld test.
  struct Case {
    bool device;
    const char* control;
    bool noCard;
    uint64_t required;
    const char* text;
    const char* label;
    int items;
  };
  // 32 MB fit neither the 8 MB storage nor the 16 MB card. In the third case 2^60 bytes divided by
  // 2^20 give 2^40, the 1099511627776 of the label. An empty list leads to different messages: the
  // handheld reports too little space, the card choice reports no storage.
  const Case cases[] = {
      {true, kTwoStorages, false, 32 * kMiB, "MB_TEXT_NOSPACE", " 32.00 MB", 2},
      {true, kNoAnswer, false, 0, "MB_TEXT_NOSPACE", nullptr, 0},
      {false, "", false, uint64_t{1} << 60, "MB_TEXT_NOSPACE", " 1099511627776.00 MB", 1},  // above 4 GiB, in full
      {false, "", true, 0, "MB_TEXT_NOSTORAGE", nullptr, 0},
  };
  for (const Case& c : cases) {
    Control(c.control);
    if (c.noCard) {
      // The changed variable stays in force for the rest of the loop, so this case has to remain
      // the last one.
      env.Set("LMV_CARD_ROOTS", "");
      if (!ListCardDrives().empty()) GTEST_SKIP() << "this machine has a removable drive";
    }
    // Exactly one message box is expected per case, so those of earlier cases must not be counted.
    prompts.messageBoxes.clear();
    TargetIsDevice = false;
    SelectLogicalDrive(LogicalDrive());
    bool stayedAfterMessage = false;
    QString label;
    // Starts at -1 because some cases expect 0 rows; a step 2 that never appeared would otherwise
    // pass for an empty list.
    int items = -1;
    DialogDriver driver([&](DialogBase& up) {
      if (dynamic_cast<DlgInstStep1*>(&up) != nullptr) {
        if (c.device) ChooseDevice(up);
        DialogDriver::Click(up, DlgInstStep1::kIdNext);
      } else if (dynamic_cast<DlgInstStep2*>(&up) != nullptr) {
        label = up.ControlText(DlgInstStep2::kIdSizeLabel);
        items = up.ControlAs<QComboBox>(DlgInstStep2::kIdStorageList)->count();
        // Pressed directly, so that the message has come and gone when the next line looks at
        // whether the step is still running.
        up.ControlAs<QPushButton>(DlgInstStep2::kIdNext)->click();  // the message box answers at once
        stayedAfterMessage = up.IsRunningModal() && !up.IsEnded();
        DialogDriver::Press(up, Qt::Key_Escape);
      }
    });
    EXPECT_EQ(RunInstallWizard(false, c.required), kTargetChoiceCancelled) << c.text;
    EXPECT_TRUE(stayedAfterMessage) << c.text;
    EXPECT_EQ(items, c.items) << c.text;
    ASSERT_EQ(prompts.messageBoxes.size(), 1u) << c.text;
    EXPECT_EQ(prompts.messageBoxes[0].captionKey, "MB_CAP_ERROR");
    EXPECT_EQ(prompts.messageBoxes[0].textKey, c.text);
    EXPECT_EQ(prompts.messageBoxes[0].style, platform::ui::kMbOk | platform::ui::kMbIconError);
    EXPECT_EQ(label, c.label ? Text("DLG_IS2_REQSPACE") + c.label : Text("DLG_IS2_ENOUGHSPACE"));
    // Nothing was chosen, so the target kind is as it was.
    EXPECT_FALSE(TargetIsDevice) << c.text;
    EXPECT_TRUE(SelectedLogicalDrive.root.IsEmpty());
    EXPECT_FALSE(platform::ui::IsQuitPosted());  // not asked to end the wizard
  }
}

// With the handheld detached and the question answered with No, the wizard shows step 1 a second
// time with the handheld still marked. Escape there must leave the target kind as it was before.
TEST_F(TargetChoiceTest, AnUnreachableHandheldAsksThenGoesBackToStep1AndACancelKeepsTheTargetKind) {
  Control("Attached=0\n");
  prompts.AnswerMessageBox(platform::ui::kIdNo);
  int step1Shown = 0;
  bool deviceStillChecked = false;
  DialogDriver driver([&](DialogBase& up) {
    // Only step 1 is scripted, and its two appearances are told apart by the counter.
    if (dynamic_cast<DlgInstStep1*>(&up) == nullptr) return;
    if (++step1Shown == 1) {
      ChooseDevice(up);
      DialogDriver::Click(up, DlgInstStep1::kIdNext);
    } else {
      deviceStillChecked = up.ControlAs<QRadioButton>(DlgInstStep1::kIdDeviceRadio)->isChecked();
      DialogDriver::Press(up, Qt::Key_Escape);
    }
  });
  EXPECT_EQ(RunInstallWizard(false, 0), kTargetChoiceCancelled);
  EXPECT_EQ(step1Shown, 2);
  EXPECT_TRUE(deviceStillChecked);
  EXPECT_FALSE(TargetIsDevice);  // the handheld was never chosen whole
  ASSERT_EQ(prompts.messageBoxes.size(), 1u);
  EXPECT_EQ(prompts.messageBoxes[0].captionKey, "MB_CAP_ERRCONNDEV");
  EXPECT_EQ(prompts.messageBoxes[0].textKey, "MB_TEXT_ERRCONNDEV");
  EXPECT_EQ(prompts.messageBoxes[0].style, platform::ui::kMbYesNo | platform::ui::kMbIconQuestion);
  EXPECT_EQ(prompts.messageBoxes[0].text, Text("MB_TEXT_ERRCONNDEV"));
}

// Goes through the wizard by keyboard alone: step 1, step 2 with Refresh and then Back, step 1
// again, and a second step 2 with Next. Return has to act on the focused button rather than on
// Next each time.
TEST_F(TargetChoiceTest, TabAndReturnThroughBothStepsActOnTheFocusedButton) {
  MakeCards({"card_a", "card_b"});
  // Moves the focus with Tab until it is on that control (at most a round).
  auto tabTo = [](DialogBase& d, int id) {
    // The limit of 12 keeps the loop from running forever when the control cannot be reached by
    // Tab; the result is then false and the test fails. No key is sent if the focus is there
    // already.
    for (int i = 0; i < 12 && d.focusWidget() != d.Control(id); ++i) DialogDriver::Press(d, Qt::Key_Tab);
    return d.focusWidget() == d.Control(id);
  };
  int step2Shown = 0;
  bool reachedNext1 = false;
  bool reachedRefresh = false;
  bool reachedBack = false;
  bool reachedNext2 = false;
  bool stayedAfterRefresh = false;
  DialogDriver driver([&](DialogBase& up) {
    if (dynamic_cast<DlgInstStep1*>(&up) != nullptr) {
      // Set on both visits to step 1, so the check at the end sees the second one; a failed first
      // visit would still show in the steps that follow.
      reachedNext1 = tabTo(up, DlgInstStep1::kIdNext);
      DialogDriver::Press(up, Qt::Key_Return);
    } else if (dynamic_cast<DlgInstStep2*>(&up) != nullptr) {
      if (++step2Shown == 1) {
        reachedRefresh = tabTo(up, DlgInstStep2::kIdRefresh);
        DialogDriver::Press(up, Qt::Key_Return);  // refreshes; the step stays
        // Two rows show that refreshing filled the list anew, neither emptying it nor adding the
        // cards a second time.
        stayedAfterRefresh = up.IsRunningModal() && !up.IsEnded() &&
                             up.ControlAs<QComboBox>(DlgInstStep2::kIdStorageList)->count() == 2;
        reachedBack = tabTo(up, DlgInstStep2::kIdBack);
        DialogDriver::Press(up, Qt::Key_Return);  // back to step 1, which Returns to a new step 2
      } else {
        reachedNext2 = tabTo(up, DlgInstStep2::kIdNext);
        DialogDriver::Press(up, Qt::Key_Return);
      }
    }
  });
  EXPECT_EQ(RunInstallWizard(true, 0), kTargetChosen);
  EXPECT_TRUE(reachedNext1 && reachedRefresh && reachedBack && reachedNext2);
  EXPECT_TRUE(stayedAfterRefresh);
  EXPECT_EQ(step2Shown, 2);
  EXPECT_FALSE(SelectedLogicalDrive.root.IsEmpty());
}

// The focus is put on a control that is no button, the radio button in step 1 and the list in step
// 2, so Return has no focused push button to act on and must count as Next.
TEST_F(TargetChoiceTest, ReturnWithNoButtonFocusedIsNextInBothSteps) {
  MakeCards({"card"});
  DialogDriver driver([&](DialogBase& up) {
    if (dynamic_cast<DlgInstStep1*>(&up) != nullptr) {
      up.Control(DlgInstStep1::kIdCardRadio)->setFocus();
    } else {
      up.Control(DlgInstStep2::kIdStorageList)->setFocus();
    }
    DialogDriver::Press(up, Qt::Key_Return);
  });
  EXPECT_EQ(RunInstallWizard(true, 0), kTargetChosen);
  // The one card folder was stored, with a final slash added to its path.
  EXPECT_TRUE(SelectedLogicalDrive.root.c_str() == std::string(temp / "card") + "/");
}

// Points the library variable at a file that does not exist and loads again, so that step 1 comes
// up without the remote API. The script reads the controls while the step is visible and then
// cancels.
TEST_F(TargetChoiceTest, WithoutTheRemoteApiOnlyTheCardCanBeChosenAndTheNoteShows) {
  bool deviceDisabled = false;
  bool noteShown = false;
  QString note;
  DialogDriver driver([&](DialogBase& up) {
    deviceDisabled = !up.Control(DlgInstStep1::kIdDeviceRadio)->isEnabled();
    noteShown = up.Control(DlgInstStep1::kIdActiveSyncNote)->isVisible();
    note = up.ControlText(DlgInstStep1::kIdActiveSyncNote);
    Screenshot(up, "target_step1_no_activesync_en");
    DialogDriver::Press(up, Qt::Key_Escape);
  });
  {
    // Lives only in this block, so that the changed variable ends with it.
    lmv::testing::EnvironmentGuard noLibrary;
    noLibrary.Set("LMV_RAPI_LIBRARY", (temp / "missing/librapi.so").c_str());
    LoadRapi();
    ASSERT_FALSE(IsRapiLoaded());
    EXPECT_EQ(RunInstallWizard(false, 0), kTargetChoiceCancelled);
  }
  // Loads again now that the guard is gone and the variable has its former value. Without this the
  // tests that run later in the same process would have no remote API.
  LoadRapi();
  ASSERT_TRUE(IsRapiLoaded());
  EXPECT_TRUE(deviceDisabled);
  EXPECT_TRUE(noteShown);
  EXPECT_EQ(note, Text("DLG_IS1_AS_REQ"));
}

TEST_F(TargetChoiceTest, TheConnectionSplashInBothLanguages) {
  for (int language : {1033, 1031}) {
    UseLanguage(language);
    ConnDevSplashDlg splash;
    ASSERT_TRUE(splash.CreateModeless());
    EXPECT_EQ(splash.ControlText(ConnDevSplashDlg::kIdText), Text("SPLASH_CONNDEV_1"));
    // isHidden tells whether the button itself was hidden, whereas isVisible would also be false
    // merely because the splash is not on the screen yet.
    EXPECT_TRUE(splash.Control(ConnDevSplashDlg::kIdButton)->isHidden());
    EXPECT_FALSE(splash.Control(ConnDevSplashDlg::kIdButton)->isEnabled());
    splash.show();
    Screenshot(splash, std::string("connect_splash_") + LanguageTag(language));
  }
}

} // namespace
