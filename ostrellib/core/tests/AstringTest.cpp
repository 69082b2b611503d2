/*
 * Pins down a string class that stores UTF-8 text and counts its length in characters, along with
 * the free functions that convert between UTF-8, Latin-1 and UTF-16. Text enters through
 * assignment or an edit, is taken as Latin-1 when it is not valid UTF-8, and can be read back as a
 * UTF-16 copy kept in the same buffer. An edit discards that copy, so it must be fetched again
 * afterwards. The later tests cover searching, editing, buffer growth, case mapping, accent
 * removal, file paths and ordering, mostly as tables of input and expected result.
 */
#include "ostrellib/core/Astring.h"
#include "ostrellib/core/AstringTables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// UTF-8 of a sequence of code points.
std::string U8(std::initializer_list<int> codepoints) {
  std::string out;
  for (int cp : codepoints) {
    char buf[8];
    // The encoder writes at most five bytes and a NUL, so eight are enough. A code point it can't
    // encode gives 0 and adds nothing.
    const int n = Utf8EncodeChar(cp, buf);
    out.append(buf, static_cast<size_t>(n));
  }
  return out;
}

// An empty string returns null for its UTF-16 copy; this turns it into an empty text, so that
// comparisons need no special case.
std::u16string Units(const char16_t* p) { return p ? std::u16string(p) : std::u16string(); }

// ---- UTF-8 helpers ---------------------------------------------------------

struct SequenceCase {
  // A length of 0 marks a sequence that is invalid or cut short.
  const char* bytes;
  int length;
};

// Literals such as "\xC3" "A" are split because a hex escape takes in every hex digit that
// follows, and A would become part of the number. The same split appears throughout these tests
// before letters a to f.
TEST(AstringUtf8, SequenceLength) {
  const SequenceCase cases[] = {
      {"A", 1},          {"\xC3\xA9", 2},         {"\xE2\x82\xAC", 3},     {"\xF0\x9F\x98\x80", 4},
      {"\xF8\x88\x80\x80\x80", 5},                {"\xFC\x84\x80\x80\x80\x80", 6},
      {"\x80", 0},       {"\xBF", 0},             {"\xFE", 0},             {"\xFF", 0},
      {"\xC3", 0},       {"\xC3" "A", 0},         {"\xE2\x82", 0},         {"\xC0\x80", 2},  // overlong counts as valid
      {"\xED\xA0\x80", 3},  // an encoded surrogate counts as valid
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utf8SequenceLength(c.bytes), c.length) << c.bytes;
  }
}

TEST(AstringUtf8, CharCountIsZeroForAnyInvalidSequence) {
  EXPECT_EQ(Utf8CharCount(nullptr), 0);
  EXPECT_EQ(Utf8CharCount(""), 0);
  EXPECT_EQ(Utf8CharCount("abc"), 3);
  EXPECT_EQ(Utf8CharCount("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"), 4);
  // One bad byte voids the whole count, even after three good characters. Since an empty text also
  // gives 0, the result alone can't tell the two apart.
  EXPECT_EQ(Utf8CharCount("abc\xE9"), 0);
  EXPECT_EQ(Utf8CharCount("\x80" "abc"), 0);
}

TEST(AstringUtf8, Latin1Conversion) {
  // Bytes from 0x80 up take two each in UTF-8: three for "Caf" plus two plus two makes 7.
  EXPECT_EQ(Latin1ToUtf8Length("Caf\xE9\xFF"), 7);
  char out[16];
  std::memset(out, 'x', sizeof out);
  // The return value counts characters, 4, although 5 bytes are written.
  EXPECT_EQ(Latin1ToUtf8("Caf\xE9", out, false), 4);
  EXPECT_EQ(std::string(out, 5), "Caf\xC3\xA9");
  EXPECT_EQ(out[5], 'x');  // no NUL unless asked
  EXPECT_EQ(Latin1ToUtf8("\xFF", out, true), 1);
  EXPECT_STREQ(out, "\xC3\xBF");
}

TEST(AstringUtf8, Utf16ToUtf8ConvertsEachUnitAlone) {
  // The last two units form a surrogate pair, yet each is encoded alone in three bytes. That gives
  // 12 bytes in all instead of the 10 a joined pair would need, and the function returns the 5
  // units.
  const char16_t text[] = {u'A', 0x00E9, 0x20AC, 0xD83D, 0xDE00, 0};
  EXPECT_EQ(Utf16ToUtf8Length(text), 1 + 2 + 3 + 3 + 3);
  char out[32];
  EXPECT_EQ(Utf16ToUtf8(text, out), 5);
  EXPECT_STREQ(out, "A\xC3\xA9\xE2\x82\xAC\xED\xA0\xBD\xED\xB8\x80");
}

TEST(AstringUtf8, EncodeCharLimits) {
  // The rows sit on both sides of each length limit. Five bytes carry 26 bits, so 0x3FFFFFF is the
  // last code point that can be encoded, and 0x4000000 gives 0.
  struct Case {
    int cp;
    int bytes;
  } cases[] = {{0x41, 1}, {0x7FF, 2}, {0x800, 3}, {0xFFFF, 3}, {0x10000, 4}, {0x1FFFFF, 4},
               {0x200000, 5}, {0x3FFFFFF, 5}, {0x4000000, 0}, {0x7FFFFFFF, 0}};
  for (const auto& c : cases) {
    char out[8];
    std::memset(out, 'x', sizeof out);
    EXPECT_EQ(Utf8EncodeChar(c.cp, out), c.bytes) << std::hex << c.cp;
    // A NUL follows the character, and on failure it lands in the first byte, so a caller's buffer
    // needs six bytes for the longest form.
    EXPECT_EQ(out[c.bytes], '\0');
    if (c.bytes > 0) {
      int length = 0;
      EXPECT_EQ(Utf8DecodeChar(out, &length), c.cp);
      EXPECT_EQ(length, c.bytes);
    }
  }
}

