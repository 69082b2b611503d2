// The whole wizard toured as a new user clicks through it, headless: the
// program starts, the target choice takes the handheld (the emulated one,
// reached through the real agent) or a card folder, the main dialog's
// install page lists the packages of the update catalogue on 127.0.0.1, two
// are marked with the space key in the grid, Install runs the download and
// copy dialogs and ends on the success dialog; then the uninstall page
// removes one. After each run the files and the package database on the
// target are checked. Every dialog on the way is kept as a screenshot. A
// second tour cancels in the middle of the download and of the copy; each
// leaves nothing on the target that its database does not account for.
//
// Each dialog is acted on from the outside (DialogDriver); checks run in an
// immediately invoked lambda and the dialog is ended after it in any case, so
// that a failing check never leaves a modal loop running.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTreeWidgetItem>

#include "ostrellib/core/ConfigFile.h"
#include "platform/ui/DialogResults.h"
#include "platform/ui/QuitMessage.h"
#include "platform/ui/ScriptedPrompts.h"
#include "tests/e2e/InstallFixture.h"
#include "tests/support/GuiTestTools.h"
#include "tools/lumavika_wizard/dialogs/DlgDownload.h"
#include "tools/lumavika_wizard/dialogs/DlgInstStep1.h"
#include "tools/lumavika_wizard/dialogs/DlgInstStep2.h"
#include "tools/lumavika_wizard/dialogs/DlgInstStep3.h"
#include "tools/lumavika_wizard/dialogs/InstResultDialogs.h"
#include "tools/lumavika_wizard/dialogs/tests/DialogDriver.h"
#include "tools/lumavika_wizard/pages/InstallGrid.h"
#include "tools/lumavika_wizard/pages/TabInstall.h"
#include "tools/lumavika_wizard/ui/LmvWizardApp.h"
#include "tools/lumavika_wizard/ui/LmvWizardDlg.h"
#include "tools/lumavika_wizard/ui/WizardGlobals.h"
#include "updaterlib/UpdaterService.h"

namespace {

constexpr auto kTourLimit = std::chrono::seconds(15);

// The package row of that name in the grid, or null.
QTreeWidgetItem* PackageRow(QTreeWidget& grid, const std::string& name) {
  std::vector<QTreeWidgetItem*> pending;
  for (int i = 0; i < grid.topLevelItemCount(); ++i) pending.push_back(grid.topLevelItem(i));
  while (!pending.empty()) {
    QTreeWidgetItem* item = pending.back();
    pending.pop_back();
    for (int i = 0; i < item->childCount(); ++i) pending.push_back(item->child(i));
    if (InstallGrid::IsPackageRow(item) && item->text(0).toStdString() == name) return item;
  }
  return nullptr;
}

// Every row's first text, for failure messages; "*" marks package rows.
std::string RowsText(QTreeWidget& grid) {
  std::string text;
  std::vector<QTreeWidgetItem*> pending;
  for (int i = grid.topLevelItemCount() - 1; i >= 0; --i) pending.push_back(grid.topLevelItem(i));
  while (!pending.empty()) {
    QTreeWidgetItem* item = pending.back();
    pending.pop_back();
    for (int i = item->childCount() - 1; i >= 0; --i) pending.push_back(item->child(i));
    text += (InstallGrid::IsPackageRow(item) ? "*" : "") + item->text(0).toStdString() + "; ";
  }
  return text;
}

// As a user marks a row from the keyboard: opens its group, makes it the
// current row and presses space.
void MarkWithSpace(QTreeWidget& grid, QTreeWidgetItem* item) {
  for (QTreeWidgetItem* parent = item->parent(); parent != nullptr; parent = parent->parent()) {
    parent->setExpanded(true);
  }
  grid.setFocus();
  grid.scrollToItem(item);
  grid.setCurrentItem(item, 0);
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
  QApplication::sendEvent(&grid, &press);
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, " ");
  QApplication::sendEvent(&grid, &release);
}

