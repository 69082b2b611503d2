/*
 * Writes text in double quotes with C escapes, chosen by the number base set on the stream. Hex
 * mode gives hex escapes and octal mode octal ones; otherwise valid UTF-8 passes through and other
 * bytes outside ASCII become octal. A per-stream iword slot carries a flag from a hex escape to
 * the character after it. Flags and fill are put back at the end, so the caller's formatting
 * survives.
 */
#include <cctype>
#include <cstdint>
#include <ios>
#include <ostream>

#include "ostrellib/debug/Log.h"

namespace ostrellib::debug {
namespace {

// Set after a hex escape, so that a following hex digit is kept apart from it.
int AfterHexEscapeIndex() {
  // Reserves one slot number, once per process, that is valid for every stream.
  static const int index = std::ios_base::xalloc();
  return index;
}

// Relies on the caller having set the fill to '0', so that byte 1 becomes \001. An octal escape
// takes at most three digits, so a digit that follows cannot join it.
void WriteOctal(std::ostream& out, unsigned char byte) {
  out << '\\' << std::oct;
  out.width(3);
  out << static_cast<unsigned>(byte);
}

void WriteHex(std::ostream& out, unsigned char byte) {
  out << "\\x" << std::hex;
  out.width(2);
  out << static_cast<unsigned>(byte);
  out.iword(AfterHexEscapeIndex()) = 1;
}

// Length of a complete, shortest-form UTF-8 sequence of 2 to 4 bytes outside the
// surrogate range at p, or 0.
int ValidUtf8Sequence(const unsigned char* p, const unsigned char* end) {
  int length = 0;
  uint32_t cp = 0;
  uint32_t minimum = 0;
  if ((p[0] & 0xE0) == 0xC0) {
    length = 2;
    cp = p[0] & 0x1F;
    minimum = 0x80;
  } else if ((p[0] & 0xF0) == 0xE0) {
    length = 3;
    cp = p[0] & 0x0F;
    minimum = 0x800;
  } else if ((p[0] & 0xF8) == 0xF0) {
    length = 4;
    cp = p[0] & 0x07;
    minimum = 0x10000;
  } else {
    return 0;
  }
  // Checked before the loop, so that a sequence cut short by the end is not read past it.
  if (end - p < length) {
    return 0;
  }
  for (int i = 1; i < length; ++i) {
    if ((p[i] & 0xC0) != 0x80) {
      return 0;
    }
    cp = (cp << 6) | (p[i] & 0x3F);
  }
  // The bytes C0 80 decode to 0, below the two-byte minimum of 0x80, and are rejected as overlong;
  // ED A0 80 decodes to 0xD800, a surrogate.
  if (cp < minimum || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) {
    return 0;
  }
  return length;
}

} // namespace

void WriteQuotedString(std::ostream& out, const char* begin, const char* end) {
  const std::ios_base::fmtflags savedFlags = out.flags();
  const char savedFill = out.fill('0');
  long& afterHex = out.iword(AfterHexEscapeIndex());
  afterHex = 0;
  // Taken from the saved flags, because WriteHex and WriteOctal change the stream's base while the
  // loop runs.
  const std::ios_base::fmtflags base = savedFlags & std::ios_base::basefield;
  out << '"';
  const auto* p = reinterpret_cast<const unsigned char*>(begin);
  const auto* stop = reinterpret_cast<const unsigned char*>(end);
  while (p < stop) {
    const unsigned char c = *p;
    const char* escape = nullptr;
    switch (c) {
    case 0x07: escape = "\\a"; break;
    case 0x08: escape = "\\b"; break;
    case 0x09: escape = "\\t"; break;
    case 0x0A: escape = "\\n"; break;
    case 0x0B: escape = "\\v"; break;
    case 0x0C: escape = "\\f"; break;
    case 0x0D: escape = "\\r"; break;
    case '\\': escape = "\\\\"; break;
    case '"': escape = "\\\""; break;
    case '\'': escape = "\\'"; break;
    default: break;
    }
    if (escape != nullptr) {
      out << escape;
      out.iword(AfterHexEscapeIndex()) = 0;
      ++p;
      continue;
    }
    if (c >= 0x20 && c <= 0x7F) {
      long& marker = out.iword(AfterHexEscapeIndex());
      if (marker != 0) {
        marker = 0;
        // A hex escape in C has no length limit, so an 'A' right after \x01 would be read as part
        // of it. Closing and reopening the quotes keeps them apart, and the compiler joins the two
        // literals.
        if (std::isxdigit(c)) {
          out << "\"\"";
        }
      }
      out << static_cast<char>(c);
      ++p;
      continue;
    }
    if (base == std::ios_base::hex) {
      WriteHex(out, c);
    } else if (base == std::ios_base::oct) {
      WriteOctal(out, c);
    } else if (c < 0x20) {
      WriteOctal(out, c);
    } else {
      const int length = ValidUtf8Sequence(p, stop);
      if (length > 0) {
        out.write(reinterpret_cast<const char*>(p), length);
        p += length;
        continue;
      }
      WriteOctal(out, c);
    }
    ++p;
  }
  out << '"';
  out.flags(savedFlags);
  out.fill(savedFill);
}

void WriteQuotedChar(std::ostream& out, unsigned char byte) {
  // 0x7F is escaped here, while the string writer passes it through.
  if (byte >= 0x20 && byte <= 0x7E) {
    out << static_cast<char>(byte);
    return;
  }
  const std::ios_base::fmtflags savedFlags = out.flags();
  const char savedFill = out.fill('0');
  WriteHex(out, byte);
  out.flags(savedFlags);
  out.fill(savedFill);
}

std::ostream& operator<<(std::ostream& out, const QuotedText& quoted) {
  if (quoted.text == nullptr) {
    return out << "(null)";
  }
  const char* end = quoted.text;
  while (*end != '\0') {
    ++end;
  }
  WriteQuotedString(out, quoted.text, end);
  return out;
}

} // namespace ostrellib::debug
