// One QApplication for every test of a GUI test program, made before the
// first test and deleted after the last (tests run on the main thread, which
// is the application's). Linked into each GUI test by lmv_add_test(... GUI),
// which also runs it on the offscreen platform.
#include <memory>

#include <QApplication>
#include <gtest/gtest.h>

namespace {

class QtAppEnvironment : public ::testing::Environment {
public:
  void SetUp() override { app_ = std::make_unique<QApplication>(argc_, argv_); }
  void TearDown() override { app_.reset(); }

private:
  int argc_ = 1;
  char name_[8] = "lmvtest";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QApplication> app_;
};

[[maybe_unused]] const ::testing::Environment* const g_qtEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

} // namespace