// Holds the service's thread at its first install report until opened, so
// that a cancel lands in the middle of the copy; gives up after the tour's
// limit so that a failing test never hangs.
class CopyGate : public ostrellib::core::ListenerBase {
public:
  void Attach(updaterlib::UpdaterService& service) {
    service.progressNotifier.AddListener(this, [this](ostrellib::core::Event* event) {
      if (static_cast<updaterlib::ProgressEvent*>(event)->stage != updaterlib::kStageInstall) return;
      std::unique_lock hold(lock_);
      if (arrived_) return;
      arrived_ = true;
      changed_.wait_for(hold, kTourLimit, [this] { return open_; });
    });
  }
  bool Arrived() {
    std::lock_guard hold(lock_);
    return arrived_;
  }
  void Open() {
    std::lock_guard hold(lock_);
    open_ = true;
    changed_.notify_all();
  }

private:
  std::mutex lock_;
  std::condition_variable changed_;
  bool arrived_ = false;
  bool open_ = false;
};

// Runs action from a timer turn of whatever loop runs, once ready holds;
// after the tour's limit, records the failure and runs giveUp instead.
void WhenReady(QObject* context, std::function<bool()> ready, std::function<void()> action,
               std::function<void()> giveUp, std::chrono::steady_clock::time_point limit) {
  if (ready()) {
    action();
  } else if (std::chrono::steady_clock::now() > limit) {
    ADD_FAILURE() << "the awaited moment never came";
    giveUp();
  } else {
    QTimer::singleShot(5, context, [=] { WhenReady(context, ready, action, giveUp, limit); });
  }
}

// Hears every top-level window of the application as it is shown.
class ShowWatcher : public QObject {
public:
  explicit ShowWatcher(std::function<void(QWidget&)> shown) : shown_(std::move(shown)) {
    QApplication::instance()->installEventFilter(this);
  }
  ~ShowWatcher() override { QApplication::instance()->removeEventFilter(this); }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
      auto* widget = static_cast<QWidget*>(watched);
      if (widget->isWindow()) shown_(*widget);
    }
    return false;
  }

private:
  std::function<void(QWidget&)> shown_;
};

// What the user met on the way.
struct TourLog {
  int phase = 0;  // 0 installing, 1 removing, 2 done
  int successes = 0;
  int failures = 0;
  int downloads = 0;
  int copies = 0;
  int shots = 0;
  bool mainHiddenDuringProgress = true;
};

class WizardTourTest : public InstallFixture, public ::testing::WithParamInterface<bool> {
protected:
  void SetUp() override {
    InstallFixture::SetUp();
    if (!GetParam()) {
      env.Set("LMV_CARD_ROOTS", CardRoot().c_str());  // the card reader's drives: this card
    }
    ResetWizardGlobals();
    platform::ui::ClearQuitMessage();
    GetConfigIni()->SetString("Updater", "PackagesUrl", catalogue->DescriptionUrl().c_str());
  }

  void TearDown() override {
    platform::ui::ClearQuitMessage();
    InstallFixture::TearDown();
  }

  // Kept where the test run keeps its screenshots: $LMV_SCREENSHOT_DIR, else
  // "screenshots/" in the build tree; numbered in the order seen.
  void Shot(QWidget& window, const std::string& what) {
    const std::string name = std::string("tour_") + (GetParam() ? "handheld_" : "card_") +
                             (cancelTour ? "cancelling_" : "") +
                             (log.shots < 10 ? "0" : "") + std::to_string(log.shots) + "_" + what;
    ++log.shots;
    EXPECT_TRUE(lmv::testing::SaveScreenshot(window, QString::fromStdString(name))) << name;
  }

  // The product folder on the storage the target choice took.
  void NoteProductFolder() {
    if (TargetIsDevice) {
      std::string storage = SelectedMountPoint.name.c_str();
      for (char& c : storage) c = c == '\\' ? '/' : c;
      productFolder = DeviceRoot() + "/" + storage + "/Lumavika";
    } else {
      productFolder = CardRoot() + "/Lumavika";
    }
  }

  // Synchronised and listing the packages of the tour.
  static bool PageReady(TabInstall& page, const std::vector<std::string>& names) {
    if (!(page.Service() && page.Service()->GetState() == 0 && page.IsSynchronised() &&
          page.Control(TabInstall::kIdGetAvailableItems)->isEnabled())) {
      return false;
    }
    for (const std::string& name : names) {
      if (PackageRow(page.Grid(), name) == nullptr) return false;
    }
    return true;
  }

