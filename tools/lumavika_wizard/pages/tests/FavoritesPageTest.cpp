// The favourites page headless: categories listed with their counts from an
// emulated handheld and from a card folder, exported one and all, removed on
// the target; the new-category dialog; and the page's guards (names from the
// target, empty files, a refresh during a copy, exports over existing files).
#include <filesystem>
#include <string>
#include <vector>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "ostrellib/favorites/tests/FavoritesFixtures.h"
#include "platform/ui/DialogResults.h"
#include "platform/ui/DialogTexts.h"
#include "tools/lumavika_wizard/pages/DlgNewFav.h"
#include "tools/lumavika_wizard/pages/FavPaths.h"
#include "tools/lumavika_wizard/pages/TabFav.h"
#include "tools/lumavika_wizard/pages/tests/PageTestSupport.h"

namespace {

namespace fs = std::filesystem;
using lmv::testing::ReadWholeFile;
using ostrellib::favorites::testing::FixtureCategory;
using ostrellib::favorites::testing::WriteCategory;
using pages_testing::PageTest;

// Holds one favourites page per test, created inside the base fixture's host window. The base also
// supplies the temporary folder, the scripted prompts and the message pump hook that the tests
// use.
class FavoritesPageTest : public PageTest {
protected:
  void SetUp() override {
    // The base comes first because the page is created as a child of its host_. An ASSERT that
    // fails in SetUp keeps the test body from running, so the tests may use page_ without checking
    // it.
    PageTest::SetUp();
    page_ = std::make_unique<TabFav>();
    ASSERT_TRUE(page_->CreateChild(&host_));
  }
  void TearDown() override {
    // The page goes before the base fixture takes down what the page was created in.
    page_.reset();
    PageTest::TearDown();
  }

  // A category named after its file, with `count` favourites.
  static void WriteNamed(const std::string& folder, const std::string& name, int count) {
    // File name and catName must be the same text, because the page lists a file only when its
    // category carries the file's name. With name "B" and count 2 the favourites are called "B0"
    // and "B1".
    FixtureCategory category;
    category.catName = name;
    for (int i = 0; i < count; ++i) category.favorites.push_back({name + std::to_string(i), i, i, "X"});
    WriteCategory(folder + "/" + name, category);
  }
  // Three different counts, so that a row showing another category's count cannot pass unnoticed.
  void WriteThree(const std::string& folder) {
    WriteNamed(folder, "A", 1);
    WriteNamed(folder, "B", 2);
    WriteNamed(folder, "C", 3);
  }
  // The rows as "name=count", top first.
  std::vector<std::string> Rows() const {
    // Column 0 holds the name and column 1 the count. Joining them lets one comparison cover
    // content, number and order of the rows.
    std::vector<std::string> rows;
    QTreeWidget* list = page_->List();
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
      rows.push_back((list->topLevelItem(i)->text(0) + "=" + list->topLevelItem(i)->text(1)).toStdString());
    }
    return rows;
  }
  void Click(int row) {
    // The row must exist, since topLevelItem gives null outside the list. Making an item current
    // does not send itemClicked, so the signal is emitted by hand after the row has become
    // current, as with a real click.
    QTreeWidgetItem* item = page_->List()->topLevelItem(row);
    page_->List()->setCurrentItem(item);
    emit page_->List()->itemClicked(item, 0);
  }
  // Asks isHidden and not isVisible: isVisible is also false whenever a parent window is not
  // shown, which would say nothing about the control itself.
  bool Shown(int id) const { return !page_->Control(id)->isHidden(); }
  // A box without a caption key begins with the slash, as in "/DLG_FAV_EXPORT1_OK".
  std::vector<std::string> TextKeys() const {
    std::vector<std::string> keys;
    for (const auto& box : prompts_.messageBoxes) keys.push_back(box.captionKey + "/" + box.textKey);
    return keys;
  }

  std::unique_ptr<TabFav> page_;
};

