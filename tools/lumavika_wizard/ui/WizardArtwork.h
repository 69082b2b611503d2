// The wizard's own images, compiled into the program (see res/).
#pragma once

inline constexpr const char* kArtBanner = ":/lmv/banner.png";
inline constexpr const char* kArtInstall = ":/lmv/page_install.png";
inline constexpr const char* kArtUninstall = ":/lmv/page_uninstall.png";
inline constexpr const char* kArtFavorites = ":/lmv/page_favorites.png";
inline constexpr const char* kArtTracks = ":/lmv/page_tracks.png";
inline constexpr const char* kArtWindowIcon = ":/lmv/wizard_icon.png";
