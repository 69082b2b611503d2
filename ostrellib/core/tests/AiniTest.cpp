/*
 * Tests the settings class Aini against real files in temporary folders: how lines are read, what
 * Save writes, and which data must survive. Most tests write a small file, load it, change a
 * setting and compare the bytes on disk or the result of a second, fresh Aini. Save writes when
 * the settings are marked modified, so tests that want a rewrite first set something, even to its
 * old text. The fixture for bad input also captures the log, because there the message is part of
 * the expected behaviour.
 */
#include "ostrellib/core/Aini.h"

#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "platform/system/FileApi.h"
#include "tests/support/CaptureSink.h"
#include "tests/support/ScopedWriteFault.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using lmv::testing::CaptureSink;
using lmv::testing::ScopedWriteFault;
using lmv::testing::TempFolder;

// A file in the form Save writes: it must load and save back byte for byte.
const std::string kCanonical =
    ";top comment\r\n"
    "\r\n[General]\t\t;section comment\r\n"
    "Name\t\t=\tLumavika Wizard\r\n"
    "Zoom\t\t=\t12\t\t; zoom level\r\n"
    "Path\t\t=\tC:x;y\r\n"
    ";inside comment\r\n"
    "\r\n[LOG]\r\n"
    "File.Info\t\t=\tSqlite\r\n"
    "Empty\t\t=\t\r\n"
    ";\r\n";

// Gives distinct texts for a key that has no entry and for an entry whose value is null, so that a
// failed comparison shows which of the two happened.
std::string Value(Aini& ini, const char* section, const char* key) {
  const AiniEntry* entry = ini.FindEntry(section, key);
  if (entry == nullptr) {
    return "<missing>";
  }
  return entry->value != nullptr ? entry->value : "<absent>";
}

// Here a missing entry and an entry without a comment look the same; use Value when the difference
// matters.
std::string Comment(Aini& ini, const char* section, const char* key) {
  const AiniEntry* entry = ini.FindEntry(section, key);
  return entry != nullptr && entry->comment != nullptr ? entry->comment : "<none>";
}

TEST(Aini, LoadsAndSavesBackByteForByte) {
  TempFolder dir;
  const std::string path = dir.Write("s.ini", kCanonical);
  Aini ini(path.c_str());
  ASSERT_TRUE(ini.Load());
  EXPECT_FALSE(ini.IsModified());
  // The lookups use other capitals than the file does, since section and key names match without
  // regard to case.
  EXPECT_EQ(Value(ini, "general", "NAME"), "Lumavika Wizard");
  EXPECT_EQ(Value(ini, "General", "Zoom"), "12");
  EXPECT_EQ(Comment(ini, "General", "Zoom"), " zoom level");
  // A semicolon starts a comment after a blank; here none precedes it, so it belongs to the value.
  EXPECT_EQ(Value(ini, "General", "Path"), "C:x;y");
  EXPECT_EQ(Value(ini, "log", "file.info"), "Sqlite");
  EXPECT_EQ(Value(ini, "LOG", "Empty"), "<absent>");
  // A null key selects the entry of the section line itself, which carries the comment behind the
  // bracket.
  EXPECT_EQ(Comment(ini, "General", nullptr), "section comment");

  // Without this call Save would have nothing to write, and the comparison below would pass on the
  // untouched file.
  ini.SetString("General", "Name", "Lumavika Wizard");  // same text: only marks modified
  ASSERT_TRUE(ini.IsModified());
  ASSERT_TRUE(ini.Save());
  EXPECT_FALSE(ini.IsModified());
  EXPECT_EQ(TempFolder::Read(path), kCanonical);
}

