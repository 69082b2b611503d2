// The engine's action dispatch: the bindings of widgets' event tables run
// through the action queue, each binding's action widget deciding what
// happens (a handler asks the application, a sound plays, a screen is shown,
// a whole-frame widget joins the current screen, anything else is a macro
// whose own bindings run nested), and the change of screen.
//
// Nesting (macros, RunWidgetActions, screen changes) saves a frame on the
// queue; the queue bounds how deep, and a walk that reaches the bound is
// logged and ended with the whole dispatch. A handler's refusal, or an action
// that names no widget, clears the queue: every walk of the dispatch ends. A
// frame saved while another screen was current is not restored either: the
// walk belonged to that screen.
#include <cstdint>

#include "ostrellib/debug/Log.h"
#include "ostrellib/graphic/Presenter.h"
#include "ostrellib/ui/A3Dengine.h"
#include "ostrellib/ui/ControlSet.h"
#include "ostrellib/ui/WidgetLayout.h"
#include "ostrellib/ui/WidgetTypes.h"

LMV_DECLARE_LOG_MODULE(g_logEngine);

namespace ostrellib::ui {
namespace {

constexpr uint32_t kTypeSoundWidget = 6;
constexpr uint32_t kDialogInitCode = 3;  // "DLGINIT"

// The id the queue's frames are saved with: the current screen's, or 0.
uint32_t QueueScreenId(const ActrlSez& set) {
  const AcsBlok* current = set.CurrentScreen();
  return current != nullptr ? current->widget->id : 0;
}

// Saves a frame for a nested walk; at the nesting bound the dispatch ends:
// logged, the queue cleared, false.
bool SaveQueueFrameOrStop(ActionQueue& queue, const ActrlSez& set, uint32_t widgetId, ActionQueue::FrameMark* frame) {
  if (queue.SaveFrame(QueueScreenId(set), frame)) return true;
  LMV_LOG(g_logEngine, ostrellib::debug::kError,
          "Bindings of widget %08X nest deeper than %u levels; the actions stop.", widgetId,
          ActionQueue::kMaxDepth);
  queue.Clear();
  return false;
}

// A whole-frame widget (a pop-up) named by an action becomes the last child
// of the current screen, unless it is that screen or already its child.
void AttachToCurrentScreen(ActrlSez& set, AcsBlok& entry) {
  AcsBlok* current = set.CurrentScreen();
  const uint32_t id = entry.widget->id;
  if (current == nullptr || current == &entry || current->widget->IndexOfChild(id) >= 0) return;
  set.ForgetId(id);
  WidgetBase& screen = *current->widget;
  screen.AddChild(id);
  screen.flags |= WidgetBase::kHasChildren;
  entry.widget->parentId = screen.id;
  set.LoadSubtree(set.ResourceContainer(), entry);
  LayoutScreen(screen, false);
}

} // namespace

AcsBlok* A3Dengine::FindActionWidget(ActrlSez& set, bool engineSetFirst, uint32_t actionId, uint32_t callerId) {
  if (actionId == 0) return nullptr;
  if (engineSetFirst && ownControlSet_ != nullptr) {
    if (AcsBlok* own = ownControlSet_->FindOrLoad(actionId, callerId, false)) return own;
  }
  return set.FindOrLoad(actionId, callerId, false);
}

void A3Dengine::RunActions(bool engineSetFirst, WidgetBase* widget, bool enqueue, bool run, bool skipEnqueue) {
  ActrlSez* set = CurrentControlSet();
  if (set == nullptr) return;
  const uint32_t callerId = widget != nullptr ? widget->id : 0;
  if (!skipEnqueue && widget != nullptr && enqueue &&
      !actionQueue_.Append(widget->EventTable(), widget->eventCount, widget->eventTableLength)) {
    return;
  }
  if (!run) return;

  ActionQueue::Binding binding;
  while (actionQueue_.Next(&binding)) {
    AcsBlok* entry = FindActionWidget(*set, engineSetFirst, binding.actionId, callerId);
    if (entry == nullptr) {
      actionQueue_.Clear();
      return;
    }
    WidgetBase& action = *entry->widget;
    const uint32_t actionWidgetId = action.id;
    if ((action.flags & WidgetBase::kActionHandler) != 0) {
      // An argument the handler knows stands for the handler itself.
      for (uint32_t i = 0; i < binding.argumentCount; ++i) {
        if (HandleAction(binding.arguments[i], 0, nullptr, actionWidgetId)) binding.arguments[i] = actionWidgetId;
      }
      if (!HandleAction(binding.actionId, binding.argumentCount, binding.arguments, callerId)) {
        actionQueue_.Clear();
        return;
      }
    } else if (action.type == kTypeSoundWidget) {
      set->RebindResources(action);
      PlaySound(action.SoundClip());
    } else if ((action.flags & WidgetBase::kFillsScreen) != 0) {
      GoToScreen(entry);
      return;
    } else if ((action.flags & WidgetBase::kWholeFrame) != 0) {
      AttachToCurrentScreen(*set, *entry);
    } else {
      ActionQueue::FrameMark frame;
      if (!SaveQueueFrameOrStop(actionQueue_, *set, actionWidgetId, &frame)) return;
      RunActions(engineSetFirst, &action, true, true, false);
      if (!actionQueue_.RestoreFrame(frame, QueueScreenId(*set))) return;
    }
  }
}

bool A3Dengine::RunWidgetActions(uint32_t widgetId) {
  ActrlSez* set = CurrentControlSet();
  if (set == nullptr) return false;
  AcsBlok* entry = set->FindOrLoad(widgetId, 0, false);
  if (entry == nullptr) return false;
  ActionQueue::FrameMark frame;
  if (!SaveQueueFrameOrStop(actionQueue_, *set, widgetId, &frame)) return true;
  actionQueue_.eventCode = 0;
  RunActions(true, entry->widget.get(), true, true, false);
  actionQueue_.RestoreFrame(frame, QueueScreenId(*set));
  return true;
}

void A3Dengine::RunTimerActions(WidgetBase& widget) {
  actionQueue_.eventCode = 0;
  RunActions(false, &widget, true, true, false);
}

void A3Dengine::ShowScreenAndInit(ActrlSez& set, uint32_t screenId, uint32_t previousScreenId) {
  set.ShowScreen(screenId, previousScreenId);
  ConfigureViewForScreen();
  actionQueue_.eventCode = kDialogInitCode;
  if (AcsBlok* shown = set.FindById(screenId)) RunActions(true, shown->widget.get(), true, true, false);
}

void A3Dengine::GoToScreen(AcsBlok* entry) {
  ActrlSez* set = CurrentControlSet();
  if (entry == nullptr || set == nullptr) return;
  // The window's timers are the application's; forgetting the id stops ours.
  timers_.screen = 0;
  ReleasePressed();
  ReleaseHeld();
  set->DropUnused(nullptr);
  const uint32_t previousScreenId =
      set->CurrentScreen() != nullptr ? static_cast<AcsBlok*>(set->Tail())->widget->id : 0;
  const uint32_t screenId = entry->widget->id;
  ActionQueue::FrameMark frame;
  if (!SaveQueueFrameOrStop(actionQueue_, *set, screenId, &frame)) return;
  if (!Transition(entry->widget->typeWord & 0xFF, entry, previousScreenId)) {
    ShowScreenAndInit(*set, screenId, previousScreenId);
  }
  // The walk that showed the screen goes on where it was (its event code
  // back) while the same screen is current; otherwise it ends.
  actionQueue_.RestoreFrame(frame, QueueScreenId(*set));
  graphic::DiscardMouseInput(frame_.window);
  if (set->CurrentScreen() != nullptr) set->RedrawSubtree(*static_cast<AcsBlok*>(set->Tail())->widget);
}

} // namespace ostrellib::ui
