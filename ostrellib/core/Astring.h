// Astring: the library's text string. UTF-8 in one heap buffer, length in
// characters, 8-bit text that is not UTF-8 read as Latin-1, and a UTF-16 copy
// made on demand and kept behind the text in the same buffer.
#pragma once

#include <cstddef>
#include <cstdint>

// UTF-8 and UTF-16 conversion helpers shared with other components.
int Utf8SequenceLength(const char* p);
int Utf8CharCount(const char* text);
int Latin1ToUtf8Length(const char* text);
int Latin1ToUtf8(const char* text, char* out, bool terminate);
int Utf16ToUtf8Length(const char16_t* text);
int Utf16ToUtf8(const char16_t* text, char* out);
int Utf8EncodeChar(int codepoint, char* out);
int Utf8DecodeChar(const char* p, int* length);
int Utf8ToUtf16(const char* text, char16_t* out);

class Astring {
public:
  Astring() = default;
  Astring(const char16_t* text);  // NOLINT(google-explicit-constructor): texts convert freely
  Astring(const char* text);      // NOLINT(google-explicit-constructor)
  Astring(const char* bytes, int count);
  Astring(const Astring& other);
  Astring(Astring&& other) noexcept;
  ~Astring();

  Astring& operator=(const Astring& other);
  Astring& operator=(Astring&& other) noexcept;
  Astring& operator=(const char* text);
  Astring& operator=(const char16_t* text);

  // Frees the buffer and zeroes every field.
  void Clear();

  // Queries.
  int Length() const { return length_; }
  bool IsEmpty() const { return length_ == 0; }
  int ByteLength() const;
  // The UTF-8 text; "" (never null) for a string without a buffer.
  const char* c_str() const { return text_ ? text_ : ""; }
  // The raw buffer, null while the string has none.
  const char* Buffer() const { return text_; }
  char* CharPtr(int index);
  const char* CharPtr(int index) const;
  int GetAt(int index) const;
  const char16_t* WStr();
  int ToInt() const;
  // The buffer's size in bytes.
  std::size_t Capacity() const { return capacity_; }
  uint16_t Flags() const { return flags_; }

  // Search; results are character indexes or -1.
  int Find(const char* needle, int start = 0) const;
  int ReverseFind(const char* needle) const;
  int FindBackslash(int start = 0) const;

  // Editing.
  void Reserve(int extraBytes);
  // For callers that wrote bytes themselves behind CharPtr after Reserve
  // (the text then ends at its first NUL).
  void SetLength(int characters);
  Astring& Append(const Astring& other);
  Astring& Append(const char* text);
  Astring& Append(const char16_t* text);
  Astring& AppendChar(int codepoint);
  Astring& AppendInt(int value);
  Astring& AppendDouble(double value, int precision);
  Astring& Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
  Astring& Insert(int index, const char* text);
  Astring& InsertChar(int index, int codepoint);
  Astring& SetAt(int index, int codepoint);
  Astring& DeleteAt(int index);
  Astring& Crop(int start, int end);
  Astring& TrimRight(int codepoint);
  Astring& RemoveDashes();
  int Replace(int from, int to);
  Astring& MakeUpper();
  Astring& MakeLower();
  Astring& ToSearchForm();

  // Path operations on '/'-separated paths.
  bool AppendPath(const char* component);
  bool RemoveLastPathComponent();
  bool KeepLastPathComponent();
  bool RemoveExtension();

  // -1, 0 or 1 by the 16-bit units of the two UTF-16 forms.
  int Compare(const Astring& other) const;

private:
  // Cuts the text before the character at index (the buffer stays).
  void Truncate(int index);
  // True when p points into this string's buffer (its text or UTF-16 copy).
  bool Holds(const void* p) const;
  // Replaces removeBytes bytes at offset by insertBytes bytes, growing as needed.
  void SpliceBytes(size_t offset, size_t removeBytes, const char* insert, size_t insertBytes);
  // Maps every character through one of the case tables.
  Astring& MapCase(const uint16_t (*pages)[256]);

  char* text_ = nullptr;
  // The whole buffer, so that appending stays amortised at any size.
  std::size_t capacity_ = 0;
  // Bytes of UTF-8 text before the NUL, kept by every change so that
  // appending never measures the text.
  std::size_t bytes_ = 0;
  uint16_t flags_ = 0;
  int32_t length_ = 0;
};

Astring operator+(const Astring& a, const Astring& b);
bool operator==(const Astring& a, const Astring& b);
bool operator==(const Astring& a, const char* b);
bool operator==(const Astring& a, const char16_t* b);
bool operator!=(const Astring& a, const char16_t* b);
bool operator<(const Astring& a, const Astring& b);
