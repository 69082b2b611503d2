// The package grid's row images, compiled into the program (see res/).
#pragma once

inline constexpr const char* kArtGridHandheld = ":/lmv/grid_handheld.png";
inline constexpr const char* kArtGridHandheldLight = ":/lmv/grid_handheld_light.png";
