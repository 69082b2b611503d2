// Stand-ins for the drawing of marks, the position arrow, the sky and the
// favourites, for the map drawing's tests while those are not in the tree:
// they draw nothing. The build leaves this file out once they are.
#include "ostrellib/ui/A3Dengine.h"

namespace ostrellib::ui {

void A3Dengine::DrawPositionMark() {}
void A3Dengine::DrawSky(int32_t, const ScreenRect&) {}
void A3Dengine::DrawFavourites() {}
void A3Dengine::DrawMarks(const ScreenRect&) {}

}  // namespace ostrellib::ui
