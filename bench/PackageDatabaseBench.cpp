// Parse and merge of a large update description: N packages with five files
// each, in N/100 groups, into an empty database ("Empty") and into one that
// holds the previous version of every package ("Upgrade"). The "Merge" runs
// time the merge alone; rows = packages + files + memberships written.
// The database lies below the current folder (the machine's disk), with
// SQLite's default durable writes.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <fstream>
#include <string>

#include "bench/BenchMode.h"
#include "tests/support/TempFolder.h"
#include "updaterlib/PackageDatabase.h"
#include "updaterlib/PackageParser.h"

namespace {

// Shared by the generated description, the plain SQLite reference and the row counts, so changing
// it keeps the runs comparable.
constexpr int kFilesPerPackage = 5;
constexpr int kPackagesPerGroup = 100;

// Builds the description as text from the package count and version alone. Two calls with the same
// count give the same package names, groups and file names; only the version attribute and the
// version folder in the URLs differ. The upgrade runs rely on this to meet every package again
// under a new version.
std::string Description(int packages, const std::string& version) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<updates version=\"3\"><groups>";
  // Rounds up so that a partly filled last group is declared too: 250 packages give (250 + 99) /
  // 100 = 3 groups, and package 249 refers to g2.
  for (int g = 0; g < (packages + kPackagesPerGroup - 1) / kPackagesPerGroup; ++g) {
    xml += "<group name=\"g" + std::to_string(g) + "\" type=\"map\"><display-name>Group " + std::to_string(g) +
           "</display-name></group>";
  }
  xml += "</groups><packages>";
  for (int p = 0; p < packages; ++p) {
    const std::string name = "map" + std::to_string(p);
    xml += "<package name=\"" + name + "\" version=\"" + version + "\" type=\"map\"><display-name xml:lang=\"en\">" +
           name + "</display-name><description>Map of region " + std::to_string(p) +
           "</description><size>1048576</size><country>CZ</country><in-group>g" +
           std::to_string(p / kPackagesPerGroup) + "</in-group>";
    for (int f = 0; f < kFilesPerPackage; ++f) {
      const std::string file = name + "_" + std::to_string(f) + ".lmm";
      xml += "<file><path dstdir=\"Maps\">" + file + "</path><checksum>d41d8cd98f00b204e9800998ecf8427e</checksum>"
             "<url>http://127.0.0.1/" + version + "/" + file + "</url></file>";
    }
    xml += "</package>";
  }
  return xml + "</packages></updates>";
}

// Members are destroyed in reverse order, so the database goes first, while the folder that holds
// its files still exists. Keep the folder declared before the database.
struct Prepared {
  lmv::testing::TempFolder folder;
  updaterlib::PackageDatabase db;
  std::string descriptionPath;
};

// A database (empty, or holding version 1 of every package) and the
// description of version 2 in a file.
std::unique_ptr<Prepared> Prepare(int packages, bool withPrevious) {
  auto prepared = std::make_unique<Prepared>();
  prepared->db.Init(prepared->folder.Path().c_str(), nullptr);
  if (withPrevious) {
    const std::string previous = prepared->folder.Path() + "/previous.xml";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the parser opens it.
    std::ofstream(previous) << Description(packages, "1");
    updaterlib::PackageParser parser;
    parser.ParseFile(previous.c_str());
    prepared->db.UpdateDatabase(parser.Groups(), parser.Packages());
  }
  prepared->descriptionPath = prepared->folder.Path() + "/updates.xml";
  std::ofstream(prepared->descriptionPath) << Description(packages, "2");
  return prepared;
}

// Each iteration prepares a fresh folder and database with the clock stopped, then times the
// merge, with the parse before it if timeParse is set. A merge changes the database, so reusing
// one would turn every later iteration into a repeat merge.
void Run(benchmark::State& state, bool withPrevious, bool timeParse) {
  const int packages = static_cast<int>(state.range(0));
  int64_t rows = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto prepared = Prepare(packages, withPrevious);
    updaterlib::PackageParser parser;
    // For the merge-only runs the parser is filled here, off the clock; the timed part then only
    // reads its groups and packages.
    if (!timeParse) parser.ParseFile(prepared->descriptionPath.c_str());
    state.ResumeTiming();

    // The test of timeParse comes first, so a description already parsed above is not parsed a
    // second time.
    if (timeParse && !parser.ParseFile(prepared->descriptionPath.c_str())) state.SkipWithError("parse failed");
    if (prepared->db.UpdateDatabase(parser.Groups(), parser.Packages()) != 0) state.SkipWithError("merge failed");
    // One package row, one membership and five files make 7 rows a package, so 2,500 packages add
    // 17,500. The number is computed, not read back from the database.
    rows += static_cast<int64_t>(packages) * (2 + kFilesPerPackage);

    // Tearing down the database and its folder is kept off the clock, which has to run again
    // before the iteration ends.
    state.PauseTiming();
    prepared.reset();
    state.ResumeTiming();
  }
  // The rows of all iterations are summed and divided by the elapsed time, which is wall time here
  // because of UseRealTime: the figure is rows per second.
  state.counters["rows"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsRate);
  state.counters["packages"] = packages;
  state.SetComplexityN(packages);
}

