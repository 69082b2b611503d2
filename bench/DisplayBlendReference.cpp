// The blend of the renderer written as the plainest loop and compiled at -O3,
// so that the compiler vectorises it: what the renderer's blended fill is
// measured against, built for the baseline processor and, as the renderer's
// own runs are, also for AVX2.
#include <cstddef>
#include <cstdint>

namespace {

__attribute__((always_inline)) inline void BlendLoop(uint16_t* pixels, size_t count, uint16_t source,
                                                     uint32_t weight) {
  for (size_t i = 0; i < count; ++i) {
    const uint32_t d = pixels[i];
    uint32_t out = 0;
    out |= ((((16 - weight) * (d & 0xF800u)) >> 4) + ((weight * (source & 0xF800u)) >> 4)) & 0xF800u;
    out |= ((((16 - weight) * (d & 0x07E0u)) >> 4) + ((weight * (source & 0x07E0u)) >> 4)) & 0x07E0u;
    out |= ((((16 - weight) * (d & 0x001Fu)) >> 4) + ((weight * (source & 0x001Fu)) >> 4)) & 0x001Fu;
    pixels[i] = static_cast<uint16_t>(out);
  }
}

} // namespace

void ReferenceBlendRows(uint16_t* pixels, size_t count, uint16_t source, uint32_t weight) {
  BlendLoop(pixels, count, source, weight);
}

#if defined(__x86_64__)
__attribute__((target_clones("avx2", "default")))
#endif
void ReferenceBlendRowsWide(uint16_t* pixels, size_t count, uint16_t source, uint32_t weight) {
  BlendLoop(pixels, count, source, weight);
}
