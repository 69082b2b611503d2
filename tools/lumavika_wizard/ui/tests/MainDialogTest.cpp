#include <filesystem>
#include <fstream>
#include <functional>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QKeyEvent>
#include <QTimer>
#include <gtest/gtest.h>

#include "ostrellib/core/ProductVersion.h"
#include "platform/ui/DialogResults.h"
#include "platform/ui/IconButton.h"
#include "platform/ui/QuitMessage.h"
#include "platform/ui/ScriptedPrompts.h"
#include "tests/support/TempFolder.h"
#include "tools/lumavika_wizard/ui/LmvWizardApp.h"
#include "tools/lumavika_wizard/ui/LmvWizardDlg.h"
#include "tools/lumavika_wizard/ui/WizardGlobals.h"

namespace {

namespace fs = std::filesystem;
using platform::ui::IconButton;
using platform::ui::ScriptedPrompts;

std::string SourceLocales() { return qEnvironmentVariable("LMV_SOURCE_DIR").toStdString() + "/tools/lumavika_wizard/locales/"; }

LmvWizardDlg* FindMainDialog() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* dialog = dynamic_cast<LmvWizardDlg*>(widget)) return dialog;
  }
  return nullptr;
}

QString ButtonText(LmvWizardDlg& dialog, int id) { return dialog.ControlAs<QPushButton>(id)->text(); }

// What the running main dialog looked like when the test acted on it.
struct Seen {
  bool found = false;
  QString title;
  QString version;
  QString installText;
  bool enabled[4] = {};
  bool visible[4] = {};
  bool installMarked = false;
};

constexpr int kButtons[4] = {LmvWizardDlg::kIdInstall, LmvWizardDlg::kIdUninstall, LmvWizardDlg::kIdFavorites,
                             LmvWizardDlg::kIdTracks};

class MainDialogTest : public ::testing::Test {
protected:
  void SetUp() override {
    config_ = temp_.Path();
    qputenv("XDG_CONFIG_HOME", config_.string().c_str());
    qunsetenv("LC_ALL");
    qunsetenv("LC_MESSAGES");
    qputenv("LANG", "en_US.UTF-8");
    ResetWizardGlobals();
    platform::ui::ClearQuitMessage();
  }
  void TearDown() override { platform::ui::ClearQuitMessage(); }

  void WriteLanguageSetting(const char* value) {
    fs::create_directories(config_ / "Ostrel Software");
    std::ofstream(config_ / "Ostrel Software" / "LumavikaWizard.ini") << "[LumavikaWizard]\nLanguage=" << value << "\n";
  }

  // Runs the wizard with the arguments; `act` runs once the main dialog is up.
  int RunWizard(std::vector<std::u16string> arguments, std::function<void(LmvWizardDlg&)> act) {
    QTimer::singleShot(0, [this, act] {
      LmvWizardDlg* dialog = FindMainDialog();
      if (dialog == nullptr || !dialog->IsRunningModal()) return;
      seen_.found = true;
      seen_.title = dialog->windowTitle();
      seen_.version = dialog->ControlText(LmvWizardDlg::kIdVersion);
      seen_.installText = ButtonText(*dialog, LmvWizardDlg::kIdInstall);
      for (int i = 0; i < 4; ++i) {
        seen_.enabled[i] = dialog->Control(kButtons[i])->isEnabled();
        seen_.visible[i] = dialog->Control(kButtons[i])->isVisible();
      }
      seen_.installMarked = dialog->ControlAs<IconButton>(LmvWizardDlg::kIdInstall)->HasSelectedMark();
      act(*dialog);
    });
    LmvWizardApp app(SourceLocales());
    EXPECT_FALSE(app.InitInstance(arguments));
    EXPECT_NE(app.threadManager, nullptr);
    EXPECT_NE(app.localeManager, nullptr);
    return app.ExitInstance();
  }

  lmv::testing::TempFolder temp_;
  fs::path config_;
  Seen seen_;
};

