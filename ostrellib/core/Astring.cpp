// Astring: storage, assignment, queries, search and editing.
#include "ostrellib/core/Astring.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "ostrellib/core/AstringUtf8Internal.h"

using astring_internal::CountChars;
using astring_internal::NextChar;

namespace {

// This is the value flags_ takes while the UTF-16 copy behind the text matches the text. Edits set
// flags_ back to 0, because they move or overwrite the copy, and WStr then builds it anew.
constexpr uint16_t kUtf16CopyValid = 0xC000;
// The first value that Utf8EncodeChar refuses, so a codepoint that passes Encodable encodes to
// between one and five bytes.
constexpr int kMaxEncodable = 0x4000000;
// Format keeps at most 2047 bytes of text, since vsnprintf uses the last byte of the area for the
// NUL.
constexpr int kFormatAreaSize = 2048;
constexpr int kMaxPrecision = 15;

// Zero is refused too, as it would put a NUL inside the text and end it there.
bool Encodable(int codepoint) { return codepoint > 0 && codepoint < kMaxEncodable; }

// The UTF-16 copy lies at the first even offset at least two bytes behind the text.
size_t Utf16Offset(size_t byteLength) { return (byteLength + 3) & ~static_cast<size_t>(1); }

// UTF-8 form of 8-bit text: valid UTF-8 as it is, anything else read as Latin-1.
// Returns the number of characters.
int EightBitToUtf8(const char* text, std::string& out) {
  // Utf8CharCount gives 0 for text that is not UTF-8 as well as for empty text. Both take the
  // Latin-1 way below, where empty text simply yields no bytes.
  const int count = Utf8CharCount(text);
  if (count > 0) {
    out.assign(text);
    return count;
  }
  out.resize(static_cast<size_t>(Latin1ToUtf8Length(text)));
  // No terminator is asked for, because the std::string keeps its own behind the resized bytes.
  return Latin1ToUtf8(text, out.data(), false);
}

} // namespace

// ---- Construction, assignment, destruction -------------------------------

Astring::Astring(const char16_t* text) { *this = text; }

Astring::Astring(const char* text) { *this = text; }

// Copies count bytes, so the source needs no NUL of its own. A NUL among them ends the text early,
// which is why bytes_ is measured instead of taken from count.
Astring::Astring(const char* bytes, int count) {
  if (bytes == nullptr || count < 1) return;
  Reserve(count);
  std::memcpy(text_, bytes, static_cast<size_t>(count));
  text_[count] = '\0';
  bytes_ = std::strlen(text_);
  length_ = Utf8CharCount(text_);
}

Astring::Astring(const Astring& other) { *this = other; }

// Takes over the buffer and leaves the other string without one, so that its destructor has
// nothing to free.
Astring::Astring(Astring&& other) noexcept
    : text_(other.text_), capacity_(other.capacity_), bytes_(other.bytes_), flags_(other.flags_),
      length_(other.length_) {
  other.text_ = nullptr;
  other.capacity_ = 0;
  other.bytes_ = 0;
  other.flags_ = 0;
  other.length_ = 0;
}

Astring::~Astring() { Clear(); }

void Astring::Clear() {
  delete[] text_;
  text_ = nullptr;
  capacity_ = 0;
  bytes_ = 0;
  flags_ = 0;
  length_ = 0;
}

Astring& Astring::operator=(const Astring& other) {
  // Equal pointers mean either the same string or two strings without a buffer; in both cases
  // there is nothing to copy.
  if (text_ == other.text_) return *this;
  if (other.text_ == nullptr || other.length_ == 0) {
    Clear();
    return *this;
  }
  const size_t bytes = other.bytes_;
  // Truncate(0) sets bytes_ to 0 but keeps the buffer, so Reserve counts the new text alone and
  // allocates only if that does not fit.
  Truncate(0);
  Reserve(static_cast<int>(bytes));
  std::memcpy(text_, other.text_, bytes + 1);
  bytes_ = bytes;
  length_ = other.length_;
  flags_ = 0;
  return *this;
}