TEST_F(FavoritesPageTest, TheHandheldsCategoriesAreListedWithTheirCountsAndOneIsRemoved) {
  const std::string target = UseHandheld();
  WriteThree(target);
  EXPECT_EQ(TargetFavoritesFolder(), "\\Lumavika/favorites\\");
  std::vector<std::string> counts;
  // Runs whenever the copy lets messages through. One file may pump several times with the same
  // count text, so a text is recorded only when it differs from the last one; the progress bar has
  // to be showing at each of these moments.
  windows_.onPump = [&] {
    if (counts.empty() || counts.back() != page_->ControlText(TabFav::kIdCount).toStdString()) {
      counts.push_back(page_->ControlText(TabFav::kIdCount).toStdString());
    }
    EXPECT_TRUE(Shown(TabFav::kIdProgress));
  };

  page_->OnLoad();
  // The rows stand in reverse name order, so row 0 is C, row 1 is B and row 2 is A. The row
  // numbers given to Click depend on this.
  EXPECT_EQ(Rows(), (std::vector<std::string>{"C=3", "B=2", "A=1"}));
  EXPECT_EQ(counts, (std::vector<std::string>{"1/3", "2/3", "3/3"}));
  EXPECT_FALSE(Shown(TabFav::kIdProgress));
  // A load leaves no row marked, and without a mark there is nothing to remove.
  EXPECT_FALSE(page_->Control(TabFav::kIdRemove)->isEnabled());
  // Loading copies the category files to the local folder and leaves the copies there; the removal
  // below has to delete both.
  for (const char* name : {"A", "B", "C"}) EXPECT_TRUE(fs::exists(LocalFolder() + "/" + name)) << name;

  Click(1);  // B
  EXPECT_TRUE(page_->Control(TabFav::kIdRemove)->isEnabled());
  EXPECT_TRUE(page_->Control(TabFav::kIdExport)->isEnabled());
  page_->OnRemove();
  // The other rows keep their order and counts. The file goes from the target and from the local
  // folder, and the button is disabled again because the marked row is gone.
  EXPECT_EQ(Rows(), (std::vector<std::string>{"C=3", "A=1"}));
  EXPECT_FALSE(fs::exists(target + "/B"));
  EXPECT_FALSE(fs::exists(LocalFolder() + "/B"));
  EXPECT_FALSE(page_->Control(TabFav::kIdRemove)->isEnabled());
  // A removal that succeeds neither asks nor reports.
  EXPECT_TRUE(prompts_.messageBoxes.empty());
}

TEST_F(FavoritesPageTest, TheCardsCategoriesAreExportedOneAndAllAndOneIsRemoved) {
  const std::string target = UseCard();
  WriteThree(target);
  page_->OnLoad();
  ASSERT_EQ(Rows(), (std::vector<std::string>{"C=3", "B=2", "A=1"}));

  // One: a name typed without an extension gets ".lmf".
  Click(1);
  temp_.MakeFolder("out");
  prompts_.AnswerFile(QString::fromStdString(temp_ / "out/Bexport"));
  page_->OnExport();
  ASSERT_EQ(prompts_.fileDialogs.size(), 1u);
  EXPECT_TRUE(prompts_.fileDialogs[0].save);
  EXPECT_TRUE(prompts_.fileDialogs[0].filter.endsWith(" (*.lmf)"));
  // The export is a byte for byte copy of the file on the target, so the two are compared whole.
  EXPECT_EQ(ReadWholeFile(temp_ / "out/Bexport.lmf"), ReadWholeFile(target + "/B"));
  EXPECT_FALSE(Shown(TabFav::kIdProgress));

  // All, into a folder.
  prompts_.AnswerFolder(QString::fromStdString(temp_.MakeFolder("all")));
  page_->OnExportAll();
  for (const char* name : {"A", "B", "C"}) {
    // Export all names each file after its category and adds the extension, so "B" becomes
    // "all/B.lmf".
    EXPECT_EQ(ReadWholeFile(temp_ / "all/" + name + ".lmf"), ReadWholeFile(target + "/" + name)) << name;
  }
  // A folder whose path holds ".lmf" gets no extension added.
  prompts_.AnswerFolder(QString::fromStdString(temp_.MakeFolder("x.lmf")));
  page_->OnExportAll();
  // The extension test looks at the whole path and not just the file name: "x.lmf/A" already
  // contains ".lmf" through its folder, so the file stays plain "A".
  EXPECT_TRUE(fs::exists(temp_ / "x.lmf/A"));
  // One message per finished command and not per file: one for the single export and one for each
  // of the two exports of all.
  EXPECT_EQ(TextKeys(), (std::vector<std::string>{"/DLG_FAV_EXPORT1_OK", "/DLG_FAV_EXPORT2_OK",
                                                  "/DLG_FAV_EXPORT2_OK"}));

  // Without a marked row nothing can be exported.
  page_->OnLoad();
  // The new load dropped the mark on B. A file name is ready for the prompt, so it is the absent
  // mark and not a cancelled choice that makes the export fail.
  prompts_.AnswerFile(QString::fromStdString(temp_ / "out/none.lmf"));
  page_->OnExport();
  EXPECT_EQ(TextKeys().back(), "MB_CAP_ERROR/DLG_FAV_EXPORT1_FAILED");
  EXPECT_FALSE(fs::exists(temp_ / "out/none.lmf"));

  Click(2);  // A
  page_->OnRemove();
  EXPECT_EQ(Rows(), (std::vector<std::string>{"C=3", "B=2"}));
  EXPECT_FALSE(fs::exists(target + "/A"));
  EXPECT_FALSE(fs::exists(LocalFolder() + "/A"));
}

