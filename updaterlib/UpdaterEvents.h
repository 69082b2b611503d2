// The three events the updater service reports: progress, a change of its
// state, and the end of a run.
#pragma once

#include <cstdint>
#include <string>

#include "ostrellib/core/Astring.h"
#include "ostrellib/core/Event.h"

namespace updaterlib {

// ProgressEvent stages.
enum ProgressStage : int32_t {
  kStageSynchronization = 0,
  kStageInstall = 1,
  kStageUninstall = 2,
  kStageDownload = 3,
  kStageChecksum = 4,
  kStagePreparationRequested = 5,
  kStageCancelRequested = 6,
};

class ProgressEvent : public ostrellib::core::Event {
public:
  // A null text gives an empty one.
  ProgressEvent(int32_t stage, const char* text, uint64_t done, uint64_t total)
      : stage(stage), done(done), total(total), text(text ? text : "") {}
  ProgressEvent(const ProgressEvent& other)
      : Event(), stage(other.stage), done(other.done), packageDone(other.packageDone), total(other.total),
        packageTotal(other.packageTotal), text(other.text) {}
  ProgressEvent& operator=(const ProgressEvent&) = delete;

  int32_t stage;
  uint64_t done;
  uint64_t packageDone = 0;
  uint64_t total;
  uint64_t packageTotal = 0;
  Astring text;
};

class StateChangedEvent : public ostrellib::core::Event {
public:
  StateChangedEvent(int32_t newState, int32_t oldState) : newState(newState), oldState(oldState) {}

  int32_t newState;
  int32_t oldState;
};

// TaskDoneEvent kinds.
enum TaskKind : int32_t { kKindSynchronization = 1, kKindPreparation = 2, kKindProcessing = 3 };

class TaskDoneEvent : public ostrellib::core::Event {
public:
  // A null text gives an empty one.
  TaskDoneEvent(int32_t kind, int32_t code, const char* text) : kind(kind), code(code), text(text ? text : "") {}

  int32_t kind;
  int32_t code;
  std::string text;
};

} // namespace updaterlib