TEST(AstringUtf8, DecodeStopsAtInvalidLeadBytes) {
  for (const char* bad : {"", "\x80", "\xBF", "\xFE", "\xFF"}) {
    // Starts at a value that can't be the answer, to prove that the function sets the length to 0
    // even when it fails.
    int length = 7;
    EXPECT_EQ(Utf8DecodeChar(bad, &length), 0);
    EXPECT_EQ(length, 0);
  }
  // A sequence cut short by the end of the text is not read past its NUL.
  int length = 7;
  EXPECT_EQ(Utf8DecodeChar("\xE2\x82", &length), 0);
  EXPECT_EQ(length, 0);
}

TEST(AstringUtf8, ToUtf16ReplacesCharactersAboveFFFF) {
  char16_t out[16];
  // The four-byte character has no single UTF-16 unit, so one underscore stands in for it and the
  // result keeps one unit per character.
  EXPECT_EQ(Utf8ToUtf16("a\xF0\x9F\x98\x80" "b", out), 3);
  EXPECT_EQ(std::u16string(out), u"a_b");
  EXPECT_EQ(Utf8ToUtf16("ab\x80" "cd", out), 2);  // stops at an undecodable byte
  EXPECT_EQ(std::u16string(out), u"ab");
}

// ---- Assignment and the Latin-1 fallback ------------------------------------

struct AssignCase {
  // The byte length expected in each row follows from the utf8 text; the length field counts
  // characters.
  const char* input;
  const char* utf8;
  int length;
};

// The choice is made for the whole text, not for each byte. In the truncated row the bytes 0xE2
// and 0x82 don't complete a sequence, so both are taken as Latin-1 characters of two bytes each,
// and the text has 4 characters.
TEST(AstringAssign, EightBitTextIsUtf8OrLatin1) {
  const AssignCase cases[] = {
      {"Caf\xE9", "Caf\xC3\xA9", 4},           // not UTF-8: Latin-1
      {"Caf\xC3\xA9", "Caf\xC3\xA9", 4},       // the same text as UTF-8
      {"\xC3", "\xC3\x83", 1},                 // a lead byte alone
      {"\x80\x81", "\xC2\x80\xC2\x81", 2},     // lone continuation bytes
      {"\xFE\xFF", "\xC3\xBE\xC3\xBF", 2},     // never valid in UTF-8
      {"a\xE2\x82" "b", "a\xC3\xA2\xC2\x82" "b", 4},  // truncated sequence
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80", 1},  // 4-byte character
      {"\xED\xA0\x80", "\xED\xA0\x80", 1},          // encoded surrogate kept
  };
  for (const auto& c : cases) {
    Astring s(c.input);
    EXPECT_STREQ(s.c_str(), c.utf8) << c.input;
    EXPECT_EQ(s.Length(), c.length) << c.input;
    EXPECT_EQ(s.ByteLength(), static_cast<int>(std::strlen(c.utf8)));
  }
}

TEST(AstringAssign, NullAndEmptyFreeTheBuffer) {
  Astring s("abc");
  // The cast picks the overload, since a bare nullptr would fit both the 8-bit and the 16-bit
  // pointer.
  s = static_cast<const char*>(nullptr);
  EXPECT_EQ(s.Buffer(), nullptr);
  EXPECT_EQ(s.Capacity(), 0u);
  s = "abc";
  s = "";
  EXPECT_EQ(s.Buffer(), nullptr);
  s = "abc";
  s = static_cast<const char16_t*>(nullptr);
  EXPECT_EQ(s.Buffer(), nullptr);
  s = "abc";
  s = Astring();
  EXPECT_EQ(s.Buffer(), nullptr);
  EXPECT_TRUE(Astring(static_cast<const char*>(nullptr)).IsEmpty());
}

TEST(AstringAssign, BytesAndCountKeepInvalidBytesWithLengthZero) {
  // This constructor counts bytes and does not fall back to Latin-1. The invalid byte is stored as
  // it is, the length is 0, and IsEmpty goes by that length even though four bytes are present.
  Astring s("Caf\xE9!", 4);
  EXPECT_STREQ(s.c_str(), "Caf\xE9");
  EXPECT_EQ(s.Length(), 0);
  EXPECT_TRUE(s.IsEmpty());
  // Three bytes cover h and the two-byte character, hence length 2.
  Astring valid("h\xC3\xA9llo", 3);
  EXPECT_STREQ(valid.c_str(), "h\xC3\xA9");
  EXPECT_EQ(valid.Length(), 2);
  EXPECT_EQ(Astring("abc", 0).Buffer(), nullptr);
  EXPECT_EQ(Astring(nullptr, 3).Buffer(), nullptr);
}

TEST(AstringAssign, FromUtf16CountsUnits) {
  const char16_t text[] = {u'x', 0xD83D, 0xDE00, 0x00E9, 0};
  Astring s(text);
  // A surrogate pair counts as two characters here, and since each half is stored on its own, the
  // UTF-16 copy gives back the input exactly.
  EXPECT_EQ(s.Length(), 4);
  EXPECT_STREQ(s.c_str(), "x\xED\xA0\xBD\xED\xB8\x80\xC3\xA9");
  EXPECT_EQ(Units(s.WStr()), std::u16string(text));
}