Astring& Astring::operator=(Astring&& other) noexcept {
  if (this != &other) {
    // Clearing first means that the swaps hand the other string null and zeros, not this string's
    // old buffer.
    Clear();
    std::swap(text_, other.text_);
    std::swap(capacity_, other.capacity_);
    std::swap(bytes_, other.bytes_);
    std::swap(flags_, other.flags_);
    std::swap(length_, other.length_);
  }
  return *this;
}

Astring& Astring::operator=(const char* text) {
  if (text_ != nullptr && text == text_) return *this;
  if (text == nullptr || *text == '\0') {
    Clear();
    return *this;
  }
  if (Holds(text)) {
    const std::string copy(text);  // the text lives in the buffer about to be reused
    return *this = copy.c_str();
  }
  // The text is not empty here, so a count of 0 can only mean that it is not valid UTF-8, and the
  // whole of it is then converted from Latin-1.
  const int count = Utf8CharCount(text);
  Truncate(0);
  if (count > 0) {
    const size_t bytes = std::strlen(text);
    Reserve(static_cast<int>(bytes));
    std::memcpy(text_, text, bytes + 1);
    bytes_ = bytes;
    length_ = count;
  } else {
    const int bytes = Latin1ToUtf8Length(text);
    Reserve(bytes);
    length_ = Latin1ToUtf8(text, text_, true);
    bytes_ = static_cast<size_t>(bytes);
  }
  flags_ = 0;
  return *this;
}

Astring& Astring::operator=(const char16_t* text) {
  if (text == nullptr || *text == 0) {
    Clear();
    return *this;
  }
  if (Holds(text)) {
    const std::u16string copy(text);  // e.g. this string's own UTF-16 copy
    return *this = copy.c_str();
  }
  Truncate(0);
  const int bytes = Utf16ToUtf8Length(text);
  Reserve(bytes);
  // Length is counted in UTF-16 units: a surrogate pair is stored as two three-byte sequences and
  // counts as two characters.
  length_ = Utf16ToUtf8(text, text_);
  bytes_ = static_cast<size_t>(bytes);
  flags_ = 0;
  return *this;
}

// ---- Storage ---------------------------------------------------------------

void Astring::Reserve(int extraBytes) {
  const size_t used = bytes_;
  // The three extra bytes cover the NUL and the gap before the UTF-16 copy. An empty string asked
  // for 6 bytes needs 9, so its capacity goes from 8 to 16.
  const size_t needed = used + static_cast<size_t>(std::max(extraBytes, 0)) + 3;
  if (needed <= capacity_) return;
  size_t capacity = capacity_ <= 8 ? 8 : capacity_;
  while (capacity < needed) capacity *= 2;
  // The new buffer is allocated before any field changes, so a failed allocation leaves the string
  // as it was. After a successful one, pointers into the old buffer are dead.
  char* grown = new char[capacity];
  if (text_ != nullptr) {
    std::memcpy(grown, text_, used + 1);
  } else {
    grown[0] = '\0';
  }
  delete[] text_;
  text_ = grown;
  capacity_ = capacity;
  // Only the text and its NUL were carried over, so a UTF-16 copy in the old buffer is lost.
  flags_ = 0;
}

// The character count is taken as given and only the bytes are measured. It must agree with the
// text, because index checks elsewhere compare against length_.
void Astring::SetLength(int characters) {
  bytes_ = text_ != nullptr ? std::strlen(text_) : 0;
  length_ = std::max(characters, 0);
  flags_ = 0;
}

void Astring::Truncate(int index) {
  if (text_ == nullptr) return;
  // CharPtr stops at the NUL, so an index past the end cuts nothing, and the clamping below keeps
  // length_ in step. A negative index empties the text.
  char* end = CharPtr(index);
  *end = '\0';
  bytes_ = static_cast<size_t>(end - text_);
  length_ = std::min(length_, std::max(index, 0));
  flags_ = 0;
}

// The assignments call this before reusing the buffer, so that a source lying inside it is copied
// out first.
bool Astring::Holds(const void* p) const {
  if (text_ == nullptr) return false;
  const char* c = static_cast<const char*>(p);
  const size_t bytes = bytes_;
  size_t end = bytes + 1;
  if (flags_ == kUtf16CopyValid) {
    // With a valid copy the range runs through the copy's own terminator. For "abcde" the copy
    // starts at offset 8 and takes 12 bytes, so the end is 20.
    end = Utf16Offset(bytes) + 2 * (static_cast<size_t>(length_) + 1);
  }
  return c >= text_ && c < text_ + end;
}

