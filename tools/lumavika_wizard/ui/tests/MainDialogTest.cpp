/*
 * Runs the wizard from its arguments to its exit code, with real windows but scripted answers to
 * message boxes. A DialogDriver gets the dialogs as they come up: it passes the two steps of the
 * target choice, records the main dialog in Seen and lets the test act on it, and that act has to
 * end the dialog or the run does not return. The wizard keeps its state in globals, the
 * environment and a settings file, so the fixture sets these up before a test, and tests that
 * launch repeatedly reset the globals between runs. The last tests use the main dialog, the banner
 * image and the page collection without a full run.
 */
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QKeyEvent>
#include <QTimer>
#include <gtest/gtest.h>

#include "ostrellib/core/ProductVersion.h"
#include "platform/system/FolderLock.h"
#include "platform/ui/DialogResults.h"
#include "platform/ui/IconButton.h"
#include "platform/ui/QuitMessage.h"
#include "platform/ui/ScriptedPrompts.h"
#include "tests/support/TempFolder.h"
#include "tools/lumavika_wizard/dialogs/DlgInstStep1.h"
#include "tools/lumavika_wizard/dialogs/DlgInstStep2.h"
#include "tools/lumavika_wizard/dialogs/InstResultDialogs.h"
#include "tests/support/EnvironmentGuard.h"
#include "tools/lumavika_wizard/agentclient/SelectedStorage.h"
#include "tools/lumavika_wizard/device/PcPaths.h"
#include "tools/lumavika_wizard/pages/TabInstall.h"
#include "tools/lumavika_wizard/device/RapiBinding.h"
#include "tools/lumavika_wizard/device/RapiCalls.h"
#include "tools/lumavika_wizard/ui/DeviceLayerServices.h"
#include "tools/lumavika_wizard/dialogs/tests/DialogDriver.h"
#include "tools/lumavika_wizard/ui/LmvWizardApp.h"
#include "tools/lumavika_wizard/ui/LmvWizardDlg.h"
#include "tools/lumavika_wizard/ui/WizardArtwork.h"
#include "tools/lumavika_wizard/ui/WizardGlobals.h"

namespace {

namespace fs = std::filesystem;
using platform::ui::IconButton;
using platform::ui::ScriptedPrompts;

// LMV_SOURCE_DIR has to be set by whoever starts the tests; without it the path would begin at the
// root folder and no texts would be found.
std::string SourceLocales() { return qEnvironmentVariable("LMV_SOURCE_DIR").toStdString() + "/tools/lumavika_wizard/locales/"; }

QString ButtonText(LmvWizardDlg& dialog, int id) { return dialog.ControlAs<QPushButton>(id)->text(); }

// What the running main dialog looked like when the test acted on it.
struct Seen {
  bool found = false;
  QString title;
  QString version;
  QString installText;
  bool enabled[4] = {};
  bool visible[4] = {};
  bool installMarked = false;
};

// Seen::enabled and Seen::visible use the same index, and the tests read 0 to 3 as install,
// uninstall, favourites and tracks, so the order must stay.
constexpr int kButtons[4] = {LmvWizardDlg::kIdInstall, LmvWizardDlg::kIdUninstall, LmvWizardDlg::kIdFavorites,
                             LmvWizardDlg::kIdTracks};

class MainDialogTest : public ::testing::Test {
protected:
  void SetUp() override {
    config_ = temp_.Path();
    // Points the settings lookup at the temporary folder, so the tests neither read nor change the
    // settings of the user running them.
    qputenv("XDG_CONFIG_HOME", config_.string().c_str());
    // LC_ALL and LC_MESSAGES take precedence over LANG, so both must be gone for LANG to decide
    // the language.
    qunsetenv("LC_ALL");
    qunsetenv("LC_MESSAGES");
    qputenv("LANG", "en_US.UTF-8");
    std::filesystem::create_directories(config_ / "card");
    // Offers one card folder as a target, so that pressing Next in both steps is enough to choose
    // it.
    qputenv("LMV_CARD_ROOTS", (config_ / "card").string().c_str());
    ResetWizardGlobals();
    platform::ui::ClearQuitMessage();
    // The settings file must name the working folder before GetTempDataFolder is asked, because
    // the answer is kept. Some tests delete the settings later and still work in this folder.
    WriteLanguageSetting(nullptr);
    ResetTempDataFolderForTesting();
    GetTempDataFolder();  // kept for the test, whatever it does to the settings file
  }
  // The quit message and the kept folder outlive the fixture, while the temporary folder does not;
  // the next test must not inherit either.
  void TearDown() override {
    platform::ui::ClearQuitMessage();
    ResetTempDataFolderForTesting();
  }

