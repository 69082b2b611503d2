/*
 * Checks the package grid against a real package database and an updater service running on it in
 * a temporary folder. The fixture writes groups and packages, sets some package states directly in
 * the database, starts the service and waits until it is idle; only then may a test fill the grid.
 * Tests change check boxes as a click would and read the result from the rows, the two size
 * labels, the action button and the selection. The tests share no state, since each one gets its
 * own folder, service and grid.
 */
#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <QDir>
#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <gtest/gtest.h>

#include "ostrellib/network/http/HttpDownloadManager.h"
#include "tests/support/GuiTestTools.h"
#include "tools/lumavika_wizard/pages/InstallGrid.h"
#include "updaterlib/PackageDatabase.h"
#include "updaterlib/UpdaterService.h"
#include "updaterlib/tests/PackageDbTestSupport.h"

namespace {

using updaterlib::Group;
using updaterlib::Package;
using updaterlib::testing::FixedLanguage;
using updaterlib::testing::RawDb;

// Unsigned 64 bits, because 3072 * kMiB is 3221225472 and would not fit a signed 32 bit number.
constexpr uint64_t kMiB = 1024ull * 1024ull;

// The size is stored in 32 bits, so a package has to stay below 4 GiB; the largest one used here
// has 3 GiB.
Package MakeNamedPackage(const char* name, const char* version, int32_t type, const char* shown, uint64_t size,
                         std::vector<std::string> groups) {
  Package package = updaterlib::testing::MakePackage(name, version, type, std::move(groups));
  package.translation = shown;
  package.size = static_cast<uint32_t>(size);
  return package;
}

// A package database and an updater service started on it (no update
// server: the grid only reads the service's lists).
//
// Groups: Maps (Europe) > Extras; Skins; Apps.
// Packages (install list): base (mandatory, 512 MiB - 1.5 MiB, Maps), city
// (512 MiB, in Maps and in Extras), atlas 2 (512 MiB; atlas 1 of 256 MiB is
// installed), big (3 GiB), half (being prepared, 0 bytes), skin (1.5 MiB).
// Installed: atlas 1 (Maps), core (mandatory, Apps).
class InstallGridTest : public ::testing::Test {
protected:
  void SetUp() override {
    {
      // The block ends the life of this database object before the same file is opened directly
      // below.
      updaterlib::PackageDatabase db;
      ASSERT_EQ(db.Init(folder.Path().c_str(), &language), 0);
      Group maps = updaterlib::testing::MakeGroup("maps");
      maps.translation = "Maps";
      maps.description = "Europe";
      Group extras = updaterlib::testing::MakeGroup("extras", "maps");
      extras.translation = "Extras";
      Group skins = updaterlib::testing::MakeGroup("skins");
      skins.translation = "Skins";
      Group apps = updaterlib::testing::MakeGroup("apps");
      apps.translation = "Apps";
      std::vector<Package> packages = {
          MakeNamedPackage("base", "1", updaterlib::kTypeMap, "Base map", 512 * kMiB - 1572864, {"maps"}),
          MakeNamedPackage("city", "1", updaterlib::kTypeMap, "City map", 512 * kMiB, {"maps", "extras"}),
          MakeNamedPackage("atlas", "1", updaterlib::kTypeMap, "Atlas", 256 * kMiB, {"maps"}),
          MakeNamedPackage("atlas", "2", updaterlib::kTypeMap, "Atlas", 512 * kMiB, {"maps"}),
          MakeNamedPackage("big", "1", updaterlib::kTypeMap, "Big map", 3072 * kMiB, {"maps"}),
          MakeNamedPackage("half", "1", updaterlib::kTypeMap, "Half map", 0, {"maps"}),
          MakeNamedPackage("skin", "1", updaterlib::kTypeSkin, "Night skin", 1572864, {"skins"}),
          MakeNamedPackage("core", "1", updaterlib::kTypeApplication, "Core", 2 * kMiB, {"apps"}),
      };
      // Index 0 is base and index 7 is core. Inserting a package into the list above moves these
      // numbers.
      packages[0].mandatory = true;
      packages[0].description = "required";
      packages[7].mandatory = true;
      ASSERT_EQ(db.UpdateDatabase({maps, extras, skins, apps}, packages), 0);
    }
    RawDb raw(folder.File("packages"));
    // The states are set behind the database class, after the packages are stored: 4 makes atlas 1
    // and core installed, 2 makes half one that is being prepared.
    ASSERT_TRUE(raw.Exec("UPDATE lmv_packages SET status = 4 WHERE (name = 'atlas' AND version = '1') OR name = 'core'"));
    ASSERT_TRUE(raw.Exec("UPDATE lmv_packages SET status = 2 WHERE name = 'half'"));

    auto manager = ostrellib::network::http::HttpDownloadManager::Create();
    service = std::make_unique<updaterlib::UpdaterService>(folder.Path().c_str(), "wince", "", manager, &language);
    ASSERT_TRUE(service->CreateThread());
    // The service starts on its own thread, so the test polls until it has left its initial state.
    // The limit turns a service that never starts into a failure after ten seconds and not an
    // endless wait.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (service->GetState() == updaterlib::UpdaterService::kStateInitial &&
           std::chrono::steady_clock::now() < limit) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(service->GetState(), updaterlib::UpdaterService::kStateIdle);