  // Marks the packages in the grid and presses Install, once the page is
  // ready. The page is waited for from timer turns of the dialog's own loop
  // (the service's reports reach the page as posted calls, which a nested
  // loop inside this turn would not deliver); the main dialog is closed on
  // any failure or when the page is not ready in time.
  void MarkAndInstall(LmvWizardDlg& main, std::vector<std::string> names, std::string what,
                      std::chrono::steady_clock::time_point limit) {
    bool pressed = false;
    bool later = false;
    [&] {
      TabInstall* page = main.InstallPage();
      ASSERT_NE(page, nullptr);
      if (!PageReady(*page, names)) {
        ASSERT_LT(std::chrono::steady_clock::now(), limit)
            << "status \"" << page->ControlText(TabInstall::kIdStatus).toStdString() << "\", synchronised "
            << page->IsSynchronised() << ", rows " << page->Grid().topLevelItemCount() << ", idle "
            << page->Control(TabInstall::kIdGetAvailableItems)->isEnabled() << ", first row \""
            << (page->Grid().topLevelItemCount() > 0 ? page->Grid().topLevelItem(0)->text(0).toStdString() : "")
            << "\" " << RowsText(page->Grid());
        later = true;
        return;
      }
      Shot(main, what + "_page");
      for (const std::string& name : names) {
        QTreeWidgetItem* row = PackageRow(page->Grid(), name);
        ASSERT_FALSE(platform::ui::CheckTree::IsChecked(row)) << name;
        MarkWithSpace(page->Grid(), row);
        ASSERT_TRUE(platform::ui::CheckTree::IsChecked(row)) << name;
      }
      Shot(main, what + "_marked");
      ASSERT_TRUE(page->Control(TabInstall::kIdInstall)->isEnabled());
      DialogDriver::Click(*page, TabInstall::kIdInstall);
      pressed = true;
    }();
    if (later) {
      QTimer::singleShot(10, &main, [this, &main, names, what, limit] { MarkAndInstall(main, names, what, limit); });
    } else if (!pressed) {
      EndMain(main);
    }
  }

  // Closes the main dialog as the user does (the question answered yes); should
  // it stay, the test fails and the dialog is ended, so that it never hangs.
  static void EndMain(LmvWizardDlg& main) {
    main.close();
    QTimer::singleShot(200, &main, [&main] {
      if (main.IsRunningModal() && !main.IsEnded()) {
        ADD_FAILURE() << "the main dialog did not close";
        main.EndDialog(platform::ui::kResultCancelled);
      }
    });
  }

  static std::chrono::steady_clock::time_point Limit() { return std::chrono::steady_clock::now() + kTourLimit; }

  // The main dialog's turn, each time it shows.
  void OnMain(LmvWizardDlg& main) {
    bool goesOn = false;
    [&] {
      switch (log.phase) {
        case 0:
          NoteProductFolder();
          log.phase = 1;
          goesOn = true;
          break;
        case 1: {
          EXPECT_EQ(log.successes, 1);
          EXPECT_EQ(log.failures, 0);
          ExpectInstalled({"alpha", "gamma"});
          EXPECT_TRUE(NoFileInPlace(productFolder, Package("beta")));
          EXPECT_EQ(TempFolder::Read(productFolder + "/package.dat"), kPackageDat);
          Shot(main, "after_install");
          auto* uninstall = main.ControlAs<QPushButton>(LmvWizardDlg::kIdUninstall);
          ASSERT_NE(uninstall, nullptr);
          ASSERT_TRUE(uninstall->isEnabled() && uninstall->isVisible());
          uninstall->click();
          log.phase = 2;
          goesOn = true;
          break;
        }
        default: {
          EXPECT_EQ(log.successes, 2);
          EXPECT_EQ(log.failures, 0);
          ExpectInstalled({"gamma"});
          EXPECT_TRUE(NoFileInPlace(productFolder, Package("alpha")));
          EXPECT_TRUE(NoFileInPlace(productFolder, Package("beta")));
          const TargetDatabase db = ReadTargetDatabase(TargetDatabasePath());
          ASSERT_TRUE(db.whole);
          EXPECT_NE(db.statusByName.count("alpha") ? db.statusByName.at("alpha") : -1, 4);
          ExpectTargetConsistent();
          Shot(main, "after_removal");
          log.phase = 3;
          break;
        }
      }
    }();
    if (!goesOn || HasFatalFailure()) {
      EndMain(main);
    } else if (log.phase == 1) {
      MarkAndInstall(main, {"alpha", "gamma"}, "install", Limit());
    } else {
      MarkAndInstall(main, {"alpha"}, "uninstall", Limit());
    }
  }

