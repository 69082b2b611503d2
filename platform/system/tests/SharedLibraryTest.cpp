/*
 * Loads the C math library at run time and calls a symbol found by name, then checks that failed
 * loads and failed lookups both give null.
 */
#include <gtest/gtest.h>

#include "platform/system/SharedLibrary.h"

namespace {

TEST(SharedLibrary, LoadsALibraryAndFindsItsSymbolsByName) {
  auto library = platform::SharedLibrary::Open("libm.so.6");
  ASSERT_NE(library, nullptr) << platform::SharedLibrary::LastLoadError();
  auto cosine = reinterpret_cast<double (*)(double)>(library->Symbol("cos"));
  ASSERT_NE(cosine, nullptr);
  EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
  EXPECT_EQ(library->Symbol("NoSuchSymbolAnywhere"), nullptr);
  EXPECT_EQ(library->Symbol(nullptr), nullptr);
}

TEST(SharedLibrary, MissingLibraryGivesNullAndAReason) {
  EXPECT_EQ(platform::SharedLibrary::Open("/nonexistent/librapi.so"), nullptr);
  // The reason is read straight after the failed load, before the next Open can replace it.
  EXPECT_FALSE(platform::SharedLibrary::LastLoadError().empty());
  EXPECT_EQ(platform::SharedLibrary::Open(""), nullptr);
}

} // namespace
