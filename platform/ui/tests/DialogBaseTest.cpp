/*
 * Tests how a dialog is built from a template, how dialog units become pixels, and how the modal
 * loop starts and ends. TestDialog hands initialisation to a lambda and records shows, closes and
 * commands. RunModal blocks, so a test acts either from that lambda, before the loop, or from a
 * timer that fires inside it, and EndDialog supplies the value RunModal returns.
 */
#include "platform/ui/DialogBase.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include "platform/ui/DialogTexts.h"
#include "platform/ui/DialogUnits.h"

namespace platform::ui {
namespace {

// The four numbers after the kind are x, y, width and height in dialog units. Control 12 has its
// first flag false and is expected to be hidden.
DialogTemplate SmallTemplate() {
  DialogTemplate t;
  t.id = 500;
  t.width = 200;
  t.height = 100;
  t.controls = {
      {10, ControlKind::Static, 4, 8, 100, 10, true, true, "KEY_LABEL", nullptr},
      {11, ControlKind::PushButton, 120, 80, 50, 14, true, true, "KEY_BUTTON", nullptr},
      {12, ControlKind::PushButton, 60, 80, 50, 14, false, true, nullptr, nullptr},
      {kNoControlId, ControlKind::EtchedHorz, 0, 70, 200, 1, true, true, nullptr, nullptr},
  };
  return t;
}

// A dialog whose handlers can be scripted and counted.
class TestDialog : public DialogBase {
public:
  TestDialog() : DialogBase(SmallTemplate()) {}
  // Returning false makes RunModal give kIdCancel, unless EndDialog was already called with
  // another result.
  std::function<bool(TestDialog&)> onInit = [](TestDialog&) { return true; };
  int shows = 0;
  int closes = 0;
  std::vector<int> commands;

protected:
  bool OnInitDialog() override { return onInit(*this); }
  void OnClose() override {
    ++closes;
    DialogBase::OnClose();
  }
  // Does not pass the command on, so clicking a button leaves the dialog running and a test can go
  // on to end it another way.
  void OnCommand(int id) override { commands.push_back(id); }
  void showEvent(QShowEvent* event) override {
    ++shows;
    DialogBase::showEvent(event);
  }
};

TEST(DialogUnitsTest, ConvertsWithBaseUnitsRoundingToNearest) {
  // A horizontal unit is a quarter of the base width and a vertical one an eighth of the base
  // height: 4 by 8 units make 6 by 13 pixels, and x = 343 gives 343 * 6 / 4 = 514.5.
  const BaseUnits units{6, 13};
  struct Case { int x, y, w, h; QRect expected; };
  const Case cases[] = {
      {0, 0, 0, 0, QRect(0, 0, 0, 0)},
      {4, 8, 4, 8, QRect(6, 13, 6, 13)},
      {343, 220, 343, 220, QRect(515, 358, 515, 358)},  // 514.5 and 357.5 round up
      {1, 1, 3, 3, QRect(2, 2, 5, 5)},                 // 1.5 → 2, 1.625 → 2, 4.5 → 5, 4.875 → 5
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DialogUnitsToPixels(units, c.x, c.y, c.w, c.h), c.expected) << c.x << "," << c.y;
  }
  const BaseUnits fontUnits = ComputeBaseUnits(QApplication::font());
  EXPECT_GT(fontUnits.x, 0);
  EXPECT_GT(fontUnits.y, fontUnits.x);
}

TEST(DialogBaseTest, BuildsControlsFromTheTemplateFoundById) {
  // The brackets show that a text came through the look-up and is not the bare key.
  SetTextLookup([](const char* key) { return QString("<%1>").arg(key); });
  TestDialog dialog;
  dialog.onInit = [](TestDialog& d) {
    // Ending here makes RunModal return without waiting for input, while the controls stay in
    // place for the checks below.
    d.EndDialog(3);
    return true;
  };
  ASSERT_EQ(dialog.RunModal(), 3);
  // The look-up is shared by all dialogs, so it is reset for the tests that follow.
  SetTextLookup({});

  auto* label = dialog.ControlAs<QLabel>(10);
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text(), "<KEY_LABEL>");
  EXPECT_EQ(label->geometry(), DialogUnitsToPixels(dialog.Units(), 4, 8, 100, 10));
  auto* button = dialog.ControlAs<QPushButton>(11);
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->text(), "<KEY_BUTTON>");
  EXPECT_TRUE(dialog.ControlAs<QPushButton>(12)->isHidden());
  EXPECT_EQ(dialog.ControlAs<QLabel>(11), nullptr);  // wrong type
  EXPECT_EQ(dialog.Control(99), nullptr);
  EXPECT_EQ(dialog.size(), DialogUnitsToPixels(dialog.Units(), 0, 0, 200, 100).size());

  dialog.SetControlText(10, "changed");
  EXPECT_EQ(dialog.ControlText(10), "changed");
}