  // The target after a cancelled run: its database whole, no package marked
  // installed whose files are not all there, not both packages installed,
  // and no file there that the database does not account for.
  void ExpectCancelledRunLeftTheTargetWhole() {
    ExpectTargetConsistent();
    EXPECT_EQ(UnaccountedFiles(productFolder), std::vector<std::string>{});
    const TargetDatabase db = ReadTargetDatabase(TargetDatabasePath());
    if (!db.exists) return;
    ASSERT_TRUE(db.whole);
    int installed = 0;
    for (const char* name : {"alpha", "gamma"}) {
      installed += db.statusByName.count(name) != 0 && db.statusByName.at(name) == 4 ? 1 : 0;
    }
    EXPECT_LT(installed, 2);
  }

  // The cancelling tour's main dialog, each time it shows.
  void OnMainCancelling(LmvWizardDlg& main) {
    bool goesOn = false;
    [&] {
      switch (log.phase) {
        case 0:
          NoteProductFolder();
          catalogue->HoldNextTransferOf("alpha.lmm");
          log.phase = 1;
          goesOn = true;
          break;
        case 1: {
          EXPECT_EQ(log.failures, 1);
          EXPECT_EQ(log.successes, 0);
          ExpectCancelledRunLeftTheTargetWhole();
          // Nothing was copied: the download never ended.
          EXPECT_TRUE(NoFileInPlace(productFolder, Package("alpha")));
          EXPECT_TRUE(NoFileInPlace(productFolder, Package("gamma")));
          Shot(main, "after_cancelled_download");
          ASSERT_NE(main.InstallPage(), nullptr);
          ASSERT_NE(main.InstallPage()->Service(), nullptr);
          copyGate.Attach(*main.InstallPage()->Service());
          log.phase = 2;
          goesOn = true;
          break;
        }
        default:
          EXPECT_EQ(log.failures, 2);
          EXPECT_EQ(log.successes, 0);
          ExpectCancelledRunLeftTheTargetWhole();
          // What was copied before the cancel took effect is gone again.
          EXPECT_TRUE(NoFileInPlace(productFolder, Package("alpha")));
          EXPECT_TRUE(NoFileInPlace(productFolder, Package("gamma")));
          Shot(main, "after_cancelled_copy");
          log.phase = 3;
          break;
      }
    }();
    if (!goesOn || HasFatalFailure()) {
      EndMain(main);
    } else {
      MarkAndInstall(main, {"alpha", "gamma"}, log.phase == 1 ? "cancel_download" : "cancel_copy", Limit());
    }
  }