TEST(Aini, LineForms) {
  struct Case {
    const char* text;
    const char* value;
    const char* comment;
  };
  // The first two cases differ by one blank: "Key=;x" has the value ";x", while "Key= ;x" has no
  // value and the comment "x". Quotes protect a blank and semicolon inside the value and are
  // removed on reading. A run of equals signs and blanks counts as one separator.
  const Case cases[] = {
      {"Key=;x", ";x", "<none>"},
      {"Key= ;x", "<absent>", "x"},
      {"Key = 'a;b' ; c", "a;b", " c"},
      {"Key = \"q\"", "q", "<none>"},
      {"Key = v  \t \r", "v", "<none>"},
      {"Key == = v", "v", "<none>"},
      {"Key", "<absent>", "<none>"},
      {"Key = v ;c\r", "v", "c"},
  };
  for (const Case& c : cases) {
    TempFolder dir;
    // The Next line shows that the reader finds the start of the following line after each form.
    const std::string path = dir.Write("s.ini", std::string("[S]\n") + c.text + "\nNext=1\n");
    Aini ini(path.c_str());
    ASSERT_TRUE(ini.Load()) << c.text;
    EXPECT_EQ(Value(ini, "S", "Key"), c.value) << c.text;
    EXPECT_EQ(Comment(ini, "S", "Key"), c.comment) << c.text;
    EXPECT_EQ(Value(ini, "S", "Next"), "1") << c.text;
  }
}

TEST(Aini, ByteOrderMarkAndCommentOnlyLine) {
  TempFolder dir;
  const std::string path = dir.Write("s.ini", "\xEF\xBB\xBF[Sec]\r\nA=1\r\n;\r\n");
  Aini ini(path.c_str());
  ASSERT_TRUE(ini.Load());
  // Finding the section shows that the three mark bytes were skipped and did not hide the opening
  // bracket.
  EXPECT_EQ(Value(ini, "sec", "a"), "1");
  // The section line, the key and the lone semicolon make one entry each.
  ASSERT_EQ(ini.EntryCount(), 3);
  const AiniEntry* empty = ini.EntryAt(2);
  // All three pointers are null for a bare semicolon, yet the entry is kept so that Save can write
  // the line again.
  EXPECT_EQ(empty->section, nullptr);
  EXPECT_EQ(empty->key, nullptr);
  EXPECT_EQ(empty->comment, nullptr);
}

TEST(Aini, NewKeysGoToTheEndOfTheirSection) {
  TempFolder dir;
  const std::string path = dir.Write("s.ini", "[A]\nx=1\n;note\n[B]\ny=2\n");
  Aini ini(path.c_str());
  ASSERT_TRUE(ini.Load());
  // The lower-case "a" must find section A, not create a second one. The new key goes behind x but
  // before the note, so the comment keeps its place ahead of the next section.
  ini.SetString("a", "z", "3");
  ini.SetString("C", "w", "4");
  ASSERT_TRUE(ini.Save());
  EXPECT_EQ(TempFolder::Read(path),
            "\r\n[A]\r\nx\t\t=\t1\r\nz\t\t=\t3\r\n;note\r\n\r\n[B]\r\ny\t\t=\t2\r\n\r\n[C]\r\nw\t\t=\t4\r\n");
}

TEST(Aini, GettersWriteTheirDefaultBack) {
  Aini ini;
  // Asking for a missing key stores the default as an entry, so even a getter can leave the
  // settings modified.
  EXPECT_EQ(ini.GetInt("Sec", "Count", 7), 7);
  EXPECT_TRUE(ini.IsModified());
  ini.SetString("Sec", "Count", "12");
  EXPECT_EQ(ini.GetInt("Sec", "Count", 7), 12);
  EXPECT_TRUE(ini.GetBoolDefault("Sec", "Flag", true));
  EXPECT_EQ(Value(ini, "Sec", "Flag"), "1");
  for (const char* yes : {"yes", "On", "TRUE", "1"}) {
    ini.SetString("Sec", "B", yes);
    bool found = false;
    EXPECT_TRUE(ini.GetBool("Sec", "B", &found)) << yes;
    EXPECT_TRUE(found);
  }
  // A number other than 1 does not count as true.
  ini.SetString("Sec", "B", "2");
  EXPECT_FALSE(ini.GetBool("Sec", "B", nullptr));
  // Starts as true so that the test notices if GetBool fails to write it.
  bool found = true;
  EXPECT_FALSE(ini.GetBool("Sec", "Nope", &found));
  EXPECT_FALSE(found);
  // One copy of each distinct text.
  EXPECT_EQ(ini.InternString("same"), ini.InternString("same"));
  EXPECT_EQ(ini.InternString(nullptr), nullptr);
}

