// The package and group list models over a real package database, the
// result codes and their texts, and the service's folder operations.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "updaterlib/GroupModel.h"
#include "updaterlib/PackageDatabase.h"
#include "updaterlib/PackageModel.h"
#include "updaterlib/TaskError.h"
#include "updaterlib/UpdaterService.h"
#include "updaterlib/tests/PackageDbTestSupport.h"

namespace updaterlib {
namespace {

using testing::FixedLanguage;
using testing::MakeGroup;
using testing::MakePackage;
using testing::RawDb;
using testing::TempFolder;

// Groups: "maps" (top) > "europe"; "apps" (top); "empty" (top, no package,
// so the merge drops it).
// Packages: x 1 (installed) and x 2 in "europe"; y (no translation) in
// "europe"; z (outdated, not installed) in "europe"; app 1 (installed) in "apps".
class ListModelsTest : public ::testing::Test {
protected:
  // Merges first and then sets status and outdated by raw SQL on the database file. The order
  // matters for z: a merge removes packages that are outdated but not installed, so that state has
  // to be made afterwards.
  void SetUp() override {
    ASSERT_EQ(db.Init(folder.Path().c_str(), &language), 0);
    std::vector<Package> packages = {MakePackage("x", "1", kTypeMap, {"europe"}),
                                     MakePackage("x", "2", kTypeMap, {"europe"}),
                                     MakePackage("y", "1", kTypeMap, {"europe"}),
                                     MakePackage("z", "1", kTypeMap, {"europe"}),
                                     MakePackage("app", "1", kTypeApplication, {"apps"})};
    packages[0].size = 100;
    // x 2 gets values that differ from x 1 and from the defaults, so a column read from the wrong
    // package or the wrong field shows in the install list test.
    packages[1].size = 200;
    packages[1].country_code = "CZ";
    packages[1].map_format = 31;
    packages[1].recommended = true;
    packages[1].mandatory = true;
    packages[1].description = "Czech map";
    // Without a translation the list has to fall back to the package's name.
    packages[2].translation = "";
    ASSERT_EQ(db.UpdateDatabase({MakeGroup("maps"), MakeGroup("europe", "maps"), MakeGroup("apps"), MakeGroup("empty")},
                                packages),
              0);
    RawDb raw(folder.File("packages"));
    // Status 4 makes x 1 and app the installed packages. That leaves "apps" with nothing to
    // install, which the group lists rely on.
    ASSERT_TRUE(raw.Exec("UPDATE lmv_packages SET status = 4 WHERE (name = 'x' AND version = '1') OR name = 'app'"));
    ASSERT_TRUE(raw.Exec("UPDATE lmv_packages SET outdated = 1 WHERE name = 'z'"));
    // The database assigns the ids, so they are read back instead of assumed.
    x1 = Id("x", "1");
    x2 = Id("x", "2");
    europe = GroupId("europe");
  }

  // Reads through a connection of its own. Name and version go into the SQL text as they are, so
  // they must not contain quotes.
  int32_t Id(const char* name, const char* version) {
    return std::stoi(RawDb(folder.File("packages"))
                         .Text(std::string("SELECT id FROM lmv_packages WHERE name = '") + name + "' AND version = '" +
                               version + "'"));
  }
  int32_t GroupId(const char* name) {
    return std::stoi(
        RawDb(folder.File("packages")).Text(std::string("SELECT id FROM lmv_groups WHERE name = '") + name + "'"));
  }

