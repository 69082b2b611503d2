/*
 * Checks that the start-up registration puts the log modules in the listed order, can be repeated,
 * and sets up the display values. The registry is a linked list read from its head, with the last
 * registered module first, so the test walks the name list backwards beside it.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "tools/lumavika_wizard/app/StartupRegistrations.h"
#include "ostrellib/debug/Log.h"
#include "ostrellib/graphic/GraphicGlobals.h"

using namespace ostrellib;

namespace {

// A module of the program that the ordered list does not name, and one that it does.
LMV_DEFINE_LOG_MODULE(g_logStartupTestHelper, "StartupTestHelper");
// Guarantees that at least one listed name is present, so the order check below cannot pass by
// skipping every name.
LMV_DEFINE_LOG_MODULE(g_logStartupTestListed, "HttpDownloadManager");

TEST(LibraryStartup, ModulesAreRegisteredInTheListedOrderAheadOfOthers) {
  RegisterLibraryStatics();
  size_t count = 0;
  const char* const* names = StartupLogModuleNames(&count);
  ASSERT_EQ(count, 32u);
  EXPECT_STREQ(names[0], "RapiPackageFileTask");
  EXPECT_STREQ(names[31], "LocalPackageFileTask");
  EXPECT_STREQ(names[12], "A3Dengine");
  // The registry lists the modules of this program last-registered first.
  debug::LogModule* module = debug::FirstLogModule();
  // Runs from index 31 down to 0; the test sits before the decrement, so the unsigned index never
  // wraps inside the body.
  for (size_t i = count; i-- > 0;) {
    bool present = false;
    for (const debug::LogModule* m = debug::FirstLogModule(); m != nullptr; m = m->Next()) {
      present = present || std::strcmp(m->Name(), names[i]) == 0;
    }
    // An absent name is skipped without advancing the registry position, so the next present name
    // is compared with the same module.
    if (!present) {
      continue;
    }
    ASSERT_NE(module, nullptr);
    EXPECT_STREQ(module->Name(), names[i]);
    EXPECT_EQ(module->MaxLevel(), 0);
    EXPECT_EQ(module->Sink(0), nullptr);
    module = module->Next();
  }
  // Modules outside the list stay registered behind them.
  EXPECT_EQ(debug::FindLogModule("StartupTestHelper"), &g_logStartupTestHelper);
  EXPECT_EQ(debug::FindLogModule("HttpDownloadManager"), &g_logStartupTestListed);
  // Rebuilding gives the same order.
  const debug::LogModule* head = debug::FirstLogModule();
  RegisterLibraryStatics();
  // Compares addresses, so the same module object must be at the head, not merely one of the same
  // name.
  EXPECT_EQ(debug::FirstLogModule(), head);
  bool headListed = false;
  for (size_t i = 0; i < count; ++i) {
    headListed = headListed || std::strcmp(head->Name(), names[i]) == 0;
  }
  EXPECT_TRUE(headListed) << head->Name();
  // This spelling differs from the listed "A3Dengine" only in case, so a lookup that ignored case
  // could wrongly find that module.
  EXPECT_EQ(debug::FindLogModule("A3dEngine"), nullptr);
}

TEST(LibraryStartup, DerivesTheMapViewDrawingValues) {
  RegisterLibraryStatics();
  const MapViewDrawingValues& values = GetMapViewDrawingValues();
  EXPECT_EQ(values.base, 86);
  EXPECT_EQ(values.plusFour, 90);
  EXPECT_EQ(values.plusOne, 87);
  EXPECT_TRUE(InitGraphicGlobalMap().empty());
  // Both calls must return a reference to one shared map, not a fresh one each time.
  EXPECT_EQ(&InitGraphicGlobalMap(), &InitGraphicGlobalMap());
}

} // namespace