  // The settings file with the language (none: the user's locale decides)
  // and the test's own working folder, so that copies of this test running
  // side by side never share one.
  void WriteLanguageSetting(const char* value) {
    fs::create_directories(config_ / "Ostrel Software");
    fs::create_directories(config_ / "work");
    // Opening the stream empties the file, so each call replaces the former settings. A null value
    // leaves the Language line out altogether, which is a different case from a line with nothing
    // after the equals sign.
    std::ofstream settings(config_ / "Ostrel Software" / "LumavikaWizard.ini");
    settings << "[LumavikaWizard]\nTempDir=" << (config_ / "work").string() << "\n";
    if (value != nullptr) settings << "Language=" << value << "\n";
  }

  // Runs the wizard with the arguments: the target choice takes the card
  // (Next in both steps), then `act` runs once the main dialog is up.
  int RunWizard(std::vector<std::u16string> arguments, std::function<void(LmvWizardDlg&)> act) {
    // The driver has to exist before Launch, since the dialogs run inside that call and nothing
    // else would operate them.
    DialogDriver driver([this, act](platform::ui::DialogBase& up) {
      if (dynamic_cast<DlgInstStep1*>(&up) != nullptr || dynamic_cast<DlgInstStep2*>(&up) != nullptr) {
        // The id from the first step is used for both steps, so Next must keep the same id in the
        // two dialogs.
        DialogDriver::Click(up, DlgInstStep1::kIdNext);
        return;
      }
      auto* dialog = dynamic_cast<LmvWizardDlg*>(&up);
      // Act runs once for each fresh Seen. A test that launches again must assign a new one first,
      // or act is skipped and nothing here closes the main dialog.
      if (dialog == nullptr || seen_.found) return;
      seen_.found = true;
      seen_.title = dialog->windowTitle();
      seen_.version = dialog->ControlText(LmvWizardDlg::kIdVersion);
      seen_.installText = ButtonText(*dialog, LmvWizardDlg::kIdInstall);
      // The state is copied now because the dialog no longer exists when the test makes its checks
      // after the run.
      for (int i = 0; i < 4; ++i) {
        seen_.enabled[i] = dialog->Control(kButtons[i])->isEnabled();
        seen_.visible[i] = dialog->Control(kButtons[i])->isVisible();
      }
      seen_.installMarked = dialog->ControlAs<IconButton>(LmvWizardDlg::kIdInstall)->HasSelectedMark();
      act(*dialog);
    });
    return Launch(arguments);
  }

  // Runs the wizard as the program does; the test's driver acts on its windows.
  int Launch(const std::vector<std::u16string>& arguments) {
    LmvWizardApp app(SourceLocales());
    // The dialogs run inside InitInstance, and false means there is no further message loop to
    // enter. When it returns, the session is over and just the exit code is left to fetch. The
    // managers are expected even after a run that ended before the main dialog.
    EXPECT_FALSE(app.InitInstance(arguments));
    EXPECT_NE(app.threadManager, nullptr);
    EXPECT_NE(app.localeManager, nullptr);
    return app.ExitInstance();
  }

