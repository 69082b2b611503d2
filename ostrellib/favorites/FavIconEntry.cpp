/*
 * Builds icon entries whose ident is the CRC-32 of the image name, so equal image names give equal
 * idents in either constructor.
 */
#include "ostrellib/favorites/FavIconEntry.h"

#include "ostrellib/core/Crc32OfString.h"

namespace ostrellib::favorites {

FavIconEntry::FavIconEntry(const Astring& name)
    : name(name), imageName(name), source(kIconSourceCategory), ident(Crc32OfString(name.c_str())) {}

FavIconEntry::FavIconEntry(const Astring& name, const Astring& imageName)
    : name(name), imageName(imageName), source(0), ident(Crc32OfString(imageName.c_str())) {}

} // namespace ostrellib::favorites
