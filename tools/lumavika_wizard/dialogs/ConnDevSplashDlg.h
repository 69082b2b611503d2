// The small window shown while the wizard connects to the handheld and asks
// its agent for the storages: a caption-less, bordered pop-up with one text.
// Modeless: created, shown and taken down by the caller; it has no handlers
// (its button stays hidden and disabled). The wizard shows it, with another
// text, while it writes the package database back to the target, when no
// other window of it is on the screen.
#pragma once

#include <memory>

#include "platform/ui/DialogBase.h"

class ConnDevSplashDlg : public platform::ui::DialogBase {
public:
  static constexpr int kTemplateId = 144;
  static constexpr int kIdText = 1106;
  static constexpr int kIdButton = 1052;

  // textKey: the localisation key of its text.
  explicit ConnDevSplashDlg(const char* textKey = "SPLASH_CONNDEV_1");

protected:
  bool OnInitDialog() override;
  void OnCancel() override {}
  void OnOK() override {}
  void OnClose() override {}

private:
  const char* textKey_;
};

// The splash with that text, centred on the desktop, on top and painted at
// once, and the wait cursor, for its lifetime: the wizard's busy state while
// it blocks the user-interface thread with no other window of its own shown.
class BusySplash {
public:
  explicit BusySplash(const char* textKey);
  ~BusySplash();
  BusySplash(const BusySplash&) = delete;
  BusySplash& operator=(const BusySplash&) = delete;

private:
  std::unique_ptr<ConnDevSplashDlg> splash_;
};