void BM_ParseAndMergeEmpty(benchmark::State& state) { Run(state, false, true); }
void BM_ParseAndMergeUpgrade(benchmark::State& state) { Run(state, true, true); }
void BM_MergeEmpty(benchmark::State& state) { Run(state, false, false); }
void BM_MergeUpgrade(benchmark::State& state) { Run(state, true, false); }

// The reference: the same number of rows written by plain SQLite with
// positional binds in one transaction, on the same disk, under the same load.
void BM_PlainSqliteRows(benchmark::State& state) {
  const int packages = static_cast<int>(state.range(0));
  int64_t rows = 0;
  for (auto _ : state) {
    state.PauseTiming();
    lmv::testing::TempFolder folder;
    sqlite3* db = nullptr;
    sqlite3_open((folder.Path() + "/plain").c_str(), &db);
    // The UNIQUE constraint on p and the two-column key on m each make SQLite maintain an index
    // besides the table, so the reference pays for index upkeep as well as for the rows.
    sqlite3_exec(db, "CREATE TABLE p (id INTEGER PRIMARY KEY, name TEXT, version TEXT, type INTEGER, t TEXT,"
                     " UNIQUE (name, version, type)); CREATE TABLE f (id INTEGER PRIMARY KEY, pkgid INTEGER,"
                     " path TEXT, md5 TEXT, dir TEXT, url TEXT, mode INTEGER); CREATE TABLE m (pkgid INTEGER,"
                     " gid INTEGER, PRIMARY KEY (gid, pkgid))", nullptr, nullptr, nullptr);
    state.ResumeTiming();
    sqlite3_stmt* insertPackage = nullptr;
    sqlite3_stmt* insertFile = nullptr;
    sqlite3_stmt* insertMember = nullptr;
    // The statements are prepared after the clock starts, so their compilation counts, but only
    // once for each iteration however many rows follow.
    sqlite3_prepare_v2(db, "INSERT INTO p (name, version, type, t) VALUES (?, ?, 3, ?)", -1, &insertPackage, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO f (pkgid, path, md5, dir, url, mode) VALUES (?, ?, ?, 'Maps', ?, 1)", -1,
                       &insertFile, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO m (pkgid, gid) VALUES (?, ?)", -1, &insertMember, nullptr);
    // One transaction around all rows means one durable commit. Without it each INSERT would
    // commit by itself and the figure would mostly show disk flushes.
    sqlite3_exec(db, "begin immediate transaction", nullptr, nullptr, nullptr);
    for (int p = 0; p < packages; ++p) {
      const std::string name = "map" + std::to_string(p);
      sqlite3_bind_text(insertPackage, 1, name.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(insertPackage, 2, "2", -1, SQLITE_STATIC);
      sqlite3_bind_text(insertPackage, 3, name.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_step(insertPackage);
      // A statement must be reset before it can be bound and stepped again; the reset keeps the
      // old bindings, which the next round overwrites.
      sqlite3_reset(insertPackage);
      // Read before the file rows are inserted, since each of those inserts changes the last row
      // id of the connection.
      const sqlite3_int64 id = sqlite3_last_insert_rowid(db);
      for (int f = 0; f < kFilesPerPackage; ++f) {
        const std::string file = name + "_" + std::to_string(f) + ".lmm";
        sqlite3_bind_int64(insertFile, 1, id);
        sqlite3_bind_text(insertFile, 2, file.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insertFile, 3, "d41d8cd98f00b204e9800998ecf8427e", -1, SQLITE_STATIC);
        // The joined URL is a temporary that is gone before the step below, so SQLite has to take
        // its own copy. The literals bound with SQLITE_STATIC live as long as the program and need
        // none.
        sqlite3_bind_text(insertFile, 4, ("http://127.0.0.1/2/" + file).c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(insertFile);
        sqlite3_reset(insertFile);
      }
      sqlite3_bind_int64(insertMember, 1, id);
      sqlite3_bind_int(insertMember, 2, p / kPackagesPerGroup);
      sqlite3_step(insertMember);
      sqlite3_reset(insertMember);
    }
    sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
    // Statements are finalized before the connection closes, because sqlite3_close refuses to
    // close while any are left.
    sqlite3_finalize(insertPackage);
    sqlite3_finalize(insertFile);
    sqlite3_finalize(insertMember);
    rows += static_cast<int64_t>(packages) * (2 + kFilesPerPackage);
    state.PauseTiming();
    sqlite3_close(db);
    state.ResumeTiming();
  }
  state.counters["rows"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsRate);
}

// Gives all five benchmarks the same sizes and rounds, so their rows compare directly. Wall time
// is used because waiting for the disk would not show in CPU time.
#define PKGDB_SIZES \
  ->ArgsProduct({lmv::bench::Sizes({2500, 10000})})->Unit(benchmark::kMillisecond)->UseRealTime() \
  ->Iterations(lmv::bench::Rounds(3))
BENCHMARK(BM_ParseAndMergeEmpty) PKGDB_SIZES;
BENCHMARK(BM_ParseAndMergeUpgrade) PKGDB_SIZES;
BENCHMARK(BM_MergeEmpty) PKGDB_SIZES;
BENCHMARK(BM_MergeUpgrade) PKGDB_SIZES;
BENCHMARK(BM_PlainSqliteRows) PKGDB_SIZES;

} // namespace