TEST_F(FavoritesPageTest, OnlyFilesWhoseCategoryCarriesTheirNameAreListedAndAnEmptyTargetEmptiesTheList) {
  const std::string target = UseCard();
  WriteNamed(target, "A", 1);
  FixtureCategory other;
  // The file is called "Renamed" but its category says "Another name", so it gets no row although
  // it can be read.
  other.catName = "Another name";
  WriteCategory(target + "/Renamed", other);
  page_->OnLoad();
  EXPECT_EQ(Rows(), (std::vector<std::string>{"A=1"}));

  fs::remove(target + "/A");
  fs::remove(target + "/Renamed");
  // The counter still holds the pumps of the first load. Starting again from zero makes the check
  // below speak for the second load alone.
  windows_.pumps = 0;
  page_->OnLoad();
  EXPECT_TRUE(Rows().empty());
  EXPECT_EQ(windows_.pumps, 0);  // nothing copied
  // The first load left a local copy of A. A refresh has to drop copies whose file is gone from
  // the target, or a removed category would live on there.
  EXPECT_FALSE(fs::exists(LocalFolder() + "/A"));
}

// Names read from the target become PC paths: a name that would leave the
// folder is not copied.
TEST_F(FavoritesPageTest, NamesThatWouldLeaveTheFolderAreRefused) {
  const std::string target = UseCard();
  WriteThree(target);
  // Where the backslash is an ordinary character in file names, this is one file inside the target
  // folder whose name reads as a step upwards on Windows.
  WriteNamed(target, "..\\escaped", 1);
  page_->OnLoad();
  EXPECT_EQ(Rows(), (std::vector<std::string>{"C=3", "B=2", "A=1"}));
  // The first path is where the file would land if the backslash were taken as a separator, one
  // level above data/Favorites; the second is where it would land if the name were used as it
  // stands. Neither may exist.
  EXPECT_FALSE(fs::exists(temp_ / "data/escaped"));
  EXPECT_FALSE(fs::exists(temp_ / "data/Favorites/..\\escaped"));

  struct Case {
    const char* name;
    bool plain;
  };
  // Dots inside a name are allowed, as in "a..b". Refused are the empty name, the names "." and
  // "..", and names holding either kind of slash.
  const Case cases[] = {{"Shops", true}, {"a..b", true}, {"", false}, {".", false}, {"..", false},
                        {"../x", false}, {"..\\x", false}, {"sub/x", false}, {"sub\\x", false}};
  for (const Case& c : cases) EXPECT_EQ(IsPlainTargetFileName(c.name), c.plain) << c.name;
}