TEST(AstringAssign, CopyMoveAndSelfAssignment) {
  Astring a("h\xC3\xA9llo");
  Astring b(a);
  EXPECT_NE(a.Buffer(), b.Buffer());
  EXPECT_TRUE(a == b);
  const Astring& self = b;  // through a reference: the compiler would flag b = b
  b = self;
  EXPECT_STREQ(b.c_str(), "h\xC3\xA9llo");
  // In this and the next assignments the source lies in the buffer being replaced, so it must be
  // read before that buffer is freed or overwritten. Starting one byte in drops the h and leaves 4
  // characters.
  b = b.c_str();  // the string's own buffer
  EXPECT_STREQ(b.c_str(), "h\xC3\xA9llo");
  b = b.c_str() + 1;  // a text inside the buffer
  EXPECT_STREQ(b.c_str(), "\xC3\xA9llo");
  EXPECT_EQ(b.Length(), 4);
  b = b.WStr();  // its own UTF-16 copy
  EXPECT_STREQ(b.c_str(), "\xC3\xA9llo");
  Astring c(std::move(a));
  // A move hands over the buffer and leaves the source empty.
  EXPECT_EQ(a.Buffer(), nullptr);
  EXPECT_EQ(c.Length(), 5);
}

// ---- UTF-16 copy -------------------------------------------------------------

TEST(AstringWStr, CopyLiesBehindTheTextAndIsKeptUntilAChange) {
  Astring s("abc");
  EXPECT_EQ(s.Flags(), 0);
  const char16_t* w = s.WStr();
  EXPECT_EQ(Units(w), u"abc");
  EXPECT_EQ(s.Flags(), 0xC000);
  // Byte length 3: first even offset at least 3 + 2 is 6.
  EXPECT_EQ(reinterpret_cast<const char*>(w), s.Buffer() + 6);
  // Without an edit in between, the second call returns the same copy instead of making a new one.
  EXPECT_EQ(s.WStr(), w);
  // The append clears the flags, which marks the copy as stale; the longer text also needs the
  // space where it lay.
  s.AppendChar(0x3A9);
  EXPECT_EQ(s.Flags(), 0);
  EXPECT_EQ(Units(s.WStr()), u"abc\u03A9");
  // Byte length 5: offset (5 + 3) rounded down to even = 8.
  EXPECT_EQ(reinterpret_cast<const char*>(s.WStr()), s.Buffer() + 8);
  EXPECT_EQ(Astring().WStr(), nullptr);
}

TEST(AstringWStr, CharactersAboveFFFFBecomeUnderscore) {
  Astring s("a\xF0\x9F\x98\x80" "b\xF0\x90\x80\x80");
  EXPECT_EQ(s.Length(), 4);
  // One unit per character keeps indexes the same in both forms: index 2 is b in the text and in
  // the copy.
  EXPECT_EQ(Units(s.WStr()), u"a_b_");
  Astring mixed("\xD0\x96\xCE\xA9\xE4\xB8\xAD");
  EXPECT_EQ(Units(mixed.WStr()), u"\u0416\u03A9\u4E2D");
}

TEST(AstringWStr, EveryEditClearsTheFlags) {
  using Edit = void (*)(Astring&);
  // The lambdas capture nothing, so they convert to plain function pointers. A new editing method
  // belongs in this table, because one that forgets to clear the flags would leave callers reading
  // old text.
  const Edit edits[] = {
      [](Astring& s) { s.Append("x"); },       [](Astring& s) { s.Append(u"x"); },
      [](Astring& s) { s.AppendInt(3); },      [](Astring& s) { s.Insert(1, "x"); },
      [](Astring& s) { s.InsertChar(0, 'x'); }, [](Astring& s) { s.SetAt(0, 'x'); },
      [](Astring& s) { s.DeleteAt(0); },       [](Astring& s) { s.Crop(1, -1); },
      [](Astring& s) { s.TrimRight('c'); },    [](Astring& s) { s.RemoveDashes(); },
      [](Astring& s) { s.Replace('a', 'z'); }, [](Astring& s) { s.MakeUpper(); },
      [](Astring& s) { s.Append(Astring("q")); },
  };
  for (Edit edit : edits) {
    Astring s("ab-c");
    s.WStr();
    edit(s);
    EXPECT_EQ(s.Flags(), 0);
    // Compares with a copy from a fresh string of the same text, which can't hold anything stale.
    EXPECT_EQ(Units(s.WStr()), std::u16string(Astring(s.c_str()).WStr()));
  }
}

// ---- Queries and search --------------------------------------------------------

TEST(AstringQuery, CharPtrGetAtAndToInt) {
  Astring s("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z");
  EXPECT_EQ(s.Length(), 5);
  // The three characters before index 3 take 1, 2 and 3 bytes, so it starts at byte 6. An index
  // past the end is held at the terminating NUL.
  EXPECT_EQ(s.CharPtr(3) - s.Buffer(), 6);
  EXPECT_EQ(s.CharPtr(99) - s.Buffer(), s.ByteLength());
  EXPECT_EQ(s.GetAt(0), 'a');
  EXPECT_EQ(s.GetAt(1), 0xE9);
  EXPECT_EQ(s.GetAt(2), 0x20AC);
  EXPECT_EQ(s.GetAt(3), 0x1F600);
  // An index equal to the length is already out of range and gives -1, as does a negative one.
  EXPECT_EQ(s.GetAt(5), -1);
  EXPECT_EQ(s.GetAt(-1), -1);
  // Parsing takes leading digits and stops at the first other character. A sign or a space is such
  // a character, so "-5" and " 5" both give 0.
  EXPECT_EQ(Astring("0123abc").ToInt(), 123);
  EXPECT_EQ(Astring("-5").ToInt(), 0);
  EXPECT_EQ(Astring(" 5").ToInt(), 0);
  EXPECT_EQ(Astring().ToInt(), 0);
}

// Both start and found count characters, not bytes.
struct FindCase {
  const char* text;
  const char* needle;
  int start;
  int found;
};

