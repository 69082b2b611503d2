// A memory card's files, which the PC sees in a folder of its own.
#pragma once

#include "tools/lumavika_wizard/targets/TargetFiles.h"

class CardFiles : public TargetFiles {
public:
  Info Inspect(const Astring& path) override;
  bool CopyIn(const Astring& pcSource, const Astring& path, CopyProgressCallback progress, void* context) override;
  bool CopyOut(const Astring& path, const Astring& pcTarget) override;
  bool Rename(const Astring& from, const Astring& to) override;
  bool Delete(const Astring& path) override;
  uint32_t LastError() const override { return lastError_; }

private:
  bool Failed();

  uint32_t lastError_ = 0;
};