TEST(DialogBaseTest, EndingDuringInitialisationReturnsAtOnceWithoutShowing) {
  struct Case { bool initResult; bool endInInit; int expected; };
  // The result given to EndDialog wins even when initialisation returns false: the third case
  // yields 1, not kIdCancel.
  const Case cases[] = {{true, true, 1}, {false, false, kIdCancel}, {false, true, 1}};
  for (const Case& c : cases) {
    TestDialog dialog;
    dialog.onInit = [c](TestDialog& d) {
      if (c.endInInit) d.EndDialog(1);
      return c.initResult;
    };
    EXPECT_EQ(dialog.RunModal(), c.expected);
    // Counting show events also catches a dialog that was shown briefly and hidden again, which
    // isVisible alone would miss.
    EXPECT_EQ(dialog.shows, 0);
    EXPECT_FALSE(dialog.isVisible());
  }
}

// QDialog::exec returns when its dialog is hidden; this loop has to go on until EndDialog. The
// second timer comes 20 ms after the hiding, which leaves a loop ended by it time to return too
// early.
TEST(DialogBaseTest, HidingDoesNotEndTheLoop) {
  TestDialog dialog;
  bool stillRunningWhileHidden = false;
  QTimer::singleShot(0, &dialog, [&] { dialog.hide(); });
  QTimer::singleShot(20, &dialog, [&] {
    stillRunningWhileHidden = dialog.IsRunningModal() && !dialog.isVisible();
    dialog.EndDialog(kResultDone);
  });
  EXPECT_EQ(dialog.RunModal(), kResultDone);
  EXPECT_TRUE(stillRunningWhileHidden);
  EXPECT_FALSE(dialog.isVisible());
}

TEST(DialogBaseTest, KeysCloseButtonAndButtonsGoThroughTheHandlers) {
  struct Case { const char* name; std::function<void(TestDialog&)> act; int expected; int closes; };
  const Case cases[] = {
      {"escape", [](TestDialog& d) {
         QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
         QApplication::sendEvent(&d, &key);
       }, kIdCancel, 0},
      {"enter", [](TestDialog& d) {
         QKeyEvent key(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
         QApplication::sendEvent(&d, &key);
       }, kIdOk, 0},
      {"close button", [](TestDialog& d) { d.close(); }, kIdCancel, 1},
  };
  for (const Case& c : cases) {
    TestDialog dialog;
    QTimer::singleShot(0, &dialog, [&] {
      // Recorded as command 11 without ending the dialog. The list must still hold just that one
      // entry at the end, so neither Escape nor Return may arrive as a command.
      dialog.ControlAs<QPushButton>(11)->click();
      c.act(dialog);
    });
    EXPECT_EQ(dialog.RunModal(), c.expected) << c.name;
    // Closing the window goes through OnClose, while Escape gives the same kIdCancel without it.
    EXPECT_EQ(dialog.closes, c.closes) << c.name;
    EXPECT_EQ(dialog.commands, std::vector<int>{11}) << c.name;
  }
}

} // namespace
} // namespace platform::ui