    grid.InitColumns();
    grid.AttachSummary("Selected:", &label1, "Change:", &label2, &button);
    // Starts disabled, so that an enabled button later on is the work of the grid.
    button.setEnabled(false);
  }
  void TearDown() override {
    // The service is null when SetUp stopped early. Otherwise its thread has to end before the
    // members it works with are destroyed.
    if (service) service->HardStop();
  }

  // Every row, depth first, as "indent text | size".
  std::vector<QTreeWidgetItem*> Rows() const {
    // Walks the tree with a stack. Children are pushed last to first, so they are popped in the
    // order shown: for Maps that is Maps, Extras, the city map in Extras, and then the packages of
    // Maps.
    std::vector<QTreeWidgetItem*> rows;
    std::vector<QTreeWidgetItem*> pending;
    for (int i = grid.topLevelItemCount() - 1; i >= 0; --i) pending.push_back(grid.topLevelItem(i));
    while (!pending.empty()) {
      QTreeWidgetItem* item = pending.back();
      pending.pop_back();
      rows.push_back(item);
      for (int i = item->childCount() - 1; i >= 0; --i) pending.push_back(item->child(i));
    }
    return rows;
  }
  std::vector<QTreeWidgetItem*> RowsNamed(const QString& text) const {
    std::vector<QTreeWidgetItem*> found;
    for (QTreeWidgetItem* row : Rows()) {
      if (row->text(0) == text) found.push_back(row);
    }
    return found;
  }
  // Gives the first match from the top, or null if there is none. For "City map" that is the row
  // in Extras, so tests that need both rows use RowsNamed.
  QTreeWidgetItem* Row(const QString& text) const {
    const std::vector<QTreeWidgetItem*> found = RowsNamed(text);
    return found.empty() ? nullptr : found.front();
  }

  // Members are destroyed in reverse order, so the folder and the language outlive the service,
  // which was given the path of the one and the address of the other.
  lmv::testing::TempFolder folder;
  FixedLanguage language{"1033", "english"};
  std::unique_ptr<updaterlib::UpdaterService> service;
  InstallGrid grid;
  QLabel label1;
  QLabel label2;
  QPushButton button;
};