TEST_F(MainDialogTest, InteractiveStartShowsTitleVersionAndPageButtonsThenCloseAsks) {
  ScriptedPrompts prompts;
  prompts.AnswerMessageBox(platform::ui::kIdNo);
  prompts.AnswerMessageBox(platform::ui::kIdYes);
  bool stillOpenAfterNo = false;
  const int exitCode = RunWizard({u"/opt/lmv/lmv_wizard"}, [&](LmvWizardDlg& dialog) {
    const QString folder = qEnvironmentVariable("LMV_BINARY_DIR") + "/screenshots";
    QDir().mkpath(folder);
    EXPECT_TRUE(dialog.grab().save(folder + "/main_dialog.png", "PNG"));
    dialog.close();  // answered No: the wizard goes on
    stillOpenAfterNo = dialog.IsRunningModal() && !dialog.IsEnded();
    dialog.close();  // answered Yes
  });
  EXPECT_EQ(exitCode, 1);
  EXPECT_TRUE(stillOpenAfterNo);
  ASSERT_TRUE(seen_.found);
  EXPECT_EQ(seen_.title, "Lumavika Wizard");
  Astring version;
  ASSERT_TRUE(GetProductVersion(version));
  EXPECT_EQ(seen_.version, QString::fromUtf8(version.c_str()));
  EXPECT_FALSE(seen_.version.isEmpty());
  EXPECT_EQ(seen_.installText, "Install");
  EXPECT_TRUE(seen_.enabled[0] && seen_.enabled[1] && seen_.enabled[2] && seen_.enabled[3]);
  EXPECT_TRUE(seen_.visible[0] && seen_.visible[1]);
  EXPECT_FALSE(seen_.visible[2] || seen_.visible[3]);  // favourites and tracks stay hidden
  EXPECT_TRUE(seen_.installMarked);
  EXPECT_EQ(WizardMode, kWizardModeInteractive);
  EXPECT_EQ(RequestedLanguage, 1033);
  ASSERT_EQ(prompts.messageBoxes.size(), 2u);
  for (const auto& box : prompts.messageBoxes) {
    EXPECT_EQ(box.captionKey, "MB_CAP_LMV");
    EXPECT_EQ(box.textKey, "MB_TEXT_Q_INSTEND");
    EXPECT_EQ(box.caption, "Lumavika Wizard");
    EXPECT_EQ(box.style, platform::ui::kMbYesNo | platform::ui::kMbIconQuestion);
  }
}

TEST_F(MainDialogTest, ThreeWrongArgumentsShowTheInvalidParameterMessageAndEnd) {
  ScriptedPrompts prompts;
  bool buttonsDisabled = false;
  prompts.onMessageBox = [&](QWidget* parent, const platform::ui::MessageBoxRequest&) {
    auto* dialog = dynamic_cast<LmvWizardDlg*>(parent);
    ASSERT_NE(dialog, nullptr);
    buttonsDisabled = !dialog->Control(LmvWizardDlg::kIdInstall)->isEnabled() &&
                      !dialog->Control(LmvWizardDlg::kIdUninstall)->isEnabled();
  };
  const int exitCode = RunWizard({u"lmv_wizard", u"install", u"x", u"1031"}, [](LmvWizardDlg&) {});
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(MainDialogResult, platform::ui::kResultQuit);
  EXPECT_FALSE(seen_.found);  // the modal loop never ran
  EXPECT_TRUE(buttonsDisabled);
  EXPECT_EQ(WizardMode, -1);
  ASSERT_EQ(prompts.messageBoxes.size(), 1u);
  EXPECT_EQ(prompts.messageBoxes[0].captionKey, "MB_CAP_ERROR");
  EXPECT_EQ(prompts.messageBoxes[0].textKey, "MB_TEXT_INVPARAMCOUNT");
  EXPECT_EQ(prompts.messageBoxes[0].style, platform::ui::kMbOk | platform::ui::kMbIconError);
  EXPECT_TRUE(prompts.messageBoxes[0].text.startsWith("The Lumavika Wizard was started"));
}

TEST_F(MainDialogTest, DirectInstallationTakesItsLanguageAndEnablesOnlyInstall) {
  struct Case { const char* language; int expectedLanguage; const char* installText; };
  const Case cases[] = {{"1031", 1031, "Installieren"}, {"1049", 1033, "Install"}};
  for (const Case& c : cases) {
    ResetWizardGlobals();
    seen_ = Seen();
    ScriptedPrompts prompts;
    const int exitCode = RunWizard({u"lmv_wizard", u"only_install", u"x", QString(c.language).toStdU16String()},
                                   [](LmvWizardDlg& dialog) {
                                     QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                                     QApplication::sendEvent(&dialog, &escape);
                                   });
    EXPECT_EQ(exitCode, 1) << c.language;  // Escape cancels without asking
    EXPECT_TRUE(prompts.messageBoxes.empty()) << c.language;
    EXPECT_EQ(WizardMode, kWizardModeDirectInstall);
    EXPECT_EQ(RequestedLanguage, c.expectedLanguage);
    EXPECT_EQ(seen_.installText, c.installText);
    EXPECT_TRUE(seen_.enabled[0]);
    EXPECT_FALSE(seen_.enabled[1] || seen_.enabled[2] || seen_.enabled[3]);
    EXPECT_EQ(seen_.title, "Lumavika Wizard");
  }
}

