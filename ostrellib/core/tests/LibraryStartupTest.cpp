/*
 * Checks what RegisterLibraryStatics leaves behind: the order of the log module registry, and the
 * values and map used for drawing. Both tests call it first, and the order test calls it again to
 * see that the head of the list stays the same.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "ostrellib/core/LibraryStartup.h"
#include "ostrellib/debug/Log.h"
#include "ostrellib/graphic/GraphicGlobals.h"

using namespace ostrellib;

namespace {

TEST(LibraryStartup, ModulesAreRegisteredInTheListedOrderAheadOfOthers) {
  core::RegisterLibraryStatics();
  size_t count = 0;
  const core::StartupLogModule* slots = core::StartupLogModules(&count);
  ASSERT_EQ(count, 32u);
  EXPECT_STREQ(slots[0].name, "RapiPackageFileTask");
  EXPECT_STREQ(slots[31].name, "LocalPackageFileTask");
  EXPECT_STREQ(slots[12].name, "A3Dengine");
  // The registry lists the built modules last-registered first.
  debug::LogModule* module = debug::FirstLogModule();
  // The slots are walked from 31 down to 0 while the list is walked forwards from its head. A slot
  // without a module is passed over without moving along the list.
  for (size_t i = count; i-- > 0;) {
    if (slots[i].module == nullptr) {
      continue;
    }
    ASSERT_NE(module, nullptr);
    EXPECT_STREQ(module->Name(), slots[i].name);
    EXPECT_STREQ(slots[i].module->Name(), slots[i].name);
    EXPECT_EQ(module->MaxLevel(), 0);
    EXPECT_EQ(module->Sink(0), nullptr);
    module = module->Next();
  }
  // Modules outside the list stay registered behind them.
  EXPECT_NE(debug::FindLogModule("Aini"), nullptr);
  // Rebuilding gives the same order.
  const debug::LogModule* head = debug::FirstLogModule();
  core::RegisterLibraryStatics();
  EXPECT_EQ(debug::FirstLogModule(), head);
  // The head matches the highest slot that has a module, so LocalPackageFileTask in slot 31 has
  // none.
  EXPECT_STREQ(head->Name(), "FilemappedMemory");
  EXPECT_EQ(debug::FindLogModule("A3dEngine"), nullptr);
}

TEST(LibraryStartup, DerivesTheMapViewDrawingValues) {
  core::RegisterLibraryStatics();
  const MapViewDrawingValues& values = GetMapViewDrawingValues();
  EXPECT_EQ(values.base, 86);
  EXPECT_EQ(values.plusFour, 90);
  EXPECT_EQ(values.plusOne, 87);
  EXPECT_TRUE(InitGraphicGlobalMap().empty());
  // Compares addresses: both calls must return the same map object.
  EXPECT_EQ(&InitGraphicGlobalMap(), &InitGraphicGlobalMap());
}

} // namespace
