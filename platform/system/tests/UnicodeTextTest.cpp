/*
 * Checks conversion between UTF-8 and UTF-16; malformed input becomes U+FFFD, except in the
 * checked function, which returns no value.
 */
#include "platform/system/UnicodeText.h"

#include <gtest/gtest.h>

namespace {

using platform::Utf16ToUtf8;
using platform::Utf8ToUtf16;

TEST(UnicodeText, RoundTripsEveryPlane) {
  const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";  // a, e-acute, euro, emoji
  const std::u16string wide = Utf8ToUtf16(text);
  // The emoji lies above U+FFFF and needs a surrogate pair, so four characters give five units.
  EXPECT_EQ(wide, (std::u16string{u'a', 0x00E9, 0x20AC, 0xD83D, 0xDE00}));
  EXPECT_EQ(Utf16ToUtf8(wide), text);
}

TEST(UnicodeText, MalformedInputBecomesReplacementCharacters) {
  // The literal is split because the a would otherwise be read as a further hex digit.
  EXPECT_EQ(Utf8ToUtf16("\xFF" "a"), (std::u16string{0xFFFD, u'a'}));
  EXPECT_EQ(Utf8ToUtf16("\xC3"), (std::u16string{0xFFFD}));
  EXPECT_EQ(Utf8ToUtf16("\xC0\xAF"), (std::u16string{0xFFFD}));  // overlong '/'
  EXPECT_EQ(Utf16ToUtf8(std::u16string{0xD800, u'x'}), "\xEF\xBF\xBDx");
  EXPECT_FALSE(platform::Utf16ToUtf8Checked(std::u16string{0xD800, u'x'}).has_value());
  EXPECT_EQ(platform::Utf16ToUtf8Checked(u"\u00e9"), "\xC3\xA9");
}

} // namespace