// Works in bytes and leaves length_ to the caller. The inserted bytes must not lie in this
// string's buffer, since Reserve may free it and memmove shifts what is behind the offset. The
// removed range must lie within the text.
void Astring::SpliceBytes(size_t offset, size_t removeBytes, const char* insert, size_t insertBytes) {
  const size_t bytes = bytes_;
  if (insertBytes > removeBytes) Reserve(static_cast<int>(insertBytes - removeBytes));
  // Computed after Reserve, which may have moved the buffer; this is why the position is passed as
  // an offset and not as a pointer.
  char* at = text_ + offset;
  // The ranges can overlap, hence memmove, and the extra byte takes the NUL along. Replacing 1
  // byte at offset 2 of a 5-byte text moves 5 - 2 - 1 + 1 = 3 bytes.
  std::memmove(at + insertBytes, at + removeBytes, bytes - offset - removeBytes + 1);
  std::memcpy(at, insert, insertBytes);
  bytes_ = bytes - removeBytes + insertBytes;
  flags_ = 0;
}

// ---- Queries ---------------------------------------------------------------

int Astring::ByteLength() const { return static_cast<int>(bytes_); }

char* Astring::CharPtr(int index) {
  return const_cast<char*>(static_cast<const Astring*>(this)->CharPtr(index));
}

const char* Astring::CharPtr(int index) const {
  const char* p = text_;
  if (p == nullptr) return nullptr;
  // Characters differ in byte length, so reaching an index means walking from the start. An index
  // past the end gives the position of the NUL, a negative one the start.
  for (int i = 0; i < index && *p != '\0'; ++i) p = NextChar(p);
  return p;
}

int Astring::GetAt(int index) const {
  if (index < 0 || index >= length_ || text_ == nullptr) return -1;
  return Utf8DecodeChar(CharPtr(index), nullptr);
}

// The result points into this string's buffer, so it holds only until the next change to the
// string. An empty string gives null, not an empty text.
const char16_t* Astring::WStr() {
  if (length_ == 0 || text_ == nullptr) return nullptr;
  const size_t bytes = bytes_;
  if (flags_ == kUtf16CopyValid) {
    return reinterpret_cast<const char16_t*>(text_ + Utf16Offset(bytes));
  }
  // Exactly enough in the worst case: "abcde" needs 5 + 12 + 3 = 20 bytes, and the copy fills
  // offsets 8 to 19 with five units and a terminator.
  Reserve(2 * length_ + 2);
  // The buffer comes from new[] and the offset is even, so the copy is aligned.
  auto* copy = reinterpret_cast<char16_t*>(text_ + Utf16Offset(bytes));
  astring_internal::Utf8ToUtf16Bounded(text_, copy, length_);
  // Set after Reserve, which clears the flag whenever it moves the buffer.
  flags_ = kUtf16CopyValid;
  return copy;
}

// Reads leading decimal digits only, with no sign or spaces: "12px" gives 12 and "-5" gives 0.
int Astring::ToInt() const {
  if (text_ == nullptr) return 0;
  unsigned value = 0;  // no overflow test: the value wraps
  for (const char* p = text_; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10u + static_cast<unsigned>(*p - '0');
  }
  return static_cast<int>(value);
}

// ---- Search ----------------------------------------------------------------

int Astring::Find(const char* needle, int start) const {
  if (needle == nullptr || text_ == nullptr) return -1;
  start = std::max(start, 0);
  const int needleChars = CountChars(needle, needle + std::strlen(needle));
  // Testing start first keeps the subtraction from going negative. An empty needle passes both
  // tests and is found at start itself, even at the end of the text.
  if (start > length_ || needleChars > length_ - start) return -1;
  const size_t needleBytes = std::strlen(needle);
  const char* p = CharPtr(start);
  for (int index = start; index + needleChars <= length_; ++index) {
    // strncmp stops at the text's NUL, so a needle longer in bytes than what is left does not read
    // past the end.
    if (std::strncmp(p, needle, needleBytes) == 0) return index;
    if (*p == '\0') break;
    p = NextChar(p);
  }
  return -1;
}

