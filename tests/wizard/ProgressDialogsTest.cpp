// The download and copy dialogs over the real updater service, the loopback
// update server and the real targets (the emulated handheld with its agent,
// and a card folder): an installation through both dialogs, and a cancel in
// the middle of each, after which the dialog has waited for the service to
// stop and the target's database is whole and true of its files.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include "ostrellib/network/http/HttpDownloadManager.h"
#include "platform/system/ThreadMessageQueue.h"
#include "platform/ui/DialogResults.h"
#include "platform/ui/ScriptedPrompts.h"
#include "tests/e2e/InstallFixture.h"
#include "tests/support/CaptureSink.h"
#include "tests/support/GuiTestTools.h"
#include "tools/lumavika_wizard/dialogs/DlgDownload.h"
#include "tools/lumavika_wizard/dialogs/DlgInstStep3.h"
#include "tools/lumavika_wizard/targets/RapiPackageTransactionFactory.h"
#include "tools/lumavika_wizard/targets/SDPackageTransactionFactory.h"
#include "tools/lumavika_wizard/transport/HttpFactoryWizard.h"
#include "tools/lumavika_wizard/ui/LocaleManager.h"
#include "tools/lumavika_wizard/ui/WizardGlobals.h"
#include "tools/lumavika_wizard/ui/WizardTexts.h"
#include "updaterlib/UpdaterService.h"

namespace {

using platform::ui::kIdNo;
using platform::ui::kIdYes;
using platform::ui::kResultCancelled;
using platform::ui::kResultDone;
using platform::ui::ScriptedPrompts;
using updaterlib::UpdaterService;

constexpr auto kLimit = std::chrono::seconds(15);

// Runs `action` on the user-interface thread, inside whatever modal loop
// runs, once `ready` holds (polled); gives up after kLimit.
void When(std::function<bool()> ready, std::function<void()> action) {
  const auto until = std::chrono::steady_clock::now() + kLimit;
  auto poll = std::make_shared<std::function<void()>>();
  *poll = [ready, action, until, poll] {
    if (ready()) {
      action();
      *poll = nullptr;
    } else if (std::chrono::steady_clock::now() < until) {
      QTimer::singleShot(5, *poll);
    } else {
      ADD_FAILURE() << "the awaited moment never came";
      *poll = nullptr;
    }
  };
  QTimer::singleShot(0, *poll);
}

// Lets the user-interface thread run for a while (posts are delivered).
void Pump(std::chrono::milliseconds time) {
  const auto until = std::chrono::steady_clock::now() + time;
  while (std::chrono::steady_clock::now() < until) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
}

void PressKey(QWidget& widget, int key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(&widget, &press);
}

void SaveScreenshot(QWidget& widget, const QString& name) {
  EXPECT_TRUE(lmv::testing::SaveScreenshot(widget, name)) << name.toStdString();
}

// A gate that one thread waits at until another opens it.
class Gate {
public:
  void Arrive() {
    std::unique_lock hold(lock_);
    arrived_ = true;
    changed_.notify_all();
    changed_.wait_for(hold, kLimit, [this] { return open_; });
  }
  void Open() {
    std::lock_guard hold(lock_);
    open_ = true;
    changed_.notify_all();
  }
  bool Arrived() {
    std::lock_guard hold(lock_);
    return arrived_;
  }

private:
  std::mutex lock_;
  std::condition_variable changed_;
  bool arrived_ = false;
  bool open_ = false;
};

// Remembers, on the service's side, that a run of a kind has reported its end.
class RunEndSeen : public ostrellib::core::ListenerBase {
public:
  RunEndSeen(UpdaterService& service, int32_t kind) {
    service.taskDoneNotifier.AddListener(this, [this, kind](ostrellib::core::Event* event) {
      auto* done = static_cast<updaterlib::TaskDoneEvent*>(event);
      if (done->kind == kind) {
        code = done->code;
        seen = true;
      }
    });
  }
  std::atomic<bool> seen{false};
  std::atomic<int32_t> code{-1};
};

class ProgressDialogsTest : public InstallFixture, public ::testing::WithParamInterface<bool> {
protected:
  void SetUp() override {
    InstallFixture::SetUp();
    if (GetParam()) {
      Control("Cards=Storage Card:32M\n");
      ChooseHandheld();
    } else {
      ChooseCard();
    }
    RequestedLanguage = 1033;
    locale = std::make_unique<LocaleManager>(qEnvironmentVariable("LMV_SOURCE_DIR").toStdString() +
                                             "/tools/lumavika_wizard/locales/");
    locale->SetLanguage();
    InstallWizardTextLookup();
  }

  void TearDown() override {
    StopService();
    InstallFixture::TearDown();
  }