  lmv::testing::TempFolder temp_;
  fs::path config_;
  Seen seen_;
};

TEST_F(MainDialogTest, InteractiveStartShowsTitleVersionAndPageButtonsThenCloseAsks) {
  ScriptedPrompts prompts;
  // Answers are used in the order they are given: the first close gets No, the second gets Yes.
  prompts.AnswerMessageBox(platform::ui::kIdNo);
  prompts.AnswerMessageBox(platform::ui::kIdYes);
  bool stillOpenAfterNo = false;
  const int exitCode = RunWizard({u"/opt/lmv/lmv_wizard"}, [&](LmvWizardDlg& dialog) {
    const QString folder = qEnvironmentVariable("LMV_BINARY_DIR") + "/screenshots";
    QDir().mkpath(folder);
    EXPECT_TRUE(dialog.grab().save(folder + "/main_dialog.png", "PNG"));
    dialog.close();  // answered No: the wizard goes on
    // This must be read between the two calls of close, as the second one ends the dialog.
    stillOpenAfterNo = dialog.IsRunningModal() && !dialog.IsEnded();
    dialog.close();  // answered Yes
  });
  // A cancelled main dialog gives exit code 1; ending it with OK gives 0, as the language test
  // shows with Enter.
  EXPECT_EQ(exitCode, 1);
  EXPECT_TRUE(stillOpenAfterNo);
  ASSERT_TRUE(seen_.found);
  EXPECT_EQ(seen_.title, "Lumavika Wizard");
  Astring version;
  ASSERT_TRUE(GetProductVersion(version));
  EXPECT_EQ(seen_.version, QString::fromUtf8(version.c_str()));
  // Without this check the comparison above would also pass if both version texts were empty.
  EXPECT_FALSE(seen_.version.isEmpty());
  EXPECT_EQ(seen_.installText, "Install");
  EXPECT_TRUE(seen_.enabled[0] && seen_.enabled[1] && seen_.enabled[2] && seen_.enabled[3]);
  EXPECT_TRUE(seen_.visible[0] && seen_.visible[1]);
  EXPECT_FALSE(seen_.visible[2] || seen_.visible[3]);  // favourites and tracks stay hidden
  EXPECT_TRUE(seen_.installMarked);
  EXPECT_EQ(WizardMode, kWizardModeInteractive);
  EXPECT_EQ(RequestedLanguage, 1033);
  ASSERT_EQ(prompts.messageBoxes.size(), 2u);
  for (const auto& box : prompts.messageBoxes) {
    EXPECT_EQ(box.captionKey, "MB_CAP_LMV");
    EXPECT_EQ(box.textKey, "MB_TEXT_Q_INSTEND");
    EXPECT_EQ(box.caption, "Lumavika Wizard");
    EXPECT_EQ(box.style, platform::ui::kMbYesNo | platform::ui::kMbIconQuestion);
  }
}

TEST_F(MainDialogTest, ThreeWrongArgumentsShowTheInvalidParameterMessageAndEnd) {
  ScriptedPrompts prompts;
  bool buttonsDisabled = false;
  // The disabled buttons can be observed just while the message is up, with the main dialog as its
  // parent; after the run the dialog is gone. A failing ASSERT leaves this callback, not the test.
  prompts.onMessageBox = [&](QWidget* parent, const platform::ui::MessageBoxRequest&) {
    auto* dialog = dynamic_cast<LmvWizardDlg*>(parent);
    ASSERT_NE(dialog, nullptr);
    buttonsDisabled = !dialog->Control(LmvWizardDlg::kIdInstall)->isEnabled() &&
                      !dialog->Control(LmvWizardDlg::kIdUninstall)->isEnabled();
  };
  // Three arguments follow the program name, but the first is "install" and not "only_install".
  // The run ends with the quit result, which gives exit code 0, unlike the 1 of a cancelled
  // dialog.
  const int exitCode = RunWizard({u"lmv_wizard", u"install", u"x", u"1031"}, [](LmvWizardDlg&) {});
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(MainDialogResult, platform::ui::kResultQuit);
  EXPECT_FALSE(seen_.found);  // the modal loop never ran
  EXPECT_TRUE(buttonsDisabled);
  // The mode is still the value set by the reset: the arguments were rejected before a mode was
  // chosen.
  EXPECT_EQ(WizardMode, -1);
  ASSERT_EQ(prompts.messageBoxes.size(), 1u);
  EXPECT_EQ(prompts.messageBoxes[0].captionKey, "MB_CAP_ERROR");
  EXPECT_EQ(prompts.messageBoxes[0].textKey, "MB_TEXT_INVPARAMCOUNT");
  EXPECT_EQ(prompts.messageBoxes[0].style, platform::ui::kMbOk | platform::ui::kMbIconError);
  EXPECT_TRUE(prompts.messageBoxes[0].text.startsWith("The Lumavika Wizard was started"));
}

// Names, sizes and times of the files in a folder.
std::vector<std::string> FolderState(const std::string& folder) {
  std::vector<std::string> state;
  // With the error code a folder that cannot be opened gives an empty list where the other
  // constructor would throw.
  std::error_code error;
  for (const auto& entry : fs::recursive_directory_iterator(folder, error)) {
    std::string line = entry.path().string();
    if (entry.is_regular_file()) {
      // Size and write time together also reveal a file that was rewritten with the same length.
      line += " " + std::to_string(entry.file_size()) + " " +
              std::to_string(entry.last_write_time().time_since_epoch().count());
    }
    state.push_back(line);
  }
  // Directory iteration has no fixed order, so two lists can be compared only after sorting.
  std::sort(state.begin(), state.end());
  return state;
}

// A wizard holds its working folder for its whole run. A second copy on
// the same folder says so in the user's language and ends cancelled (exit
// code 1) before the target choice, touching nothing.
TEST_F(MainDialogTest, ASecondCopyOnTheWorkingFolderSaysSoAndEndsTouchingNothing) {
  const std::string working = GetTempDataFolder();
  struct Case { const char* language; const char* text; };
  const Case cases[] = {{"1033", "The Lumavika Wizard is already running."}, {"1031", "läuft bereits."}};
  for (const Case& c : cases) {
    WriteLanguageSetting(c.language);
    ResetWizardGlobals();
    seen_ = Seen();
    platform::FolderLock running;  // the copy that runs already
    // The lock belongs to the FolderLock object, not to the process, so this test can play the
    // running copy while the wizard it launches is the second one. It is released at the end of
    // the loop body, ready for the next language.
    ASSERT_EQ(running.TryLock(working, kWorkingFolderLockName), platform::FolderLock::Result::kLocked);
    // The state is taken after locking, so anything the lock itself puts into the folder is in
    // both lists.
    const std::vector<std::string> before = FolderState(working);
    ScriptedPrompts prompts;
    int stepsShown = 0;
    DialogDriver driver([&](platform::ui::DialogBase& up) {
      // Counts dialogs other than the main one: the target choice must not come up at all.
      if (dynamic_cast<LmvWizardDlg*>(&up) == nullptr) ++stepsShown;
    });
    EXPECT_EQ(Launch({u"/opt/lmv/lmv_wizard"}), 1) << c.language;
    EXPECT_EQ(MainDialogResult, platform::ui::kIdCancel);
    EXPECT_EQ(stepsShown, 0);
    ASSERT_EQ(prompts.messageBoxes.size(), 1u);
    EXPECT_EQ(prompts.messageBoxes[0].captionKey, "MB_CAP_LMV");
    EXPECT_EQ(prompts.messageBoxes[0].textKey, "MB_TEXT_ALREADYRUNNING");
    EXPECT_TRUE(prompts.messageBoxes[0].text.contains(QString::fromUtf8(c.text))) << c.language;
    EXPECT_EQ(FolderState(working), before);
    // The refused copy must not have taken the lock away from its holder on the way out.
    EXPECT_TRUE(running.Held());
  }

  // The wizard that runs holds the folder until it ends.
  WriteLanguageSetting("1033");
  ResetWizardGlobals();
  seen_ = Seen();
  ScriptedPrompts prompts;
  prompts.AnswerMessageBox(platform::ui::kIdYes);
  bool heldWhileRunning = false;
  RunWizard({u"/opt/lmv/lmv_wizard"}, [&](LmvWizardDlg& dialog) {
    // A second lock object on the same folder is refused while the wizard runs. The probe goes
    // away with this callback, so it cannot disturb the check after the run.
    platform::FolderLock probe;
    heldWhileRunning =
        probe.TryLock(working, kWorkingFolderLockName) == platform::FolderLock::Result::kHeldElsewhere;
    dialog.close();  // answered yes
  });
  EXPECT_TRUE(heldWhileRunning);
  // The same call succeeds once the run is over, which shows that the wizard gave the folder back.
  platform::FolderLock after;
  EXPECT_EQ(after.TryLock(working, kWorkingFolderLockName), platform::FolderLock::Result::kLocked);
}

// Switching to the uninstall page refreshes the target's free space, which
// on a slow handheld takes a while. Meanwhile the window is shown with its
// new mode drawn, under the wait cursor: work that was waiting for the
// user-interface thread (here the test's timer) is done before the refresh.
TEST_F(MainDialogTest, SwitchingPagesShowsTheNewModeUnderTheBusyCursor) {
  ScriptedPrompts prompts;
  prompts.AnswerMessageBox(platform::ui::kIdYes);
  struct During {
    bool seen = false;
    bool busy = false;
    bool visible = false;
    bool uninstallMarked = false;
    QString action;
  } during;
  bool switching = false;
  RunWizard({u"/opt/lmv/lmv_wizard"}, [&](LmvWizardDlg& dialog) {
    switching = true;
    // The timer is queued before the click, and click returns only when the page switch is done.
    // So it can fire in between only if the switch itself lets waiting events through.
    QTimer::singleShot(0, &dialog, [&] {
      // A timer that fires later, in the ordinary event loop, must not count; during.seen then
      // stays false and the assertion after the run fails.
      if (!switching) return;
      during.seen = true;
      // Without an override cursor the pointer is null, so it is tested before the shape is read.
      during.busy = QApplication::overrideCursor() != nullptr &&
                    QApplication::overrideCursor()->shape() == Qt::WaitCursor;
      during.visible = dialog.isVisible() && dialog.InstallPage()->isVisible();
      during.uninstallMarked = dialog.ControlAs<IconButton>(LmvWizardDlg::kIdUninstall)->HasSelectedMark();
      during.action = dialog.InstallPage()->ControlText(TabInstall::kIdInstall);
    });
    dialog.ControlAs<QPushButton>(LmvWizardDlg::kIdUninstall)->click();
    switching = false;
    dialog.close();  // answered yes
  });
  ASSERT_TRUE(during.seen);
  EXPECT_TRUE(during.busy);
  EXPECT_TRUE(during.visible);
  EXPECT_TRUE(during.uninstallMarked);
  EXPECT_EQ(during.action, "Uninstall");
  // Qt keeps override cursors on a stack, so null here means that each one set was also restored.
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);  // given back afterwards
}