// In the row with accents the needle starts at byte 2 but is found at character 1. An empty needle
// matches right at the start position, and -1 means not found.
TEST(AstringSearch, Find) {
  const FindCase cases[] = {
      {"abcabc", "bc", 0, 1},    {"abcabc", "bc", 2, 4},   {"abcabc", "bc", 5, -1},
      {"abcabc", "abcabcx", 0, -1},  // needle longer than the rest
      {"abcabc", "cab", 4, -1},  {"\xC3\xA9t\xC3\xA9", "t\xC3\xA9", 0, 1},
      {"abc", "", 1, 1},         {"abc", "d", 0, -1},      {"", "a", 0, -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Astring(c.text).Find(c.needle, c.start), c.found) << c.text << " / " << c.needle;
  }
  EXPECT_EQ(Astring("abc").Find(nullptr), -1);
}

TEST(AstringSearch, ReverseFindAndBackslash) {
  EXPECT_EQ(Astring("abcabc").ReverseFind("bc"), 4);
  // The three characters before the last match take five bytes, and the result is 3.
  EXPECT_EQ(Astring("\xC3\xA9\xC3\xA9x\xC3\xA9").ReverseFind("\xC3\xA9"), 3);
  // An empty needle matches at the very end, so the result is the length.
  EXPECT_EQ(Astring("abc").ReverseFind(""), 3);
  EXPECT_EQ(Astring("abc").ReverseFind("abcd"), -1);
  EXPECT_EQ(Astring("abc").ReverseFind("x"), -1);
  EXPECT_EQ(Astring("abc").ReverseFind(nullptr), -1);
  // By character the backslashes are at 1 and 3. Starting from 2 skips the first, and starting
  // from 4 finds none.
  Astring path("\xC3\xA9\\a\\b");
  EXPECT_EQ(path.FindBackslash(), 1);
  EXPECT_EQ(path.FindBackslash(2), 3);
  EXPECT_EQ(path.FindBackslash(4), -1);
}

// ---- Editing ---------------------------------------------------------------------

TEST(AstringEdit, AppendVariants) {
  // The text mixes Latin-1, UTF-16 and UTF-8 sources, and the length grows by characters: 4, then
  // 6, then 7. Null and empty sources add nothing.
  Astring s;
  s.Append("Caf\xE9");  // Latin-1
  s.Append(u" \u03A9");
  s.Append(Astring("\xE2\x82\xAC"));
  s.Append("");
  s.Append(static_cast<const char*>(nullptr));
  s.Append(Astring());
  EXPECT_STREQ(s.c_str(), "Caf\xC3\xA9 \xCE\xA9\xE2\x82\xAC");
  EXPECT_EQ(s.Length(), 7);
  // The source is the string itself, so its length must be taken before the text grows, and its
  // bytes must survive a move of the buffer.
  s.Append(s);
  EXPECT_EQ(s.Length(), 14);
  EXPECT_STREQ(s.c_str(), "Caf\xC3\xA9 \xCE\xA9\xE2\x82\xAC" "Caf\xC3\xA9 \xCE\xA9\xE2\x82\xAC");
  Astring w("ab");
  // The source here is the string's own UTF-16 copy, which the append is about to invalidate.
  w.Append(w.WStr());
  EXPECT_STREQ(w.c_str(), "abab");
  Astring sum = Astring("x") + Astring("\xC3\xA9");
  EXPECT_STREQ(sum.c_str(), "x\xC3\xA9");
  EXPECT_EQ(sum.Length(), 2);
}

TEST(AstringEdit, AppendCharIntAndDouble) {
  Astring s;
  s.AppendChar('a').AppendChar(0xE9).AppendChar(0x1F600).AppendChar(0x3FFFFFF);
  EXPECT_EQ(s.Length(), 4);
  EXPECT_EQ(s.GetAt(3), 0x3FFFFFF);
  // Zero would end the text early and 0x4000000 can't be encoded, so both are ignored.
  s.AppendChar(0).AppendChar(0x4000000);
  EXPECT_EQ(s.Length(), 4);
  Astring n;
  n.AppendInt(-42).AppendInt(7);
  EXPECT_STREQ(n.c_str(), "-427");
  // A precision of 20 or -1 gives 15 decimals. 1.25 is exact in binary, so with one decimal it is
  // a true tie and goes to the even digit, 1.2.
  struct Case {
    double value;
    int precision;
    const char* text;
  } cases[] = {{1.5, 20, "1.500000000000000"}, {1.5, -1, "1.500000000000000"},
               {1.25, 1, "1.2"}, {2.0, 0, "2"}, {-0.5, 3, "-0.500"}};
  for (const auto& c : cases) {
    Astring d;
    d.AppendDouble(c.value, c.precision);
    EXPECT_STREQ(d.c_str(), c.text);
  }
}

TEST(AstringEdit, FormatKeepsAtMost2047Bytes) {
  Astring s("old");
  s.Format("%s-%d", "a\xC3\xA9", 12);
  EXPECT_STREQ(s.c_str(), "a\xC3\xA9-12");
  EXPECT_EQ(s.Length(), 5);
  const std::string longText(3000, 'x');
  s.Format("%s", longText.c_str());
  // Of 3000 bytes, 2047 are kept.
  EXPECT_EQ(s.ByteLength(), 2047);
  EXPECT_EQ(s.Length(), 2047);
  // A null format leaves the earlier text in place.
  s.Format(nullptr);
  EXPECT_EQ(s.ByteLength(), 2047);
  // A character split by the limit is dropped; the rest stays UTF-8.
  const std::string split = std::string(2046, 'y') + "\xC3\xA9";
  s.Format("%s", split.c_str());
  EXPECT_EQ(s.ByteLength(), 2046);
  EXPECT_EQ(s.Length(), 2046);
}