  // What the install page does before its dialogs: the target's factory,
  // the database copied into the working folder, the service started on it
  // and synchronised with the update server.
  void OpenService() {
    const Astring workingFolder(GetTempDataFolder());
    if (TargetIsDevice) {
      factory = std::make_shared<RapiPackageTransactionFactory>(workingFolder);
    } else {
      factory = std::make_shared<SDPackageTransactionFactory>(workingFolder);
    }
    ASSERT_TRUE(factory->PrepareTarget());
    factory->CopyDBtoTmp();
    GetConfigIni()->SetString("Updater", "PackagesUrl", catalogue->DescriptionUrl().c_str());
    auto manager = ostrellib::network::http::HttpDownloadManager::Create();
    manager->SetFactory(std::make_unique<HttpFactoryWizard>());
    service = std::make_shared<UpdaterService>(workingFolder, "wince", "1", manager, locale.get());
    service->SetTransactionFactory(factory);
    service->SetRetryDelayMs(20);
    RunEndSeen synchronised(*service, updaterlib::kKindSynchronization);
    ASSERT_TRUE(service->CreateThread());
    const auto until = std::chrono::steady_clock::now() + kLimit;
    while (service->GetState() == UpdaterService::kStateInitial && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    service->StartSynchronization();
    while (!synchronised.seen && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(synchronised.code, 0);
  }

  void StopService() {
    if (!service) return;
    service->PostMsg(platform::kMessageQuit, 0, 0);
    const auto until = std::chrono::steady_clock::now() + kLimit;
    while (!service->IsFinished() && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    service->HardStop();
    service.reset();
  }

  std::vector<std::pair<int32_t, int32_t>> Operations(const PackageOperations& byName) {
    std::vector<std::pair<int32_t, int32_t>> operations;
    for (const auto& [known, id] : PackageIds(WorkingFolder() + "packages")) {
      for (const auto& [name, operation] : byName) {
        if (known == name) operations.emplace_back(id, operation);
      }
    }
    return operations;
  }

  std::string Name(const char* base) const { return std::string(base) + (GetParam() ? "_handheld" : "_card"); }

  std::unique_ptr<LocaleManager> locale;
  std::shared_ptr<WizardPackageTransactionFactory> factory;
  std::shared_ptr<UpdaterService> service;
};

TEST_P(ProgressDialogsTest, DownloadAndCopyInstallTheChosenPackages) {
  OpenService();
  QString downloadLabel;
  int downloadBar = -1;
  {
    DlgDownload download(nullptr, service);
    std::vector<std::pair<int32_t, int32_t>> chosen = Operations({{"alpha", 4}, {"gamma", 4}});
    ASSERT_EQ(chosen.size(), 2u);
    chosen.emplace_back(Operations({{"beta", 1}}).at(0));  // nothing to do: not handed to the service
    download.SetPackages(chosen);
    EXPECT_EQ(download.Packages(), Operations({{"alpha", 4}, {"gamma", 4}}));
    EXPECT_EQ(download.RunModal(), kResultDone);
    EXPECT_EQ(download.windowTitle(), "Lumavika Wizard");
    downloadLabel = download.ControlText(DlgDownload::kIdLabel);
    downloadBar = download.ControlAs<QProgressBar>(DlgDownload::kIdBar)->value();
    SaveScreenshot(download, QString::fromStdString(Name("download_dialog")));
  }
  // The last figures the service reported (its last report comes before the
  // last checksum is done).
  EXPECT_GT(downloadBar, 0);
  EXPECT_EQ(downloadLabel, QString("Downloading the selected packages... (%1%)").arg(downloadBar));

  QStringList copyLabels;
  int copyBar = -1;
  {
    DlgInstStep3 copy(service);
    When([&] { return copy.IsRunningModal(); },
         [&] { copyLabels << copy.ControlText(DlgInstStep3::kIdTotalLabel); });
    EXPECT_EQ(copy.RunModal(), kResultDone);
    copyLabels << copy.ControlText(DlgInstStep3::kIdTotalLabel);
    copyBar = copy.ControlAs<QProgressBar>(DlgInstStep3::kIdTotalBar)->value();
    EXPECT_EQ(copy.ControlText(DlgInstStep3::kIdCancel), "Cancel");
    SaveScreenshot(copy, QString::fromStdString(Name("copy_dialog")));
  }
  ASSERT_EQ(copyLabels.size(), 2);
  EXPECT_EQ(copyLabels[0], "Copying the packages to the target...");
  EXPECT_EQ(copyLabels[1], "Total progress: (100%)");
  EXPECT_EQ(copyBar, 100);
  EXPECT_TRUE(factory->CopyDBtoTarget());
  ExpectInstalled({"alpha", "gamma"});
  EXPECT_TRUE(NoFileInPlace(productFolder, Package("beta")));
}

// Esc asks; No goes on; Yes stops the service, and the dialog stays until the
// service has reported the preparation's end. Meanwhile the figures shown
// follow the service's reports, and nothing but the preparation's end ends it.
TEST_P(ProgressDialogsTest, CancelInTheMiddleOfTheDownloadWaitsForTheService) {
  OpenService();
  const std::vector<std::string> before = FilesBelow(productFolder);
  catalogue->HoldNextTransferOf("alpha.lmm");
  ScriptedPrompts prompts;
  prompts.AnswerMessageBox(kIdNo);
  prompts.AnswerMessageBox(kIdYes);
  lmv::testing::CaptureSink log("ProgressDialogs");
  Gate serviceBusy;

  DlgDownload download(nullptr, service);
  // Added after the dialog's listener, so it runs before it.
  RunEndSeen prepared(*service, updaterlib::kKindPreparation);
  download.SetPackages(Operations({{"alpha", 4}, {"beta", 4}}));
  QStringList labels;
  bool endedEarly = false;
  bool endedBeforeTheService = false;
  auto label = [&] { return download.ControlText(DlgDownload::kIdLabel); };
  auto report = [&](int32_t stage, uint64_t done, uint64_t total) {
    service->progressNotifier.Post(std::make_unique<updaterlib::ProgressEvent>(stage, nullptr, done, total));
    Pump(std::chrono::milliseconds(20));
    labels << label();
  };
  auto reportEnd = [&](int32_t kind) {
    service->taskDoneNotifier.Post(std::make_unique<updaterlib::TaskDoneEvent>(kind, 0, nullptr));
    Pump(std::chrono::milliseconds(20));
    endedEarly = endedEarly || download.IsEnded();
  };
  When([&] { return download.IsRunningModal() && catalogue->RequestsOf("alpha.lmm") >= 1; },
       [&] {
         report(updaterlib::kStageDownload, 0, 0);
         report(updaterlib::kStageDownload, 1, 3);
         report(updaterlib::kStageChecksum, 2, 3);
         report(updaterlib::kStageDownload, 5, 3);
         reportEnd(updaterlib::kKindSynchronization);
         reportEnd(updaterlib::kKindProcessing);
         PressKey(download, Qt::Key_Return);
         Pump(std::chrono::milliseconds(20));
         endedEarly = endedEarly || download.IsEnded();
         SaveScreenshot(download, QString::fromStdString(Name("download_dialog_running")));

         PressKey(download, Qt::Key_Escape);  // answered No
         Pump(std::chrono::milliseconds(20));
         endedEarly = endedEarly || download.IsEnded() || service->IsCancelRequested();
         // The service's thread is kept busy, so that its end cannot come
         // before the dialog has shown whether it waits for it.
         service->PostAsyncCall([&] { serviceBusy.Arrive(); });
         When([&] { return serviceBusy.Arrived(); },
              [&] {
                PressKey(download, Qt::Key_Escape);  // answered Yes
                Pump(std::chrono::milliseconds(200));
                endedBeforeTheService = download.IsEnded();
                EXPECT_TRUE(service->IsCancelRequested());
                EXPECT_FALSE(download.Control(DlgDownload::kIdCancel)->isEnabled());
                serviceBusy.Open();
              });
       });
  EXPECT_EQ(download.RunModal(), kResultCancelled);
  serviceBusy.Open();
  EXPECT_TRUE(prepared.seen);
  EXPECT_NE(prepared.code, 0);
  EXPECT_FALSE(endedEarly);
  EXPECT_FALSE(endedBeforeTheService);
  EXPECT_EQ(labels, (QStringList{"Downloading the selected packages... (0%)",
                                 "Downloading the selected packages... (33%)",
                                 "Downloading the selected packages... (66%)",
                                 "Downloading the selected packages... (100%)"}));
  EXPECT_TRUE(log.Has("Download: Size > totalSize"));
  ASSERT_EQ(prompts.messageBoxes.size(), 2u);
  for (const auto& box : prompts.messageBoxes) {
    EXPECT_EQ(box.captionKey, "MB_CAP_LMV");
    EXPECT_EQ(box.textKey, "MB_TEXT_Q_INSTEND");
    EXPECT_EQ(box.style, platform::ui::kMbYesNo | platform::ui::kMbIconQuestion);
  }
  // The target is as it was.
  EXPECT_EQ(FilesBelow(productFolder), before);
  catalogue->ReleaseHeld();
}

// The Cancel button in the middle of the copy: the service is held at its
// first install report; the dialog asks, asks the service to stop and ends
// only after the service has reported the processing's end. The database
// then copied back is whole and true of the files on the target.
TEST_P(ProgressDialogsTest, CancelInTheMiddleOfTheCopyWaitsForTheService) {
  OpenService();
  {
    DlgDownload download(nullptr, service);
    download.SetPackages(Operations({{"alpha", 4}, {"beta", 4}, {"gamma", 4}}));
    ASSERT_EQ(download.RunModal(), kResultDone);
  }
  ScriptedPrompts prompts;
  prompts.AnswerMessageBox(kIdYes);
  lmv::testing::CaptureSink log("ProgressDialogs");
  Gate firstFile;
  struct Holder : ostrellib::core::ListenerBase {
  } holder;
  std::atomic<bool> held{false};
  // Added before the dialog's listener, so it runs after it: the first
  // install report reaches the dialog, then the service's thread waits.
  service->progressNotifier.AddListener(&holder, [&](ostrellib::core::Event* event) {
    if (static_cast<updaterlib::ProgressEvent*>(event)->stage == updaterlib::kStageInstall && !held.exchange(true)) {
      firstFile.Arrive();
    }
  });

  DlgInstStep3 copy(service);
  RunEndSeen processed(*service, updaterlib::kKindProcessing);  // runs before the dialog's listener
  QStringList labels;
  bool endedEarly = false;
  bool endedBeforeTheService = false;
  auto label = [&] { return copy.ControlText(DlgInstStep3::kIdTotalLabel); };
  When([&] { return firstFile.Arrived(); },
       [&] {
         Pump(std::chrono::milliseconds(20));
         // Per-file figures (stage 2) do not move the bar; the overall ones do.
         const int barBefore = copy.ControlAs<QProgressBar>(DlgInstStep3::kIdTotalBar)->value();
         service->progressNotifier.Post(
             std::make_unique<updaterlib::ProgressEvent>(updaterlib::kStageUninstall, nullptr, 1, 10));
         Pump(std::chrono::milliseconds(20));
         EXPECT_EQ(copy.ControlAs<QProgressBar>(DlgInstStep3::kIdTotalBar)->value(), barBefore);
         service->progressNotifier.Post(
             std::make_unique<updaterlib::ProgressEvent>(updaterlib::kStageInstall, nullptr, 5, 10));
         Pump(std::chrono::milliseconds(20));
         labels << label();
         service->progressNotifier.Post(
             std::make_unique<updaterlib::ProgressEvent>(updaterlib::kStageInstall, nullptr, 11, 10));
         Pump(std::chrono::milliseconds(20));
         labels << label();
         // Neither a preparation's end nor Return ends it.
         service->taskDoneNotifier.Post(
             std::make_unique<updaterlib::TaskDoneEvent>(updaterlib::kKindPreparation, 0, nullptr));
         PressKey(copy, Qt::Key_Return);
         Pump(std::chrono::milliseconds(20));
         endedEarly = copy.IsEnded();
         SaveScreenshot(copy, QString::fromStdString(Name("copy_dialog_running")));

         copy.ControlAs<QPushButton>(DlgInstStep3::kIdCancel)->click();  // answered Yes
         Pump(std::chrono::milliseconds(200));
         endedBeforeTheService = copy.IsEnded();
         EXPECT_TRUE(service->IsCancelRequested());
         firstFile.Open();
       });
  const int result = copy.RunModal();
  firstFile.Open();
  EXPECT_EQ(result, kResultCancelled);
  EXPECT_TRUE(copy.CancelRequested());
  EXPECT_TRUE(processed.seen);
  EXPECT_NE(processed.code, 0);
  EXPECT_FALSE(endedEarly);
  EXPECT_FALSE(endedBeforeTheService);
  EXPECT_EQ(labels, (QStringList{"Total progress: (50%)", "Total progress: (100%)"}));
  EXPECT_TRUE(log.Has("Inst3: Size > totalSize"));
  ASSERT_EQ(prompts.messageBoxes.size(), 1u);
  EXPECT_EQ(prompts.messageBoxes[0].textKey, "MB_TEXT_Q_INSTEND");

  // What the install page does after a cancelled copy, now that the service has stopped.
  EXPECT_TRUE(factory->CopyDBtoTarget());
  ExpectTargetConsistent();
  const TargetDatabase db = ReadTargetDatabase(TargetDatabasePath());
  ASSERT_TRUE(db.whole);
  int installed = 0;
  for (const CataloguePackage& package : catalogue->Packages()) {
    const bool marked = db.statusByName.count(package.name) != 0 && db.statusByName.at(package.name) == 4;
    installed += marked ? 1 : 0;
  }
  EXPECT_LT(installed, 3);  // the cancel stopped the copy before its end
}

INSTANTIATE_TEST_SUITE_P(Targets, ProgressDialogsTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "Handheld" : "Card";
                         });

} // namespace
