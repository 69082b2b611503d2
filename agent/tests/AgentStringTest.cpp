/*
 * Checks the shared-buffer behaviour of AgentString and AgentBytes, their comparison and their
 * conversions. Copies share one buffer until one of them is changed, and a buffer handed out for
 * writing is no longer shared.
 */
#include "agent/AgentString.h"

#include <gtest/gtest.h>

namespace {

using agent::AgentBytes;
using agent::AgentString;

TEST(AgentString, CopiesShareUntilOneChanges) {
  AgentString first(u"GetMountPoints");
  AgentString copy(first);
  EXPECT_EQ(first.SharingCount(), 2);
  EXPECT_EQ(first.Data(), copy.Data());
  // Appending gives copy a buffer of its own, so first keeps its text and its count falls back to
  // 1.
  copy += u'X';
  EXPECT_EQ(first, u"GetMountPoints");
  EXPECT_EQ(copy, u"GetMountPointsX");
  EXPECT_EQ(first.SharingCount(), 1);
}

TEST(AgentString, HandedOutBufferIsNeverShared) {
  AgentString text(u"abc");
  char16_t* buffer = text.GetBuffer(10);
  // Index 3 lies behind the text, within the ten units asked for; SetLength then makes it part of
  // the string.
  buffer[3] = u'd';
  text.SetLength(4);
  // A count of -1 marks the buffer as handed out, so copying or assigning has to duplicate the
  // text.
  EXPECT_EQ(text.SharingCount(), -1);
  AgentString copy(text);
  EXPECT_NE(copy.Data(), text.Data());
  EXPECT_EQ(copy, u"abcd");
  AgentString assigned;
  assigned = text;
  EXPECT_NE(assigned.Data(), text.Data());
}

TEST(AgentString, AppendsAndConcatenates) {
  AgentString text(u"ab");
  // Source and target are the same string, so the text must survive a change of buffer.
  text += text;
  EXPECT_EQ(text, u"abab");
  text = text + u"-" + AgentString(u"c");
  EXPECT_EQ(text, u"abab-c");
  const AgentString self = text;
  text = self;
  EXPECT_EQ(text.Length(), 6u);
  EXPECT_EQ(text.Data()[6], 0);
  EXPECT_TRUE(AgentString().IsEmpty());
  EXPECT_EQ(AgentString().Data()[0], 0);
}

TEST(AgentString, ComparesLittleEndianBytesAndCase) {
  EXPECT_FALSE(AgentString(u"GetMountPoints") == u"getmountpoints");
  EXPECT_LT(AgentString(u"ab").Compare(AgentString(u"abc")), 0);
  // The first differing unit decides before the length does.
  EXPECT_GT(AgentString(u"b").Compare(AgentString(u"abc")), 0);
  EXPECT_EQ(AgentString(u"x").Compare(AgentString(u"x")), 0);
  // 0x0100 is the bytes 00 01, 0x00FF the bytes FF 00: the first comes first.
  EXPECT_LT(AgentString(std::u16string_view(u"\u0100")).Compare(AgentString(std::u16string_view(u"\u00FF"))), 0);
}

TEST(AgentString, ConvertsUtf8) {
  AgentBytes bytes;
  const char utf8[] = "K\xC3\xB6ln";  // Köln
  // Five bytes without the terminator give four units, since C3 B6 is one character.
  bytes.Assign(reinterpret_cast<const uint8_t*>(utf8), 5);
  const AgentString wide = agent::Utf8ToWide(bytes);
  EXPECT_EQ(wide.Length(), 4u);
  EXPECT_EQ(wide[1], u'\u00F6');
  EXPECT_TRUE(agent::Utf8ToWide(AgentBytes()).IsEmpty());
}

TEST(AgentBytes, SettingTheLengthExtendsAndTerminates) {
  AgentBytes bytes;
  bytes.SetLength(3);
  EXPECT_EQ(bytes.Length(), 3u);
  EXPECT_EQ(bytes.Data()[3], 0);
  AgentBytes copy(bytes);
  copy.SetLength(1);
  EXPECT_EQ(bytes.Length(), 3u);
  EXPECT_EQ(copy.Length(), 1u);
  const uint8_t high[] = {0x41, 0x80, 0xFF};
  const AgentString widened = agent::WidenSignedBytes(high, 3);
  EXPECT_EQ(widened[0], 0x41);
  // 0x80 is -128 as a signed byte, which is FF80 in 16 bits; 0x41 stays as it is.
  EXPECT_EQ(widened[1], 0xFF80);
  EXPECT_EQ(widened[2], 0xFFFF);
}

} // namespace
