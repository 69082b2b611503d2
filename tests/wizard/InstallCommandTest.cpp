// The install page's installation command over the real pieces: the page on
// a card folder or the emulated handheld (the real agent), the update
// catalogue on 127.0.0.1, the updater service, the download, copy and result
// dialogs; the closing result is recorded where the result dialog runs.
// Install two packages, then remove one on the uninstall page; a cancelled
// download; the space check.
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QEvent>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidgetItem>

#include "ostrellib/core/ConfigFile.h"
#include "platform/ui/DialogResults.h"
#include "platform/ui/QuitMessage.h"
#include "platform/ui/ScriptedPrompts.h"
#include "tests/e2e/InstallFixture.h"
#include "tests/support/GuiTestTools.h"
#include "tools/lumavika_wizard/dialogs/ConnDevSplashDlg.h"
#include "tools/lumavika_wizard/dialogs/DlgDownload.h"
#include "tools/lumavika_wizard/dialogs/DlgInstStep3.h"
#include "tools/lumavika_wizard/pages/InstallCommand.h"
#include "tools/lumavika_wizard/pages/InstallGrid.h"
#include "tools/lumavika_wizard/pages/TabInstall.h"
#include "tools/lumavika_wizard/targets/WizardPackageTransactionFactory.h"
#include "tools/lumavika_wizard/ui/LocaleManager.h"
#include "tools/lumavika_wizard/ui/WizardGlobals.h"
#include "tools/lumavika_wizard/ui/WizardTexts.h"
#include "updaterlib/UpdaterService.h"

namespace {

using platform::ui::ScriptedPrompts;

constexpr auto kLimit = std::chrono::seconds(20);

bool WaitUntil(const std::function<bool()>& condition) { return lmv::testing::WaitUntil(condition, kLimit); }

void SaveScreenshot(QWidget& widget, const std::string& name) {
  EXPECT_TRUE(lmv::testing::SaveScreenshot(widget, QString::fromStdString(name))) << name;
}

// Calls `changed` with every window as it is being shown (true) or hidden
// (false), for its lifetime.
class WindowWatch : public QObject {
public:
  explicit WindowWatch(std::function<void(QWidget&, bool shown)> changed) : changed_(std::move(changed)) {
    qApp->installEventFilter(this);
  }
  ~WindowWatch() override { qApp->removeEventFilter(this); }

  bool eventFilter(QObject* watched, QEvent* event) override {
    const bool shown = event->type() == QEvent::Show;
    if ((shown || event->type() == QEvent::Hide) && watched->isWidgetType()) {
      auto* widget = static_cast<QWidget*>(watched);
      if (widget->isWindow()) changed_(*widget, shown);
    }
    return false;
  }

private:
  std::function<void(QWidget&, bool)> changed_;
};

// The identity of a file on disk: it changes when the file is replaced.
uint64_t FileIdentity(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? static_cast<uint64_t>(info.st_ino) : 0;
}

// What the user saw while the command ran.
struct Seen {
  bool mainHiddenDuringDownload = false;
  bool mainHiddenDuringCopy = false;
  // The splash over the copy of the database back to the target: shown with
  // the wait cursor, and the target's database replaced while it was up.
  int splashes = 0;
  bool busyUnderSplash = false;
  bool databaseReplacedUnderSplash = false;
  int results = 0;  // closing results shown
  bool succeeded = false;
  bool uninstall = false;
  bool mainHiddenDuringResult = false;
};

class InstallCommandTest : public InstallFixture, public ::testing::WithParamInterface<bool> {
protected:
  void SetUp() override {
    InstallFixture::SetUp();
    if (GetParam()) {
      Control("Cards=Storage Card:32M\n");
      ChooseHandheld();
    } else {
      env.Set("LMV_CARD_ROOTS", CardRoot().c_str());  // the card reader's drives: this card
      ChooseCard();
    }
    SetSpace(64ull << 20, 64ull << 20);
    ResetWizardGlobals();
    platform::ui::ClearQuitMessage();
    RequestedLanguage = 1033;
    locale = std::make_unique<LocaleManager>(qEnvironmentVariable("LMV_SOURCE_DIR").toStdString() +
                                             "/tools/lumavika_wizard/locales/");
    locale->SetLanguage();
    InstallWizardTextLookup();
    GetConfigIni()->SetString("Updater", "PackagesUrl", catalogue->DescriptionUrl().c_str());
  }

