// The containment closure of the group tree as merges leave it: on several
// tree shapes and sequences of descriptions it must hold exactly the rows
// its definition gives, a description with a cycle stores nothing, a deep
// chain merges without hanging, and a merge can be stopped by its caller.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "updaterlib/PackageDatabase.h"
#include "updaterlib/tests/PackageDbTestSupport.h"

namespace updaterlib {
namespace {

using testing::MakeGroup;
using testing::MakePackage;
using testing::RawDb;
using testing::TempFolder;

// Holds a database that a test can replace with Fresh, and reads its tables through the database's
// own handle, so the checks see what the merge left there.
class ClosureTest : public ::testing::Test {
protected:
  void SetUp() override { Fresh(); }

  // A new, empty database in a new folder.
  void Fresh() {
    // The old database goes before its folder is replaced, so its files are not removed while it
    // is open.
    db.reset();
    folder = std::make_unique<TempFolder>();
    db = std::make_unique<PackageDatabase>();
    ASSERT_EQ(db->Init(folder->Path().c_str(), nullptr), 0);
  }

  std::vector<std::string> Rows(const std::string& sql) const { return RawDb::QueryRows(db->Handle(), sql); }
  std::string Text(const std::string& sql) const {
    return testing::RawDb::QueryText(db->Handle(), sql);
  }
  // Gives each row as "gid|contains". The order is that of the numbers, the same as in
  // DefinedClosure, so the two lists compare directly.
  std::vector<std::string> Closure() const {
    return Rows("SELECT gid, contains FROM lmv_recursive_groups ORDER BY 1, 2");
  }
  std::vector<std::string> Snapshot() const {
    return testing::RawDb::Snapshot(db->Handle());
  }
  // Marks a package installed so that a later description which leaves it out does not remove it
  // or its group.
  void Install(const std::string& name) {
    ASSERT_EQ(db->SetPackageStatus(std::stoi(Text("SELECT id FROM lmv_packages WHERE name='" + name + "'")),
                                  kStatusInstalled),
              0);
  }

  // The closure as defined: the rows of groups not described lose the
  // described groups, and each described group g holds (g, g) and (g, c) for
  // every group c below it in the tree the merge leaves.
  std::vector<std::string> DefinedClosure(const std::vector<std::string>& before,
                                          const std::vector<Group>& described) const {
    // Builds a quoted list such as 'a','b' for the SQL below, so group names must not contain
    // quotes. A name described twice does no harm there.
    std::string names;
    for (const Group& group : described) names += (names.empty() ? "'" : ",'") + group.name + "'";
    const std::set<std::string> describedIds = [&] {
      const auto ids = Rows("SELECT id FROM lmv_groups WHERE name IN (" + names + ")");
      return std::set<std::string>(ids.begin(), ids.end());
    }();
    std::set<std::pair<int, int>> rows;
    for (const std::string& row : before) {
      const std::string gid = row.substr(0, row.find('|'));
      const std::string contained = row.substr(row.find('|') + 1);
      // A row stays only when neither of its groups is described. For R > C > X with R and X
      // described, of (R,R), (R,C), (R,X), (C,C), (C,X) and (X,X) only (C,C) is kept.
      if (describedIds.count(gid) == 0 && describedIds.count(contained) == 0) {
        rows.emplace(std::stoi(gid), std::stoi(contained));
      }
    }
    // Starts with (g, g) for each described group and adds the children of what it has found until
    // nothing new comes. UNION drops repeated rows, so the recursion would end even on a loop.
    for (const std::string& row :
         Rows("WITH RECURSIVE below(gid, c) AS (SELECT id, id FROM lmv_groups WHERE name IN (" + names +
              ") UNION SELECT below.gid, g.id FROM below JOIN lmv_groups g ON g.parent = below.c)"
              " SELECT gid, c FROM below")) {
      // Kept as numbers, because as text "10" would sort before "9" and the result would not match
      // Closure.
      rows.emplace(std::stoi(row.substr(0, row.find('|'))), std::stoi(row.substr(row.find('|') + 1)));
    }
    std::vector<std::string> text;
    for (const auto& [gid, contained] : rows) text.push_back(std::to_string(gid) + "|" + std::to_string(contained));
    return text;
  }