TEST_F(MainDialogTest, DirectInstallationTakesItsLanguageAndEnablesOnlyInstall) {
  struct Case { const char* language; int expectedLanguage; const char* installText; };
  const Case cases[] = {{"1031", 1031, "Installieren"}, {"1049", 1033, "Install"}};
  for (const Case& c : cases) {
    ResetWizardGlobals();
    seen_ = Seen();
    ScriptedPrompts prompts;
    // The fourth item is the language id. 1031 is used as given, while 1049 has no translation and
    // ends as 1033 with the English button text.
    const int exitCode = RunWizard({u"lmv_wizard", u"only_install", u"x", QString(c.language).toStdU16String()},
                                   [](LmvWizardDlg& dialog) {
                                     QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                                     // sendEvent delivers the key at once, so the dialog has
                                     // handled Escape before the callback returns.
                                     QApplication::sendEvent(&dialog, &escape);
                                   });
    EXPECT_EQ(exitCode, 1) << c.language;  // Escape cancels without asking
    EXPECT_TRUE(prompts.messageBoxes.empty()) << c.language;
    EXPECT_EQ(WizardMode, kWizardModeDirectInstall);
    EXPECT_EQ(RequestedLanguage, c.expectedLanguage);
    EXPECT_EQ(seen_.installText, c.installText);
    EXPECT_TRUE(seen_.enabled[0]);
    // In this mode the other three page buttons are disabled, whereas the interactive start leaves
    // the four enabled.
    EXPECT_FALSE(seen_.enabled[1] || seen_.enabled[2] || seen_.enabled[3]);
    EXPECT_EQ(seen_.title, "Lumavika Wizard");
  }
}

