// libcurl's process-wide set-up, done once before the first transfer.
#pragma once

namespace lumavika::transport {

// Initialises libcurl once per process (later calls return the first result).
bool InitCurlGlobal();

} // namespace lumavika::transport
