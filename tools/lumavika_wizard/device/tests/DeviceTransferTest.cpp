/*
 * Copies files between the PC and the emulated handheld through RapiConnector and checks bytes,
 * progress calls, result codes and the read-only flag. A test writes a PC file, connects, copies
 * it, and then inspects the device side directly in the temporary folder. The callbacks store what
 * they are told in a Recorder, which can also refuse a chosen call to cancel the copy. Limits and
 * failures of the handheld are set up through the fixture's control file, in these tests before
 * connecting.
 */
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/system/FileApi.h"
#include "tests/support/ScopedWriteFault.h"
#include "tools/lumavika_wizard/device/tests/DeviceFixture.h"

namespace {

namespace fs = std::filesystem;
using lmv::testing::ScopedWriteFault;

struct ProgressCall {
  std::u16string path;
  uint64_t block;
  uint64_t done;
  uint64_t total;
  double extra;
  void* context;
};

struct Recorder {
  std::vector<ProgressCall> calls;
  int cancelAtCall = -1;  // 0-based; -1 never
};

// The call just stored has the index size() - 1, and false at that index asks for a cancel. With
// cancelAtCall 0 the first call returns false; -1 matches no index, so the copy runs on.
bool Record(const std::u16string& path, uint64_t block, uint64_t done, uint64_t total, double extra,
            void* context) {
  auto* recorder = static_cast<Recorder*>(context);
  recorder->calls.push_back({path, block, done, total, extra, context});
  return static_cast<int>(recorder->calls.size()) - 1 != recorder->cancelAtCall;
}

// CopyFromDevice passes no context: its recorder is reached through this.
Recorder* g_fromDevice = nullptr;
// Set g_fromDevice to a living Recorder before passing this, as Record writes through it
// unchecked. A context that is not null makes the answer false, which cancels the copy and so
// fails the test.
bool RecordFromDevice(const std::u16string& path, uint64_t block, uint64_t done, uint64_t total, double extra,
                      void* context) {
  return Record(path, block, done, total, extra, g_fromDevice) && context == nullptr;
}

// A xorshift generator with a fixed seed, so a given size yields the same bytes on each run. The
// seed must not be 0, because shifts and xors would then give zeros for ever. The low byte of each
// state is kept.
std::string Pattern(size_t size) {
  std::string bytes(size, '\0');
  uint32_t x = 2463534242u;
  for (char& c : bytes) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = static_cast<char>(x);
  }
  return bytes;
}

class DeviceTransferTest : public DeviceFixture {
protected:
  void SetUp() override {
    // The base set-up goes first, as it creates the device root, names it in the environment and
    // loads the binding.
    DeviceFixture::SetUp();
    fs::create_directories(OnDevice("Storage Card"));
  }
  // A failed ASSERT returns from this helper alone; the calling test is marked as failed but
  // continues.
  void ConnectNow() { ASSERT_TRUE(connector.Connect()); }
};

TEST_F(DeviceTransferTest, CopiesToAndFromTheHandheldByteExactWithProgress) {
  ConnectNow();
  // The sizes sit around the 64 KiB block: nothing, one byte, one exact block, one byte more, and
  // many blocks. 10000000 bytes are 152 whole blocks and 38528 bytes, so 153 calls.
  for (size_t size : {size_t{0}, size_t{1}, size_t{65536}, size_t{65537}, size_t{10000000}}) {
    SCOPED_TRACE(size);
    const std::string bytes = Pattern(size);
    const std::string source = temp.Write("pc/data.bin", bytes);
    Recorder to;
    // The target mixes both separators, and its folders below the card are missing in the first
    // round. From the second round on, the target is the read-only file left by the round before,
    // which has to be replaced.
    ASSERT_EQ(connector.CopyToDevice(U16(source), u"\\Storage Card/Lumavika\\maps/data.bin", Record, &to),
              kCopyToDeviceCopied);
    EXPECT_EQ(TempFolder::Read(OnDevice("Storage Card/Lumavika/maps/data.bin")), bytes);
    EXPECT_TRUE(IsReadOnlyOnDevice("Storage Card/Lumavika/maps/data.bin"));
    // One call per block, and a last block of 0 bytes when the size is a multiple of 64 KiB.
    ASSERT_EQ(to.calls.size(), size / 65536 + 1);
    // For 65536 bytes the two calls report blocks of 65536 and 0; for 65537 they report 65536 and
    // 1. An empty file still gives one call.
    uint64_t done = 0;
    for (const ProgressCall& call : to.calls) {
      // The block is added before comparing because done already includes the block being
      // reported.
      done += call.block;
      // Copying to the handheld reports the target's folder without the file name, with its
      // separators turned into backslashes.
      EXPECT_EQ(call.path, u"\\Storage Card\\Lumavika\\maps");
      EXPECT_EQ(call.done, done);
      EXPECT_EQ(call.total, size);
      EXPECT_EQ(call.extra, 0.0);
      EXPECT_EQ(call.context, &to);
      EXPECT_LE(call.block, 65536u);
    }
    EXPECT_EQ(done, size);

    Recorder from;
    g_fromDevice = &from;
    const std::string back = temp / "pc/back.bin";
    ASSERT_TRUE(connector.CopyFromDevice(u"\\storage card\\LUMAVIKA\\maps\\data.bin", U16(back), RecordFromDevice));
    EXPECT_EQ(TempFolder::Read(back), bytes);
    // Rounded up, without the empty last block of the other direction: 0 bytes give no call, 65536
    // give one, 65537 give two.
    ASSERT_EQ(from.calls.size(), (size + 65535) / 65536);
    for (const ProgressCall& call : from.calls) {
      // Here the path is the whole device file as the caller spelled it, not a folder.
      EXPECT_EQ(call.path, u"\\storage card\\LUMAVIKA\\maps\\data.bin");
      EXPECT_EQ(call.total, size);
    }
    // The empty file has no calls, and back() on an empty vector is undefined.
    if (!from.calls.empty()) {
      EXPECT_EQ(from.calls.back().done, size);
    }
  }
}