// Callers may hold entry and text pointers across later additions. The loop adds 2000 values of
// 100 bytes, 200,000 bytes of text, enough to show storage that moves when it grows.
TEST(Aini, EntriesAndTextsStayPutWhileTheSettingsGrow) {
  Aini ini;
  ini.SetString("S", "first", "value");
  const AiniEntry* first = ini.FindEntry("S", "first");
  const char* text = first->value;
  for (int i = 0; i < 2000; ++i) {
    ini.SetString("S", ("k" + std::to_string(i)).c_str(), std::string(100, static_cast<char>('a' + i % 26)).c_str());
  }
  EXPECT_EQ(ini.FindEntry("S", "first"), first);
  EXPECT_STREQ(text, "value");
  // 1999 % 26 is 23, so the last value is a hundred times the letter x.
  EXPECT_EQ(Value(ini, "S", "k1999"), std::string(100, static_cast<char>('a' + 1999 % 26)));
}

TEST(Aini, SaveWithoutChangesTouchesNothing) {
  TempFolder dir;
  Aini missing((dir / "none.ini").c_str());
  // With nothing modified, Save succeeds without creating the file.
  EXPECT_TRUE(missing.Save());
  EXPECT_FALSE(fs::exists(dir / "none.ini"));
  // The spacing differs from the form Save writes, so any rewrite would show in the comparison.
  const std::string path = dir.Write("s.ini", "[A]\nx = 1 \n");
  Aini ini(path.c_str());
  ASSERT_TRUE(ini.Load());
  EXPECT_TRUE(ini.Save());
  EXPECT_EQ(TempFolder::Read(path), "[A]\nx = 1 \n");
}

TEST(Aini, AFailedSaveLeavesTheOldFileWholeAndStaysModified) {
  TempFolder dir;
  const std::string path = dir.Write("s.ini", kCanonical);
  Aini ini(path.c_str());
  ini.File().SetLogErrors(false);
  ASSERT_TRUE(ini.Load());
  // Long enough to make the new contents differ greatly from the old, yet below the 2044-byte
  // limit, so the later save can be read back whole.
  ini.SetString("General", "Name", std::string(2000, 'n').c_str());

  ScopedWriteFault diskFull(100);  // the disk fills during the write
  EXPECT_FALSE(ini.Save());
  // The fault must be off before the second save, which is expected to succeed.
  diskFull.Off();
  EXPECT_TRUE(ini.IsModified());
  EXPECT_EQ(TempFolder::Read(path), kCanonical);
  // Counts what is in the folder: the settings file alone should remain.
  int files = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.Path())) {
    ++files;
  }
  EXPECT_EQ(files, 1);  // no temporary file left behind

  // The change is not lost: the next save writes it.
  ASSERT_TRUE(ini.Save());
  EXPECT_FALSE(ini.IsModified());
  Aini reread(path.c_str());
  ASSERT_TRUE(reread.Load());
  EXPECT_EQ(Value(reread, "General", "Name"), std::string(2000, 'n'));
}

TEST(Aini, AReadOnlySettingsFileIsNotReplaced) {
  TempFolder dir;
  const std::string path = dir.Write("s.ini", "[A]\nx=1\n");
  ASSERT_TRUE(platform::SetFileAttributes(path.c_str(), platform::kFileAttributeReadOnly));
  Aini ini(path.c_str());
  ASSERT_TRUE(ini.Load());
  ini.SetInt("A", "x", 2);
  EXPECT_FALSE(ini.Save());
  // A refused save must keep the modified mark, or the change would be forgotten without having
  // reached the disk.
  EXPECT_TRUE(ini.IsModified());
  EXPECT_EQ(TempFolder::Read(path), "[A]\nx=1\n");
}

class AiniBadInput : public ::testing::Test {
protected:
  // Members are constructed before this body runs, so the sink exists when it is attached. From
  // here on, messages of the "Aini" log can be checked with Heard.
  AiniBadInput() { ostrellib::debug::AttachSink("Aini", ostrellib::debug::kDebug, &sink_); }
  CaptureSink sink_;
  TempFolder dir_;
};

TEST_F(AiniBadInput, BinaryGarbageLoadsWithoutACrash) {
  std::string garbage;
  // A fixed seed and unsigned arithmetic, which wraps by definition, give the same 20,000 bytes on
  // each run, so a failure can be repeated.
  uint32_t state = 12345;
  for (int i = 0; i < 20000; ++i) {
    state = state * 1103515245u + 12345u;
    garbage.push_back(static_cast<char>(state >> 16));
  }
  const std::string path = dir_.Write("g.ini", "[Good]\nkey=1\n" + garbage + "\n[Good]\nlate=2\n");
  Aini ini(path.c_str());
  EXPECT_TRUE(ini.Load());
  EXPECT_EQ(Value(ini, "Good", "key"), "1");
  // The first section line and its key already make two entries; a third shows that reading went
  // on into or past the garbage.
  EXPECT_GT(ini.EntryCount(), 2);
  ini.SetString("Good", "key", "3");
  EXPECT_TRUE(ini.Save());
}