TEST_F(FavoritesPageTest, AnEmptyFileShowsAHundredPercent) {
  struct Case {
    uint64_t done;
    uint64_t total;
    int percent;
  };
  // A total of 0 gives 100 whatever was done, so no division by zero can happen; otherwise it is
  // the share in whole percent, 1 of 3 being 33.
  const Case cases[] = {{0, 0, 100}, {5, 0, 100}, {0, 10, 0}, {1, 3, 33}, {50, 100, 50}, {3, 3, 100}};
  for (const Case& c : cases) EXPECT_EQ(TabFav::CopyPercent(c.done, c.total), c.percent) << c.done << "/" << c.total;

  // The call is static and is given no page, yet its text has to appear on page_: the function
  // finds the open page by itself. Its result is true here.
  EXPECT_TRUE(TabFav::ShowCopyProgress(u"/card/favorites", 0, 0, 0, 0.0, nullptr));
  EXPECT_EQ(page_->ControlText(TabFav::kIdProgressText), "/card/favorites (100%)");

  // An empty category file on the target is copied and not listed.
  const std::string target = UseCard();
  WriteNamed(target, "A", 1);
  temp_.Write("card/Lumavika/favorites/Empty", "");
  page_->OnLoad();
  EXPECT_EQ(Rows(), (std::vector<std::string>{"A=1"}));
}

// The copy progress lets the thread's messages through: a second refresh (or
// a removal) asked for then must not touch the files of the running one.
TEST_F(FavoritesPageTest, ARefreshDuringACopyLeavesTheRunningRefreshAlone) {
  const std::string target = UseCard();
  WriteThree(target);
  page_->OnLoad();
  // Marks C, so that the removal asked for during the copy is not idle merely because no row was
  // ever marked.
  Click(0);
  int nested = 0;
  windows_.onPump = [&] {
    // Only the first pump makes the nested calls. A nested load that pumped would otherwise call
    // itself again and again.
    if (nested++ > 0) return;
    page_->OnLoad();
    page_->OnRemove();
    page_->OnExportAll();
  };
  page_->OnLoad();
  EXPECT_EQ(Rows(), (std::vector<std::string>{"C=3", "B=2", "A=1"}));
  for (const char* name : {"A", "B", "C"}) EXPECT_TRUE(fs::exists(target + "/" + name)) << name;
  // Export all has to give up before it asks for a folder, and the busy state has to end together
  // with the outer load.
  EXPECT_TRUE(prompts_.folderDialogs.empty());
  EXPECT_FALSE(page_->IsBusy());
}

TEST_F(FavoritesPageTest, AnExportReplacesAnExistingFileOnlyWhenTheUserAgrees) {
  const std::string target = UseCard();
  WriteThree(target);
  page_->OnLoad();
  Click(0);  // C
  const std::string existing = temp_.Write("out/C.lmf", "the user's old file");

  prompts_.AnswerFile(QString::fromStdString(existing));
  prompts_.AnswerMessageBox(platform::ui::kIdNo);
  page_->OnExport();
  EXPECT_EQ(ReadWholeFile(existing), "the user's old file");
  // Saying no ends the export without a failure message; the question is the only box.
  EXPECT_EQ(TextKeys(), (std::vector<std::string>{"MB_CAP_FAV_EXISTS/MB_TEXT_FAV_EXISTS"}));

  // Agreed, but the copy fails (the file went from the target): the old file stays whole.
  fs::rename(target + "/C", temp_ / "C.away");
  prompts_.AnswerFile(QString::fromStdString(existing));
  prompts_.AnswerMessageBox(platform::ui::kIdYes);
  page_->OnExport();
  EXPECT_EQ(ReadWholeFile(existing), "the user's old file");
  EXPECT_EQ(TextKeys().back(), "MB_CAP_ERROR/DLG_FAV_EXPORT1_FAILED");
  // Exactly one entry in the folder: a failed export leaves no partial or temporary file beside
  // the old one. The same count is checked again after the export that succeeds.
  EXPECT_EQ(std::distance(fs::directory_iterator(temp_ / "out"), fs::directory_iterator()), 1);

  fs::rename(temp_ / "C.away", target + "/C");
  prompts_.AnswerFile(QString::fromStdString(existing));
  prompts_.AnswerMessageBox(platform::ui::kIdYes);
  page_->OnExport();
  EXPECT_EQ(ReadWholeFile(existing), ReadWholeFile(target + "/C"));
  EXPECT_EQ(TextKeys().back(), "/DLG_FAV_EXPORT1_OK");
  EXPECT_EQ(std::distance(fs::directory_iterator(temp_ / "out"), fs::directory_iterator()), 1);

  // Export all asks for each existing file; a file kept counts as not exported.
  temp_.Write("all/A.lmf", "keep me");
  prompts_.AnswerFolder(QString::fromStdString(temp_ / "all"));
  prompts_.AnswerMessageBox(platform::ui::kIdNo);
  page_->OnExportAll();
  EXPECT_EQ(ReadWholeFile(temp_ / "all/A.lmf"), "keep me");
  EXPECT_TRUE(fs::exists(temp_ / "all/B.lmf"));
  EXPECT_EQ(TextKeys().back(), "MB_CAP_ERROR/DLG_FAV_EXPORT2_FAILED");
}