  void Tour() {
    platform::ui::ScriptedPrompts prompts;
    prompts.SetDefaultMessageAnswer(platform::ui::kIdYes);  // the closing question, the cancels' questions
    LmvWizardDlg* mainDialog = nullptr;
    DialogDriver driver([&](platform::ui::DialogBase& up) {
      if (dynamic_cast<DlgInstStep1*>(&up) != nullptr) {
        Shot(up, "choose_target");
        auto* radio = up.ControlAs<QRadioButton>(GetParam() ? DlgInstStep1::kIdDeviceRadio : DlgInstStep1::kIdCardRadio);
        if (radio != nullptr) radio->click();
        EXPECT_NE(radio, nullptr);
        DialogDriver::Click(up, DlgInstStep1::kIdNext);
        return;
      }
      if (dynamic_cast<DlgInstStep2*>(&up) != nullptr) {
        [&] {
          auto* list = up.ControlAs<QComboBox>(DlgInstStep2::kIdStorageList);
          ASSERT_NE(list, nullptr);
          ASSERT_GT(list->count(), 0);
          // The last row, as a user picks it from the list: the emulated
          // handheld's one storage; the card folder, the one drive.
          const int row = list->count() - 1;
          list->setCurrentIndex(row);
          emit list->activated(row);
          Shot(up, "choose_storage");
        }();
        DialogDriver::Click(up, DlgInstStep2::kIdNext);
        return;
      }
      if (auto* download = dynamic_cast<DlgDownload*>(&up)) {
        if (cancelTour && log.phase == 1) {
          // The first map file's transfer is held: Cancel while it hangs
          // (answered Yes); the dialog ends once the service has stopped.
          WhenReady(
              download, [this] { return catalogue->RequestsOf("alpha.lmm") >= 1; },
              [this, download] {
                Shot(*download, "download_running");
                DialogDriver::Click(*download, DlgDownload::kIdCancel);
                QTimer::singleShot(20, download, [this] { catalogue->ReleaseHeld(); });
              },
              [this, download] {
                catalogue->ReleaseHeld();
                DialogDriver::Click(*download, DlgDownload::kIdCancel);
              },
              Limit());
          return;
        }
        return;  // ends by itself when the service is done
      }
      if (auto* copy = dynamic_cast<DlgInstStep3*>(&up)) {
        if (cancelTour && log.phase == 2) {
          // The service waits at its first copied file: Cancel there.
          WhenReady(
              copy, [this] { return copyGate.Arrived(); },
              [this, copy] {
                Shot(*copy, "copy_running");
                copy->ControlAs<QPushButton>(DlgInstStep3::kIdCancel)->click();  // answered Yes
                copyGate.Open();
              },
              [this, copy] {
                copyGate.Open();
                DialogDriver::Click(*copy, DlgInstStep3::kIdCancel);
              },
              Limit());
          return;
        }
        return;
      }
      if (dynamic_cast<InstSuccessDialog*>(&up) != nullptr || dynamic_cast<InstFailedDialog*>(&up) != nullptr) {
        const bool success = dynamic_cast<InstSuccessDialog*>(&up) != nullptr;
        (success ? log.successes : log.failures)++;
        const char* run = cancelTour ? (log.phase == 1 ? "cancel_download_" : "cancel_copy_")
                                     : (log.phase == 1 ? "install_" : "uninstall_");
        Shot(up, std::string(run) + (success ? "success" : "failed"));
        DialogDriver::Click(up, InstResultDialog::kIdClose);
        return;
      }
      if (auto* main = dynamic_cast<LmvWizardDlg*>(&up)) {
        mainDialog = main;
        if (cancelTour) {
          OnMainCancelling(*main);
        } else {
          OnMain(*main);
        }
        return;
      }
      // A dialog the tour does not expect: kept, named, and closed.
      ADD_FAILURE() << "unexpected dialog " << typeid(up).name();
      Shot(up, "unexpected");
      up.close();
    });
    // The progress dialogs may end within a few milliseconds: they are
    // counted and kept as they show, not when the driver gets to them.
    ShowWatcher progress([&](QWidget& shown) {
      const bool download = dynamic_cast<DlgDownload*>(&shown) != nullptr;
      if (!download && dynamic_cast<DlgInstStep3*>(&shown) == nullptr) return;
      (download ? log.downloads : log.copies)++;
      log.mainHiddenDuringProgress = log.mainHiddenDuringProgress && mainDialog != nullptr && !mainDialog->isVisible();
      const char* run = cancelTour ? (log.phase == 1 ? "cancel_download_" : "cancel_copy_")
                                   : (log.phase == 1 ? "install_" : "uninstall_");
      Shot(shown, std::string(run) + (download ? "download" : "copy"));
    });
    LmvWizardApp app(qEnvironmentVariable("LMV_SOURCE_DIR").toStdString() + "/tools/lumavika_wizard/locales/");
    app.InitInstance({u"/opt/lmv/lmv_wizard"});  // started by the user: every button
    EXPECT_EQ(app.ExitInstance(), 1);
  }

  TourLog log;
  // The second tour: a cancel in the middle of the download, then of the copy.
  bool cancelTour = false;
  CopyGate copyGate;
};

TEST_P(WizardTourTest, InstallsTwoPackagesThenRemovesOneThroughTheWindow) {
  Tour();
  EXPECT_EQ(log.phase, 3);  // the tour reached its end
  EXPECT_EQ(log.successes, 2);
  EXPECT_EQ(log.failures, 0);
  EXPECT_EQ(log.downloads, 2);
  EXPECT_EQ(log.copies, 2);
  EXPECT_TRUE(log.mainHiddenDuringProgress);
}

// Cancel in the middle of the download, then in the middle of the copy, as
// the user clicks it: each ends on the failure dialog and leaves the target's
// database whole and true of the files on it.
TEST_P(WizardTourTest, CancelInTheMiddleOfTheDownloadAndOfTheCopyLeavesTheTargetWhole) {
  cancelTour = true;
  Tour();
  copyGate.Open();
  catalogue->ReleaseHeld();
  EXPECT_EQ(log.phase, 3);
  EXPECT_EQ(log.failures, 2);
  EXPECT_EQ(log.successes, 0);
  EXPECT_EQ(log.downloads, 2);
  EXPECT_EQ(log.copies, 1);
}

INSTANTIATE_TEST_SUITE_P(Targets, WizardTourTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "Handheld" : "Card";
                         });

} // namespace
