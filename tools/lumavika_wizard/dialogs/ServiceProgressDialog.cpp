#include "tools/lumavika_wizard/dialogs/ServiceProgressDialog.h"

#include <atomic>
#include <mutex>
#include <utility>

#include <QProgressBar>

#include "ostrellib/debug/Log.h"
#include "platform/ui/Prompts.h"
#include "platform/ui/DialogTexts.h"
#include "updaterlib/UpdaterEvents.h"
#include "updaterlib/UpdaterService.h"

LMV_DEFINE_LOG_MODULE(g_logProgressDialogs, "ProgressDialogs");

namespace {

using platform::ui::kIdYes;
using platform::ui::kResultCancelled;

// The dialog's own messages, posted through its post box.
constexpr uint32_t kMsgCommand = 0x0111;
constexpr uintptr_t kCmdRunEnded = 1;   // lParam: the run's end code
constexpr uintptr_t kCmdProgress = 3;

// Asks by localisation keys through the dialog layer's prompts.
int AskByKeys(QWidget* parent, const char* captionKey, const char* textKey, unsigned style) {
  platform::ui::MessageBoxRequest request;
  request.captionKey = captionKey;
  request.textKey = textKey;
  request.caption = platform::ui::LookUpText(captionKey);
  request.text = platform::ui::LookUpText(textKey);
  request.style = style;
  return platform::ui::CurrentPrompts().ShowMessageBox(parent, request);
}

} // namespace

ProgressShare ComputeProgressShare(uint64_t done, uint64_t total) {
  ProgressShare share;
  if (done > total) {
    share.capped = true;
    done = total;
  }
  if (total != 0) {
    share.percent = static_cast<int>(static_cast<double>(done) / static_cast<double>(total) * 100.0);
  }
  return share;
}

struct ServiceProgressDialog::Shared {
  std::mutex lock;
  uint64_t doneBytes = 0;   // guarded by lock
  uint64_t totalBytes = 0;  // guarded by lock
  // From the start of the run until its end has been reported.
  std::atomic<bool> running{false};
  // The user chose to stop: progress is no longer shown.
  std::atomic<bool> cancelled{false};
  std::shared_ptr<platform::ui::PostBox> box;
  int32_t runKind = 0;
  int32_t onlyStage = -1;
};

ServiceProgressDialog::ServiceProgressDialog(platform::ui::DialogTemplate dialogTemplate, Shape shape,
                                             std::shared_ptr<updaterlib::UpdaterService> service, QWidget* owner)
    : DialogBase(std::move(dialogTemplate), owner), shape_(shape), service_(std::move(service)),
      shared_(std::make_shared<Shared>()) {
  shared_->box = PostTarget();
  shared_->runKind = shape_.runKind;
  shared_->onlyStage = shape_.onlyStage;
  if (!service_) return;
  // The listeners hold the shared record, never the dialog.
  std::shared_ptr<Shared> shared = shared_;
  service_->progressNotifier.AddListener(this, [shared](ostrellib::core::Event* event) {
    const auto* progress = static_cast<const updaterlib::ProgressEvent*>(event);
    if (!shared->running.load() || shared->cancelled.load()) return;
    if (shared->onlyStage >= 0 && progress->stage != shared->onlyStage) return;
    {
      std::lock_guard<std::mutex> hold(shared->lock);
      shared->doneBytes = progress->done;
      shared->totalBytes = progress->total;
    }
    shared->box->Post(kMsgCommand, kCmdProgress);
  });
  service_->taskDoneNotifier.AddListener(this, [shared](ostrellib::core::Event* event) {
    const auto* done = static_cast<const updaterlib::TaskDoneEvent*>(event);
    if (done->kind != shared->runKind) return;
    // The run's one end: later reports of the same kind are not this run's.
    if (!shared->running.exchange(false)) return;
    shared->box->Post(kMsgCommand, kCmdRunEnded, done->code);
  });
}

ServiceProgressDialog::~ServiceProgressDialog() {
  // Before the dialog goes: no handler of ours starts after this.
  DisconnectAll();
}

bool ServiceProgressDialog::CancelRequested() const { return shared_->cancelled.load(); }

bool ServiceProgressDialog::OnInitDialog() {
  setWindowTitle(QStringLiteral("Lumavika Wizard"));
  return true;
}

void ServiceProgressDialog::OnFirstActivation() {
  // The dialog is on screen: the run starts.
  if (IsEnded()) return;
  if (!service_ || shared_->cancelled.load()) {
    EndDialog(kResultCancelled);  // nothing can run, or the user has already stopped it
    return;
  }
  if (auto* bar = ControlAs<QProgressBar>(shape_.barId)) {
    bar->setRange(0, 100);
    bar->setValue(0);
  }
  shared_->running.store(true);
  started_ = true;
  StartRun(*service_);
}

void ServiceProgressDialog::OnPostedMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  if (message == kMsgCommand && wParam == kCmdProgress) {
    ShowProgress();
  } else if (message == kMsgCommand && wParam == kCmdRunEnded) {
    if (!IsEnded()) EndDialog(ResultOfRun(static_cast<int32_t>(lParam), shared_->cancelled.load()));
  }
}

void ServiceProgressDialog::ShowProgress() {
  if (IsEnded() || shared_->cancelled.load()) return;
  uint64_t done = 0;
  uint64_t total = 0;
  {
    std::lock_guard<std::mutex> hold(shared_->lock);
    done = shared_->doneBytes;
    total = shared_->totalBytes;
  }
  const ProgressShare share = ComputeProgressShare(done, total);
  if (share.capped) {
    // Reported beyond its total: shown as the whole, told to the debugger.
    if (shape_.runKind == updaterlib::kKindPreparation) {
      LMV_LOG(g_logProgressDialogs, ostrellib::debug::kDebug, "Download: Size > totalSize");
    } else {
      LMV_LOG(g_logProgressDialogs, ostrellib::debug::kDebug, "Inst3: Size > totalSize");
    }
  }
  if (auto* bar = ControlAs<QProgressBar>(shape_.barId)) bar->setValue(share.percent);
  const QString text = ProgressLabel() + QStringLiteral(" (%1%)").arg(share.percent);
  if (ControlText(shape_.labelId) != text) SetControlText(shape_.labelId, text);
}

void ServiceProgressDialog::OnOK() {
  // Return: a progress dialog has nothing to confirm; only the run's end ends it.
}

void ServiceProgressDialog::OnCancel() { AskToCancel(); }

void ServiceProgressDialog::OnCommand(int id) {
  if (id == shape_.cancelId) AskToCancel();
}

void ServiceProgressDialog::AskToCancel() {
  if (asking_ || IsEnded() || shared_->cancelled.load()) return;
  asking_ = true;
  const int answer = AskByKeys(this, "MB_CAP_LMV", "MB_TEXT_Q_INSTEND",
                               platform::ui::kMbYesNo | platform::ui::kMbIconQuestion);
  asking_ = false;
  // The run may have ended while the question was open.
  if (answer != kIdYes || IsEnded()) return;
  shared_->cancelled.store(true);
  if (!started_) {
    EndDialog(kResultCancelled);  // no run to wait for
    return;
  }
  EnableControl(shape_.cancelId, false);
  // When the run has reported its end already, that end is on its way here.
  if (shared_->running.load()) service_->Cancel();
}