// Runs `act` on the new-category dialog once it runs modally.
void WhenNewCategoryDialogRuns(std::function<void(DlgNewFav&)> act) {
  QTimer::singleShot(0, [act] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (auto* dialog = dynamic_cast<DlgNewFav*>(widget); dialog != nullptr && dialog->IsRunningModal()) {
        act(*dialog);
        return;
      }
    }
    // With no modal dialog found, the test fails but still ends each such dialog, also one that is
    // not a top level window, so that OnAdd returns and the run does not hang.
    ADD_FAILURE() << "no new-category dialog window";
    for (QWidget* widget : QApplication::allWidgets()) {
      if (auto* dialog = dynamic_cast<DlgNewFav*>(widget)) dialog->EndDialog(platform::ui::kIdCancel);
    }
  });
}

TEST_F(FavoritesPageTest, TheNewCategoryDialogsBackButtonAddsNewNamesOfTheTarget) {
  const std::string target = UseCard();
  WriteNamed(target, "Nordsee", 2);
  page_->OnLoad();
  // Written after the load, so these names can only reach the list through a refresh.
  WriteNamed(target, "Nord", 1);
  WriteNamed(target, "Alpen", 4);

  // Enter ends the dialog with 1: no refresh.
  WhenNewCategoryDialogRuns([](DlgNewFav& dialog) {
    EXPECT_EQ(dialog.windowTitle(), "Lumavika Wizard");
    EXPECT_EQ(dialog.Folder(), LocalFavoritesFolder());
    // sendEvent delivers at once and does not take ownership, so the event may live on the stack.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &enter);
  });
  page_->OnAdd();
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Nordsee=2"}));

  // The import button does nothing; back ends with 3 and the page appends.
  WhenNewCategoryDialogRuns([](DlgNewFav& dialog) {
    // The dialog must still be open after the import button; otherwise the click on the back
    // button would have nothing to end.
    dialog.ControlAs<QPushButton>(DlgNewFav::kIdImport)->click();
    EXPECT_FALSE(dialog.IsEnded());
    dialog.ControlAs<QPushButton>(DlgNewFav::kIdBack)->click();
  });
  page_->OnAdd();
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Alpen=4", "Nordsee=2"}));  // "Nord" is the start of "Nordsee"
}