  // Declared before db, so at the end of a test the database closes before its folder is removed.
  std::unique_ptr<TempFolder> folder;
  std::unique_ptr<PackageDatabase> db;
};

// A description, and the packages to mark installed after its merge.
struct Step {
  std::vector<Group> groups;
  std::vector<Package> packages;
  std::vector<std::string> installAfter;
};

// The steps are merged one after another into the same database, so each begins with the tree and
// closure that the one before it left.
struct Shape {
  const char* label;
  std::vector<Step> steps;
};

Package In(const std::string& name, std::vector<std::string> groups) {
  return MakePackage(name, "1", kTypeMap, std::move(groups));
}

// Makes g0 > g1 > g2 and so on. rootAt starts a second tree: Chain(40, 20, false) gives g0 to g19
// and g20 to g39, and -1 leaves one chain. childFirst lists the deepest group first, to show that
// the order of the description does not matter.
std::vector<Group> Chain(int length, int rootAt, bool childFirst) {
  std::vector<Group> groups;
  for (int i = 0; i < length; ++i) {
    groups.push_back(MakeGroup("g" + std::to_string(i), i == 0 || i == rootAt ? "" : "g" + std::to_string(i - 1)));
  }
  if (childFirst) std::reverse(groups.begin(), groups.end());
  return groups;
}

TEST_F(ClosureTest, EveryShapeHoldsTheRowsOfItsDefinition) {
  // The packages keep the groups alive, as a merge drops groups that hold none. After the split,
  // "deep" in g39 no longer reaches g0 to g19, so "middle" in g19 is needed for them.
  const Shape shapes[] = {
      {"chain, then listed child first, then split in two",
       {{Chain(40, -1, false), {In("deep", {"g39"})}, {}},
        {Chain(40, -1, true), {In("deep", {"g39"})}, {}},
        {Chain(40, 20, false), {In("deep", {"g39"}), In("middle", {"g19"})}, {}}}},
      {"several roots with children before their parents, then a subtree moves",
       {{{MakeGroup("x1", "r1"), MakeGroup("y1", "x1"), MakeGroup("r1"), MakeGroup("x2", "r2"), MakeGroup("r2"),
          MakeGroup("r3")},
         {In("p", {"y1"}), In("q", {"x2"}), In("s", {"r3"})},
         {}},
        {{MakeGroup("r1"), MakeGroup("r2"), MakeGroup("r3"), MakeGroup("x1", "r2"), MakeGroup("y1", "x1"),
          MakeGroup("x2", "r2")},
         {In("p", {"y1"}), In("q", {"x2"}), In("s", {"r3"}), In("t", {"r1"})},
         {}}}},
      {"diamond: one package in two branches and at their top",
       {{{MakeGroup("r"), MakeGroup("a", "r"), MakeGroup("b", "r"), MakeGroup("leaf", "a")},
         {In("both", {"a", "b"}), In("top", {"r"}), In("low", {"leaf"})},
         {}}}},
      {"a group kept by an installed package is no longer described",
       {{{MakeGroup("R"), MakeGroup("C", "R"), MakeGroup("X", "C")},
         {In("p", {"X"}), In("c", {"C"}), In("r", {"R"})},
         {"c"}},
        {{MakeGroup("R"), MakeGroup("X", "R")}, {In("p", {"X"}), In("r", {"R"})}, {}},
        {{MakeGroup("R"), MakeGroup("X", "R"), MakeGroup("C", "X")},
         {In("p", {"X"}), In("r", {"R"}), In("c", {"C"})},
         {}}}},
      {"a group described twice: the later parent wins",
       {{{MakeGroup("a"), MakeGroup("b"), MakeGroup("a", "b")}, {In("p", {"a"})}, {}}}},
  };
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.label);
    Fresh();
    for (size_t i = 0; i < shape.steps.size(); ++i) {
      SCOPED_TRACE("merge " + std::to_string(i + 1));
      const Step& step = shape.steps[i];
      const auto groupsBefore = Rows("SELECT name FROM lmv_groups ORDER BY 1");
      // Taken before the merge, as the definition carries over rows of groups that the description
      // leaves out.
      const auto before = Closure();
      ASSERT_EQ(db->UpdateDatabase(step.groups, step.packages), 0);
      // The definition reads the tree after the merge: no group may go.
      const auto groupsAfter = Rows("SELECT name FROM lmv_groups ORDER BY 1");
      for (const std::string& name : groupsBefore) {
        ASSERT_NE(std::find(groupsAfter.begin(), groupsAfter.end(), name), groupsAfter.end()) << name;
      }
      EXPECT_EQ(Closure(), DefinedClosure(before, step.groups));
      // Done after the comparison, in time for the next merge: "c" is installed there, so group C
      // stays although the second description names neither.
      for (const std::string& name : step.installAfter) Install(name);
    }
  }
}

