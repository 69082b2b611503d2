/*
 * Tests the faults that the control text can order: a connection lost after a number of written
 * bytes, storage that fills up, and named paths that cannot be opened or deleted. A test writes
 * the control text and prepares host files first, then connects and drives the device calls.
 * Results are checked twice where it matters, by the call's return, byte count and last error, and
 * by the file left on the host.
 */
#include <gtest/gtest.h>

#include "platform/rapi/tests/RapiLibrary.h"

namespace {

using rapitest::DeviceTest;
using rapitest::ReadHostFile;
using rapitest::WriteHostFile;

class FaultsTest : public DeviceTest {
protected:
  // Opens for writing without sharing and empties a file that exists. The caller closes the
  // handle.
  RapiHandle Create(const char16_t* path) {
    return api.CeCreateFile(path, RAPI_GENERIC_WRITE, 0, nullptr, RAPI_CREATE_ALWAYS, RAPI_FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  }
  // One block is 65536 bytes; shorter writes take their bytes from its start.
  const std::string block = std::string(65536, 'b');
};

TEST_F(FaultsTest, DisconnectAfterBytesWritten) {
  // The limit falls inside the second block: 65536 bytes pass, then 34464 more reach it.
  Control("DisconnectAfterBytes=100000\n");
  ASSERT_TRUE(Connect());
  RapiHandle h = Create(u"\\big.bin");
  ASSERT_NE(h, RAPI_INVALID_HANDLE);
  uint32_t written = 0;
  EXPECT_TRUE(api.CeWriteFile(h, block.data(), 65536, &written, nullptr));
  EXPECT_EQ(written, 65536u);
  // This write fails and still reports the bytes it stored, so a caller can't take a failure to
  // mean that nothing was written.
  EXPECT_FALSE(api.CeWriteFile(h, block.data(), 65536, &written, nullptr));
  EXPECT_EQ(written, 100000u - 65536u);
  EXPECT_EQ(api.CeGetLastError(), 1167u);
  // Gone: every call fails from now on.
  EXPECT_FALSE(api.CeWriteFile(h, block.data(), 1, &written, nullptr));
  EXPECT_EQ(api.CeGetLastError(), 1167u);
  EXPECT_EQ(api.CeGetFileAttributes(u"\\big.bin"), RAPI_INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(Create(u"\\other.bin"), RAPI_INVALID_HANDLE);
  EXPECT_FALSE(api.CeCloseHandle(h));
  EXPECT_EQ(api.CeGetLastError(), 1167u);
  // Looked up on the host, since the device calls no longer answer. The part written before the
  // break stays.
  EXPECT_EQ(std::filesystem::file_size(root / "big.bin"), 100000u);
  // A new connection starts counting again.
  ASSERT_TRUE(Connect());
  EXPECT_FALSE(api.CeCloseHandle(h));  // the handle was released
  EXPECT_TRUE(PutFile(u"\\small.bin", "abc"));
}

TEST_F(FaultsTest, DiskFullAtTheCapacityOfTheMainStorage) {
  // 10000 bytes of the 100000 are taken by old.bin, which leaves 90000 for new.bin: 65536 and then
  // 24464. Were the card's 500000 bytes counted here, the first write would already fail.
  Control("Capacity=100000\nCards=Storage Card:1M\n");
  std::filesystem::create_directory(root / "Storage Card");
  WriteHostFile(root / "Storage Card" / "card.bin", std::string(500000, 'c'));  // counts for the card only
  WriteHostFile(root / "old.bin", std::string(10000, 'o'));
  ASSERT_TRUE(Connect());
  RapiHandle h = Create(u"\\new.bin");
  ASSERT_NE(h, RAPI_INVALID_HANDLE);
  uint32_t written = 0;
  EXPECT_TRUE(api.CeWriteFile(h, block.data(), 65536, &written, nullptr));
  EXPECT_EQ(written, 65536u);
  // Only part of the next block fits: a short write, then the storage is full.
  EXPECT_TRUE(api.CeWriteFile(h, block.data(), 65536, &written, nullptr));
  EXPECT_EQ(written, 100000u - 10000u - 65536u);
  // Only a write that can store nothing at all fails; one that stores a part succeeds with a
  // smaller count.
  EXPECT_FALSE(api.CeWriteFile(h, block.data(), 65536, &written, nullptr));
  EXPECT_EQ(written, 0u);
  EXPECT_EQ(api.CeGetLastError(), 112u);
  EXPECT_TRUE(api.CeCloseHandle(h));
  EXPECT_EQ(std::filesystem::file_size(root / "new.bin"), 90000u);
  // Replacing a file frees its bytes first.
  EXPECT_TRUE(PutFile(u"\\new.bin", std::string(90000, 'n')));
}

TEST_F(FaultsTest, DiskFullOnACard) {
  Control("Cards=SD Card:1000, Storage Card\n");
  std::filesystem::create_directory(root / "SD Card");
  std::filesystem::create_directory(root / "Storage Card");
  ASSERT_TRUE(Connect());
  EXPECT_TRUE(PutFile(u"\\sd card\\a.bin", std::string(600, 'a')));
  EXPECT_FALSE(PutFile(u"\\SD Card\\b.bin", std::string(600, 'b')));
  // 600 of the 1000 bytes were in use, so the copy failed after 400 and left that part behind.
  EXPECT_EQ(std::filesystem::file_size(root / "SD Card" / "b.bin"), 400u);
  RapiHandle h = Create(u"\\SD Card\\c.bin");
  uint32_t written = 0;
  // The card is full, but creating an empty file needed no bytes; error 112 comes with the first
  // byte written.
  EXPECT_FALSE(api.CeWriteFile(h, "x", 1, &written, nullptr));
  EXPECT_EQ(api.CeGetLastError(), 112u);
  api.CeCloseHandle(h);
  EXPECT_TRUE(PutFile(u"\\Storage Card\\big.bin", block));  // no capacity there
  EXPECT_TRUE(PutFile(u"\\root.bin", block));
}

// A copy in many small blocks fills the storage to the byte, as one in few
// large blocks does.
TEST_F(FaultsTest, SmallBlocksFillTheStorageToTheByte) {
  Control("Capacity=1000000\n");
  WriteHostFile(root / "old.bin", std::string(12345, 'o'));
  ASSERT_TRUE(Connect());
  RapiHandle h = Create(u"\\new.bin");
  ASSERT_NE(h, RAPI_INVALID_HANDLE);
  uint64_t total = 0;
  uint32_t written = 0;
  // 987655 bytes are free: 241 full blocks and a short one of 519. The short write counts as
  // success, so the loop ends at the one after it.
  while (api.CeWriteFile(h, block.data(), 4096, &written, nullptr)) {
    total += written;
  }
  EXPECT_EQ(api.CeGetLastError(), 112u);
  EXPECT_EQ(total, 1000000u - 12345u);
  EXPECT_TRUE(api.CeCloseHandle(h));
  EXPECT_EQ(std::filesystem::file_size(root / "new.bin"), 1000000u - 12345u);
}

// What another handle wrote since a file's last write counts at its next one.
TEST_F(FaultsTest, WritesOfAnotherHandleCountAtTheNextWrite) {
  Control("Capacity=200000\n");
  ASSERT_TRUE(Connect());
  // Both files are open before either is written, so neither handle can rely on the free space it
  // saw at opening.
  RapiHandle first = Create(u"\\first.bin");
  RapiHandle second = Create(u"\\second.bin");
  ASSERT_NE(first, RAPI_INVALID_HANDLE);
  ASSERT_NE(second, RAPI_INVALID_HANDLE);
  uint32_t written = 0;
  EXPECT_TRUE(api.CeWriteFile(first, block.data(), 10000, &written, nullptr));
  EXPECT_TRUE(api.CeWriteFile(second, std::string(150000, 's').data(), 150000, &written, nullptr));
  EXPECT_EQ(written, 150000u);
  EXPECT_TRUE(api.CeWriteFile(first, block.data(), 65536, &written, nullptr));
  // 10000 and 150000 bytes are in use by now, which leaves 40000 for this write and makes
  // first.bin 50000 long.
  EXPECT_EQ(written, 200000u - 160000u);
  EXPECT_TRUE(api.CeCloseHandle(first));
  EXPECT_TRUE(api.CeCloseHandle(second));
  EXPECT_EQ(std::filesystem::file_size(root / "first.bin"), 50000u);
}

TEST_F(FaultsTest, FailingOpenAndDeleteOfNamedPaths) {
  // The listed paths differ in case or separator from those in the calls below and must still
  // match.
  Control("FailOpen=\\Windows\\PlayMP3.exe\nFailDelete=/lmv_agent_output.dta\n");
  std::filesystem::create_directory(root / "Windows");
  WriteHostFile(root / "Windows" / "PlayMP3.exe", "");
  WriteHostFile(root / "lmv_agent_output.dta", "out");
  WriteHostFile(root / "other.dta", "");
  ASSERT_TRUE(Connect());
  EXPECT_EQ(api.CeCreateFile(u"\\WINDOWS\\playmp3.exe", RAPI_GENERIC_READ, RAPI_FILE_SHARE_READ, nullptr,
                             RAPI_OPEN_EXISTING, RAPI_FILE_ATTRIBUTE_NORMAL, nullptr),
            RAPI_INVALID_HANDLE);
  // The fault uses the same code as a sharing conflict, as if another program held the file.
  EXPECT_EQ(api.CeGetLastError(), 32u);
  EXPECT_FALSE(api.CeDeleteFile(u"\\lmv_agent_output.dta"));
  EXPECT_EQ(api.CeGetLastError(), 32u);
  EXPECT_TRUE(std::filesystem::exists(root / "lmv_agent_output.dta"));
  EXPECT_EQ(GetFile(u"\\lmv_agent_output.dta"), "out");  // only its deletion fails
  EXPECT_TRUE(api.CeDeleteFile(u"\\other.dta"));
}

} // namespace