TEST(AstringEdit, InsertAndInsertChar) {
  Astring s("a\xC3\xA9z");
  // Positions count characters, so 1 lies after the a, whatever the byte sizes are.
  s.Insert(1, "\xE2\x82\xAC");
  EXPECT_STREQ(s.c_str(), "a\xE2\x82\xAC\xC3\xA9z");
  // A position equal to the length appends. The byte is invalid as UTF-8 and is converted from
  // Latin-1 before it goes in.
  s.Insert(4, "\xFF");  // Latin-1 at the end
  EXPECT_STREQ(s.c_str(), "a\xE2\x82\xAC\xC3\xA9z\xC3\xBF");
  EXPECT_EQ(s.Length(), 5);
  // Position 9 is past the end, and the next two calls have nothing to insert, so none of the
  // three changes the string.
  s.Insert(9, "q");
  s.Insert(2, "");
  s.Insert(2, nullptr);
  EXPECT_EQ(s.Length(), 5);
  s.InsertChar(0, 0x1F600);
  EXPECT_EQ(s.GetAt(0), 0x1F600);
  s.InsertChar(6, '!');
  EXPECT_EQ(s.GetAt(6), '!');
  // Neither call has an effect: the first character can't be encoded, and position 8 is past the
  // length of 7.
  s.InsertChar(1, 0x4000000);
  s.InsertChar(8, 'x');
  EXPECT_EQ(s.Length(), 7);
  Astring empty;
  empty.Insert(0, "ab");
  EXPECT_STREQ(empty.c_str(), "ab");
  Astring self("xy");
  // The inserted text is the string's own buffer, which shifts as the gap opens. The result has to
  // be x, then the old xy, then y.
  self.Insert(1, self.c_str());
  EXPECT_STREQ(self.c_str(), "xxyy");
}

TEST(AstringEdit, SetAt) {
  Astring empty;
  // An empty string stays empty even at index 0, whereas in a filled string an index equal to the
  // length appends, as the d below shows.
  empty.SetAt(0, 'x');
  EXPECT_TRUE(empty.IsEmpty());
  Astring s("abc");
  s.SetAt(3, 'd');
  EXPECT_STREQ(s.c_str(), "abcd");
  s.SetAt(4, 0);
  EXPECT_STREQ(s.c_str(), "abcd");
  // The replacement needs three bytes where one was, so the tail has to move right; the b after it
  // moves the tail back.
  s.SetAt(1, 0x20AC);  // longer than the old character
  EXPECT_STREQ(s.c_str(), "a\xE2\x82\xAC" "cd");
  s.SetAt(1, 'b');  // shorter
  EXPECT_STREQ(s.c_str(), "abcd");
  s.SetAt(9, 'x');
  EXPECT_STREQ(s.c_str(), "abcd");
  // A zero inside the text cuts it there: abcd becomes ab. At the end, as above, it changes
  // nothing.
  s.SetAt(2, 0);
  EXPECT_STREQ(s.c_str(), "ab");
  EXPECT_EQ(s.Length(), 2);
  EXPECT_NE(s.Buffer(), nullptr);  // truncation keeps the buffer
}

TEST(AstringEdit, DeleteCropTrimDashesReplace) {
  Astring s("a\xC3\xA9" "bc");
  s.DeleteAt(1);
  EXPECT_STREQ(s.c_str(), "abc");
  // Indexes 3 and -1 lie just outside the three characters and are ignored.
  s.DeleteAt(3);
  s.DeleteAt(-1);
  EXPECT_EQ(s.Length(), 3);

  // The start is included, the end is not, and -1 means up to the end. On five characters, {1, 3}
  // keeps characters 1 and 2, a start of 5 leaves nothing, and a start of 6 is past the end and
  // changes nothing. With the end before the start, {3, 1} keeps just the first character.
  struct CropCase {
    int start;
    int end;
    const char* result;
  } crops[] = {{1, 3, "\xC3\xA9" "b"}, {0, -1, "a\xC3\xA9" "bcd"}, {2, -1, "bcd"},
               {0, 2, "a\xC3\xA9"}, {5, -1, ""}, {6, -1, "a\xC3\xA9" "bcd"}, {3, 1, "a"}};
  for (const auto& c : crops) {
    Astring t("a\xC3\xA9" "bcd");
    t.Crop(c.start, c.end);
    EXPECT_STREQ(t.c_str(), c.result) << c.start << "," << c.end;
    EXPECT_EQ(t.Length(), Utf8CharCount(c.result));
  }

  Astring trim("ab\xC3\xA9\xC3\xA9");
  // Takes away the whole run of the given character at the end, here two characters and four
  // bytes.
  trim.TrimRight(0xE9);
  EXPECT_STREQ(trim.c_str(), "ab");
  EXPECT_EQ(trim.Length(), 2);
  trim.TrimRight('x');
  EXPECT_STREQ(trim.c_str(), "ab");

  Astring dashes("-a-\xC3\xA9--b-");
  dashes.RemoveDashes();
  EXPECT_STREQ(dashes.c_str(), "a\xC3\xA9" "b");
  EXPECT_EQ(dashes.Length(), 3);

  Astring r("a.b.\xC3\xA9.");
  // Returns the number of replacements. Each dot grows from one byte to three, and the following
  // call shrinks them back.
  EXPECT_EQ(r.Replace('.', 0x20AC), 3);
  EXPECT_STREQ(r.c_str(), "a\xE2\x82\xAC" "b\xE2\x82\xAC\xC3\xA9\xE2\x82\xAC");
  EXPECT_EQ(r.Replace(0x20AC, '/'), 3);
  EXPECT_STREQ(r.c_str(), "a/b/\xC3\xA9/");
  // Replacing a character with itself counts as no change.
  EXPECT_EQ(r.Replace('/', '/'), 0);
  EXPECT_EQ(r.Replace('q', 'z'), 0);
  // A zero ends the text at the first match, so only one replacement is counted although three
  // slashes were there.
  EXPECT_EQ(r.Replace('/', 0), 1);
  EXPECT_STREQ(r.c_str(), "a");
}

