#include "launcher/LauncherVersionRecord.h"

#include "ProductVersionDefs.h"

namespace launcher {

// The launcher carries the product's version.
[[gnu::used]] extern const platform::wince::FixedFileVersion kLauncherFileVersion =
    platform::wince::MakeFixedFileVersion(LMV_PRODUCT_VERSION_MAJOR, LMV_PRODUCT_VERSION_MINOR,
                                          LMV_PRODUCT_VERSION_PATCH, LMV_PRODUCT_VERSION_TWEAK);

} // namespace launcher
