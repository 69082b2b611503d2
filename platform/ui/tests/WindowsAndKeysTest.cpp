// Dialogs as windows: owners, placement, the first activation, Return and
// Tab, the quit message against message boxes, post boxes of ended dialogs,
// texts after a change of language and Qt's own texts.
#include <thread>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <gtest/gtest.h>

#include "platform/ui/BusyCursor.h"
#include "platform/ui/DialogBase.h"
#include "platform/ui/DialogTexts.h"
#include "platform/ui/QtPrompts.h"
#include "platform/ui/QtTranslations.h"
#include "platform/ui/QuitMessage.h"

namespace platform::ui {
namespace {

constexpr int kFirstButton = 21;
constexpr int kSecondButton = 22;
constexpr int kEdit = 23;
constexpr int kLabel = 24;

// The width can be chosen so that an owner and the dialog it owns differ in size. The second
// button has no text key, which the language test relies on.
DialogTemplate ButtonsTemplate(int width = 160) {
  DialogTemplate t;
  t.width = width;
  t.height = 60;
  t.controls = {
      {kLabel, ControlKind::Static, 4, 4, 100, 10, true, true, "KEY_LABEL", nullptr},
      {kEdit, ControlKind::Edit, 4, 18, 60, 12, true, true, nullptr, nullptr},
      {kFirstButton, ControlKind::PushButton, 4, 40, 50, 14, true, true, "KEY_FIRST", nullptr},
      {kSecondButton, ControlKind::PushButton, 60, 40, 50, 14, true, true, nullptr, nullptr},
  };
  return t;
}

// Counts its handlers; `act` runs at the loop's first turn.
class KeyDialog : public DialogBase {
public:
  explicit KeyDialog(QWidget* owner = nullptr, int width = 160) : DialogBase(ButtonsTemplate(width), owner) {}
  std::function<void(KeyDialog&)> act;
  std::function<void(KeyDialog&)> onActivation;
  std::vector<int> commands;
  int oks = 0;
  int activations = 0;
  bool visibleAtActivation = false;

protected:
  bool OnInitDialog() override {
    // A timer of zero set here fires once RunModal's loop is turning, so `act` finds the dialog
    // running and not still in initialisation.
    if (act) QTimer::singleShot(0, this, [this] { act(*this); });
    return true;
  }
  void OnCommand(int id) override {
    commands.push_back(id);
    // The result tells which button ended the dialog: 121 for the first, 122 for the second.
    EndDialog(100 + id);
  }
  void OnOK() override {
    ++oks;
    // The base handler ends the dialog with kIdOk, so this must still be called after counting or
    // the loop would go on.
    DialogBase::OnOK();
  }
  void OnFirstActivation() override {
    ++activations;
    visibleAtActivation = isVisible();
    if (onActivation) onActivation(*this);
  }
};

// Delivers a key as the window system does: to the focused widget, from
// which an unhandled key travels up to the dialog.
void PressKey(QWidget& dialog, int key) {
  // No release follows the press, so whatever the key does has to happen on the press itself.
  QWidget* target = dialog.focusWidget() != nullptr ? dialog.focusWidget() : &dialog;
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(target, &press);
}

// QRect::center works with the right edge at x + width - 1 and gives 79 for a width of 160 at 0;
// this gives 80.
QPoint Centre(const QRect& r) { return QPoint(r.x() + r.width() / 2, r.y() + r.height() / 2); }

// A window's frame is known only once it is shown, so a dialog is placed
// from its size without the frame: centred to within the frame's margins.
constexpr int kFrameSlack = 12;

TEST(DialogWindowTest, AnOwnedDialogIsAWindowModalToItsOwnerAndCentredOnIt) {
  KeyDialog owner(nullptr, 300);
  bool centred = false;
  owner.act = [&centred](KeyDialog& outer) {
    // Without an owner: on the desktop, modal to the whole program.
    const QRect desktop = QGuiApplication::primaryScreen()->availableGeometry();
    // Kept in a variable and checked after the loop, which also fails the test if `act` never ran.
    // The distance is the horizontal and vertical offsets added together.
    centred = (Centre(outer.frameGeometry()) - Centre(desktop)).manhattanLength() <= kFrameSlack;
    EXPECT_EQ(outer.windowModality(), Qt::ApplicationModal);
    // Moved away from the middle of the desktop, so that centring on the owner is told apart from
    // centring on the screen.
    outer.move(40, 30);
    KeyDialog inner(&outer);
    // Without this flag, the expectations inside `act` could be skipped unnoticed.
    bool checked = false;
    inner.act = [&](KeyDialog& d) {
      checked = true;
      EXPECT_TRUE(d.isWindow());
      EXPECT_EQ(d.parentWidget(), &outer);
      EXPECT_EQ(d.windowModality(), Qt::WindowModal);
      EXPECT_TRUE(d.isVisible());
      EXPECT_LE((Centre(d.frameGeometry()) - Centre(outer.frameGeometry())).manhattanLength(), kFrameSlack);
      d.EndDialog(kResultDone);
    };
    EXPECT_EQ(inner.RunModal(), kResultDone);
    EXPECT_TRUE(checked);
    EXPECT_FALSE(inner.isVisible());
    // The inner loop ran nested in this one, which needs its own EndDialog before the outer
    // RunModal can return.
    outer.EndDialog(kResultDone);
  };
  EXPECT_EQ(owner.RunModal(), kResultDone);
  EXPECT_TRUE(centred);
}

TEST(DialogWindowTest, FirstActivationComesOnceWhenShownAndNeverForADialogEndedInInit) {
  KeyDialog dialog;
  dialog.onActivation = [](KeyDialog& d) {
    // Hiding and showing again is no new first activation.
    d.hide();
    d.show();
    d.activateWindow();
    // The delay leaves time for a second activation to arrive and be counted before the dialog
    // ends.
    QTimer::singleShot(10, &d, [&d] { d.EndDialog(kResultDone); });
  };
  EXPECT_EQ(dialog.RunModal(), kResultDone);
  EXPECT_EQ(dialog.activations, 1);
  EXPECT_TRUE(dialog.visibleAtActivation);

  // Replaces KeyDialog's initialisation, so no `act` is scheduled and the dialog ends before its
  // loop would start.
  struct EndingDialog : KeyDialog {
    bool OnInitDialog() override {
      EndDialog(kResultCancelled);
      return true;
    }
  } ending;
  EXPECT_EQ(ending.RunModal(), kResultCancelled);
  // Lets an activation that might still be queued arrive before the count is read.
  PumpEvents();
  EXPECT_EQ(ending.activations, 0);
}

TEST(DialogWindowTest, ReturnPressesTheFocusedButtonElseGoesToTheDialog) {
  struct Case {
    const char* name;
    std::function<void(KeyDialog&)> focus;
    int key;
    int expected;
    std::vector<int> commands;
    int oks;
  };
  // A focused button takes Return as its own command and OnOK is not called. With the focus in the
  // edit, the key travels up to the dialog, which answers with OnOK and no command.
  const Case cases[] = {
      {"return on the first button", [](KeyDialog& d) { d.Control(kFirstButton)->setFocus(); }, Qt::Key_Return,
       100 + kFirstButton, {kFirstButton}, 0},
      {"tab to the second, enter", [](KeyDialog& d) {
         d.Control(kFirstButton)->setFocus();
         // Tab moves the focus to the second button, so the Enter that follows must give 122 and
         // not 121.
         PressKey(d, Qt::Key_Tab);
       }, Qt::Key_Enter, 100 + kSecondButton, {kSecondButton}, 0},
      {"return in the edit", [](KeyDialog& d) { d.Control(kEdit)->setFocus(); }, Qt::Key_Return, kIdOk, {}, 1},
      {"return on a disabled button's place", [](KeyDialog& d) {
         d.Control(kSecondButton)->setFocus();
         d.EnableControl(kSecondButton, false);  // focus moves on to a widget that is no button
         d.Control(kEdit)->setFocus();
       }, Qt::Key_Return, kIdOk, {}, 1},
  };
  for (const Case& c : cases) {
    KeyDialog dialog;
    dialog.act = [&c](KeyDialog& d) {
      c.focus(d);
      PressKey(d, c.key);
    };
    EXPECT_EQ(dialog.RunModal(), c.expected) << c.name;
    EXPECT_EQ(dialog.commands, c.commands) << c.name;
    EXPECT_EQ(dialog.oks, c.oks) << c.name;
  }
}

TEST(DialogWindowTest, TemplateTextsFollowTheLanguageChosenAfterTheControlsExist) {
  QString language = "en";
  // The lambda reads `language` afresh at each call, so assigning the variable is all it takes to
  // change later look-ups.
  SetTextLookup([&language](const char* key) { return language + ":" + key; });
  KeyDialog dialog;
  dialog.act = [&language](KeyDialog& d) {
    EXPECT_EQ(d.ControlText(kLabel), "en:KEY_LABEL");
    language = "de";
    // Controls keep the texts they were given; a new language shows once the template's keys are
    // looked up again.
    d.ApplyTemplateTexts();
    d.EndDialog(kResultDone);
  };
  EXPECT_EQ(dialog.RunModal(), kResultDone);
  // The look-up refers to a local variable and must be removed before the test returns. The checks
  // below still find the German texts, because the controls hold them.
  SetTextLookup({});
  EXPECT_EQ(dialog.ControlText(kLabel), "de:KEY_LABEL");
  EXPECT_EQ(dialog.ControlAs<QPushButton>(kFirstButton)->text(), "de:KEY_FIRST");
  EXPECT_EQ(dialog.ControlAs<QPushButton>(kSecondButton)->text(), "");  // no key: left alone
}

TEST(DialogWindowTest, TheQuitMessageEndsAnOpenMessageBox) {
  ClearQuitMessage();
  QtPrompts prompts;
  struct Case { unsigned style; int expected; };
  // A box ended by the quit message gives its declining answer: No for yes and no, Cancel for OK
  // and Cancel. A box with OK alone has nothing else to give and returns kIdOk.
  const Case cases[] = {{kMbYesNo | kMbIconQuestion, kIdNo}, {kMbOkCancel, kIdCancel}, {kMbOk, kIdOk}};
  for (const Case& c : cases) {
    // The quit flag stays set until it is cleared, and would keep the next case's box from
    // opening.
    ClearQuitMessage();
    bool boxWasOpen = false;
    // ShowMessageBox blocks, so the timer fires inside the box's own loop and can see the box as
    // the active modal widget.
    QTimer::singleShot(0, [&] {
      boxWasOpen = QApplication::activeModalWidget() != nullptr &&
                   qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr;
      // Joining here holds up the UI thread, so posting must not wait for that thread to handle
      // the message.
      std::thread([] { PostQuitMessage(); }).join();
    });
    EXPECT_EQ(prompts.ShowMessageBox(nullptr, {"C", "T", "Caption", "Text", c.style}), c.expected);
    EXPECT_TRUE(boxWasOpen);
  }
  // Once the quit message is there, a new box does not open at all.
  bool opened = false;
  QTimer::singleShot(0, [&] {
    opened = true;
    // Closes a box that did open, so that a failure is reported and does not leave the test
    // waiting for a click.
    if (QWidget* box = QApplication::activeModalWidget()) box->close();
  });
  EXPECT_EQ(prompts.ShowMessageBox(nullptr, {"C", "T", "Caption", "Text", kMbYesNo}), kIdNo);
  EXPECT_FALSE(opened);
  // No loop ran for the refused box, so the timer is still pending. It refers to `opened` and has
  // to fire while that variable exists.
  PumpEvents();
  ClearQuitMessage();
}

// Ending closes the post box although the dialog object still lives. A message queued earlier was
// accepted and is dropped on arrival; one posted afterwards is refused at once with false.
TEST(DialogWindowTest, PostsToAnEndedDialogAreDropped) {
  struct Case { bool postBeforeEnd; };
  for (const Case c : {Case{true}, Case{false}}) {
    struct Counting : DialogBase {
      Counting() : DialogBase(ButtonsTemplate()) {}
      int delivered = 0;
      void OnPostedMessage(uint32_t, uintptr_t, intptr_t) override { ++delivered; }
    } dialog;
    std::shared_ptr<PostBox> box = dialog.PostTarget();
    QTimer::singleShot(0, &dialog, [&] {
      if (c.postBeforeEnd) {
        EXPECT_TRUE(box->Post(7));  // queued, arrives after the end
      }
      dialog.EndDialog(kResultDone);
      if (!c.postBeforeEnd) {
        EXPECT_FALSE(box->Post(7));
      }
    });
    EXPECT_EQ(dialog.RunModal(), kResultDone);
    // Runs the call that was queued before the end; without this the count of zero would prove
    // nothing about it.
    PumpEvents();
    EXPECT_FALSE(box->IsOpen());
    EXPECT_EQ(dialog.delivered, 0);
  }
}

TEST(QtTranslationsTest, QtsOwnButtonsSpeakTheChosenLanguage) {
  auto yesText = [] {
    // A new box is built at each call, because the buttons take their texts when they are created.
    QMessageBox box(QMessageBox::Question, "c", "t", QMessageBox::Yes | QMessageBox::No);
    return box.button(QMessageBox::Yes)->text() + "/" + box.button(QMessageBox::No)->text();
  };
  EXPECT_EQ(yesText(), "&Yes/&No");
  EXPECT_TRUE(UseQtTranslations("de"));
  EXPECT_EQ(yesText(), "&Ja/&Nein");
  EXPECT_TRUE(UseQtTranslations("en"));
  EXPECT_EQ(yesText(), "&Yes/&No");
  // A language without translations is reported as false, and the buttons still read English as
  // they did before the call.
  EXPECT_FALSE(UseQtTranslations("xx"));
  EXPECT_EQ(yesText(), "&Yes/&No");
}

} // namespace
} // namespace platform::ui