TEST_F(DeviceTransferTest, AFileAtTheRootCreatesNoFolderAndReportsAnEmptyFolder) {
  ConnectNow();
  Recorder to;
  // Cutting the file name off /top.bin leaves no folder, hence the empty path in the report.
  ASSERT_EQ(connector.CopyToDevice(U16(temp.Write("a.bin", "abc")), u"/top.bin", Record, &to), kCopyToDeviceCopied);
  EXPECT_EQ(TempFolder::Read(OnDevice("top.bin")), "abc");
  ASSERT_EQ(to.calls.size(), 1u);
  EXPECT_EQ(to.calls[0].path, u"");
}

TEST_F(DeviceTransferTest, AReadOnlyDeviceFileIsReplacedAndLmvvarsStaysWritable) {
  ConnectNow();
  const std::string first = temp.Write("one/packages", "first");
  ASSERT_EQ(connector.CopyToDevice(U16(first), u"\\Lumavika\\packages", nullptr, nullptr), kCopyToDeviceCopied);
  // Asserted first, since the second copy proves something only if the file in its way is
  // read-only.
  ASSERT_TRUE(IsReadOnlyOnDevice("Lumavika/packages"));
  const std::string second = temp.Write("two/packages", "second");
  ASSERT_EQ(connector.CopyToDevice(U16(second), u"\\Lumavika\\packages", nullptr, nullptr), kCopyToDeviceCopied);
  EXPECT_EQ(TempFolder::Read(OnDevice("Lumavika/packages")), "second");
  EXPECT_TRUE(IsReadOnlyOnDevice("Lumavika/packages"));

  const std::string vars = temp.Write("data/lmvvars.bin", "vars");
  ASSERT_EQ(connector.CopyToDevice(U16(vars), u"\\Lumavika\\lmvvars.bin", nullptr, nullptr), kCopyToDeviceCopied);
  EXPECT_FALSE(IsReadOnlyOnDevice("Lumavika/lmvvars.bin"));
  // Case matters in that test.
  const std::string upper = temp.Write("data/LMVVARS.BIN", "vars");
  ASSERT_EQ(connector.CopyToDevice(U16(upper), u"\\Lumavika\\other.bin", nullptr, nullptr), kCopyToDeviceCopied);
  EXPECT_TRUE(IsReadOnlyOnDevice("Lumavika/other.bin"));
}

TEST_F(DeviceTransferTest, ACancelAfterTheFirstBlockLeavesAWritablePartialFile) {
  ConnectNow();
  Recorder to;
  // The first block is written before the callback is asked, so refusing call 0 leaves 65536 of
  // the 200000 bytes. The read-only flag is not set on a copy that did not finish.
  to.cancelAtCall = 0;
  EXPECT_EQ(connector.CopyToDevice(U16(temp.Write("big.bin", Pattern(200000))), u"\\big.bin", Record, &to),
            kCopyToDeviceCancelled);
  EXPECT_EQ(to.calls.size(), 1u);
  EXPECT_EQ(fs::file_size(OnDevice("big.bin")), 65536u);
  EXPECT_FALSE(IsReadOnlyOnDevice("big.bin"));
}