TEST_F(InstallGridTest, InstallModeShowsGroupsPackagesSizesAndPreselection) {
  grid.Fill(service.get());

  struct Expected {
    QString text;
    int depth;
    QString size;
    bool hasMark;
    bool checked;
    bool locked;
    int image;
  };
  // Groups first in each group (child groups before packages), packages by name.
  const std::vector<Expected> expected = {
      {"Maps (Europe)", 0, "", false, false, false, -1},
      {"Extras", 1, "", false, false, false, -1},
      {"City map", 2, "512.00 MB", true, false, false, -1},
      {"Atlas", 1, "512.00 MB", true, false, false, -1},
      {"Base map (required)", 1, "510.50 MB", true, true, true, -1},
      {"Big map", 1, "3072.00 MB", true, false, false, -1},
      {"City map", 1, "512.00 MB", true, false, false, -1},
      {"Half map", 1, "0.00 MB", true, true, false, InstallGrid::kImageHandheldLight},
      {"Skins", 0, "", false, false, false, -1},
      {"Night skin", 1, "1.50 MB", true, true, false, -1},
  };
  const std::vector<QTreeWidgetItem*> rows = Rows();
  // The size has to match before the loop, which indexes both lists with the same number.
  ASSERT_EQ(rows.size(), expected.size());  // no Apps: nothing of it can be installed
  for (size_t i = 0; i < rows.size(); ++i) {
    const Expected& e = expected[i];
    int depth = 0;
    // The depth is the number of parents: 0 for Maps, 1 for Extras, 2 for the city map inside it.
    for (QTreeWidgetItem* up = rows[i]->parent(); up != nullptr; up = up->parent()) ++depth;
    EXPECT_EQ(rows[i]->text(0).toStdString(), e.text.toStdString()) << i;
    EXPECT_EQ(depth, e.depth) << e.text.toStdString();
    EXPECT_EQ(rows[i]->text(1), e.size) << e.text.toStdString();
    EXPECT_EQ(InstallGrid::HasCheckMark(rows[i]), e.hasMark) << e.text.toStdString();
    EXPECT_EQ(InstallGrid::IsChecked(rows[i]), e.checked) << e.text.toStdString();
    EXPECT_EQ(InstallGrid::IsLocked(rows[i]), e.locked) << e.text.toStdString();
    EXPECT_EQ(InstallGrid::RowImage(rows[i]), e.image) << e.text.toStdString();
    // Package rows and rows with a check box are the same set; group rows have none.
    EXPECT_EQ(InstallGrid::IsPackageRow(rows[i]), e.hasMark) << e.text.toStdString();
    EXPECT_TRUE(rows[i]->childCount() == 0 || rows[i]->isExpanded()) << e.text.toStdString();
  }
  // Mandatory, being prepared and skin: 510.5 + 0 + 1.5 MiB, counted once each.
  EXPECT_EQ(grid.SelectedBytes(), 512 * kMiB);
  // Atlas 1 is installed, but its space is counted as released only once atlas 2 is marked to
  // replace it.
  EXPECT_EQ(grid.ReleasedBytes(), 0u);
  EXPECT_EQ(label1.text(), "Selected: 512.00 MB");
  EXPECT_EQ(label2.text(), "Change: 512.00 MB");
  EXPECT_TRUE(grid.HasSelection());
  // The button needs both a selection and an idle service. The selection is there, so the idle
  // state is the only thing it still waits for.
  EXPECT_FALSE(button.isEnabled());  // the service is not idle for the grid yet
  grid.SetServiceIdle(true);
  grid.UpdateActionButton();
  EXPECT_TRUE(button.isEnabled());

  int marked = 0;
  // The comparison adds 1 for each package to be installed: base, half and skin. Unmarked packages
  // are in the selection too, with another operation.
  for (const auto& [id, operation] : grid.GetSelection()) marked += operation == InstallGrid::kOperationInstall;
  EXPECT_EQ(grid.GetSelection().size(), 6u);  // every package once, city too
  EXPECT_EQ(marked, 3);
}

