// Where the favourites page finds the categories on the target and where it
// keeps their copies on the PC, and which handheld file names may become PC
// paths.
#pragma once

#include "ostrellib/core/Astring.h"

// The target's "favorites" folder below the product folder: on the handheld
// "<storage>\<product folder>favorites\", on a card
// "<card root><product folder>favorites/". Decided by the target kind on
// every call.
Astring TargetFavoritesFolder();
// The PC folder the page copies the categories into, which is also the
// folder the favourites store reads (with a final '/').
Astring LocalFavoritesFolder();
// A file name read from the target names one file of one folder: not empty,
// no separator, not "." or "..".
bool IsPlainTargetFileName(const Astring& name);
