// The display engine's presenter over a frame window of the user interface:
// frames go to the window as rows, the window's pointer events come back as
// the engine's pointer events. User-interface thread only; the window must
// outlive the presenter.
#pragma once

#include "ostrellib/graphic/Presenter.h"
#include "platform/ui/FrameWindow.h"

namespace lmv::display {

class FrameWindowPresenter final : public ostrellib::graphic::Presenter {
public:
  explicit FrameWindowPresenter(platform::ui::FrameWindow& window) : window_(window) {}

  void CopyFrame(const ostrellib::graphic::FrameRows& frame, int32_t x, int32_t y) override;
  void StretchFrame(const ostrellib::graphic::FrameRows& frame, uint32_t targetWidth, uint32_t targetHeight) override;
  bool NextPointerEvent(ostrellib::graphic::PointerEvent& out) override;
  void DiscardPointerEvents() override;

private:
  platform::ui::FrameWindow& window_;
};

} // namespace lmv::display