TEST_F(MainDialogTest, LanguageFromTheSettingsFileElseTheUsersLocale) {
  struct Case { const char* setting; const char* lang; int expected; const char* installText; };
  const Case cases[] = {
      {"1031", "en_US.UTF-8", 1031, "Installieren"},
      {nullptr, "de_DE.UTF-8", 1031, "Installieren"},
      {"", "de_DE.UTF-8", 1031, "Installieren"},  // an empty value counts as none
      {"1033", "de_DE.UTF-8", 1033, "Install"},
      {"abc", "de_DE.UTF-8", 1033, "Install"},    // no digits: 0, which has no texts of its own
  };
  for (const Case& c : cases) {
    ResetWizardGlobals();
    seen_ = Seen();
    // Deletes the file written by SetUp or the previous case, so a null setting really means no
    // settings file and the locale from LANG decides.
    fs::remove_all(config_ / "Ostrel Software");
    if (c.setting != nullptr) WriteLanguageSetting(c.setting);
    qputenv("LANG", c.lang);
    ScriptedPrompts prompts;
    const int exitCode = RunWizard({u"lmv_wizard"}, [](LmvWizardDlg& dialog) {
      QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
      QApplication::sendEvent(&dialog, &enter);
    });
    // Ending with OK gives 0, so this also shows that Enter is not treated as a cancel.
    EXPECT_EQ(exitCode, 0) << c.lang;  // Enter ends with OK
    EXPECT_EQ(seen_.installText, c.installText) << (c.setting ? c.setting : "none");
  }
}

