// The new-category dialog of the favourites page: a category name, a
// favourites file to import and an icon picture, each in its own field. It
// only collects the choices; ending with its back button (result 3) makes
// the page look for new categories on the target.
#pragma once

#include <cstdint>

#include "ostrellib/core/Astring.h"
#include "platform/ui/DialogBase.h"

class DlgNewFav : public platform::ui::DialogBase {
public:
  static constexpr int kTemplateId = 158;
  static constexpr int kIdCategoryLabel = 1145;
  static constexpr int kIdCategory = 1127;
  static constexpr int kIdFileLabel = 1146;
  static constexpr int kIdFile = 1013;
  static constexpr int kIdChooseFile = 23;
  static constexpr int kIdIconLabel = 1151;
  static constexpr int kIdIconFile = 1014;
  static constexpr int kIdChooseIcon = 24;
  static constexpr int kIdPicture = 1152;
  static constexpr int kIdProgress = 1150;
  static constexpr int kIdProgressText = 1149;
  static constexpr int kIdImport = 1148;
  static constexpr int kIdBack = 1147;
  static constexpr int kIdBanner = 1022;

  DlgNewFav(const Astring& folder, QWidget* parent);

  void OnChooseFile();
  void OnChooseIcon();
  const Astring& Folder() const { return folder_; }

protected:
  bool OnInitDialog() override;
  void OnCommand(int id) override;

private:
  Astring folder_;
  uint8_t flag_ = 0;
  uint32_t counter_ = 0;
};
