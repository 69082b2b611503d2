// MorviNavi: starts the product from the memory card on handhelds where the
// product is installed there.
#pragma once

namespace launcher {

inline constexpr const char16_t* kProductPath =
    u"\\sdmmc\\Program Files\\Ostrel Software\\Lumavika\\Lumavika.exe";

// Waits 500 ms, starts the product (its own path as its command line) and
// tells the user when it is missing. Always 0.
int RunLauncher();

} // namespace launcher