TEST_F(MainDialogTest, QtsOwnButtonsSpeakTheWizardsLanguage) {
  struct Case { const char* language; const char* yes; const char* no; };
  const Case cases[] = {{"1031", "&Ja", "&Nein"}, {"1033", "&Yes", "&No"}};
  for (const Case& c : cases) {
    ResetWizardGlobals();
    seen_ = Seen();
    fs::remove_all(config_ / "Ostrel Software");
    WriteLanguageSetting(c.language);
    ScriptedPrompts prompts;
    QString yes;
    QString no;
    RunWizard({u"lmv_wizard"}, [&](LmvWizardDlg& dialog) {
      // The box is built but not shown, since its standard buttons have their texts from creation.
      // It must be made during the run, while the translations for the wizard's language are
      // installed. The & marks the shortcut letter.
      QMessageBox box(QMessageBox::Question, "c", "t", QMessageBox::Yes | QMessageBox::No, &dialog);
      yes = box.button(QMessageBox::Yes)->text();
      no = box.button(QMessageBox::No)->text();
      QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
      QApplication::sendEvent(&dialog, &escape);
    });
    EXPECT_EQ(yes, c.yes) << c.language;
    EXPECT_EQ(no, c.no) << c.language;
  }
}

TEST_F(MainDialogTest, ACancelledTargetChoiceAtStartUpEndsTheWizardAfterTheFailureDialogInDirectInstallMode) {
  struct Case { std::vector<std::u16string> arguments; bool closeBox; bool failureShown; };
  const Case cases[] = {
      {{u"lmv_wizard", u"only_install", u"x", u"1033"}, false, true},
      {{u"lmv_wizard", u"only_install", u"x", u"1033"}, true, true},
      {{u"lmv_wizard"}, false, false},
      {{u"lmv_wizard"}, true, false},
  };
  for (const Case& c : cases) {
    ResetWizardGlobals();
    platform::ui::ClearQuitMessage();
    ScriptedPrompts prompts;
    // The answer is queued for the Escape cases too, where nothing asks for it; the count of
    // message boxes below tells the two ways of cancelling apart.
    prompts.AnswerMessageBox(platform::ui::kIdYes);  // the close box's question
    QString failureText;
    bool mainShown = false;
    DialogDriver driver([&](platform::ui::DialogBase& up) {
      if (dynamic_cast<DlgInstStep1*>(&up) != nullptr) {
        if (c.closeBox) {
          // Close goes through the question answered with Yes above, Escape goes straight to the
          // cancel; both must lead to the same result.
          up.close();
        } else {
          DialogDriver::Press(up, Qt::Key_Escape);
        }
      } else if (dynamic_cast<InstFailedDialog*>(&up) != nullptr) {
        // The text is read before the click closes the dialog. It stays empty in interactive mode,
        // where no failure dialog is expected.
        failureText = up.ControlText(InstFailedDialog::kIdText);
        DialogDriver::Click(up, InstFailedDialog::kIdClose);
      } else if (dynamic_cast<LmvWizardDlg*>(&up) != nullptr) {
        // Should the main dialog come up against expectation, Escape ends it, so the test fails at
        // the check below and does not hang.
        mainShown = true;
        DialogDriver::Press(up, Qt::Key_Escape);
      }
    });
    // A cancelled target choice counts as quit and gives 0, while cancelling the main dialog
    // itself gives 1.
    EXPECT_EQ(Launch(c.arguments), 0);
    EXPECT_EQ(MainDialogResult, platform::ui::kResultQuit);
    EXPECT_FALSE(mainShown);
    EXPECT_EQ(failureText, c.failureShown ? QString("The installation could not be completed.") : QString());
    // The close box asks first during the start-up choice; Escape does not.
    EXPECT_EQ(prompts.messageBoxes.size(), c.closeBox ? 1u : 0u);
    if (c.closeBox) {
      EXPECT_EQ(prompts.messageBoxes[0].textKey, "MB_TEXT_Q_INSTEND");
    }
    EXPECT_FALSE(TargetIsDevice);
  }
}