// "both" is to be installed and "low" is installed. r is reached through a and through b but must
// be named once; leaf has nothing to install, and b nothing to uninstall.
TEST_F(ClosureTest, ViewsOfTheDiamondNameEachGroupOnce) {
  ASSERT_EQ(db->UpdateDatabase({MakeGroup("r"), MakeGroup("a", "r"), MakeGroup("b", "r"), MakeGroup("leaf", "a")},
                              {In("both", {"a", "b"}), In("low", {"leaf"})}),
            0);
  Install("low");
  const auto view = [&](const char* name) {
    return Rows(std::string("SELECT g.name FROM ") + name + " v JOIN lmv_groups g ON g.id = v.id ORDER BY 1");
  };
  EXPECT_EQ(view("lmv_group_contain_package_to_install"), (std::vector<std::string>{"a", "b", "r"}));
  EXPECT_EQ(view("lmv_group_contain_package_to_uninstall"), (std::vector<std::string>{"a", "leaf", "r"}));
}

TEST_F(ClosureTest, ACycleOfParentsStoresNothing) {
  struct Case {
    const char* label;
    std::vector<Group> groups;
  };
  // The third case names only a, with parent c. The loop a > b > c > a appears only when b and c,
  // already stored, are taken into account.
  const Case cases[] = {
      {"two groups inside each other", {MakeGroup("a", "b"), MakeGroup("b", "a")}},
      {"a group inside itself", {MakeGroup("a", "a")}},
      {"a described group closes a loop through groups not described", {MakeGroup("a", "c")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Fresh();
    // a > b > c, each kept by an installed package.
    ASSERT_EQ(db->UpdateDatabase({MakeGroup("a"), MakeGroup("b", "a"), MakeGroup("c", "b")},
                                {In("pa", {"a"}), In("pb", {"b"}), In("pc", {"c"})}),
              0);
    // Installed packages keep their groups through a description that lists none, so the third
    // case still finds b and c in the tree.
    for (const char* name : {"pa", "pb", "pc"}) Install(name);
    const auto before = Snapshot();
    EXPECT_EQ(db->UpdateDatabase(c.groups, {}), PackageDatabase::kSqliteFailed);
    // The whole content is compared, so a group or package written before the loop was noticed
    // would show.
    EXPECT_EQ(Snapshot(), before);
  }
}

// The closure of a chain of n groups holds n (n + 1) / 2 rows. Merging it
// used to take time cubic in n (a minute here); the bound only catches that.
TEST_F(ClosureTest, DeepChainMergesAndSplits) {
  constexpr int kLength = 1000;
  constexpr int kSplit = 400;
  const auto merge = [&](const std::vector<Group>& groups) {
    // Runs the merge on another thread so that an overrun of 20 seconds can be reported. get()
    // then waits for the merge to end, so this thread does not touch the database meanwhile.
    auto done = std::async(std::launch::async, [&] {
      // "deep" sits in the last group, g999, and "middle" in g399, the last group above the later
      // split, so both halves keep a package.
      return db->UpdateDatabase(groups, {In("deep", {"g" + std::to_string(kLength - 1)}),
                                        In("middle", {"g" + std::to_string(kSplit - 1)})});
    });
    EXPECT_EQ(done.wait_for(std::chrono::seconds(20)), std::future_status::ready) << "the merge hangs";
    return done.get();
  };
  // The row count of one chain: 1000 groups give 500500.
  const auto rowsOf = [](long n) { return std::to_string(n * (n + 1) / 2); };
  // Looks for the one closure row with these two groups, by name, since the ids are the database's
  // choice.
  const auto holds = [&](int gid, int contained) {
    return Text("SELECT count(*) FROM lmv_recursive_groups r JOIN lmv_groups a ON a.id = r.gid JOIN lmv_groups b"
                " ON b.id = r.contains WHERE a.name = 'g" + std::to_string(gid) + "' AND b.name = 'g" +
                std::to_string(contained) + "'") == "1";
  };

  ASSERT_EQ(merge(Chain(kLength, -1, false)), 0);
  EXPECT_EQ(Text("SELECT count(*) FROM lmv_recursive_groups"), rowsOf(kLength));
  EXPECT_TRUE(holds(0, kLength - 1));
  EXPECT_TRUE(holds(kSplit, kSplit + 1));
  // Containment goes downwards only: a group does not contain its parent.
  EXPECT_FALSE(holds(kSplit, kSplit - 1));

  // The same chain listed from the bottom up has to give the same closure.
  ASSERT_EQ(merge(Chain(kLength, -1, true)), 0);
  EXPECT_EQ(Text("SELECT count(*) FROM lmv_recursive_groups"), rowsOf(kLength));

  ASSERT_EQ(merge(Chain(kLength, kSplit, false)), 0);
  // Two chains of 400 and 600 groups hold 80200 and 180300 rows, 260500 together. Any row left
  // over from the single chain would raise the sum.
  EXPECT_EQ(Text("SELECT count(*) FROM lmv_recursive_groups"),
            std::to_string(std::stol(rowsOf(kSplit)) + std::stol(rowsOf(kLength - kSplit))));
  EXPECT_TRUE(holds(0, kSplit - 1));
  EXPECT_FALSE(holds(0, kSplit));
  EXPECT_TRUE(holds(kSplit, kLength - 1));
}

// Answers MayContinue with true `continues` times, then false; MayCommit with `commit`.
class CountingGate : public PackageDatabase::MergeGate {
public:
  CountingGate(int continues, bool commit) : continues_(continues), commit_(commit) {}
  // Counts each question, also those answered with no: with 10 continues the first ten get yes,
  // the eleventh gets no, and Asked() is then 11.
  bool MayContinue() override { return asked_++ < continues_; }
  bool MayCommit() override {
    commitAsked_ = true;
    return commit_;
  }
  int Asked() const { return asked_; }
  bool CommitAsked() const { return commitAsked_; }

private:
  const int continues_;
  const bool commit_;
  int asked_ = 0;
  bool commitAsked_ = false;
};

TEST_F(ClosureTest, AStoppedMergeStoresNothing) {
  ASSERT_EQ(db->UpdateDatabase({MakeGroup("maps")}, {In("cz", {"maps"})}), 0);
  const auto before = Snapshot();
  const std::vector<Group> groups = Chain(50, -1, false);
  const std::vector<Package> packages = {In("deep", {"g49"}), In("de", {"g3"})};

  struct Case {
    const char* label;
    int continues;
    bool commit;
    int32_t result;
  };
  // The cases share one database, which works because a stopped merge leaves it as it was; the one
  // that goes through must therefore come last. 1 << 30 is more questions than this merge can ask.
  const Case cases[] = {
      {"stopped before it starts", 0, true, PackageDatabase::kStopped},
      {"stopped among the groups", 10, true, PackageDatabase::kStopped},
      {"stopped at the commit", 1 << 30, false, PackageDatabase::kStopped},
      {"never stopped", 1 << 30, true, PackageDatabase::kOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    CountingGate gate(c.continues, c.commit);
    EXPECT_EQ(db->UpdateDatabase(groups, packages, &gate), c.result);
    // More than 10 continues picks out the last two cases, the ones that get as far as the commit.
    EXPECT_EQ(gate.CommitAsked(), c.continues > 10) << "the commit is asked for only when the rest went through";
    if (c.result != PackageDatabase::kOk) {
      EXPECT_EQ(Snapshot(), before);
      EXPECT_LE(gate.Asked(), c.continues + 1) << "no question after the first no";
    }
  }
  // The chain of 50 groups gives 50 * 51 / 2 = 1275 rows; the pattern leaves "maps" out of the
  // count.
  EXPECT_EQ(Text("SELECT count(*) FROM lmv_recursive_groups r JOIN lmv_groups g ON g.id = r.gid"
                 " WHERE g.name LIKE 'g%'"),
            "1275");
}

} // namespace
} // namespace updaterlib
