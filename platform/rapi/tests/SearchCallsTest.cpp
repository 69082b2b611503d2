/*
 * Checks the folder searches of the emulated handheld: matching, order, reported attributes and
 * sizes, error codes and the life of a search handle. SetUp builds a small tree directly on the
 * host and then connects. Find turns a whole search into a vector, so most tests compare complete
 * listings, while the handle tests call the entry points themselves.
 */
#include <gtest/gtest.h>

#include "platform/rapi/tests/RapiLibrary.h"

namespace {

using rapitest::DeviceTest;
using rapitest::WriteHostFile;

class SearchCallsTest : public DeviceTest {
protected:
  void SetUp() override {
    DeviceTest::SetUp();
    // Besides setting up the connection, this puts the control file into the searched root, which
    // ControlFileIsNeverListed relies on.
    Control("Attached=1\n");
    std::filesystem::create_directories(root / "Favorites" / "Sub");
    // Created before a.fav, so the expected order cannot simply be the order of creation.
    WriteHostFile(root / "Favorites" / "b.fav", "12345");
    WriteHostFile(root / "Favorites" / "a.fav", "1");
    WriteHostFile(root / "Favorites" / "notes.txt", "");
    WriteHostFile(root / "top.bin", "");
    ASSERT_TRUE(Connect());
  }

  struct Entry {
    std::u16string name;
    uint32_t attributes;
    uint32_t size;
    // Lets EXPECT_EQ compare whole vectors of entries.
    bool operator==(const Entry&) const = default;
  };

  // Every entry of a search, closing its handle; nothing when it cannot start.
  std::vector<Entry> Find(const std::u16string& pattern, uint32_t* error = nullptr) {
    std::vector<Entry> out;
    RapiFindData data{};
    RapiHandle h = api.CeFindFirstFile(pattern.c_str(), &data);
    // A search without a match yields an invalid handle and not an empty listing, so there is
    // nothing to close on this path.
    if (h == RAPI_INVALID_HANDLE) {
      if (error != nullptr) {
        *error = api.CeGetLastError();
      }
      return out;
    }
    // CeFindFirstFile has already filled in the first entry, so it is stored before the next one
    // is asked for.
    do {
      out.push_back({data.fileName, data.attributes, data.fileSizeLow});
    } while (api.CeFindNextFile(h, &data));
    // 18 means no more entries; another code would mean that the listing broke off early. It is
    // read before CeCloseHandle, which might change it.
    EXPECT_EQ(api.CeGetLastError(), 18u);
    EXPECT_TRUE(api.CeCloseHandle(h));
    return out;
  }
};

TEST_F(SearchCallsTest, ListsFilesAndFoldersOfOneFolder) {
  // Names sort by byte value, so "Sub" comes before "a.fav": 'S' is 0x53 and 'a' is 0x61.
  const std::vector<Entry> expected{{u"Sub", RAPI_FILE_ATTRIBUTE_DIRECTORY, 0},
                                    {u"a.fav", RAPI_FILE_ATTRIBUTE_NORMAL, 1},
                                    {u"b.fav", RAPI_FILE_ATTRIBUTE_NORMAL, 5},
                                    {u"notes.txt", RAPI_FILE_ATTRIBUTE_NORMAL, 0}};
  // The patterns mix both separators, upper and lower case and a missing leading separator; all
  // must reach the same folder.
  EXPECT_EQ(Find(u"\\Favorites/*"), expected);
  EXPECT_EQ(Find(u"/FAVORITES\\*.*"), expected);
  EXPECT_EQ(Find(u"favorites/*.FAV"), (std::vector<Entry>{expected[1], expected[2]}));
  EXPECT_EQ(Find(u"\\Favorites\\B.fav"), (std::vector<Entry>{expected[2]}));
}

TEST_F(SearchCallsTest, ControlFileIsNeverListed) {
  const std::vector<Entry> all = Find(u"\\*");
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].name, u"Favorites");
  EXPECT_EQ(all[1].name, u"top.bin");
  uint32_t error = 0;
  // A wildcard that could match just the control file behaves as if nothing were there (2), while
  // its exact name is refused (5).
  EXPECT_TRUE(Find(u"\\.emulator*", &error).empty());
  EXPECT_EQ(error, 2u);
  EXPECT_TRUE(Find(u"\\.emulator.ini", &error).empty());
  EXPECT_EQ(error, 5u);
}

TEST_F(SearchCallsTest, SearchesThatFindNothing) {
  uint32_t error = 0;
  EXPECT_TRUE(Find(u"\\Favorites\\*.xyz", &error).empty());
  EXPECT_EQ(error, 2u);
  EXPECT_TRUE(Find(u"\\Missing\\*", &error).empty());
  EXPECT_EQ(error, 3u);
  // A file in the place of a folder gives the same code as a missing folder.
  EXPECT_TRUE(Find(u"\\top.bin\\*", &error).empty());
  EXPECT_EQ(error, 3u);
  EXPECT_TRUE(Find(u"\\..\\*", &error).empty());
  EXPECT_EQ(error, 5u);
  RapiFindData data{};
  EXPECT_FALSE(api.CeFindNextFile(RAPI_INVALID_HANDLE, &data));
  EXPECT_EQ(api.CeGetLastError(), 6u);
}

TEST_F(SearchCallsTest, SearchHandleIsNoFileHandle) {
  RapiFindData data{};
  RapiHandle h = api.CeFindFirstFile(u"\\Favorites\\*", &data);
  ASSERT_NE(h, RAPI_INVALID_HANDLE);
  char byte = 0;
  uint32_t got = 0;
  EXPECT_FALSE(api.CeReadFile(h, &byte, 1, &got, nullptr));
  EXPECT_EQ(api.CeGetLastError(), 6u);
  // The refused read must leave the search open, so this close succeeds. After it the handle is
  // dead and gives 6.
  EXPECT_TRUE(api.CeCloseHandle(h));
  EXPECT_FALSE(api.CeFindNextFile(h, &data));
  EXPECT_EQ(api.CeGetLastError(), 6u);
}

} // namespace