TEST_F(MainDialogTest, ReturnInTheFirstStepAtStartUpIsNextAndTabReturnInTheMainDialogPressTheFocusedButton) {
  ScriptedPrompts prompts;
  bool uninstallReached = false;
  bool stillRunning = false;
  bool uninstallPressed = false;
  DialogDriver driver([&](platform::ui::DialogBase& up) {
    if (dynamic_cast<DlgInstStep1*>(&up) != nullptr || dynamic_cast<DlgInstStep2*>(&up) != nullptr) {
      // A focused button would take Return for itself, so the focus is moved to the dialog first.
      up.setFocus();  // no button has the focus: Return is the step's own Next
      DialogDriver::Press(up, Qt::Key_Return);
      return;
    }
    auto* main = dynamic_cast<LmvWizardDlg*>(&up);
    if (main == nullptr) return;
    // Starts from a known focus, so that a single Tab has to land on the uninstall button.
    main->Control(LmvWizardDlg::kIdInstall)->setFocus();
    DialogDriver::Press(*main, Qt::Key_Tab);
    uninstallReached = main->focusWidget() == main->Control(LmvWizardDlg::kIdUninstall);
    DialogDriver::Press(*main, Qt::Key_Return);
    // Return handled by the dialog itself would end it with OK. Still running and in uninstall
    // mode, it shows that the key went to the button.
    stillRunning = main->IsRunningModal() && !main->IsEnded();
    uninstallPressed = main->InUninstallMode();  // the focused button, not the dialog's own handler
    DialogDriver::Press(*main, Qt::Key_Escape);
  });
  // Exit code 1 comes from the final Escape; an earlier end through Return would have given 0.
  EXPECT_EQ(Launch({u"lmv_wizard"}), 1);
  EXPECT_TRUE(uninstallReached);
  EXPECT_TRUE(stillRunning);
  EXPECT_TRUE(uninstallPressed);
  EXPECT_FALSE(SelectedLogicalDrive.root.IsEmpty());  // the card was chosen by Return
}

TEST_F(MainDialogTest, AnOverlongLanguageIdFallsBackToEnglish) {
  struct Case { const char* setting; std::vector<std::u16string> arguments; };
  // SelectedLogicalDrive is filled by the target choice, so a root that is not empty proves that
  // Return got through both steps.
  const Case cases[] = {
      {"99999999999999999999", {u"lmv_wizard"}},
      {nullptr, {u"lmv_wizard", u"only_install", u"x", u"2147483648"}},
  };
  // Both ids lie above the int limit of 2147483647, one from the settings and one from the command
  // line. Neither names a language with texts, so both runs must end with 1033.
  for (const Case& c : cases) {
    ResetWizardGlobals();
    seen_ = Seen();
    fs::remove_all(config_ / "Ostrel Software");
    if (c.setting != nullptr) WriteLanguageSetting(c.setting);
    ScriptedPrompts prompts;
    RunWizard(c.arguments, [](LmvWizardDlg& dialog) {
      QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
      QApplication::sendEvent(&dialog, &escape);
    });
    EXPECT_EQ(RequestedLanguage, 1033);
    EXPECT_EQ(seen_.installText, "Install");
  }
}