  void TearDown() override {
    page.reset();
    locale.reset();
    InstallFixture::TearDown();
  }

  // The chosen storage's byte counts, as the target choice would have read them.
  void SetSpace(uint64_t free, uint64_t total) {
    if (TargetIsDevice) {
      MountPoint point = SelectedMountPoint;
      point.free = free;
      point.total = total;
      SelectMountPoint(point);
    } else {
      LogicalDrive drive = SelectedLogicalDrive;
      drive.free = free;
      drive.total = total;
      SelectLogicalDrive(drive);
    }
  }

  std::string Name(const std::string& base) const { return base + (GetParam() ? "_handheld" : "_card"); }

  // The page as the main dialog has it, in a window of its own, synchronised.
  void OpenPage(bool uninstall) {
    page = std::make_unique<TabInstall>();
    page->CreateChild(&host);
    page->SetInstallCommand(MakeInstallCommand([this](QWidget* owner, bool succeeded, bool uninstall) {
      EXPECT_EQ(owner, page.get());
      ++seen.results;
      seen.succeeded = succeeded;
      seen.uninstall = uninstall;
      seen.mainHiddenDuringResult = !host.isVisible();
    }));
    host.resize(page->size());
    host.show();
    page->SetMode(uninstall);
    ASSERT_TRUE(WaitUntil([&] {
      return page->Service() && page->Service()->GetState() == 0 && page->IsSynchronised() &&
             page->Grid().topLevelItemCount() > 0;
    }));
  }

  void Check(const std::vector<std::string>& names) {
    std::vector<QTreeWidgetItem*> pending;
    for (int i = 0; i < page->Grid().topLevelItemCount(); ++i) pending.push_back(page->Grid().topLevelItem(i));
    int checked = 0;
    while (!pending.empty()) {
      QTreeWidgetItem* item = pending.back();
      pending.pop_back();
      for (int i = 0; i < item->childCount(); ++i) pending.push_back(item->child(i));
      for (const std::string& name : names) {
        if (InstallGrid::IsPackageRow(item) && item->text(0).toStdString() == name) {
          item->setCheckState(0, Qt::Checked);
          ++checked;
        }
      }
    }
    ASSERT_EQ(checked, static_cast<int>(names.size()));
  }

  // Clicks the page's action button as a user; screenshots of the dialogs
  // on the way. Each dialog is caught as it is shown: a copy onto a card can
  // end before any timer of a busy machine would have fired.
  Seen ClickInstall(const std::string& shots, std::function<void(DlgDownload&)> duringDownload = nullptr) {
    seen = Seen();
    bool downloadSeen = false;
    bool copySeen = false;
    uint64_t databaseAtSplash = 0;
    WindowWatch watch([&](QWidget& window, bool shown) {
      if (dynamic_cast<ConnDevSplashDlg*>(&window) != nullptr) {
        if (shown) {
          ++seen.splashes;
          seen.busyUnderSplash = QApplication::overrideCursor() != nullptr &&
                                 QApplication::overrideCursor()->shape() == Qt::WaitCursor && !host.isVisible();
          databaseAtSplash = FileIdentity(TargetDatabasePath());
        } else {
          seen.databaseReplacedUnderSplash = FileIdentity(TargetDatabasePath()) != databaseAtSplash;
        }
        return;
      }
      if (!shown) return;
      if (auto* download = dynamic_cast<DlgDownload*>(&window); download != nullptr && !downloadSeen) {
        downloadSeen = true;
        seen.mainHiddenDuringDownload = !host.isVisible();
        SaveScreenshot(*download, Name(shots + "_download"));
        if (duringDownload) duringDownload(*download);
      }
      if (auto* copy = dynamic_cast<DlgInstStep3*>(&window); copy != nullptr && !copySeen) {
        copySeen = true;
        seen.mainHiddenDuringCopy = !host.isVisible();
        SaveScreenshot(*copy, Name(shots + "_copy"));
      }
    });
    page->ControlAs<QPushButton>(TabInstall::kIdInstall)->click();
    return seen;
  }