int Astring::ReverseFind(const char* needle) const {
  if (needle == nullptr) return -1;
  const int needleChars = CountChars(needle, needle + std::strlen(needle));
  // Together with the empty-needle test below, this keeps a string without a buffer out of the
  // walk, which would read through a null text_.
  if (needleChars > length_) return -1;
  if (*needle == '\0') return length_;
  const size_t needleBytes = std::strlen(needle);
  int found = -1;
  const char* p = text_;
  // Walks forward and keeps the latest hit, so overlapping matches count: "aa" in "aaa" is found
  // at 1.
  for (int index = 0; index + needleChars <= length_ && *p != '\0'; ++index) {
    if (std::strncmp(p, needle, needleBytes) == 0) found = index;
    p = NextChar(p);
  }
  return found;
}

int Astring::FindBackslash(int start) const { return Find("\\", start); }

// ---- Editing ---------------------------------------------------------------

Astring& Astring::Append(const Astring& other) {
  if (other.text_ == nullptr || other.length_ == 0) return *this;
  // Both sizes are read before anything changes, so appending a string to itself adds its old
  // content once.
  const size_t bytes = other.bytes_;
  const int chars = other.length_;
  Reserve(static_cast<int>(bytes));  // may move other's text when other is this string
  const size_t used = bytes_;
  std::memmove(text_ + used, other.text_, bytes);
  // The NUL is written by hand because, in a self-append, the first copied byte has overwritten
  // the source's own. Appending "ab" to itself writes offsets 2 and 3 and puts the NUL at 4.
  text_[used + bytes] = '\0';
  bytes_ = used + bytes;
  length_ += chars;
  flags_ = 0;
  return *this;
}

Astring& Astring::Append(const char* text) {
  if (text == nullptr || *text == '\0') return *this;
  std::string utf8;
  // The conversion goes into a separate buffer, so the text may point into this string even if
  // SpliceBytes reallocates.
  const int chars = EightBitToUtf8(text, utf8);
  SpliceBytes(static_cast<size_t>(ByteLength()), 0, utf8.data(), utf8.size());
  length_ += chars;
  return *this;
}

Astring& Astring::Append(const char16_t* text) {
  if (text == nullptr || *text == 0) return *this;
  // Sized without the NUL; the one that Utf16ToUtf8 writes lands on the std::string's own
  // terminator.
  std::string utf8(static_cast<size_t>(Utf16ToUtf8Length(text)), '\0');
  const int units = Utf16ToUtf8(text, utf8.data());
  SpliceBytes(static_cast<size_t>(ByteLength()), 0, utf8.data(), utf8.size());
  length_ += units;
  return *this;
}

Astring& Astring::AppendChar(int codepoint) {
  if (!Encodable(codepoint)) return *this;
  // Utf8EncodeChar writes straight into the buffer, up to five bytes and a NUL.
  Reserve(6);
  bytes_ += static_cast<size_t>(Utf8EncodeChar(codepoint, text_ + bytes_));
  ++length_;
  flags_ = 0;
  return *this;
}

Astring& Astring::AppendInt(int value) {
  // Room for "-2147483648", the longest 32-bit value, with its NUL.
  char digits[16];
  std::snprintf(digits, sizeof digits, "%i", value);
  return Append(digits);
}

Astring& Astring::AppendDouble(double value, int precision) {
  if (precision < 0 || precision > kMaxPrecision) precision = kMaxPrecision;
  // The first call only measures. With "%f" a large double can run to over 300 digits, so no fixed
  // buffer is used.
  const int size = std::snprintf(nullptr, 0, "%.*f", precision, value);
  if (size <= 0) return *this;
  std::string digits(static_cast<size_t>(size), '\0');
  std::snprintf(digits.data(), digits.size() + 1, "%.*f", precision, value);
  return Append(digits.c_str());
}

