// The process-wide memory manager and shared block cache that map archives
// read through: they must exist before the first archive is made.
#pragma once

namespace map_writer {

// Installs them once per process (256 MiB of memory, a 64 MiB cache), unless
// something (a benchmark) installed its own first.
void InstallMapMemory();

} // namespace map_writer