  std::unique_ptr<LocaleManager> locale;
  Seen seen;
  QWidget host;
  std::unique_ptr<TabInstall> page;
};

TEST_P(InstallCommandTest, InstallsTwoPackagesThenRemovesOne) {
  OpenPage(false);
  SaveScreenshot(host, Name("command_page"));
  SetSpace(64ull << 20, 64ull << 20);
  page->UpdateTargetLabel();
  const QString targetBefore = page->ControlText(TabInstall::kIdTargetLabel);
  Check({"alpha", "gamma"});
  const Seen install = ClickInstall("command_install");
  // The page was refreshed: the target label shows the storage's space as
  // the agent reports it again (a card folder's may read the same).
  if (GetParam()) {
    EXPECT_NE(page->ControlText(TabInstall::kIdTargetLabel), targetBefore);
  }
  EXPECT_TRUE(install.mainHiddenDuringDownload);
  EXPECT_TRUE(install.mainHiddenDuringCopy);
  EXPECT_EQ(install.results, 1);
  EXPECT_TRUE(install.succeeded);
  EXPECT_FALSE(install.uninstall);
  EXPECT_TRUE(install.mainHiddenDuringResult);
  // The database went back to the target under the busy splash.
  EXPECT_EQ(install.splashes, 1);
  EXPECT_TRUE(install.busyUnderSplash);
  EXPECT_TRUE(install.databaseReplacedUnderSplash);
  EXPECT_TRUE(host.isVisible());
  ExpectInstalled({"alpha", "gamma"});
  EXPECT_TRUE(NoFileInPlace(productFolder, Package("beta")));
  EXPECT_EQ(TempFolder::Read(productFolder + "/package.dat"), kPackageDat);

  // The uninstall page lists the installed packages; one goes, also from a
  // full card (a removal needs no space).
  page.reset();
  OpenPage(true);
  Check({"alpha"});
  SetSpace(0, 64ull << 20);
  const Seen removal = ClickInstall("command_uninstall");
  EXPECT_EQ(removal.results, 1);
  EXPECT_TRUE(removal.succeeded);
  EXPECT_TRUE(removal.uninstall);
  EXPECT_EQ(removal.splashes, 1);
  EXPECT_TRUE(removal.busyUnderSplash);
  EXPECT_TRUE(removal.databaseReplacedUnderSplash);
  ExpectInstalled({"gamma"});
  EXPECT_TRUE(NoFileInPlace(productFolder, Package("alpha")));
  const TargetDatabase db = ReadTargetDatabase(TargetDatabasePath());
  EXPECT_NE(db.statusByName.at("alpha"), 4);
}

TEST_P(InstallCommandTest, CancelledDownloadShowsTheFailureAndLeavesTheTarget) {
  OpenPage(false);
  const std::vector<std::string> before = FilesBelow(productFolder);
  catalogue->HoldNextTransferOf("beta.ogg");
  ScriptedPrompts prompts;
  prompts.AnswerMessageBox(platform::ui::kIdYes);
  Check({"beta"});
  const Seen cancelled = ClickInstall("command_cancel", [&](DlgDownload& download) {
    QTimer::singleShot(0, &download, [&] {
      ASSERT_TRUE(WaitUntil([&] { return catalogue->RequestsOf("beta.ogg") >= 1; }));
      download.ControlAs<QPushButton>(DlgDownload::kIdCancel)->click();
    });
  });
  catalogue->ReleaseHeld();
  EXPECT_EQ(cancelled.results, 1);
  EXPECT_FALSE(cancelled.succeeded);
  EXPECT_FALSE(cancelled.uninstall);
  EXPECT_TRUE(host.isVisible());
  EXPECT_EQ(FilesBelow(productFolder), before);
}

TEST_P(InstallCommandTest, SpaceCheckTakesFreeAndTotalBytes) {
  OpenPage(false);
  Check({"alpha"});  // 43000 bytes
  struct Case {
    uint64_t free;
    uint64_t total;
    bool refused;
  };
  const Case cases[] = {
      {42999, 1 << 20, true},   // too little free
      {1 << 20, 42999, true},   // free suffices, the storage is smaller than needed
  };
  for (const Case& c : cases) {
    SetSpace(c.free, c.total);
    ScriptedPrompts prompts;
    page->OnInstall();
    EXPECT_EQ(seen.results, 0);  // nothing ran
    ASSERT_EQ(prompts.messageBoxes.size(), 1u);
    EXPECT_EQ(prompts.messageBoxes[0].textKey, "MB_TEXT_NOSPACE");
    EXPECT_EQ(prompts.messageBoxes[0].captionKey, "MB_CAP_ERROR");
    EXPECT_TRUE(host.isVisible());
  }
}

// Besides the packages' files the run writes the package database to the
// target (a new copy whole beside the old one before it replaces it) and
// "package.dat". A storage whose free space lies between the selection alone
// and the selection with those is refused before anything starts; with room
// for everything the run completes. The figures are the chosen storage's, as
// the target choice or the page's refresh read them: the agent's own report
// of a nearly full handheld moves by the files of its own run.
TEST_P(InstallCommandTest, SpaceCheckCountsTheDatabaseAndPackageDat) {
  OpenPage(false);
  Check({"alpha"});
  const uint64_t selection = 43000;
  constexpr uint64_t kSpare = 16384;
  const uint64_t database = std::filesystem::file_size(WorkingFolder() + "packages");
  const uint64_t beside = page->Factory()->BytesWrittenBesidePackages();
  EXPECT_GE(beside, 2 * database + std::string(kPackageDat).size());
  auto leaveFree = [&](uint64_t free) { SetSpace(free, 1 << 30); };

  leaveFree(selection + beside / 2);
  {
    ScriptedPrompts prompts;
    page->OnInstall();
    EXPECT_EQ(seen.results, 0);  // nothing ran
    ASSERT_EQ(prompts.messageBoxes.size(), 1u);
    EXPECT_EQ(prompts.messageBoxes[0].textKey, "MB_TEXT_NOSPACE");
    EXPECT_TRUE(FilesBelow(productFolder).empty());
  }

  // Room for everything, with a little to spare: the service may still add
  // a page to the working database.
  leaveFree(selection + beside + kSpare);
  ScriptedPrompts prompts;  // a refusal fails the test instead of waiting for a click
  const Seen install = ClickInstall("command_enough_space");
  EXPECT_TRUE(prompts.messageBoxes.empty());
  EXPECT_EQ(install.results, 1);
  EXPECT_TRUE(install.succeeded);
  ExpectInstalled({"alpha"});
}

// The hidden check button: the check dialog closes by itself, then the
// message that all is well.
TEST_P(InstallCommandTest, InstalledFilesCheckEndsWithItsMessage) {
  OpenPage(false);
  ScriptedPrompts prompts;
  page->OnCheckInstallFiles();
  ASSERT_EQ(prompts.messageBoxes.size(), 1u);
  EXPECT_EQ(prompts.messageBoxes[0].captionKey, "MB_CAP_CHF_OK");
  EXPECT_EQ(prompts.messageBoxes[0].textKey, "MB_TEXT_CHF_OK");
  EXPECT_EQ(prompts.messageBoxes[0].style, platform::ui::kMbOk);
}

INSTANTIATE_TEST_SUITE_P(Targets, InstallCommandTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "Handheld" : "Card";
                         });

} // namespace
