// The group tree's share of a merge: a description whose groups form one
// chain (each group inside the one before it) with a single package in the
// deepest group, so that no group is empty and the closure holds
// N * (N + 1) / 2 rows. "Empty" merges it into a new database, "Again"
// merges the same description into a database that already holds it (what
// every later synchronisation does), "Wide" is the usual shape for
// comparison: N groups two levels deep, each with a package.
// "PlainRows" is the reference: the chain's closure rows written into the
// same table by plain SQLite, one INSERT per row, in one transaction.
// The database lies below the current folder (the machine's disk), with
// SQLite's default durable writes.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/BenchMode.h"
#include "tests/support/TempFolder.h"
#include "updaterlib/Group.h"
#include "updaterlib/Package.h"
#include "updaterlib/PackageDatabase.h"

namespace {

struct Description {
  std::vector<updaterlib::Group> groups;
  std::vector<updaterlib::Package> packages;
};

updaterlib::Package PackageIn(const std::string& group, int number) {
  updaterlib::Package package("map" + std::to_string(number), "1", updaterlib::kTypeMap, false);
  package.status = updaterlib::kStatusNotInstalled;
  package.operation = updaterlib::kOperationNone;
  package.translation = package.name;
  package.group_names = {group};
  updaterlib::PackageFile file;
  file.file_path = package.name + ".lmm";
  file.target_dir = "Maps";
  file.SetMd5FromHex("d41d8cd98f00b204e9800998ecf8427e");
  file.source_path = "http://127.0.0.1/" + file.file_path;
  package.files.push_back(file);
  return package;
}

Description Chain(int groups) {
  Description description;
  for (int g = 0; g < groups; ++g) {
    updaterlib::Group group("g" + std::to_string(g));
    group.translation = group.name;
    if (g > 0) group.parent_name = "g" + std::to_string(g - 1);
    description.groups.push_back(group);
  }
  description.packages.push_back(PackageIn("g" + std::to_string(groups - 1), 0));
  return description;
}

Description Wide(int groups) {
  Description description;
  const int tops = groups / 50 > 0 ? groups / 50 : 1;
  for (int g = 0; g < groups; ++g) {
    updaterlib::Group group("g" + std::to_string(g));
    group.translation = group.name;
    if (g >= tops) {
      group.parent_name = "g" + std::to_string(g % tops);
      description.packages.push_back(PackageIn(group.name, g));
    }
    description.groups.push_back(group);
  }
  return description;
}

void Run(benchmark::State& state, Description (*shape)(int), bool again) {
  const int groups = static_cast<int>(state.range(0));
  const Description description = shape(groups);
  for (auto _ : state) {
    state.PauseTiming();
    auto folder = std::make_unique<lmv::testing::TempFolder>();
    auto db = std::make_unique<updaterlib::PackageDatabase>();
    db->Init(folder->Path().c_str(), nullptr);
    if (again && db->UpdateDatabase(description.groups, description.packages) != 0) {
      state.SkipWithError("first merge failed");
    }
    state.ResumeTiming();

    if (db->UpdateDatabase(description.groups, description.packages) != 0) state.SkipWithError("merge failed");

    state.PauseTiming();
    db.reset();
    folder.reset();
    state.ResumeTiming();
  }
  state.counters["groups"] = groups;
}

void BM_MergeChainEmpty(benchmark::State& state) { Run(state, Chain, false); }
void BM_MergeChainAgain(benchmark::State& state) { Run(state, Chain, true); }
void BM_MergeWideEmpty(benchmark::State& state) { Run(state, Wide, false); }
void BM_MergeWideAgain(benchmark::State& state) { Run(state, Wide, true); }

void BM_PlainRows(benchmark::State& state) {
  const int groups = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    lmv::testing::TempFolder folder;
    sqlite3* db = nullptr;
    sqlite3_open((folder.Path() + "/plain").c_str(), &db);
    sqlite3_exec(db, "CREATE TABLE lmv_recursive_groups (gid INTEGER, contains INTEGER, PRIMARY KEY (gid, contains))",
                 nullptr, nullptr, nullptr);
    state.ResumeTiming();
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO lmv_recursive_groups (gid, contains) VALUES (?, ?)", -1, &insert, nullptr);
    sqlite3_exec(db, "begin immediate transaction", nullptr, nullptr, nullptr);
    for (int g = 1; g <= groups; ++g) {
      for (int c = g; c <= groups; ++c) {
        sqlite3_bind_int(insert, 1, g);
        sqlite3_bind_int(insert, 2, c);
        sqlite3_step(insert);
        sqlite3_reset(insert);
      }
    }
    sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
    sqlite3_finalize(insert);
    state.PauseTiming();
    sqlite3_close(db);
    state.ResumeTiming();
  }
  state.counters["rows"] = static_cast<double>(groups) * (groups + 1) / 2;
}

#define MERGE_SIZES \
  ->ArgsProduct({lmv::bench::Sizes({200, 600, 2000})})->Unit(benchmark::kMillisecond)->UseRealTime() \
  ->Iterations(lmv::bench::Rounds(3))
BENCHMARK(BM_MergeChainEmpty) MERGE_SIZES;
BENCHMARK(BM_MergeChainAgain) MERGE_SIZES;
BENCHMARK(BM_MergeWideEmpty) MERGE_SIZES;
BENCHMARK(BM_MergeWideAgain) MERGE_SIZES;
BENCHMARK(BM_PlainRows) MERGE_SIZES;

} // namespace