  TempFolder folder;
  FixedLanguage language{"1033", "english"};
  PackageDatabase db;
  int32_t x1 = 0;
  int32_t x2 = 0;
  int32_t europe = 0;
};

TEST_F(ListModelsTest, InstallListShowsNewVersionsWithTheInstalledOne) {
  // The list is limited to packages of the one group, so app from "apps" can't appear in it.
  PackageModel model(db, PackageModel::kInstall, europe);
  ASSERT_EQ(model.GetRowCount(), 2u);  // x 2 and y; not x 1 (installed) nor z (outdated)
  // Columns are numbered 0 to 15; 16 is the first invalid one in the range test below.
  EXPECT_EQ(model.GetColumnCount(), 16u);
  // Ordered by translation: y has none, so it comes first.
  EXPECT_STREQ(model.GetText(0, PackageModel::kName), "y");
  // In the install list 0 stands for "no installed version to replace", which is the case for y.
  // The uninstall list gives -1 in this column.
  EXPECT_EQ(model.GetInteger(0, PackageModel::kOldId), 0);
  EXPECT_STREQ(model.GetText(0, PackageModel::kOldVersion), "");

  const uint32_t row = 1;
  EXPECT_EQ(model.GetInteger(row, PackageModel::kId), x2);
  EXPECT_STREQ(model.GetText(row, PackageModel::kName), "x 2");
  EXPECT_EQ(model.GetInteger(row, PackageModel::kSize), 200);
  EXPECT_EQ(model.GetInteger(row, PackageModel::kMandatory), 1);
  EXPECT_EQ(model.GetInteger(row, PackageModel::kOutdated), 0);
  EXPECT_STREQ(model.GetText(row, PackageModel::kDescription), "Czech map");
  EXPECT_STREQ(model.GetText(row, PackageModel::kVersion), "2");
  EXPECT_EQ(model.GetInteger(row, PackageModel::kStatus), kStatusNotInstalled);
  EXPECT_EQ(model.GetInteger(row, PackageModel::kOperation), kOperationNone);
  EXPECT_EQ(model.GetInteger(row, PackageModel::kType), kTypeMap);
  // x 1 is installed under the same name, so the row for x 2 carries its id, version and size in
  // the old columns.
  EXPECT_EQ(model.GetInteger(row, PackageModel::kOldId), x1);
  EXPECT_STREQ(model.GetText(row, PackageModel::kOldVersion), "1");
  EXPECT_EQ(model.GetInteger(row, PackageModel::kOldSize), 100);
  EXPECT_STREQ(model.GetText(row, PackageModel::kCountryCode), "CZ");
  EXPECT_EQ(model.GetInteger(row, PackageModel::kMapFormat), 31);
  EXPECT_EQ(model.GetInteger(row, PackageModel::kRecommended), 1);
}

// Sizes are held in 64 bits and the 32-bit getter limits them to its largest value. Cut to 32
// bits, 3221225472 would read as -1073741824.
TEST_F(ListModelsTest, SizesOfTwoGibibytesAndMoreReadWhole) {
  RawDb raw(folder.File("packages"));
  ASSERT_TRUE(raw.Exec("UPDATE lmv_packages SET size = 3221225472 WHERE name = 'x' AND version = '2'"));
  // 2147483648 is INT32_MAX plus one, the smallest size that the 32-bit getter has to limit.
  ASSERT_TRUE(raw.Exec("UPDATE lmv_packages SET size = 2147483648 WHERE name = 'x' AND version = '1'"));
  PackageModel model(db, PackageModel::kInstall, europe);
  ASSERT_EQ(model.GetRowCount(), 2u);
  EXPECT_EQ(model.GetInteger64(1, PackageModel::kSize), 3221225472LL);
  EXPECT_EQ(model.GetInteger64(1, PackageModel::kOldSize), 2147483648LL);
  EXPECT_EQ(model.Rows()[1].size, 3221225472LL);
  // The 32-bit interface never shows such a size negative.
  EXPECT_EQ(model.GetInteger(1, PackageModel::kSize), INT32_MAX);
  EXPECT_EQ(model.GetInteger(1, PackageModel::kOldSize), INT32_MAX);
  // Two rows are numbered 0 and 1, so row 2 is out of range, and the 64-bit getter answers with -1
  // like the 32-bit one.
  EXPECT_EQ(model.GetInteger64(2, PackageModel::kSize), -1);
}

TEST_F(ListModelsTest, UninstallListShowsInstalledPackagesWithoutAnOldVersion) {
  PackageModel model(db, PackageModel::kUninstall, europe);
  ASSERT_EQ(model.GetRowCount(), 1u);
  EXPECT_EQ(model.GetInteger(0, PackageModel::kId), x1);
  EXPECT_STREQ(model.GetText(0, PackageModel::kName), "x 1");
  // This list pairs no versions: the old id is -1, the old version empty and the old size 0,
  // although x 2 exists under the same name.
  EXPECT_EQ(model.GetInteger(0, PackageModel::kOldId), -1);
  EXPECT_STREQ(model.GetText(0, PackageModel::kOldVersion), "");
  EXPECT_EQ(model.GetInteger(0, PackageModel::kOldSize), 0);

  // Once installed, the outdated package is listed for removal.
  ASSERT_TRUE(RawDb(folder.File("packages")).Exec("UPDATE lmv_packages SET status = 4 WHERE name = 'z'"));
  // A new model is built after the change. It finds x 1 and z, so being outdated does not keep an
  // installed package out of the removal list.
  EXPECT_EQ(PackageModel(db, PackageModel::kUninstall, europe).GetRowCount(), 2u);
}

// Bad rows, columns, flavours and column kinds give fixed answers instead of failing: null for
// text and names, -1 for numbers and column types, and an empty list for an unknown flavour.
TEST_F(ListModelsTest, OutOfRangeReadsAndWrongColumnKinds) {
  PackageModel empty(db, PackageModel::kInstall, 99999);  // a group without packages
  EXPECT_EQ(empty.GetRowCount(), 0u);
  EXPECT_EQ(empty.GetText(0, 1), nullptr);
  EXPECT_EQ(empty.GetInteger(0, 0), -1);
  EXPECT_EQ(PackageModel(db, 7, europe).GetRowCount(), 0u);

  PackageModel model(db, PackageModel::kInstall, europe);
  // Asking for a column as the other kind does not convert: a text column read as a number gives
  // -1, a number column read as text gives null.
  EXPECT_EQ(model.GetInteger(0, PackageModel::kName), -1);
  EXPECT_EQ(model.GetText(0, PackageModel::kId), nullptr);
  EXPECT_EQ(model.GetText(0, 16), nullptr);
  EXPECT_EQ(model.GetColumnType(16), -1);
  EXPECT_EQ(model.GetColumnName(16), nullptr);
  // Type 1 is a text column and type 2 a number column.
  EXPECT_EQ(model.GetColumnType(1), 1);
  EXPECT_EQ(model.GetColumnType(0), 2);
  EXPECT_STREQ(model.GetColumnName(10), "old_id");
  EXPECT_STREQ(model.GetColumnName(15), "recommended");

  GroupModel groups(db, GroupModel::kInstall, -1);
  EXPECT_EQ(groups.GetColumnCount(), 6u);
  EXPECT_EQ(groups.GetColumnType(6), -1);
  EXPECT_EQ(groups.GetColumnName(6), nullptr);
  EXPECT_STREQ(groups.GetColumnName(3), "children_count");
  EXPECT_EQ(groups.GetText(0, GroupModel::kGroupId), nullptr);
  EXPECT_EQ(groups.GetInteger(99, GroupModel::kGroupId), -1);
}

TEST_F(ListModelsTest, GroupListsByFlavour) {
  // One list to check: the expected names in sorted order, with the children count of each at the
  // same index.
  struct Case {
    int32_t flavour;
    int32_t parent;
    std::vector<std::string> names;
    std::vector<int32_t> children;
  };
  const int32_t maps = GroupId("maps");
  // Parent -1 asks for the top groups. "maps" is in both lists through the packages of "europe"
  // below it, while "apps" is only in the uninstall list because its one package is installed.
  // "empty" is gone since the merge, and flavour 5 is unknown and lists nothing.
  const std::vector<Case> cases = {
      {GroupModel::kInstall, -1, {"maps"}, {1}},
      {GroupModel::kInstall, maps, {"europe"}, {0}},
      {GroupModel::kUninstall, -1, {"apps", "maps"}, {0, 1}},
      {GroupModel::kUninstall, maps, {"europe"}, {0}},
      {5, -1, {}, {}},
  };
  for (const Case& c : cases) {
    GroupModel model(db, c.flavour, c.parent);
    std::vector<std::string> names;
    std::vector<int32_t> children;
    for (uint32_t row = 0; row < model.GetRowCount(); ++row) {
      names.push_back(model.GetText(row, GroupModel::kGroupName));
      children.push_back(model.GetInteger(row, GroupModel::kChildrenCount));
    }
    // The database gives no order: compare sorted.
    std::vector<size_t> order(names.size());
    // Sorts indexes instead of the names so that each count stays with its group: names {"maps",
    // "apps"} with counts {1, 0} give the order {1, 0}, and so {"apps", "maps"} with {0, 1}.
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return names[a] < names[b]; });
    std::vector<std::string> sortedNames;
    std::vector<int32_t> sortedChildren;
    for (size_t i : order) {
      sortedNames.push_back(names[i]);
      sortedChildren.push_back(children[i]);
    }
    EXPECT_EQ(sortedNames, c.names) << "flavour " << c.flavour << " parent " << c.parent;
    EXPECT_EQ(sortedChildren, c.children) << "flavour " << c.flavour << " parent " << c.parent;
  }
}

