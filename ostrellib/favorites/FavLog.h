// The favourites' log modules: "FavCat" for the category databases,
// "Favorites" for the store.
#pragma once

#include "ostrellib/debug/Log.h"

LMV_DECLARE_LOG_MODULE(g_logFavCat);
LMV_DECLARE_LOG_MODULE(g_logFavorites);
