// The installed-files check dialog: shown for a moment, it ends by itself
// with 3 as soon as it is first active; the caller decides what to report.
// Its Cancel button and close box do nothing.
#pragma once

#include "platform/ui/DialogBase.h"

class DlgCheckInstFiles : public platform::ui::DialogBase {
public:
  static constexpr int kTemplateId = 153;
  static constexpr int kIdHeading = 1112;
  static constexpr int kIdFirstLine = 1113;
  static constexpr int kIdSecondLine = 1114;
  static constexpr int kIdFirstBar = 1130;
  static constexpr int kIdSecondBar = 1134;
  static constexpr int kIdCancel = 1121;

  explicit DlgCheckInstFiles(QWidget* owner = nullptr);

protected:
  bool OnInitDialog() override;
  void OnFirstActivation() override;
  void OnCancel() override {}
  void OnClose() override {}
};
