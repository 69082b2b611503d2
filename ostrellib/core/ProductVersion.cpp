#include "ostrellib/core/ProductVersion.h"

#include "ProductVersionDefs.h"

bool GetProductVersionFrom(const char* versionText, Astring& out) {
  if (versionText == nullptr || *versionText == '\0') {
    return false;
  }
  out = versionText;
  return true;
}

bool GetProductVersion(Astring& out) {
  return GetProductVersionFrom(LMV_PRODUCT_VERSION_TEXT, out);
}

const Astring* GetPlatformInfo() {
  // The update server knows the desktop installer by this name; it is part of
  // the request protocol, not a description of the host system.
  static Astring platformName;
  if (platformName.IsEmpty()) {
    platformName = "WIN32";
  }
  return &platformName;
}
