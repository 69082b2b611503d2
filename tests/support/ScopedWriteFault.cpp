/*
 * Arms the file layer's write fault on construction, while Off() and the destructor both disarm it
 * by passing -1.
 */
#include "tests/support/ScopedWriteFault.h"

#include "platform/system/FileApi.h"

namespace lmv::testing {

ScopedWriteFault::ScopedWriteFault(int64_t bytes) { platform::SetWriteFaultAfterBytes(bytes); }

ScopedWriteFault::~ScopedWriteFault() { Off(); }

void ScopedWriteFault::Off() { platform::SetWriteFaultAfterBytes(-1); }

} // namespace lmv::testing
