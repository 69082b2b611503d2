/*
 * Converts single bytes to UTF-32LE through one iconv descriptor, so that a lone character comes
 * out as exactly four bytes. The constructor opens the descriptor, Decode resets and reuses it for
 * each byte, and the destructor closes it.
 */
#include "ostrellib/core/tests/IconvDecoder.h"

#include <iconv.h>

namespace ostrellib::core::testing {

namespace {
iconv_t AsIconv(void* handle) {
  return static_cast<iconv_t>(handle);
}
} // namespace

IconvDecoder::IconvDecoder(const char* charset) {
  iconv_t handle = iconv_open("UTF-32LE", charset);
  // iconv_open reports failure as -1, not as null. Leaving handle_ null then is what Valid() and
  // the destructor rely on.
  if (handle != reinterpret_cast<iconv_t>(-1)) {
    handle_ = handle;
  }
}

IconvDecoder::~IconvDecoder() {
  if (handle_ != nullptr) {
    iconv_close(AsIconv(handle_));
  }
}

std::optional<char32_t> IconvDecoder::Decode(unsigned char byte) {
  iconv(AsIconv(handle_), nullptr, nullptr, nullptr, nullptr);  // initial state
  char input[1] = {static_cast<char>(byte)};
  char* in = input;
  size_t inLeft = 1;
  unsigned char output[16] = {};
  char* out = reinterpret_cast<char*>(output);
  size_t outLeft = sizeof(output);
  if (iconv(AsIconv(handle_), &in, &inLeft, &out, &outLeft) == static_cast<size_t>(-1) || inLeft != 0) {
    return std::nullopt;
  }
  // Stateful converters (code pages 1255, 1258) hold a base letter back until flushed.
  if (iconv(AsIconv(handle_), nullptr, nullptr, &out, &outLeft) == static_cast<size_t>(-1)) {
    return std::nullopt;
  }
  if (sizeof(output) - outLeft != 4) {
    return std::nullopt;  // nothing, or more than one character
  }
  // Low byte first: E9 00 00 00 gives U+00E9.
  return static_cast<char32_t>(output[0] | output[1] << 8 | output[2] << 16 | output[3] << 24);
}

} // namespace ostrellib::core::testing