TEST_F(DeviceTransferTest, ADisconnectInTheMiddleFailsTheCopy) {
  // The connection drops 34464 bytes into the second block, since 65536 + 34464 = 100000. Those
  // bytes reach the file, but the block is not reported.
  Control("DisconnectAfterBytes=100000\n");
  ConnectNow();
  Recorder to;
  EXPECT_EQ(connector.CopyToDevice(U16(temp.Write("big.bin", Pattern(1000000))), u"\\big.bin", Record, &to),
            kCopyToDeviceWriteFailed);
  ASSERT_EQ(to.calls.size(), 1u);  // only the whole first block was reported
  EXPECT_EQ(to.calls[0].done, 65536u);
  EXPECT_EQ(fs::file_size(OnDevice("big.bin")), 100000u);
  EXPECT_FALSE(IsReadOnlyOnDevice("big.bin"));
}

TEST_F(DeviceTransferTest, AFullStorageFailsTheCopyOnItsShortWrite) {
  // The card holds 100000 bytes. The source splits into blocks of 65536 and 54464, and 34464 bytes
  // of the second fit. The short write must not be mistaken for the normal end of the file.
  Control("Cards=Storage Card:100000\n");
  ConnectNow();
  Recorder to;
  // The file would end with the block that is cut short.
  EXPECT_EQ(connector.CopyToDevice(U16(temp.Write("big.bin", Pattern(120000))), u"\\Storage Card\\big.bin", Record,
                                   &to),
            kCopyToDeviceWriteFailed);
  EXPECT_EQ(to.calls.size(), 1u);
  EXPECT_EQ(fs::file_size(OnDevice("Storage Card/big.bin")), 100000u);
  EXPECT_FALSE(IsReadOnlyOnDevice("Storage Card/big.bin"));
}

TEST_F(DeviceTransferTest, FailuresGiveTheirCodes) {
  Control("FailOpen=\\locked.bin\n");
  const std::u16string source = U16(temp.Write("f.bin", "data"));
  // Has to run before ConnectNow, as the missing connection is what gives this code.
  EXPECT_EQ(connector.CopyToDevice(source, u"\\f.bin", nullptr, nullptr), kCopyToDeviceNotConnected);
  ConnectNow();
  EXPECT_EQ(connector.CopyToDevice(U16(temp / "missing.bin"), u"\\f.bin", nullptr, nullptr),
            kCopyToDeviceSourceFailed);
  EXPECT_EQ(connector.CopyToDevice(source, u"\\locked.bin", nullptr, nullptr), kCopyToDeviceCreateFailed);
  // The target is an existing folder, created in SetUp, so no file can be opened there.
  EXPECT_EQ(connector.CopyToDevice(source, u"\\Storage Card", nullptr, nullptr), kCopyToDeviceCreateFailed);
  EXPECT_EQ(connector.CopyToDevice(source, u"\\..\\outside.bin", nullptr, nullptr), kCopyToDeviceCreateFailed);
  // The device root is temp/device, so one step up would land in temp. The path must not escape
  // onto the PC.
  EXPECT_FALSE(fs::exists(temp / "outside.bin"));
  // A source that fails part-way ends the copy instead of looping for ever.
  EXPECT_EQ(connector.CopyToDevice(u"/proc/self/mem", u"\\mem.bin", nullptr, nullptr), kCopyToDeviceSourceFailed);
}

TEST_F(DeviceTransferTest, CopyFromDeviceFailures) {
  const std::string target = temp / "pc.bin";
  EXPECT_FALSE(connector.CopyFromDevice(u"\\f.bin", U16(target), nullptr));  // not connected
  // Without a connection the copy ends before the PC file is created.
  EXPECT_FALSE(fs::exists(target));
  ConnectNow();
  // A missing device file leaves an empty PC file.
  EXPECT_FALSE(connector.CopyFromDevice(u"\\missing.bin", U16(target), nullptr));
  ASSERT_TRUE(fs::exists(target));
  EXPECT_EQ(fs::file_size(target), 0u);
  // A PC file that cannot be created.
  temp.Write("device/f.bin", Pattern(200000));
  EXPECT_FALSE(connector.CopyFromDevice(u"\\f.bin", U16(temp / "no/such/folder.bin"), nullptr));
  // A cancel keeps what was copied.
  Recorder from;
  // Refusing the second call leaves two blocks on the PC: 2 * 65536 = 131072 bytes.
  from.cancelAtCall = 1;
  g_fromDevice = &from;
  EXPECT_FALSE(connector.CopyFromDevice(u"\\f.bin", U16(target), RecordFromDevice));
  EXPECT_EQ(fs::file_size(target), 131072u);
  // A PC write that fails (disk full) is no copy.
  ScopedWriteFault diskFull(70000);
  EXPECT_FALSE(connector.CopyFromDevice(u"\\f.bin", U16(target), nullptr));
  // With the fault lifted the same call must succeed, which shows that the failure above came from
  // the write. The target then holds the whole 200000 bytes again.
  diskFull.Off();
  EXPECT_TRUE(connector.CopyFromDevice(u"\\f.bin", U16(target), nullptr));
  EXPECT_EQ(fs::file_size(target), 200000u);
}

} // namespace