// Past 64 KiB a string still knows how much room its buffer has: appends
// move the text only when the buffer doubles, never on every call.
TEST(AstringEdit, LargeStringsGrowByDoublingOnly) {
  struct Case {
    const char* name;
    void (*append)(Astring&);
  } cases[] = {
      {"AppendChar", [](Astring& s) { s.AppendChar(0x20AC); }},
      {"Append", [](Astring& s) { s.Append("abc"); }},
      {"Append(Astring)", [](Astring& s) { s.Append(Astring("xy")); }},
  };
  for (const Case& c : cases) {
    Astring s;
    int moves = 0;
    // Starts as null so that the first allocation counts as a move too.
    const char* buffer = nullptr;
    for (int i = 0; s.ByteLength() < 300000; ++i) {
      c.append(s);
      // Detects a move by its address, so a buffer that grew in place isn't counted. That is why
      // the check below is an upper limit and not an exact number.
      if (s.Buffer() != buffer) {
        ++moves;
        buffer = s.Buffer();
      }
      // The extra byte is the terminating NUL, which the capacity includes.
      ASSERT_GE(s.Capacity(), static_cast<size_t>(s.ByteLength()) + 1) << c.name;
    }
    // 8 bytes doubled up to 512 KiB: 17 buffers.
    EXPECT_LE(moves, 17) << c.name;
    EXPECT_EQ(static_cast<size_t>(s.ByteLength()), std::strlen(s.c_str())) << c.name;
  }
}

TEST(AstringEdit, GrowthDoublesFrom8AndStillAppendsPast65535Bytes) {
  Astring s;
  // 0 + 1 + 3 fits in the smallest buffer of 8.
  s.Reserve(1);
  EXPECT_EQ(s.Capacity(), 8u);
  s.Reserve(6);  // 0 + 6 + 3 > 8
  EXPECT_EQ(s.Capacity(), 16u);
  // 14 + 3 is 17, one more than 16, so the buffer doubles to 32.
  s.Append("12345678901234");
  EXPECT_EQ(s.Capacity(), 32u);

  Astring big;
  std::string expected;
  const std::string chunk = "abc\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";  // 6 characters, 12 bytes
  for (int i = 0; i < 12000; ++i) {
    big.Append(chunk.c_str());
    expected += chunk;
  }
  EXPECT_EQ(big.ByteLength(), 144000);
  EXPECT_EQ(big.Length(), 72000);
  // 131072 is too small for 144000 bytes, so doubling goes on to the next step.
  EXPECT_EQ(big.Capacity(), 262144u);
  EXPECT_EQ(std::string(big.c_str()), expected);
  big.AppendChar('!');
  big.Insert(0, "<");
  EXPECT_EQ(big.Length(), 72002);
  EXPECT_EQ(big.GetAt(72001), '!');
  const char16_t* w = big.WStr();
  ASSERT_NE(w, nullptr);
  // The underscore keeps the count at one unit per character, so 72002 characters give 72002
  // units.
  EXPECT_EQ(Units(w).size(), 72002u);
  EXPECT_EQ(w[72001], u'!');
  // The inserted < shifts the first chunk by one: a, b, c are at 1 to 3, the accented letter at 4,
  // and the four-byte character at 6, where it shows as an underscore.
  EXPECT_EQ(w[4], u'\u00E9');
  EXPECT_EQ(w[6], u'_');
}

// ---- Case mapping and search form -------------------------------------------------

struct CaseCase {
  // The upper and lower lists are both made from the input, not one from the other, because the
  // mappings don't reverse each other.
  std::initializer_list<int> input;
  std::initializer_list<int> upper;
  std::initializer_list<int> lower;
};

// Where several characters fold to one, upper case goes back to the smallest in these rows: 0x3BC
// becomes 0xB5, and 0x1C6 becomes 0x1C4. A character that nothing folds to stays as it is in upper
// case, like 0x17F. Characters above 0xFFFF keep their form both ways.
TEST(AstringCase, FollowsTheSimpleCaseFolding) {
  const CaseCase cases[] = {
      {{'a', 'B', 'z', '1'}, {'A', 'B', 'Z', '1'}, {'a', 'b', 'z', '1'}},
      {{'s', 't', 'r', 'a', 0xDF, 'e'}, {'S', 'T', 'R', 'A', 0xDF, 'E'}, {'s', 't', 'r', 'a', 0xDF, 'e'}},
      {{0x3B9, 0x3BC}, {0x345, 0xB5}, {0x3B9, 0x3BC}},
      {{0xB5, 0x17F, 0x3C2}, {0xB5, 0x17F, 0x3C2}, {0x3BC, 's', 0x3C3}},
      {{0x131, 0x130, 'i'}, {0x131, 0x130, 'I'}, {0x131, 0x130, 'i'}},
      {{0x1C4, 0x1C5, 0x1C6}, {0x1C4, 0x1C5, 0x1C4}, {0x1C6, 0x1C6, 0x1C6}},
      {{0x3C3, 0x3A3}, {0x3A3, 0x3A3}, {0x3C3, 0x3C3}},
      {{0x6B, 0x212A}, {'K', 0x212A}, {'k', 'k'}},
      {{0xE9, 0xC9, 0xFF, 0x178}, {0xC9, 0xC9, 0x178, 0x178}, {0xE9, 0xE9, 0xFF, 0xFF}},
      {{0x436, 0x416, 0x561, 0x531}, {0x416, 0x416, 0x531, 0x531}, {0x436, 0x436, 0x561, 0x561}},
      {{0x10A0, 0x2D00, 0x24D0, 0xFF41}, {0x10A0, 0x10A0, 0x24B6, 0xFF21}, {0x2D00, 0x2D00, 0x24D0, 0xFF41}},
      {{0x2C30, 0x1E01, 0x1F00}, {0x2C00, 0x1E00, 0x1F08}, {0x2C30, 0x1E01, 0x1F00}},
      {{0x10428, 0x10400, 0x1F600}, {0x10428, 0x10400, 0x1F600}, {0x10428, 0x10400, 0x1F600}},
      {{0x4E2D, 0x2C65}, {0x4E2D, 0x23A}, {0x4E2D, 0x2C65}},
  };
  for (const auto& c : cases) {
    const std::string input = U8(c.input);
    Astring upper(input.c_str());
    upper.MakeUpper();
    EXPECT_EQ(std::string(upper.c_str()), U8(c.upper)) << input;
    // The length in characters must hold even when the byte size changes, as when 0x212A with
    // three bytes becomes k with one.
    EXPECT_EQ(upper.Length(), static_cast<int>(c.input.size()));
    Astring lower(input.c_str());
    lower.MakeLower();
    EXPECT_EQ(std::string(lower.c_str()), U8(c.lower)) << input;
  }
}

