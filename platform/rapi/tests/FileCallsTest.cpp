/*
 * Tests the file calls over a working connection: opening, reading, writing, sharing, attributes,
 * folders, deletion, special folders and shortcuts. Each test changes the device through the calls
 * and checks the effect on the host below the root, or prepares a host file and looks at it
 * through the calls. The fixture connects before each test, so the bodies start with a handheld
 * that answers. The last error is checked right after the call that set it, as a later call may
 * replace it.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "platform/rapi/tests/RapiLibrary.h"

namespace {

using rapitest::DeviceTest;
using rapitest::ReadHostFile;
using rapitest::U;
using rapitest::WriteHostFile;

class FileCallsTest : public DeviceTest {
protected:
  // The base fixture has to be ready before connecting. A fatal failure in SetUp makes gtest skip
  // the test body, so no test runs without a connection.
  void SetUp() override {
    DeviceTest::SetUp();
    ASSERT_TRUE(Connect());
  }
  // The share argument says what other handles may do while this one is open; 0 lets them do
  // nothing.
  RapiHandle Open(const char16_t* path, uint32_t access, uint32_t share, uint32_t disposition,
                  uint32_t attributes = RAPI_FILE_ATTRIBUTE_NORMAL) {
    return api.CeCreateFile(path, access, share, nullptr, disposition, attributes, nullptr);
  }
  // Looks at the owner's write bit instead of trying to write, which would succeed for a
  // privileged user. A missing file gives false, so true also proves that the file is there.
  bool ReadOnly(const std::filesystem::path& p) {
    struct stat st {};
    return stat(p.c_str(), &st) == 0 && (st.st_mode & S_IWUSR) == 0;
  }
};

TEST_F(FileCallsTest, Dispositions) {
  // The error column holds for successful opens too: CREATE_ALWAYS and OPEN_ALWAYS succeed with
  // 183 when the file was already there. The value 9 is no disposition, gives 87 and must leave
  // the file alone.
  const struct {
    uint32_t disposition;
    bool fileExists;
    bool opens;
    uint32_t error;
    const char* contentAfter;  // null: no file
  } cases[] = {
      {RAPI_CREATE_NEW, false, true, 0, ""},
      {RAPI_CREATE_NEW, true, false, 80, "old"},
      {RAPI_CREATE_ALWAYS, false, true, 0, ""},
      {RAPI_CREATE_ALWAYS, true, true, 183, ""},
      {RAPI_OPEN_EXISTING, false, false, 2, nullptr},
      {RAPI_OPEN_EXISTING, true, true, 0, "old"},
      {RAPI_OPEN_ALWAYS, false, true, 0, ""},
      {RAPI_OPEN_ALWAYS, true, true, 183, "old"},
      {RAPI_TRUNCATE_EXISTING, false, false, 2, nullptr},
      {RAPI_TRUNCATE_EXISTING, true, true, 0, ""},
      {9, true, false, 87, "old"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "disposition " << c.disposition << " exists " << c.fileExists);
    // File.txt goes here and file.TXT at the end of the loop. The host may tell the two spellings
    // apart while the device does not, so a leftover of either would change the next case.
    std::filesystem::remove(root / "File.txt");
    if (c.fileExists) {
      WriteHostFile(root / "File.txt", "old");
    }
    RapiHandle h = Open(u"\\file.TXT", RAPI_GENERIC_WRITE, 0, c.disposition);
    EXPECT_EQ(h != RAPI_INVALID_HANDLE, c.opens);
    // A plain success has to reset the error to 0; otherwise the 80 of the second case would still
    // show in the third.
    EXPECT_EQ(api.CeGetLastError(), c.error);
    if (h != RAPI_INVALID_HANDLE) {
      EXPECT_TRUE(api.CeCloseHandle(h));
    }
    // A new file takes the name as written; an existing one keeps its own.
    const auto name = c.fileExists ? root / "File.txt" : root / "file.TXT";
    // For a refused open of a missing file this proves that no empty file was left behind.
    EXPECT_EQ(std::filesystem::exists(name), c.contentAfter != nullptr);
    if (c.contentAfter != nullptr) {
      EXPECT_EQ(ReadHostFile(name), c.contentAfter);
    }
    std::filesystem::remove(root / "file.TXT");
  }
}

TEST_F(FileCallsTest, MissingFolderIsPathNotFoundAndFoldersCannotBeOpened) {
  // A missing folder on the way gives 3, whether the call would create the file or only open it; a
  // missing file in an existing folder gives 2.
  EXPECT_EQ(Open(u"\\nofolder\\f", RAPI_GENERIC_WRITE, 0, RAPI_CREATE_ALWAYS), RAPI_INVALID_HANDLE);
  EXPECT_EQ(api.CeGetLastError(), 3u);
  EXPECT_EQ(Open(u"\\nofolder\\f", RAPI_GENERIC_READ, RAPI_FILE_SHARE_READ, RAPI_OPEN_EXISTING),
            RAPI_INVALID_HANDLE);
  EXPECT_EQ(api.CeGetLastError(), 3u);
  std::filesystem::create_directory(root / "Dir");
  EXPECT_EQ(Open(u"\\dir", RAPI_GENERIC_READ, RAPI_FILE_SHARE_READ, RAPI_OPEN_EXISTING), RAPI_INVALID_HANDLE);
  EXPECT_EQ(api.CeGetLastError(), 5u);
  EXPECT_EQ(Open(u"\\", RAPI_GENERIC_READ, RAPI_FILE_SHARE_READ, RAPI_OPEN_EXISTING), RAPI_INVALID_HANDLE);
  EXPECT_EQ(api.CeGetLastError(), 5u);
  EXPECT_EQ(Open(u"\\..\\outside", RAPI_GENERIC_WRITE, 0, RAPI_CREATE_ALWAYS), RAPI_INVALID_HANDLE);
  EXPECT_EQ(api.CeGetLastError(), 5u);
  // The refused path would have landed beside the root, so the host is checked there.
  EXPECT_FALSE(std::filesystem::exists(root.parent_path() / "outside"));
  // OPEN_ALWAYS would create the control file if its name were not refused.
  EXPECT_EQ(Open(u"\\.emulator.ini", RAPI_GENERIC_READ, RAPI_FILE_SHARE_READ, RAPI_OPEN_ALWAYS),
            RAPI_INVALID_HANDLE);
  EXPECT_EQ(api.CeGetLastError(), 5u);
}

TEST_F(FileCallsTest, WriteReadAndSizeInBlocks) {
  std::filesystem::create_directories(root / "Storage Card" / "Lumavika");
  // Two full blocks and one byte, so the last write is a single byte. The term i / 256 makes
  // neighbouring runs of 256 bytes differ: byte 0 is 0 and byte 256 is 1.
  std::string data(65536 * 2 + 1, '\0');
  for (size_t i = 0; i < data.size(); ++i) {
    data[i] = static_cast<char>(i * 7 + i / 256);
  }
  // Mixed separators and case must lead to the existing folder, not create a second one.
  RapiHandle w = Open(u"/storage card\\LUMAVIKA/packages", RAPI_GENERIC_WRITE, 0, RAPI_CREATE_ALWAYS);
  ASSERT_NE(w, RAPI_INVALID_HANDLE);
  for (size_t off = 0; off < data.size(); off += 65536) {
    const auto n = static_cast<uint32_t>(std::min<size_t>(65536, data.size() - off));
    uint32_t written = 0;
    ASSERT_TRUE(api.CeWriteFile(w, data.data() + off, n, &written, nullptr));
    EXPECT_EQ(written, n);
  }
  // Starts at 99 so that the 0 below proves the call set the count.
  uint32_t written = 99;
  EXPECT_TRUE(api.CeWriteFile(w, data.data(), 0, &written, nullptr));  // the copy's closing empty block
  EXPECT_EQ(written, 0u);
  char byte = 0;
  uint32_t got = 99;
  EXPECT_FALSE(api.CeReadFile(w, &byte, 1, &got, nullptr));  // opened for writing only
  EXPECT_EQ(api.CeGetLastError(), 5u);
  EXPECT_TRUE(api.CeCloseHandle(w));
  EXPECT_EQ(ReadHostFile(root / "Storage Card" / "Lumavika" / "packages"), data);

  RapiHandle r = Open(u"\\Storage Card\\Lumavika\\packages", RAPI_GENERIC_READ, RAPI_FILE_SHARE_READ,
                      RAPI_OPEN_EXISTING);
  ASSERT_NE(r, RAPI_INVALID_HANDLE);
  uint32_t high = 99;
  // The low half of the size is the return value and the high half goes through the pointer, which
  // may be null.
  EXPECT_EQ(api.CeGetFileSize(r, &high), data.size());
  EXPECT_EQ(high, 0u);
  EXPECT_EQ(api.CeGetFileSize(r, nullptr), data.size());
  std::string back;
  std::string block(65536, '\0');
  // The end of the file is a successful read of 0 bytes, so the count ends the loop. A failed read
  // ends it too, and the comparison below then shows the missing data.
  while (api.CeReadFile(r, block.data(), 65536, &got, nullptr) && got > 0) {
    back.append(block.data(), got);
  }
  EXPECT_EQ(back, data);
  EXPECT_FALSE(api.CeWriteFile(r, "x", 1, &written, nullptr));  // opened for reading only
  EXPECT_EQ(api.CeGetLastError(), 5u);
  EXPECT_TRUE(api.CeCloseHandle(r));
}

TEST_F(FileCallsTest, ClosedAndForeignHandlesAreInvalid) {
  RapiHandle h = Open(u"\\f", RAPI_GENERIC_WRITE, 0, RAPI_CREATE_ALWAYS);
  ASSERT_NE(h, RAPI_INVALID_HANDLE);
  EXPECT_TRUE(api.CeCloseHandle(h));
  uint32_t n = 0;
  // Nothing was opened since the close, so the handle's value can't have been given out again.
  // Writing and asking for the size must refuse it as the second close does.
  EXPECT_FALSE(api.CeCloseHandle(h));
  EXPECT_EQ(api.CeGetLastError(), 6u);
  EXPECT_FALSE(api.CeWriteFile(h, "x", 1, &n, nullptr));
  EXPECT_EQ(api.CeGetLastError(), 6u);
  EXPECT_EQ(api.CeGetFileSize(h, nullptr), RAPI_INVALID_FILE_SIZE);
  EXPECT_FALSE(api.CeCloseHandle(RAPI_INVALID_HANDLE));
  EXPECT_FALSE(api.CeCloseHandle(nullptr));
  // Closing released the file: it can be opened without sharing again.
  h = Open(u"\\f", RAPI_GENERIC_WRITE, 0, RAPI_OPEN_EXISTING);
  EXPECT_NE(h, RAPI_INVALID_HANDLE);
  EXPECT_TRUE(api.CeCloseHandle(h));
}

TEST_F(FileCallsTest, SharingAsTheCallersUseIt) {
  WriteHostFile(root / "flag.flg", "");
  // A file being written without sharing cannot be opened for reading...
  RapiHandle w = Open(u"\\flag.flg", RAPI_GENERIC_WRITE, 0, RAPI_OPEN_EXISTING);
  ASSERT_NE(w, RAPI_INVALID_HANDLE);
  // The reader shares reading only and the writer shares nothing, so the two conflict from both
  // sides.
  EXPECT_EQ(Open(u"flag.flg", RAPI_GENERIC_READ, RAPI_FILE_SHARE_READ, RAPI_OPEN_EXISTING), RAPI_INVALID_HANDLE);
  EXPECT_EQ(api.CeGetLastError(), 32u);
  EXPECT_FALSE(api.CeDeleteFile(u"\\flag.flg"));  // ...nor deleted
  EXPECT_EQ(api.CeGetLastError(), 32u);
  EXPECT_TRUE(api.CeCloseHandle(w));
  // Two readers that share reading open together; a writer is then refused.
  RapiHandle r1 = Open(u"flag.flg", RAPI_GENERIC_READ, RAPI_FILE_SHARE_READ, RAPI_OPEN_EXISTING);
  RapiHandle r2 = Open(u"flag.flg", RAPI_GENERIC_READ, RAPI_FILE_SHARE_READ, RAPI_OPEN_EXISTING);
  EXPECT_NE(r1, RAPI_INVALID_HANDLE);
  EXPECT_NE(r2, RAPI_INVALID_HANDLE);
  // The readers allow other readers only. The refusal must come before CREATE_ALWAYS empties the
  // file.
  EXPECT_EQ(Open(u"flag.flg", RAPI_GENERIC_WRITE, RAPI_FILE_SHARE_READ, RAPI_CREATE_ALWAYS), RAPI_INVALID_HANDLE);
  EXPECT_EQ(api.CeGetLastError(), 32u);
  api.CeCloseHandle(r1);
  api.CeCloseHandle(r2);
}

TEST_F(FileCallsTest, ReadOnlyAttributeIsEnforced) {
  WriteHostFile(root / "agent.exe", "old");
  ASSERT_TRUE(api.CeSetFileAttributes(u"\\AGENT.EXE", RAPI_FILE_ATTRIBUTE_READONLY));
  EXPECT_TRUE(ReadOnly(root / "agent.exe"));
  // Read-only is reported alone; the normal attribute appears only when no other is set.
  EXPECT_EQ(api.CeGetFileAttributes(u"\\agent.exe"), RAPI_FILE_ATTRIBUTE_READONLY);

  // CREATE_NEW is left out because it fails on any existing file with 80, which would say nothing
  // about the attribute.
  const uint32_t refused[] = {RAPI_CREATE_ALWAYS, RAPI_OPEN_EXISTING, RAPI_OPEN_ALWAYS, RAPI_TRUNCATE_EXISTING};
  for (uint32_t disposition : refused) {
    EXPECT_EQ(Open(u"\\agent.exe", RAPI_GENERIC_WRITE, 0, disposition), RAPI_INVALID_HANDLE) << disposition;
    EXPECT_EQ(api.CeGetLastError(), 5u);
  }
  EXPECT_FALSE(api.CeDeleteFile(u"\\agent.exe"));
  EXPECT_EQ(api.CeGetLastError(), 5u);
  // Two of the refused dispositions empty the file, so the old content proves that the attribute
  // is checked first.
  EXPECT_EQ(ReadHostFile(root / "agent.exe"), "old");
  EXPECT_EQ(GetFile(u"\\agent.exe"), "old");  // reading is allowed

  // What the copy does: attributes to normal, replace, read-only again.
  ASSERT_TRUE(api.CeSetFileAttributes(u"\\agent.exe", RAPI_FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(api.CeGetFileAttributes(u"\\agent.exe"), RAPI_FILE_ATTRIBUTE_NORMAL);
  EXPECT_TRUE(PutFile(u"\\agent.exe", "new"));
  EXPECT_TRUE(api.CeSetFileAttributes(u"\\agent.exe", RAPI_FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(ReadHostFile(root / "agent.exe"), "new");
  EXPECT_TRUE(ReadOnly(root / "agent.exe"));

  // A file created read-only can still be written through its own handle.
  RapiHandle h = Open(u"\\ro.bin", RAPI_GENERIC_WRITE, 0, RAPI_CREATE_NEW, RAPI_FILE_ATTRIBUTE_READONLY);
  ASSERT_NE(h, RAPI_INVALID_HANDLE);
  uint32_t n = 0;
  EXPECT_TRUE(api.CeWriteFile(h, "abc", 3, &n, nullptr));
  EXPECT_TRUE(api.CeCloseHandle(h));
  // The attribute given at creation reaches the host's permissions even though the handle could
  // write.
  EXPECT_TRUE(ReadOnly(root / "ro.bin"));
  EXPECT_EQ(ReadHostFile(root / "ro.bin"), "abc");

  EXPECT_FALSE(api.CeSetFileAttributes(u"\\missing", RAPI_FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(api.CeGetLastError(), 2u);
}

TEST_F(FileCallsTest, FoldersAndAttributes) {
  EXPECT_TRUE(api.CeCreateDirectory(u"\\Storage Card", nullptr));
  EXPECT_TRUE(api.CeCreateDirectory(u"/storage card/Lumavika", nullptr));
  // The second folder lies in the first one as spelled at its creation, so no separate "storage
  // card" appeared.
  EXPECT_TRUE(std::filesystem::is_directory(root / "Storage Card" / "Lumavika"));
  EXPECT_FALSE(api.CeCreateDirectory(u"\\STORAGE CARD", nullptr));
  EXPECT_EQ(api.CeGetLastError(), 183u);
  // Missing parents are not created on the way.
  EXPECT_FALSE(api.CeCreateDirectory(u"\\a\\b\\c", nullptr));
  EXPECT_EQ(api.CeGetLastError(), 3u);
  // The root counts as a folder that already exists.
  EXPECT_FALSE(api.CeCreateDirectory(u"\\", nullptr));
  EXPECT_EQ(api.CeGetLastError(), 183u);
  EXPECT_FALSE(api.CeCreateDirectory(u"\\..\\up", nullptr));
  EXPECT_EQ(api.CeGetLastError(), 5u);

  EXPECT_EQ(api.CeGetFileAttributes(u"\\Storage Card\\lumavika"), RAPI_FILE_ATTRIBUTE_DIRECTORY);
  // Only the last component is missing here, hence 2; in the next call its folder is missing as
  // well, hence 3.
  EXPECT_EQ(api.CeGetFileAttributes(u"\\Storage Card\\nothing"), RAPI_INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(api.CeGetLastError(), 2u);
  EXPECT_EQ(api.CeGetFileAttributes(u"\\nothing\\nothing"), RAPI_INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(api.CeGetLastError(), 3u);
}

TEST_F(FileCallsTest, Deletion) {
  WriteHostFile(root / "lmv_agent_output.dta", "x");
  std::filesystem::create_directory(root / "Folder");
  EXPECT_TRUE(api.CeDeleteFile(u"\\LMV_AGENT_OUTPUT.DTA"));
  EXPECT_FALSE(std::filesystem::exists(root / "lmv_agent_output.dta"));
  EXPECT_FALSE(api.CeDeleteFile(u"\\lmv_agent_output.dta"));
  EXPECT_EQ(api.CeGetLastError(), 2u);
  // Deleting a folder as a file is refused with 5, even when it is empty.
  EXPECT_FALSE(api.CeDeleteFile(u"\\folder"));
  EXPECT_EQ(api.CeGetLastError(), 5u);
  EXPECT_TRUE(std::filesystem::exists(root / "Folder"));
  EXPECT_FALSE(api.CeDeleteFile(u"\\.emulator.ini"));
  EXPECT_FALSE(api.CeDeleteFile(u"\\nothing\\x"));
  EXPECT_EQ(api.CeGetLastError(), 3u);
}

TEST_F(FileCallsTest, SpecialFoldersAndShortcuts) {
  char16_t buffer[RAPI_MAX_PATH];
  // The result is the length without the closing null: 14 characters for \Program Files.
  EXPECT_EQ(api.CeGetSpecialFolderPath(RAPI_CSIDL_PROGRAM_FILES, RAPI_MAX_PATH, buffer), 14u);
  EXPECT_EQ(std::u16string(buffer), u"\\Program Files");
  // Five characters can't hold the path, so the call returns 0 with error 122.
  EXPECT_EQ(api.CeGetSpecialFolderPath(RAPI_CSIDL_PROGRAM_FILES, 5, buffer), 0u);
  EXPECT_EQ(api.CeGetLastError(), 122u);
  EXPECT_EQ(api.CeGetSpecialFolderPath(0x7777, RAPI_MAX_PATH, buffer), 0u);

  std::u16string link = u"\\Navi.lnk";
  std::u16string target = u"\\Storage Card\\Navi.exe";
  EXPECT_TRUE(api.CeSHCreateShortcut(link.data(), target.data()));
  // The number counts the target with its quotes: 22 characters and 2 quotes make 24.
  EXPECT_EQ(ReadHostFile(root / "Navi.lnk"), "24#\"\\Storage Card\\Navi.exe\"");
  // An existing shortcut is not replaced.
  EXPECT_FALSE(api.CeSHCreateShortcut(link.data(), target.data()));
  EXPECT_EQ(api.CeGetLastError(), 183u);
}

} // namespace