TEST_F(MainDialogTest, ThePackageDatabaseIsLookedForOnTheChosenTarget) {
  // No LmvWizardApp is launched in this test, so the device layer has to be connected here before
  // a handheld can be selected.
  ConnectDeviceLayer();
  ASSERT_TRUE(IsRapiLoaded());
  const fs::path card = config_ / "card";
  const fs::path device = config_ / "device";
  fs::create_directories(device / "Storage Card");
  lmv::testing::EnvironmentGuard env;
  env.Set("LMV_DEVICE_ROOT", device.c_str());
  // Creates the file the lookup searches for, "packages" in the product folder. The stream is a
  // temporary, so the file is closed before the next lookup.
  auto writeDatabase = [](const fs::path& productFolder) {
    fs::create_directories(productFolder);
    std::ofstream(productFolder / "packages") << "db";
  };
  ScriptedPrompts prompts;
  // The dialog is constructed but not run; LookForTargetDatabase works from the selected target
  // alone.
  LmvWizardDlg dialog({u"lmv_wizard"});

  LogicalDrive drive;
  drive.letter = card.c_str();
  drive.root = (card.string() + "/").c_str();
  SelectLogicalDrive(drive);
  // The same call is made before and after the file is created, so the file is the one thing that
  // can change the answer.
  EXPECT_FALSE(dialog.LookForTargetDatabase());
  writeDatabase(card / "Lumavika");
  EXPECT_TRUE(dialog.LookForTargetDatabase());

  MountPoint storage;
  // The name is a path on the handheld, with backslashes; below LMV_DEVICE_ROOT it corresponds to
  // the folder "Storage Card".
  storage.name = "\\Storage Card\\";
  SelectMountPoint(storage);
  // The database on the card still exists, so false shows that the lookup has moved to the
  // handheld and does not fall back to the card.
  EXPECT_FALSE(dialog.LookForTargetDatabase());
  writeDatabase(device / "Storage Card" / "Lumavika");
  EXPECT_TRUE(dialog.LookForTargetDatabase());
  // A missing database is reported by the return value alone, without a message.
  EXPECT_TRUE(prompts.messageBoxes.empty());

  // An unreachable handheld: the connection question, then nothing more.
  std::ofstream(device / ".emulator.ini") << "Attached=0\n";
  // Ends the present connection, so the next lookup has to connect again and finds the handheld no
  // longer attached.
  rapicall::CeRapiUninit();
  prompts.AnswerMessageBox(platform::ui::kIdNo);
  EXPECT_FALSE(dialog.LookForTargetDatabase());
  ASSERT_EQ(prompts.messageBoxes.size(), 1u);
  EXPECT_EQ(prompts.messageBoxes[0].textKey, "MB_TEXT_ERRCONNDEV");
  // The connection and the selection are shared by the whole process; they are cleared so that
  // later tests do not start with this handheld chosen.
  rapicall::CeRapiUninit();
  SelectLogicalDrive(LogicalDrive());
  SelectedMountPoint = MountPoint();
}

TEST(WizardArtworkTest, TheBannerCarriesNoText) {
  // Text is drawn in light colours over the dark sky; the only light pixels
  // the banner may have are those of the mark at its left end.
  const QImage banner = QImage(kArtBanner).convertToFormat(QImage::Format_ARGB32);
  // An image that failed to load has no pixels, so without this check the count would be 0 and the
  // test would pass.
  ASSERT_FALSE(banner.isNull());
  int light = 0;
  for (int y = 0; y < banner.height(); ++y) {
    // Columns 0 to 65 hold the mark and are skipped.
    for (int x = 66; x < banner.width(); ++x) {
      const QColor c = banner.pixelColor(x, y);
      // A pixel is light when its three channels are each above 190: (200, 200, 200) counts, a
      // strong yellow such as (255, 230, 80) does not.
      if (c.red() > 190 && c.green() > 190 && c.blue() > 190) ++light;
    }
  }
  EXPECT_EQ(light, 0);
}

TEST(SubFormCollectionTest, PlacesPagesInTheAreaAndLetsThemGo) {
  platform::ui::DialogTemplate pageTemplate;
  pageTemplate.width = 100;
  pageTemplate.height = 50;
  // Declared before the pages, so it is destroyed after them. A QWidget deletes the children it
  // still has, which would clash with the unique_ptr owners.
  QWidget host;
  auto first = std::make_unique<platform::ui::DialogBase>(pageTemplate);
  auto second = std::make_unique<platform::ui::DialogBase>(pageTemplate);
  {
    CSubFormCollection pages;
    pages.area = QRect(100, 40, 400, 300);
    // The refused null page must not take a slot; the count of 2 and the index of 1 below confirm
    // it.
    EXPECT_FALSE(pages.Create(nullptr, 1, &host));
    ASSERT_TRUE(pages.Create(first.get(), 137, &host));
    // Create reads the flag at the moment of the call, so this affects the second page and leaves
    // the first in the corner at (100, 40).
    pages.centre = true;
    ASSERT_TRUE(pages.Create(second.get(), 138, &host));
    EXPECT_EQ(first->parentWidget(), &host);
    EXPECT_EQ(first->pos(), QPoint(100, 40));
    // The expected place uses the widget's actual size, not the 100 and 50 of the template. A page
    // 100 wide would start at 100 + 150 = 250.
    EXPECT_EQ(second->pos(), QPoint(100 + (400 - second->width()) / 2, 40 + (300 - second->height()) / 2));
    EXPECT_EQ(pages.Count(), 2);
    EXPECT_EQ(pages.IndexOf(second.get()), 1);
    // Adding pages does not select one; current keeps its start value.
    EXPECT_EQ(pages.current, -1);
  }
  EXPECT_EQ(first->parentWidget(), nullptr);  // windows taken down, objects alive
}

} // namespace