TEST_F(AiniBadInput, AVeryLongLineIsCutAndLogged) {
  const std::string path = dir_.Write("l.ini", "[S]\nlong=" + std::string(100000, 'v') + "\nafter=1\n");
  Aini ini(path.c_str());
  ASSERT_TRUE(ini.Load());
  // The reader keeps 2045 bytes of the value. The rest of the line must be dropped as well, or it
  // would turn up as further lines ahead of "after".
  EXPECT_EQ(Value(ini, "S", "long").size(), 2045u);
  EXPECT_EQ(Value(ini, "S", "after"), "1");
  EXPECT_TRUE(sink_.Heard("value of 100000 bytes cut to 2045 bytes"))
      << (sink_.lines.empty() ? "" : sink_.lines[0].Text());
}

TEST_F(AiniBadInput, NoSectionsAndStrayTextAreLogged) {
  const std::string path = dir_.Write("n.ini", "alpha=1\nbeta 2 3\n[]\n");
  Aini ini(path.c_str());
  ASSERT_TRUE(ini.Load());
  // A key before the first section is kept and is found with a null section name.
  EXPECT_EQ(Value(ini, nullptr, "alpha"), "1");
  EXPECT_TRUE(sink_.Heard("key \"alpha\" stands before any section"));
  EXPECT_TRUE(sink_.Heard("skipped 2 bytes of text"));
  EXPECT_TRUE(sink_.Heard("empty section name ignored"));
}

// A failed Load leaves the object without the user's settings, so saving it would replace the file
// with little more than defaults. Save therefore refuses while a file it has not read exists at
// the path. If the file is still absent at save time, a new one is created, as a later test shows.
TEST_F(AiniBadInput, AFileThatWasNotReadIsNeverSavedOver) {
  const std::string user = "[General]\nName=mine\n[Http]\nConnectTimeout=5\n";
  const std::string path = dir_.Write("s.ini", user);
  const std::string away = dir_ / "away.ini";
  Aini ini(path.c_str());
  ini.File().SetLogErrors(false);
  fs::rename(path, away);  // briefly absent while the settings load
  EXPECT_FALSE(ini.Load());
  fs::rename(away, path);
  // This makes the settings modified, so the Save below has something to write and must refuse for
  // the other reason.
  EXPECT_EQ(ini.GetInt("Http", "LowSpeedLimit", 1024), 1024);  // a default written back
  EXPECT_FALSE(ini.Save());
  EXPECT_TRUE(ini.IsModified());
  EXPECT_EQ(TempFolder::Read(path), user);
  EXPECT_TRUE(sink_.Heard("was not read: it is kept"));
  int files = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir_.Path())) {
    ++files;
  }
  EXPECT_EQ(files, 1);  // no temporary file left behind

  // Once read, the file is saved as usual.
  ASSERT_TRUE(ini.Load());
  EXPECT_EQ(ini.GetInt("Http", "LowSpeedLimit", 1024), 1024);
  ASSERT_TRUE(ini.Save());
  Aini reread(path.c_str());
  ASSERT_TRUE(reread.Load());
  // The user's own setting and the written-back default must both be in the file after a proper
  // load.
  EXPECT_EQ(Value(reread, "General", "Name"), "mine");
  EXPECT_EQ(Value(reread, "Http", "LowSpeedLimit"), "1024");
}

TEST(Aini, SettingsWhoseFileIsMissingAreSavedAsANewFile) {
  TempFolder dir;
  const std::string path = dir / "new.ini";
  Aini ini(path.c_str());
  ini.File().SetLogErrors(false);
  // The failed load does not block the save here, because there is no file whose contents could be
  // lost.
  EXPECT_FALSE(ini.Load());
  ini.SetInt("A", "x", 1);
  ASSERT_TRUE(ini.Save());
  EXPECT_EQ(TempFolder::Read(path), "\r\n[A]\r\nx\t\t=\t1\r\n");
  ini.SetInt("A", "x", 2);  // the file is now the settings' own
  ASSERT_TRUE(ini.Save());
  EXPECT_EQ(TempFolder::Read(path), "\r\n[A]\r\nx\t\t=\t2\r\n");
}