// Replaces the current text. The output is built in a local area first, so arguments may point
// into this string. A null format changes nothing, while a formatting failure empties the string.
Astring& Astring::Format(const char* format, ...) {
  if (format == nullptr) return *this;
  char area[kFormatAreaSize];
  va_list args;
  va_start(args, format);
  const int written = std::vsnprintf(area, sizeof area, format, args);
  va_end(args);
  if (written < 0) area[0] = '\0';
  if (written >= kFormatAreaSize) {
    // Cut back a UTF-8 sequence split by the limit, so that the kept text
    // stays UTF-8 instead of being read as Latin-1 as a whole.
    int lead = kFormatAreaSize - 2;
    while (lead > 0 && (static_cast<unsigned char>(area[lead]) & 0xC0) == 0x80) --lead;
    // A complete last character gives a non-zero length and stays. With a lone 0xC3 at index 2046
    // the NUL behind it is no continuation byte, so the result is 0 and the text is cut to 2046
    // bytes.
    if (Utf8SequenceLength(area + lead) == 0) area[lead] = '\0';
  }
  return *this = static_cast<const char*>(area);
}

Astring operator+(const Astring& a, const Astring& b) {
  Astring result(a);
  result.Append(b);
  return result;
}

Astring& Astring::Insert(int index, const char* text) {
  if (index < 0 || index > length_ || text == nullptr || *text == '\0') return *this;
  std::string utf8;
  const int chars = EightBitToUtf8(text, utf8);
  // Gives a string without a buffer one before CharPtr is used, which would return null otherwise.
  Reserve(static_cast<int>(utf8.size()));
  SpliceBytes(static_cast<size_t>(CharPtr(index) - text_), 0, utf8.data(), utf8.size());
  length_ += chars;
  return *this;
}

Astring& Astring::InsertChar(int index, int codepoint) {
  if (index < 0 || index > length_ || !Encodable(codepoint)) return *this;
  // Five encoded bytes and the NUL fit.
  char encoded[8];
  const int n = Utf8EncodeChar(codepoint, encoded);
  Reserve(n);
  SpliceBytes(static_cast<size_t>(CharPtr(index) - text_), 0, encoded, static_cast<size_t>(n));
  ++length_;
  return *this;
}

// An index equal to the length appends, and codepoint 0 cuts the text at the index. An empty
// string is left alone, even at index 0.
Astring& Astring::SetAt(int index, int codepoint) {
  if (length_ == 0 || index < 0 || index > length_) return *this;
  if (index == length_) {
    if (codepoint != 0) AppendChar(codepoint);
    return *this;
  }
  if (codepoint == 0) {
    Truncate(index);
    return *this;
  }
  if (!Encodable(codepoint)) return *this;
  char encoded[8];
  const int n = Utf8EncodeChar(codepoint, encoded);
  const char* at = CharPtr(index);
  const size_t offset = static_cast<size_t>(at - text_);
  const size_t oldBytes = static_cast<size_t>(NextChar(at) - at);
  // One character replaces another, so length_ stays while the bytes may change: U+00E9 in place
  // of 'e' takes two bytes instead of one.
  SpliceBytes(offset, oldBytes, encoded, static_cast<size_t>(n));
  return *this;
}

Astring& Astring::DeleteAt(int index) {
  if (index < 0 || index >= length_ || text_ == nullptr) return *this;
  const char* at = CharPtr(index);
  SpliceBytes(static_cast<size_t>(at - text_), static_cast<size_t>(NextChar(at) - at), "", 0);
  --length_;
  return *this;
}

Astring& Astring::Crop(int start, int end) {
  if (text_ == nullptr) return *this;
  // The end is cut first, while indexes still refer to the original text. Crop(2, 5) on "abcdefgh"
  // leaves "abcde" and then "cde". A negative end keeps everything up to the end.
  if (end >= 0 && end < length_) Truncate(end);
  if (start > 0 && start <= length_) {
    const char* from = CharPtr(start);
    SpliceBytes(0, static_cast<size_t>(from - text_), "", 0);
    length_ -= start;
  }
  flags_ = 0;
  return *this;
}