TEST_F(FavoritesPageTest, ControlsShowTheirKeysTexts) {
  // Every text is its key, so the test sees which key each control shows.
  platform::ui::SetTextLookup([](const char* key) { return QString(key); });
  TabFav page;
  ASSERT_TRUE(page.CreateChild(&host_));
  EXPECT_EQ(page.List()->headerItem()->text(0), "DLG_FAV_COL_NAME");
  EXPECT_EQ(page.List()->headerItem()->text(1), "DLG_FAV_COL_COUNT");
  const std::pair<int, const char*> buttons[] = {{TabFav::kIdRefresh, "DLG_FAV_REFRESH"},
                                                 {TabFav::kIdAdd, "DLG_FAV_ADD"},
                                                 {TabFav::kIdRemove, "DLG_FAV_REM"},
                                                 {TabFav::kIdExport, "DLG_FAV_EXPORT"},
                                                 {TabFav::kIdExportAll, "DLG_FAV_EXPORTALL"}};
  for (const auto& [id, key] : buttons) EXPECT_EQ(page.ControlText(id), key) << id;
  EXPECT_FALSE(page.Control(TabFav::kIdRemove)->isEnabled());
  // The three progress controls stay hidden until a copy runs.
  for (int id : {TabFav::kIdProgress, TabFav::kIdCount, TabFav::kIdProgressText}) {
    EXPECT_TRUE(page.Control(id)->isHidden()) << id;
  }

  DlgNewFav dialog("folder/", &host_);
  // Created as a child and not run modally, so its controls can be read without an event loop of
  // its own.
  ASSERT_TRUE(dialog.CreateChild(&host_));
  const std::pair<int, const char*> texts[] = {
      {DlgNewFav::kIdCategoryLabel, "DLG_NFAV_CAT"}, {DlgNewFav::kIdFileLabel, "DLG_NFAV_FILE"},
      {DlgNewFav::kIdBack, "BTN_BACK"},              {DlgNewFav::kIdImport, "DLG_NFAV_IMPORT"},
      {DlgNewFav::kIdChooseFile, "DLG_NFAV_CHOOSE"}, {DlgNewFav::kIdChooseIcon, "DLG_NFAV_CHOOSE"},
      {DlgNewFav::kIdIconLabel, "DLG_NFAV_ICONFILE"}};
  for (const auto& [id, key] : texts) EXPECT_EQ(dialog.ControlText(id), key) << id;
  EXPECT_TRUE(dialog.Control(DlgNewFav::kIdProgress)->isHidden());
  // The lookup belongs to the whole process. An empty function takes it out again, so that later
  // tests do not see keys in place of texts.
  platform::ui::SetTextLookup({});
}

TEST_F(FavoritesPageTest, TheNewCategoryDialogCollectsItsFiles) {
  DlgNewFav dialog("folder/", &host_);
  ASSERT_TRUE(dialog.CreateChild(&host_));
  // Both paths can only come from the file choosers, not from typing.
  EXPECT_TRUE(dialog.ControlAs<QLineEdit>(DlgNewFav::kIdFile)->isReadOnly());
  EXPECT_TRUE(dialog.ControlAs<QLineEdit>(DlgNewFav::kIdIconFile)->isReadOnly());
  // Shown by hand, so that the two checks below can tell a cancelled choice, which leaves the
  // picture alone, from a made one, which hides it.
  dialog.ShowControl(DlgNewFav::kIdPicture, true);

  prompts_.AnswerFile(std::nullopt);
  dialog.OnChooseIcon();
  EXPECT_TRUE(dialog.ControlText(DlgNewFav::kIdIconFile).isEmpty());
  EXPECT_FALSE(dialog.Control(DlgNewFav::kIdPicture)->isHidden());

  prompts_.AnswerFile(QString("/pictures/pin.png"));
  dialog.OnChooseIcon();
  EXPECT_EQ(dialog.ControlText(DlgNewFav::kIdIconFile), "/pictures/pin.png");
  EXPECT_TRUE(dialog.Control(DlgNewFav::kIdPicture)->isHidden());

  prompts_.AnswerFile(QString("/export/shops.lmf"));
  dialog.OnChooseFile();
  EXPECT_EQ(dialog.ControlText(DlgNewFav::kIdFile), "/export/shops.lmf");
  // The cancelled choice counts as well: entry 0 is the cancelled icon choice, entry 1 the icon
  // and entry 2 the category file.
  ASSERT_EQ(prompts_.fileDialogs.size(), 3u);
  EXPECT_FALSE(prompts_.fileDialogs[2].save);
  EXPECT_TRUE(prompts_.fileDialogs[2].filter.contains("*.lmf *.csv"));
  EXPECT_TRUE(prompts_.fileDialogs[1].filter.contains("*.bmp *.gif *.jpg *.png"));
}

} // namespace
