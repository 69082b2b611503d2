/*
 * Chooses between the installed prompts and a QtPrompts built on first use; SetPrompts returns the
 * previous pointer so callers can restore it.
 */
#include "platform/ui/Prompts.h"

#include "platform/ui/QtPrompts.h"

namespace platform::ui {

namespace {
Prompts* g_installed = nullptr;
} // namespace

Prompts& CurrentPrompts() {
  static QtPrompts qtPrompts;
  return g_installed != nullptr ? *g_installed : qtPrompts;
}

Prompts* SetPrompts(Prompts* prompts) {
  Prompts* previous = g_installed;
  g_installed = prompts;
  return previous;
}

} // namespace platform::ui
