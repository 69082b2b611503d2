// A handheld's files over the Remote API connection that the factory made
// (and shares with every file task it makes).
#pragma once

#include <memory>

#include "tools/lumavika_wizard/device/RapiConnector.h"
#include "tools/lumavika_wizard/targets/TargetFiles.h"

class HandheldFiles : public TargetFiles {
public:
  // A null or unconnected connector makes every call fail ("not connected").
  explicit HandheldFiles(std::shared_ptr<RapiConnector> connector);

  Info Inspect(const Astring& path) override;
  bool CopyIn(const Astring& pcSource, const Astring& path, CopyProgressCallback progress, void* context) override;
  bool CopyOut(const Astring& path, const Astring& pcTarget) override;
  bool Rename(const Astring& from, const Astring& to) override;
  bool Delete(const Astring& path) override;
  uint32_t LastError() const override { return lastError_; }

private:
  bool Connected();
  bool Failed();

  std::shared_ptr<RapiConnector> connector_;
  uint32_t lastError_ = 0;
};