TEST(AstringCase, CharactersOfLaterUnicodeVersionsKeepTheirCase) {
  // Capital sharp s and Cherokee small letters came after the tables' version.
  Astring s(U8({0x1E9E, 0xAB70, 0x13F8}).c_str());
  const std::string before = s.c_str();
  s.MakeLower();
  EXPECT_EQ(std::string(s.c_str()), before);
  s.MakeUpper();
  EXPECT_EQ(std::string(s.c_str()), before);
}

// Both lists hold code points, and form is the expected result for the whole input.
struct SearchCase {
  std::initializer_list<int> input;
  std::initializer_list<int> form;
};

TEST(AstringSearchForm, UpperCaseWithoutAccents) {
  Astring czech("\xC5\xBDlu\xC5\xA5ou\xC4\x8Dk\xC3\xBD k\xC5\xAF\xC5\x88");
  czech.ToSearchForm();
  EXPECT_STREQ(czech.c_str(), "ZLUTOUCKY KUN");
  EXPECT_EQ(czech.Length(), 13);

  // Each character is looked up once, and the result isn't looked up again: 0x1D6 becomes 0xDC,
  // although 0xDC as input becomes U. Some letters are kept exactly, so 0xEF stays in lower case
  // between capitals. A character above 0xFFFF becomes an underscore.
  const SearchCase cases[] = {
      {{'n', 'a', 0xEF, 'v', 'e'}, {'N', 'A', 0xEF, 'V', 'E'}},
      {{0x1D6, 0x1D5, 0x1EA5, 0xE1, 0xC1}, {0xDC, 0xDC, 0xC2, 'A', 'A'}},
      {{0x142, 0x141, 0xF8, 0x111, 0x493}, {'L', 'L', 'O', 'D', 0x413}},
      {{0x439, 0x451, 0x457, 0x1F71}, {0x419, 0x401, 0x406, 0x386}},
      {{0x2126, 0x212A, 0x212B, 0x1E09, 0x1ED}, {0x3A9, 'K', 0xC5, 'C', 'O'}},
      {{0xCF, 0xEF, 0xDF, 0xC6, 0xD0, 0xDE, 0x138, 0x149}, {0xCF, 0xEF, 0xDF, 0xC6, 0xD0, 0xDE, 0x138, 0x149}},
      {{0x390, 0x3B0, 0x401, 0x419, 'A', 'Z'}, {0x390, 0x3B0, 0x401, 0x419, 'A', 'Z'}},
      {{0xC0, 0xC5, 0xE0, 0xE5, 0xC7, 0xE7, 0xC8, 0xCB, 0xE8, 0xEB}, {'A', 'A', 'A', 'A', 'C', 'C', 'E', 'E', 'E', 'E'}},
      {{0xCC, 0xCE, 0xEC, 0xEE, 0xD1, 0xF1}, {'I', 'I', 'I', 'I', 'N', 'N'}},
      {{0xD2, 0xD6, 0xD8, 0xF2, 0xF6, 0xF8}, {'O', 'O', 'O', 'O', 'O', 'O'}},
      {{0xD9, 0xDC, 0xF9, 0xFC, 0xDD, 0xFD, 0xFF}, {'U', 'U', 'U', 'U', 'Y', 'Y', 'Y'}},
      {{0xE6, 0xF0, 0xFE}, {0xC6, 0xD0, 0xDE}},
      {{0x561, 0x2D00, 0x2C30, 0x24D0, 0xFF41, 0xFF5A}, {0x531, 0x10A0, 0x2C00, 0x24B6, 0xFF21, 0xFF3A}},
      {{0x3AC, 0x3C2, 0x436, 0x4E2D, '1', '-'}, {0x391, 0x3A3, 0x416, 0x4E2D, '1', '-'}},
      {{0x1F600, 'a'}, {'_', 'A'}},
  };
  for (const auto& c : cases) {
    const std::string input = U8(c.input);
    Astring s(input.c_str());
    s.ToSearchForm();
    EXPECT_EQ(std::string(s.c_str()), U8(c.form)) << input;
  }
  Astring empty;
  empty.ToSearchForm();
  EXPECT_TRUE(empty.IsEmpty());
}

TEST(AstringSearchForm, TableIsSortedAndLeavesListedLettersAlone) {
  using astring_tables::kSearchFormRowCount;
  using astring_tables::kSearchFormRows;
  ASSERT_GT(kSearchFormRowCount, 1000);
  EXPECT_EQ(kSearchFormRows[0].from, 0x61);
  EXPECT_EQ(kSearchFormRows[kSearchFormRowCount - 1].from, 0xFF5A);
  for (int i = 1; i < kSearchFormRowCount; ++i) {
    // Strictly rising keys also rule out two rows for the same character.
    EXPECT_LT(kSearchFormRows[i - 1].from, kSearchFormRows[i].from) << i;
  }
  // These letters must have no row at all, since a character without one passes through unchanged.
  // The plain capitals A to Z need none for the same reason.
  const int unchanged[] = {0xCF, 0xEF, 0xDF, 0xC6, 0xD0, 0xDE, 0x138, 0x149, 0x390, 0x3B0, 0x401, 0x419};
  for (int i = 0; i < kSearchFormRowCount; ++i) {
    for (int cp : unchanged) EXPECT_NE(kSearchFormRows[i].from, cp);
    EXPECT_FALSE(kSearchFormRows[i].from >= 'A' && kSearchFormRows[i].from <= 'Z');
  }
}

