// UTF-8 / UTF-16 / Latin-1 conversion helpers of Astring.
#include "ostrellib/core/Astring.h"

#include "ostrellib/core/AstringUtf8Internal.h"

namespace {

// Bytes a sequence takes by its lead byte; 0 for a byte that cannot start one.
int LeadLength(unsigned char b) {
  if (b < 0x80) return 1;
  // 0x80 to 0xBF are continuation bytes and appear only inside a sequence.
  if (b < 0xC0) return 0;
  if (b < 0xE0) return 2;
  if (b < 0xF0) return 3;
  if (b < 0xF8) return 4;
  if (b < 0xFC) return 5;
  if (b < 0xFE) return 6;
  return 0;
}

} // namespace

int Utf8SequenceLength(const char* p) {
  if (p == nullptr) return 0;
  const auto* s = reinterpret_cast<const unsigned char*>(p);
  const int n = LeadLength(s[0]);
  for (int i = 1; i < n; ++i) {
    // A NUL fails this test too, so a sequence cut short by the end of the text is not read past
    // it.
    if (s[i] < 0x80 || s[i] > 0xBF) return 0;
  }
  return n;
}

int Utf8CharCount(const char* text) {
  if (text == nullptr) return 0;
  int count = 0;
  while (*text != '\0') {
    const int n = Utf8SequenceLength(text);
    // One bad sequence makes the whole count 0, the same as for empty text, so callers that must
    // tell the two apart check for empty text themselves.
    if (n == 0) return 0;
    text += n;
    ++count;
  }
  return count;
}

int Latin1ToUtf8Length(const char* text) {
  if (text == nullptr) return 0;
  int bytes = 0;
  for (const auto* s = reinterpret_cast<const unsigned char*>(text); *s != 0; ++s) {
    bytes += *s >= 0x80 ? 2 : 1;
  }
  return bytes;
}

// Every byte from 0x80 up becomes two: 0xE9 gives 0xC0 + 3 = 0xC3 and 0x80 + 0x29 = 0xA9. With
// terminate set, the output needs one byte more than Latin1ToUtf8Length reports.
int Latin1ToUtf8(const char* text, char* out, bool terminate) {
  if (text == nullptr) return 0;
  int count = 0;
  for (const auto* s = reinterpret_cast<const unsigned char*>(text); *s != 0; ++s, ++count) {
    if (*s < 0x80) {
      *out++ = static_cast<char>(*s);
    } else {
      *out++ = static_cast<char>(0xC0 + (*s >> 6));
      *out++ = static_cast<char>(0x80 + (*s & 0x3F));
    }
  }
  if (terminate) *out = '\0';
  return count;
}

int Utf16ToUtf8Length(const char16_t* text) {
  if (text == nullptr) return 0;
  int bytes = 0;
  for (; *text != 0; ++text) {
    // These steps must match Utf8EncodeChar, since callers size their buffers by this sum. The NUL
    // is not included.
    bytes += *text < 0x80 ? 1 : *text < 0x800 ? 2 : 3;
  }
  return bytes;
}

int Utf16ToUtf8(const char16_t* text, char* out) {
  int units = 0;
  if (text != nullptr) {
    for (; *text != 0; ++text, ++units) {
      // Each unit is encoded by itself, so surrogate halves are not joined into one character.
      out += Utf8EncodeChar(*text, out);
    }
  }
  *out = '\0';
  return units;
}

int Utf8EncodeChar(int codepoint, char* out) {
  // As unsigned, a negative codepoint becomes huge and ends in the last branch, which writes only
  // a NUL and returns 0.
  const auto cp = static_cast<uint32_t>(codepoint);
  int n;
  unsigned char lead;
  if (cp < 0x80) {
    n = 1;
    lead = 0;
  } else if (cp < 0x800) {
    n = 2;
    lead = 0xC0;
  } else if (cp < 0x10000) {
    n = 3;
    lead = 0xE0;
  } else if (cp < 0x200000) {
    n = 4;
    lead = 0xF0;
  } else if (cp < 0x4000000) {
    n = 5;
    lead = 0xF8;
  } else {
    *out = '\0';
    return 0;
  }
  uint32_t rest = cp;
  // Fills from the back, six bits at a time, until the rest fits the lead byte. U+20AC gives 0xAC,
  // then 0x82, and the remaining 2 makes the lead 0xE2.
  for (int i = n - 1; i > 0; --i) {
    out[i] = static_cast<char>(0x80 | (rest & 0x3F));
    rest >>= 6;
  }
  out[0] = static_cast<char>(lead | rest);
  // The output needs room for this NUL as well, so up to six bytes in all.
  out[n] = '\0';
  return n;
}

int Utf8DecodeChar(const char* p, int* length) {
  int n = 0;
  uint32_t cp = 0;
  if (p != nullptr) {
    const auto* s = reinterpret_cast<const unsigned char*>(p);
    n = s[0] == 0 ? 0 : LeadLength(s[0]);
    // Indexed by sequence length; each mask keeps the payload bits of the lead byte.
    static constexpr unsigned char kLeadMask[] = {0, 0x7F, 0x1F, 0x0F, 0x07, 0x03, 0x01};
    if (n > 0) cp = s[0] & kLeadMask[n];
    for (int i = 1; i < n; ++i) {
      // The following bytes are not checked for their range, but a sequence
      // cut short by the end of the text is not read past its NUL.
      if (s[i] == 0) {
        // Reported like the end of the text, with codepoint 0 and length 0, so a caller must not
        // advance by the length without checking for this.
        n = 0;
        cp = 0;
        break;
      }
      cp = (cp << 6) | (s[i] & 0x3F);
    }
  }
  if (length != nullptr) *length = n;
  return static_cast<int>(cp);
}

// Without a bound, the output must hold one unit per character and the terminator.
int Utf8ToUtf16(const char* text, char16_t* out) {
  return astring_internal::Utf8ToUtf16Bounded(text, out, -1);
}

namespace astring_internal {

int Utf8ToUtf16Bounded(const char* text, char16_t* out, int maxUnits) {
  int units = 0;
  if (text != nullptr) {
    while (maxUnits < 0 || units < maxUnits) {
      int n = 0;
      const int cp = Utf8DecodeChar(text, &n);
      // Stops at the NUL, but also at a stray or cut-short sequence, which decodes to 0 as well.
      if (cp == 0) break;
      // Always one unit per character, never a surrogate pair, so WStr can size the copy by
      // length_.
      out[units++] = cp > 0xFFFF ? u'_' : static_cast<char16_t>(cp);
      text += n;
    }
  }
  out[units] = 0;
  return units;
}

const char* NextChar(const char* p) {
  const int n = LeadLength(static_cast<unsigned char>(*p));
  // Stays put on the NUL, so repeated steps cannot leave the text.
  if (*p == '\0') return p;
  ++p;
  // A stray byte steps one; a sequence cut short stops at the NUL.
  for (int i = 1; i < n && *p != '\0'; ++i) ++p;
  return p;
}

// Turns a byte position into the character index that Truncate and Crop expect. An end inside a
// character counts that character in full.
int CountChars(const char* begin, const char* end) {
  int count = 0;
  while (begin < end && *begin != '\0') {
    begin = NextChar(begin);
    ++count;
  }
  return count;
}

} // namespace astring_internal