TEST_F(InstallGridTest, SumsFollowEveryCheckAndAPackageInTwoGroupsCountsOnce) {
  grid.Fill(service.get());
  grid.SetServiceIdle(true);
  const std::vector<QTreeWidgetItem*> cities = RowsNamed("City map");
  ASSERT_EQ(cities.size(), 2u);

  struct Step {
    const char* what;
    QTreeWidgetItem* row;
    Qt::CheckState state;
    const char* label1;
    const char* label2;
    bool citiesChecked;
    bool rowChecked;
  };
  // The steps build on each other, starting at 512 MiB. City adds 512 to give 1024 MB, and atlas
  // 512 more to give 1536 MiB, shown as 1.50 GB: 1024 itself still shows in MB. The change is
  // smaller by the 256 MiB of atlas 1, so 1536 - 256 = 1280 MiB, or 1.25 GB. With the big map the
  // selection reaches 4096 MiB, which no longer fits 32 bits.
  const std::vector<Step> steps = {
      {"city in Extras", cities[0], Qt::Checked, "Selected: 1024.00 MB", "Change: 1024.00 MB", true, true},
      // atlas 2 replaces atlas 1: 256 MiB come back.
      {"atlas", Row("Atlas"), Qt::Checked, "Selected: 1.50 GB", "Change: 1.25 GB", true, true},
      {"city through its other row", cities[1], Qt::Unchecked, "Selected: 1024.00 MB", "Change: 768.00 MB", false,
       false},
      {"big map of 3 GiB", Row("Big map"), Qt::Checked, "Selected: 4.00 GB", "Change: 3.75 GB", false, true},
      {"the greyed box of the mandatory map", Row("Base map (required)"), Qt::Unchecked, "Selected: 4.00 GB",
       "Change: 3.75 GB", false, true},
      {"big map off", Row("Big map"), Qt::Unchecked, "Selected: 1024.00 MB", "Change: 768.00 MB", false, false},
      {"the skin", Row("Night skin"), Qt::Unchecked, "Selected: 1022.50 MB", "Change: 766.50 MB", false, false},
  };
  for (const Step& step : steps) {
    ASSERT_NE(step.row, nullptr) << step.what;
    step.row->setCheckState(0, step.state);  // as a click does
    EXPECT_EQ(label1.text().toStdString(), step.label1) << step.what;
    EXPECT_EQ(label2.text().toStdString(), step.label2) << step.what;
    // Both rows of the city map must agree after every step, whichever of them was changed.
    EXPECT_EQ(InstallGrid::IsChecked(cities[0]), step.citiesChecked) << step.what;
    EXPECT_EQ(InstallGrid::IsChecked(cities[1]), step.citiesChecked) << step.what;
    // For the mandatory map this differs from the state that was set: the grid puts the check
    // back.
    EXPECT_EQ(InstallGrid::IsChecked(step.row), step.rowChecked) << step.what;
  }
  EXPECT_EQ(grid.SelectedBytes(), 1024 * kMiB - 1572864);
  // The space needed is what gets installed less what is released, as a signed number because it
  // can fall below zero.
  EXPECT_EQ(grid.BytesNeeded(), static_cast<int64_t>(grid.SelectedBytes() - 256 * kMiB));
  EXPECT_TRUE(button.isEnabled());

  grid.SetServiceIdle(false);  // a synchronisation starts: the action waits
  // The new idle state is applied to the button when this is called; a changed check box updates
  // the button without it.
  grid.UpdateActionButton();
  EXPECT_FALSE(button.isEnabled());
}