TEST(Aini, ValuesReadBackAsTheyWereSet) {
  // Most of these would change if written bare: leading blanks and equals signs would be skipped
  // as separator, a semicolon after a blank would start a comment, and outer quotes would be
  // removed. Save has to quote them, choosing the kind of quote the value does not hold.
  const char* values[] = {
      "plain", "C:x;y", " leading blank", "\tleading tab", "=starts with equals", "==", "\"quoted\"",
      "'single'", "\"", "'", ";starts a comment", "a ;b", "a\t;b", "it's \"mixed\" inside", "x ;\"y\"",
      "'x ;y'", "tab\tinside", "a;b ; c",
  };
  TempFolder dir;
  const std::string path = dir.Write("s.ini", "[S]\n");
  Aini ini(path.c_str());
  ASSERT_TRUE(ini.Load());
  int n = 0;
  for (const char* value : values) {
    // Keys are numbered in array order, k0 to k17, and the loop after the reload counts the same
    // way to pair each value with its key.
    ini.SetString("S", ("k" + std::to_string(n++)).c_str(), value);
  }
  ASSERT_TRUE(ini.Save());
  Aini reread(path.c_str());
  ASSERT_TRUE(reread.Load());
  n = 0;
  for (const char* value : values) {
    EXPECT_EQ(Value(reread, "S", ("k" + std::to_string(n++)).c_str()), value) << TempFolder::Read(path);
  }
  // Saved again from what was read, the file stays as it is.
  const std::string first = TempFolder::Read(path);
  // Sets the text k0 already has, just to make Save run; the bytes must not change, so a value
  // that was quoted once must not be quoted again.
  reread.SetString("S", "k0", "plain");
  ASSERT_TRUE(reread.Save());
  EXPECT_EQ(TempFolder::Read(path), first);
}

// A value read from a file is kept through any number of load and save
// cycles: a value at the reader's limit must not lose its last byte to the
// CR LF (or the blank before a comment) that Save writes behind it.
TEST(Aini, LongValuesFromAFileSurviveEverySaveWhole) {
  struct Form {
    const char* name;
    std::string before;  // between the value and the line feed
    std::string lineEnd;
  } forms[] = {
      {"LF", "", "\n"},
      {"CR LF", "", "\r\n"},
      {"LF, comment", " ;c", "\n"},
      {"CR LF, comment", " ;c", "\r\n"},
  };
  // Unquoted values of every length around the limit; and one that holds
  // both kinds of quote, so that no quoting can carry it.
  const std::function<std::string(size_t)> plainValue = [](size_t n) { return std::string(n - 1, 'v') + 'z'; };
  // The prefix takes four bytes and the z one, so n - 5 letters fill the value to n bytes: 2043
  // gives 4 + 2038 + 1. The closing z makes a lost last byte visible.
  const std::function<std::string(size_t)> quotesValue = [](size_t n) {
    return "a'b\"" + std::string(n - 5, 'v') + 'z';
  };
  TempFolder dir;
  for (const Form& form : forms) {
    // Covers both sides of the two limits: 2045 bytes when reading and 2044 when setting.
    for (size_t length = 2043; length <= 2047; ++length) {
      for (const std::function<std::string(size_t)>& make : {plainValue, quotesValue}) {
        const std::string value = make(length);
        const std::string path =
            dir.Write("r.ini", "[S]" + form.lineEnd + "long=" + value + form.before + form.lineEnd + "other=1" +
                                   form.lineEnd);
        Aini ini(path.c_str());
        ASSERT_TRUE(ini.Load());
        // What the first load kept, perhaps already cut, is the reference for the cycles; the
        // original value is not.
        const std::string loaded = Value(ini, "S", "long");
        ASSERT_LE(loaded.size(), 2045u);
        // The full value is demanded just for a bare line feed, no comment and at most 2045 bytes.
        // The second byte tells the two kinds of value apart, since quotesValue puts a single
        // quote there.
        if (form.lineEnd == "\n" && form.before.empty() && length <= 2045 && value[1] != '\'') {
          EXPECT_EQ(loaded, value) << length;  // read as ever
        }
        for (int cycle = 0; cycle < 3; ++cycle) {
          ini.SetInt("S", "other", cycle);  // any change makes Save write the file
          ASSERT_TRUE(ini.Save());
          Aini reread(path.c_str());
          ASSERT_TRUE(reread.Load());
          const std::string back = Value(reread, "S", "long");
          ASSERT_TRUE(back == loaded) << form.name << ", " << length << " bytes, cycle " << cycle << ": "
                                      << loaded.size() << " bytes read back as " << back.size();
          ASSERT_EQ(Comment(reread, "S", "long"), Comment(ini, "S", "long"));
          // Starts the next cycle from the file just written, so a loss of one byte per save would
          // add up and be caught.
          ASSERT_TRUE(ini.Load());
        }
      }
    }
  }
}