TEST_F(MainDialogTest, LanguageFromTheSettingsFileElseTheUsersLocale) {
  struct Case { const char* setting; const char* lang; int expected; const char* installText; };
  const Case cases[] = {
      {"1031", "en_US.UTF-8", 1031, "Installieren"},
      {nullptr, "de_DE.UTF-8", 1031, "Installieren"},
      {"", "de_DE.UTF-8", 1031, "Installieren"},  // an empty value counts as none
      {"1033", "de_DE.UTF-8", 1033, "Install"},
      {"abc", "de_DE.UTF-8", 1033, "Install"},    // no digits: 0, which has no texts of its own
  };
  for (const Case& c : cases) {
    ResetWizardGlobals();
    seen_ = Seen();
    fs::remove_all(config_ / "Ostrel Software");
    if (c.setting != nullptr) WriteLanguageSetting(c.setting);
    qputenv("LANG", c.lang);
    ScriptedPrompts prompts;
    const int exitCode = RunWizard({u"lmv_wizard"}, [](LmvWizardDlg& dialog) {
      QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
      QApplication::sendEvent(&dialog, &enter);
    });
    EXPECT_EQ(exitCode, 0) << c.lang;  // Enter ends with OK
    EXPECT_EQ(seen_.installText, c.installText) << (c.setting ? c.setting : "none");
  }
}

TEST_F(MainDialogTest, QtsOwnButtonsSpeakTheWizardsLanguage) {
  struct Case { const char* language; const char* yes; const char* no; };
  const Case cases[] = {{"1031", "&Ja", "&Nein"}, {"1033", "&Yes", "&No"}};
  for (const Case& c : cases) {
    ResetWizardGlobals();
    fs::remove_all(config_ / "Ostrel Software");
    WriteLanguageSetting(c.language);
    ScriptedPrompts prompts;
    QString yes;
    QString no;
    RunWizard({u"lmv_wizard"}, [&](LmvWizardDlg& dialog) {
      QMessageBox box(QMessageBox::Question, "c", "t", QMessageBox::Yes | QMessageBox::No, &dialog);
      yes = box.button(QMessageBox::Yes)->text();
      no = box.button(QMessageBox::No)->text();
      QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
      QApplication::sendEvent(&dialog, &escape);
    });
    EXPECT_EQ(yes, c.yes) << c.language;
    EXPECT_EQ(no, c.no) << c.language;
  }
}

TEST(SubFormCollectionTest, PlacesPagesInTheAreaAndLetsThemGo) {
  platform::ui::DialogTemplate pageTemplate;
  pageTemplate.width = 100;
  pageTemplate.height = 50;
  QWidget host;
  auto first = std::make_unique<platform::ui::DialogBase>(pageTemplate);
  auto second = std::make_unique<platform::ui::DialogBase>(pageTemplate);
  {
    CSubFormCollection pages;
    pages.area = QRect(100, 40, 400, 300);
    EXPECT_FALSE(pages.Create(nullptr, 1, &host));
    ASSERT_TRUE(pages.Create(first.get(), 137, &host));
    pages.centre = true;
    ASSERT_TRUE(pages.Create(second.get(), 138, &host));
    EXPECT_EQ(first->parentWidget(), &host);
    EXPECT_EQ(first->pos(), QPoint(100, 40));
    EXPECT_EQ(second->pos(), QPoint(100 + (400 - second->width()) / 2, 40 + (300 - second->height()) / 2));
    EXPECT_EQ(pages.Count(), 2);
    EXPECT_EQ(pages.IndexOf(second.get()), 1);
    EXPECT_EQ(pages.current, -1);
  }
  EXPECT_EQ(first->parentWidget(), nullptr);  // windows taken down, objects alive
}

} // namespace