TEST_F(InstallGridTest, UninstallModeMarksNothingAndCountsRemovalsAsFreed) {
  // The mode is set before the fill, since it decides whether the fill lists packages to install
  // or installed ones.
  grid.SetUninstallMode(true);
  grid.Fill(service.get());
  grid.SetServiceIdle(true);
  QTreeWidgetItem* atlas = Row("Atlas");
  QTreeWidgetItem* core = Row("Core");
  ASSERT_NE(atlas, nullptr);
  ASSERT_NE(core, nullptr);
  EXPECT_NE(Row("Apps"), nullptr);
  EXPECT_EQ(Row("Skins"), nullptr);  // nothing of it is installed
  EXPECT_EQ(Row("City map"), nullptr);
  EXPECT_FALSE(InstallGrid::IsChecked(atlas));
  EXPECT_FALSE(InstallGrid::IsChecked(core));
  // Locked but not checked: in install mode a mandatory package is held checked, here it is held
  // unchecked, so that it cannot be removed.
  EXPECT_TRUE(InstallGrid::IsLocked(core));
  EXPECT_EQ(InstallGrid::RowImage(atlas), InstallGrid::kImageHandheld);
  EXPECT_FALSE(atlas->icon(0).pixmap(16, 16).isNull());  // the image is compiled in
  EXPECT_EQ(atlas->text(1), "256.00 MB");
  EXPECT_FALSE(grid.HasSelection());
  EXPECT_FALSE(button.isEnabled());

  core->setCheckState(0, Qt::Checked);  // mandatory: refused
  EXPECT_FALSE(InstallGrid::IsChecked(core));
  EXPECT_FALSE(button.isEnabled());
  atlas->setCheckState(0, Qt::Checked);
  EXPECT_EQ(label1.text(), "Selected: 0.00 MB");
  // Nothing is installed and 256 MiB come back, hence 0 - 256. The first label counts
  // installations alone and stays at zero.
  EXPECT_EQ(label2.text(), "Change: -256.00 MB");
  // The cast comes before the minus sign; negating the unsigned value would wrap round to a huge
  // number.
  EXPECT_EQ(grid.BytesNeeded(), -static_cast<int64_t>(256 * kMiB));
  EXPECT_TRUE(button.isEnabled());
  grid.resize(450, 180);
  const QString folder = qEnvironmentVariable("LMV_BINARY_DIR") + "/screenshots";
  QDir().mkpath(folder);
  EXPECT_TRUE(grid.grab().save(folder + "/grid_uninstall.png", "PNG"));
  // Atlas is the only package with a removal. Core, whose check was refused, must not be carried
  // as one.
  for (const auto& [id, operation] : grid.GetSelection()) {
    EXPECT_EQ(operation, id == InstallGrid::PackageIdOf(atlas) ? InstallGrid::kOperationRemove
                                                               : InstallGrid::kOperationNone);
  }

  // Clear also resets the sums and disables the button by itself, without a call to
  // UpdateActionButton.
  grid.Clear();
  EXPECT_EQ(grid.topLevelItemCount(), 0);
  EXPECT_EQ(grid.ReleasedBytes(), 0u);
  EXPECT_FALSE(button.isEnabled());
}

// Group rows are as tall as package rows, and tall enough for the font and
// the check boxes: no text touches the header, no box reaches into the row
// above. A selected group row shows it in the screenshot.
TEST_F(InstallGridTest, GroupRowsAreAsTallAsPackageRows) {
  QFont font = grid.font();
  font.setPointSize(7);  // as on the install page
  grid.setFont(font);
  grid.resize(450, 240);
  // Shown before measuring, so that the view has a real layout when visualItemRect is asked.
  grid.show();
  grid.Fill(service.get());
  grid.setCurrentItem(Row("Extras"));
  QStyleOptionButton box;
  box.initFrom(&grid);
  const int boxHeight = grid.style()->pixelMetric(QStyle::PM_IndicatorHeight, &box, &grid);
  // The tallest of text, check box and icon sets the least height of a row; two pixels more are
  // asked for as a margin. The box height comes from the running style, so no fixed number is
  // used.
  const int needed = std::max(grid.fontMetrics().height(), std::max(boxHeight, grid.iconSize().height()));
  int height = -1;
  for (QTreeWidgetItem* row : Rows()) {
    const int rowHeight = grid.visualItemRect(row).height();
    // The first row sets the height that the others are held to. It is a group row, so a package
    // row of another height fails.
    if (height < 0) height = rowHeight;
    EXPECT_EQ(rowHeight, height) << row->text(0).toStdString();
    EXPECT_GE(rowHeight, needed + 2) << row->text(0).toStdString();
  }
  EXPECT_TRUE(lmv::testing::SaveScreenshot(grid, "grid_rows"));
}

TEST_F(InstallGridTest, NoServiceLeavesTheGridAlone) {
  grid.Fill(service.get());
  const int rows = grid.topLevelItemCount();
  // A missing service is not an empty list: the rows of the last fill stay. Emptying the grid
  // takes a call to Clear.
  grid.Fill(nullptr);
  EXPECT_EQ(grid.topLevelItemCount(), rows);
}

} // namespace
