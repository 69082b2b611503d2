/*
 * Pins the escapes that the quoting functions write in each number base, and checks that the
 * string writer leaves the stream's settings as it found them. Results are compared as whole
 * strings, quotes included.
 */
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "ostrellib/debug/Log.h"

namespace {

using ostrellib::debug::QuotedText;
using ostrellib::debug::WriteQuotedChar;
using ostrellib::debug::WriteQuotedString;

std::string Quote(const std::string& bytes, std::ios_base::fmtflags base = std::ios_base::dec, bool upper = false) {
  std::ostringstream out;
  // The basefield mask clears the old base first, so that just one of dec, hex and oct is set.
  out.setf(base, std::ios_base::basefield);
  if (upper) {
    out << std::uppercase;
  }
  WriteQuotedString(out, bytes.data(), bytes.data() + bytes.size());
  return out.str();
}

TEST(WriteQuotedString, EscapesByStreamMode) {
  // After a hex escape, 'A' is a hex digit and needs the literal split, while 'g' is not and
  // follows directly. Inputs such as "\x01" "A" are split in the source for the same reason.
  const struct {
    std::string in;
    std::ios_base::fmtflags base;
    bool upper;
    std::string out;
  } cases[] = {
      {std::string("a\n\x01\xC3\xA9\xFF", 6), std::ios_base::dec, false, "\"a\\n\\001\xC3\xA9\\377\""},
      {std::string("\x01" "A", 2), std::ios_base::hex, false, "\"\\x01\"\"A\""},
      {std::string("\x01" "g", 2), std::ios_base::hex, false, "\"\\x01g\""},
      {std::string("\xAB", 1), std::ios_base::hex, true, "\"\\xAB\""},
      {std::string("\xAB", 1), std::ios_base::hex, false, "\"\\xab\""},
      {std::string("\x05\xC3\xA9", 3), std::ios_base::oct, false, "\"\\005\\303\\251\""},
      {"\a\b\t\v\f\r\\\"'", std::ios_base::dec, false, "\"\\a\\b\\t\\v\\f\\r\\\\\\\"\\'\""},
      {"\x7F", std::ios_base::dec, false, "\"\x7F\""},
      // Overlong, surrogate and truncated sequences are escaped byte by byte.
      {std::string("\xC0\x80", 2), std::ios_base::dec, false, "\"\\300\\200\""},
      {std::string("\xED\xA0\x80", 3), std::ios_base::dec, false, "\"\\355\\240\\200\""},
      {std::string("\xE2\x82", 2), std::ios_base::dec, false, "\"\\342\\202\""},
      {std::string("\xF0\x9F\x98\x80", 4), std::ios_base::dec, false, "\"\xF0\x9F\x98\x80\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Quote(c.in, c.base, c.upper), c.out);
  }
}

TEST(WriteQuotedString, RestoresStreamState) {
  std::ostringstream out;
  out << std::hex;
  out.fill('*');
  const std::string bytes("\x01");
  WriteQuotedString(out, bytes.data(), bytes.data() + 1);
  // 255 in hex is ff, so a width of 4 adds two fill characters; "**ff" shows that both the base
  // and the fill are back.
  out.width(4);
  out << 255;
  EXPECT_EQ(out.str(), "\"\\x01\"**ff");
}

TEST(QuotedText, NullAndText) {
  std::ostringstream out;
  out << QuotedText{nullptr} << ' ' << QuotedText{"x y"};
  EXPECT_EQ(out.str(), "(null) \"x y\"");
}

TEST(WriteQuotedChar, PrintableOrHex) {
  std::ostringstream out;
  WriteQuotedChar(out, 'a');
  WriteQuotedChar(out, 0x0A);
  // 0x7F lies just past 0x7E, the last byte this function writes as it is.
  WriteQuotedChar(out, 0x7F);
  EXPECT_EQ(out.str(), "a\\x0a\\x7f");
}

} // namespace