TEST_F(ListModelsTest, GroupWithoutTranslationShowsItsName) {
  // A NULL translation must behave like a missing one, while the description is shown as stored.
  ASSERT_TRUE(RawDb(folder.File("packages")).Exec("UPDATE lmv_groups SET translation = NULL, description = 'All' "
                                                  "WHERE name = 'maps'"));
  GroupModel model(db, GroupModel::kInstall, -1);
  // "maps" is the one top group with something to install, so row 0 is known without sorting.
  ASSERT_EQ(model.GetRowCount(), 1u);
  EXPECT_STREQ(model.GetText(0, GroupModel::kGroupName), "maps");
  EXPECT_STREQ(model.GetText(0, GroupModel::kDescription), "All");
  EXPECT_EQ(model.GetInteger(0, GroupModel::kGroupId), GroupId("maps"));
}

TEST(ResultCodesTest, TextsOfTheCodes) {
  // Codes without a text of their own, such as 7 or -1, must give an empty string and not null, as
  // EXPECT_STREQ tells the two apart.
  const std::vector<std::pair<int32_t, const char*>> cases = {
      {0, ""},  {1, "internal error"}, {6, "download failed"}, {7, ""}, {8, "internal error"},
      {14, ""}, {17, "something went wrong and we don't know what"}, {19, "file integrity check failed"},
      {20, "I/O"}, {21, "not enough free space"}, {22, "cancelled"}, {23, ""}, {24, "unknown"},
      {25, "network access was denied"}, {26, ""}, {-1, ""}};
  for (const auto& [code, text] : cases) {
    EXPECT_STREQ(ResultCodeText(code), text) << code;
  }
}