// ---- Path operations ------------------------------------------------------------------

struct PathCase {
  // The result tells whether the operation applied; where it is false, the text must come back
  // untouched.
  const char* before;
  bool result;
  const char* after;
};

// A trailing slash doesn't count as a component of its own, so "/a/b/" loses b. The root slash
// survives, while a lone name leaves an empty string.
TEST(AstringPath, RemoveLastPathComponent) {
  const PathCase cases[] = {{"/a/b/", true, "/a"}, {"/a", true, "/"},   {"a/", false, "a/"},
                            {"abc", true, ""},     {"", false, ""},     {"/", false, "/"},
                            {"a/b/c", true, "a/b"}, {"/\xC3\xA9/f", true, "/\xC3\xA9"}};
  for (const auto& c : cases) {
    Astring s(c.before);
    EXPECT_EQ(s.RemoveLastPathComponent(), c.result) << c.before;
    EXPECT_STREQ(s.c_str(), c.after) << c.before;
    EXPECT_EQ(s.Length(), Utf8CharCount(c.after));
  }
}

// True doesn't mean the text changed: "file" has no directory to drop and still succeeds, while
// "ab" and "ab/" are refused. The trailing slash of "a/b/" goes along with the directory.
TEST(AstringPath, KeepLastPathComponent) {
  const PathCase cases[] = {{"dir/file.txt", true, "file.txt"}, {"ab", false, "ab"},
                            {"a/b/", true, "b"},                {"ab/", false, "ab/"},
                            {"file", true, "file"},             {"/\xC3\xA9/f\xC3\xA9", true, "f\xC3\xA9"}};
  for (const auto& c : cases) {
    Astring s(c.before);
    EXPECT_EQ(s.KeepLastPathComponent(), c.result) << c.before;
    EXPECT_STREQ(s.c_str(), c.after) << c.before;
    EXPECT_EQ(s.Length(), Utf8CharCount(c.after));
  }
}

// Only the last dot counts, so "f.tar.gz" keeps its ".tar". A dot before the last slash belongs to
// a directory and is left alone.
TEST(AstringPath, RemoveExtension) {
  const PathCase cases[] = {{"a.b/c", false, "a.b/c"}, {"dir/f.tar.gz", true, "dir/f.tar"},
                            {"ab", false, "ab"},       {"abc", false, "abc"},
                            {"\xC3\xA9.x", true, "\xC3\xA9"}};
  for (const auto& c : cases) {
    Astring s(c.before);
    EXPECT_EQ(s.RemoveExtension(), c.result) << c.before;
    EXPECT_STREQ(s.c_str(), c.after) << c.before;
    EXPECT_EQ(s.Length(), Utf8CharCount(c.after));
  }
}

// A slash is added only between two parts that need one: not to an empty string, and not after a
// slash that is already there.
TEST(AstringPath, AppendPath) {
  Astring s;
  EXPECT_TRUE(s.AppendPath("a"));
  EXPECT_TRUE(s.AppendPath("b"));
  EXPECT_STREQ(s.c_str(), "a/b");
  s = "dir/";
  s.AppendPath("\xE9");
  EXPECT_STREQ(s.c_str(), "dir/\xC3\xA9");
  EXPECT_EQ(s.Length(), 5);
}

// ---- Comparison -------------------------------------------------------------------------

TEST(AstringCompare, EqualityAndOrder) {
  Astring empty;
  Astring truncated("abc");
  // Emptied by cropping, unlike the string that never had a text; the two must still compare as
  // equal, and neither sorts before the other.
  truncated.Crop(0, 0);
  EXPECT_TRUE(empty == "");
  EXPECT_TRUE(empty == static_cast<const char*>(nullptr));
  EXPECT_TRUE(truncated == "");
  EXPECT_TRUE(empty == truncated);
  EXPECT_FALSE(Astring("a") == static_cast<const char*>(nullptr));
  EXPECT_TRUE(Astring("Caf\xE9") == "Caf\xC3\xA9");
  EXPECT_TRUE(Astring("\xC3\xA9") == u"\u00E9");
  EXPECT_TRUE(Astring("a") != u"b");
  EXPECT_FALSE(empty < truncated);
  EXPECT_TRUE(empty < Astring("a"));
  EXPECT_FALSE(Astring("a") < empty);
  EXPECT_TRUE(Astring("z") < Astring("\xC3\xA9"));  // unsigned bytes
  EXPECT_TRUE(Astring("ab") < Astring("abc"));
}

// The result is exactly -1, 0 or 1, and case matters: a is 0x61 and B is 0x42, so a sorts later.
// Since characters above 0xFFFF are compared as underscores, 0 doesn't prove that two texts are
// the same.
TEST(AstringCompare, ByUtf16Units) {
  struct Case {
    const char* a;
    const char* b;
    int result;
  } cases[] = {
      {"a", "B", 1},  {"B", "a", -1}, {"abc", "abc", 0}, {"ab", "abc", -1},
      {"", "", 0},    {"", "a", -1},  {"a", "", 1},
      // U+FF21 sorts above a character above U+FFFF, whose UTF-16 form is '_'.
      {"\xEF\xBC\xA1", "\xF0\x9F\x98\x80", 1},
      {"\xF0\x9F\x98\x80", "_", 0},
  };
  for (const auto& c : cases) {
    const Astring a(c.a);
    const Astring b(c.b);
    EXPECT_EQ(a.Compare(b), c.result) << c.a << " / " << c.b;
  }
}

} // namespace
