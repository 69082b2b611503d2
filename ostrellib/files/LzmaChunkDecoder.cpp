#include "ostrellib/files/LzmaChunkDecoder.h"

#include <lzma.h>

#include <algorithm>
#include <cstdlib>

namespace ostrellib::files {

struct LzmaChunkDecoder::State {
  lzma_stream stream = LZMA_STREAM_INIT;
};

LzmaChunkDecoder::LzmaChunkDecoder() : state_(std::make_unique<State>()) {}

LzmaChunkDecoder::~LzmaChunkDecoder() {
  lzma_end(&state_->stream);
}

bool LzmaChunkDecoder::Decode(const uint8_t properties[5], const uint8_t* input, size_t inputSize, uint8_t* output,
                              size_t outputSize) {
  lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, nullptr}, {LZMA_VLI_UNKNOWN, nullptr}};
  if (lzma_properties_decode(&filters[0], nullptr, properties, 5) != LZMA_OK) {
    return false;
  }
  // A dictionary larger than the output cannot be used; capping it keeps a
  // malformed property word from asking for gigabytes.
  auto* options = static_cast<lzma_options_lzma*>(filters[0].options);
  const size_t useful = std::max<size_t>(outputSize, LZMA_DICT_SIZE_MIN);
  if (options->dict_size > useful) {
    options->dict_size = static_cast<uint32_t>(std::min<size_t>(useful, UINT32_MAX));
  }
  const lzma_ret init = lzma_raw_decoder(&state_->stream, filters);
  free(filters[0].options);
  if (init != LZMA_OK) {
    return false;
  }
  lzma_stream& stream = state_->stream;
  stream.next_in = input;
  stream.avail_in = inputSize;
  stream.next_out = output;
  stream.avail_out = outputSize;
  while (stream.avail_out > 0) {
    const lzma_ret result = lzma_code(&stream, LZMA_RUN);
    if (result == LZMA_STREAM_END) {
      break;
    }
    if (result != LZMA_OK) {
      return false;  // corrupt data, or the input ended early (no progress)
    }
  }
  return stream.avail_out == 0;
}

} // namespace ostrellib::files