// The first value of the error decides the code. In these cases 1 and 2 give 6, 3 gives 19, 4
// gives 20, 5 gives 8, and 6 and 9 give 17; a cancelled error gives 22.
TEST(ResultCodesTest, TransactionEndsMapByCategory) {
  EXPECT_TRUE(TaskError().IsSuccess());
  const std::vector<std::pair<TaskError, int32_t>> cases = {
      {TaskError::Cancelled(), 22},         {TaskError(1, 1, 404, 0), 6}, {TaskError(2, 1, 0, 0), 6},
      {TaskError(3, 1, 1027, 0), 19},       {TaskError(4, 1, 5, 0), 20},  {TaskError(5, 1, 4, 0), 8},
      {TaskError(6, 1, 0, 0), 17},          {TaskError(9, 1, 0, 0), 17}};
  for (const auto& [error, code] : cases) {
    EXPECT_EQ(ResultCodeOfTransaction(1, error), code) << error.category;
  }
  // A first argument of 0 gives code 0 whatever the error holds; the same error with 1 gives 19
  // above.
  EXPECT_EQ(ResultCodeOfTransaction(0, TaskError(3, 1, 1027, 0)), 0);
}

TEST(InstallationFoldersTest, DetectAndRemoveTheOlderLayout) {
  TempFolder folder;
  // Both start at 0, so the -1 expected for an empty folder proves that the call wrote them.
  int32_t kind = 0;
  int32_t flag = 0;
  UpdaterService::DetectInstallation(folder.Path().c_str(), kind, flag);
  EXPECT_EQ(kind, -1);
  EXPECT_EQ(flag, -1);
  EXPECT_TRUE(UpdaterService::RemoveOldInstallation(folder.Path().c_str(), 1));  // nothing to remove

  std::filesystem::create_directories(folder.File("defs/sub"));
  std::filesystem::create_directories(folder.File("maps"));
  std::filesystem::create_directories(folder.File("keep"));
  // The temporary stream closes at the end of the statement, so the file is complete on disk
  // before the detection. It lies two folders deep, which makes the removal recursive.
  std::ofstream(folder.File("defs/sub/a.def")) << "a";
  std::ofstream(folder.File("Lumavika.exe")) << "exe";
  UpdaterService::DetectInstallation(folder.Path().c_str(), kind, flag);
  EXPECT_EQ(kind, 3);
  EXPECT_EQ(flag, 1);

  // The flag -1, which detection gives when it finds nothing, makes the removal refuse and leave
  // the files alone.
  EXPECT_FALSE(UpdaterService::RemoveOldInstallation(folder.Path().c_str(), -1));
  EXPECT_TRUE(std::filesystem::exists(folder.File("defs/sub/a.def")));
  // The flag found by the detection is handed on to the removal, the order in which the two calls
  // belong together.
  EXPECT_TRUE(UpdaterService::RemoveOldInstallation(folder.Path().c_str(), flag));
  EXPECT_FALSE(std::filesystem::exists(folder.File("defs")));
  EXPECT_FALSE(std::filesystem::exists(folder.File("maps")));
  EXPECT_FALSE(std::filesystem::exists(folder.File("Lumavika.exe")));
  // A folder outside the older layout has to survive the removal.
  EXPECT_TRUE(std::filesystem::exists(folder.File("keep")));
}

} // namespace
} // namespace updaterlib