Astring& Astring::TrimRight(int codepoint) {
  if (text_ == nullptr || length_ == 0) return *this;
  // One walk: remember where the last run of the character began.
  const char* runStart = nullptr;
  int runIndex = 0;
  int index = 0;
  for (const char* p = text_; *p != '\0' && index < length_; p = NextChar(p), ++index) {
    if (Utf8DecodeChar(p, nullptr) == codepoint) {
      if (runStart == nullptr) {
        runStart = p;
        runIndex = index;
      }
    } else {
      // Any other character cancels the run, so only one that reaches the end survives. For
      // "a--b--" and '-' the run at 1 is dropped at 'b' and the text is cut at 4.
      runStart = nullptr;
    }
  }
  if (runStart != nullptr) {
    text_[runStart - text_] = '\0';
    bytes_ = static_cast<size_t>(runStart - text_);
    length_ = runIndex;
  }
  flags_ = 0;
  return *this;
}

Astring& Astring::RemoveDashes() {
  if (text_ == nullptr) return *this;
  char* out = text_;
  int removed = 0;
  // Going byte by byte is enough, since bytes of multi-byte UTF-8 characters are all 0x80 or
  // above. The write position never passes the read position, so the text is compacted in place.
  for (const char* p = text_; *p != '\0'; ++p) {
    if (*p == '-') {
      ++removed;
    } else {
      *out++ = *p;
    }
  }
  *out = '\0';
  bytes_ = static_cast<size_t>(out - text_);
  length_ -= removed;
  flags_ = 0;
  return *this;
}

int Astring::Replace(int from, int to) {
  // Replacing a character by itself, or by one that cannot be encoded, would
  // never leave the search; it changes nothing.
  if (text_ == nullptr || !Encodable(from) || from == to || to < 0 || to >= kMaxEncodable) return 0;
  char needle[8];
  Utf8EncodeChar(from, needle);
  int count = 0;
  // Searching again from the same index is enough, as the new character there no longer matches.
  // Each Find walks from the start of the text, so many hits in a long text are costly.
  for (int at = Find(needle, 0); at >= 0; at = Find(needle, at)) {
    SetAt(at, to);
    ++count;
    if (to == 0) break;  // the text ends at the first occurrence
  }
  return count;
}

// ---- Comparison ------------------------------------------------------------

bool operator==(const Astring& a, const Astring& b) {
  if (a.Length() == 0 && b.Length() == 0) return true;
  return a.Length() == b.Length() && std::strcmp(a.c_str(), b.c_str()) == 0;
}

bool operator==(const Astring& a, const char* b) {
  // A null pointer counts as equal to an empty string.
  if (a.IsEmpty()) return b == nullptr || *b == '\0';
  return b != nullptr && a.Buffer() != nullptr && std::strcmp(a.Buffer(), b) == 0;
}

bool operator==(const Astring& a, const char16_t* b) { return a == Astring(b); }

bool operator!=(const Astring& a, const char16_t* b) { return !(a == b); }

bool operator<(const Astring& a, const Astring& b) {
  // Empty sorts before everything else, and two empty strings are not less than each other, as
  // sorted containers require.
  if (b.IsEmpty()) return false;
  if (a.IsEmpty()) return true;
  return std::strcmp(a.c_str(), b.c_str()) < 0;  // strcmp compares unsigned bytes
}

int Astring::Compare(const Astring& other) const {
  if (IsEmpty() || other.IsEmpty()) return IsEmpty() ? (other.IsEmpty() ? 0 : -1) : 1;
  // Walk both texts as their UTF-16 forms would read, without building them.
  const char* p = text_;
  const char* q = other.text_;
  int leftIndex = 0;
  int rightIndex = 0;
  for (;;) {
    int n = 0;
    int m = 0;
    // A text that has ended reads as 0, so a prefix sorts first: "ab" against "abc" compares 0
    // with 'c' and gives -1.
    const int a = leftIndex < length_ ? Utf8DecodeChar(p, &n) : 0;
    const int b = rightIndex < other.length_ ? Utf8DecodeChar(q, &m) : 0;
    // The same substitution that WStr makes. Two different characters above 0xFFFF therefore
    // compare as equal here, although operator== tells them apart.
    const unsigned ua = a > 0xFFFF ? u'_' : static_cast<unsigned>(a);
    const unsigned ub = b > 0xFFFF ? u'_' : static_cast<unsigned>(b);
    if (ua != ub) return ua < ub ? -1 : 1;
    if (ua == 0) return 0;
    p += n;
    q += m;
    ++leftIndex;
    ++rightIndex;
  }
}