TEST_F(AiniBadInput, TextsThatWouldNotReadBackAreRefusedWhenSet) {
  const std::string path = dir_.Write("s.ini", "[S]\nkept=old\n");
  Aini ini(path.c_str());
  ASSERT_TRUE(ini.Load());
  // Each text would come back different: a line break would end the value and let "[Evil]" open a
  // section of its own, a trailing blank would be trimmed, and a value that starts with one kind
  // of quote and holds the other cannot be wrapped in either.
  struct Case {
    const char* section;
    const char* key;
    const char* value;
  } cases[] = {
      {"S", "kept", "new\n[Evil]\nkey=1"},
      {"S", "kept", "new\rline"},
      {"S", "kept", "ends in a blank "},
      {"S", "kept", "'needs quotes, has both\""},
      {"S", "line\nbreak", "1"},
      {"S\n[Evil]", "k", "1"},
  };
  for (const Case& c : cases) {
    ini.SetString(c.section, c.key, c.value);
    // AddEntry must apply the same checks as SetString and reports a refusal with null.
    EXPECT_EQ(ini.AddEntry(c.section, c.key, c.value), nullptr) << c.value;
  }
  // One byte over the limit for setting, although the reader accepts 2045 bytes from a file.
  ini.SetString("S", "kept", std::string(2045, 'v').c_str());
  // Refusals leave no trace: no modified mark, the old value, and still the two entries of the
  // file, section and key.
  EXPECT_FALSE(ini.IsModified());
  EXPECT_EQ(Value(ini, "S", "kept"), "old");
  EXPECT_EQ(ini.EntryCount(), 2);
  for (const char* reason : {"the value holds a line break", "the key holds a line break",
                             "the section name holds a line break", "the value ends in a blank",
                             "the value needs quotes but holds both kinds", "the value is longer than 2044 bytes"}) {
    EXPECT_TRUE(sink_.Heard(std::string("refused: ") + reason)) << reason;
  }
  ini.SetString("S", "kept", std::string(2044, 'v').c_str());  // the longest value that reads back
  ASSERT_TRUE(ini.Save());
  Aini reread(path.c_str());
  ASSERT_TRUE(reread.Load());
  EXPECT_EQ(Value(reread, "S", "kept"), std::string(2044, 'v'));
  // A null key looks for the section line itself, so this shows that no "Evil" section reached the
  // file.
  EXPECT_EQ(reread.FindEntry("Evil", nullptr), nullptr);
}

TEST(Aini, MissingFileFailsToLoad) {
  TempFolder dir;
  Aini ini((dir / "missing.ini").c_str());
  EXPECT_FALSE(ini.Load());
  EXPECT_EQ(ini.EntryCount(), 0);
  // Without a path there is nothing to open, so Load fails as it does for a missing file.
  Aini unnamed;
  EXPECT_FALSE(unnamed.Load());
}

TEST(Aini, NameCrcIgnoresAsciiCase) {
  // Digits have no case, so the folding leaves this input alone and the usual CRC-32 check value
  // applies.
  EXPECT_EQ(IniNameCrc("123456789"), 0xCBF43926u);  // the standard check value
  EXPECT_EQ(IniNameCrc("Zoom"), IniNameCrc("zoom"));
  // With no bytes the start value and the final inversion of CRC-32 cancel out to 0; a null name
  // is treated as an empty one.
  EXPECT_EQ(IniNameCrc(""), 0u);
  EXPECT_EQ(IniNameCrc(nullptr), 0u);
}

} // namespace
