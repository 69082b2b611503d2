// An image of the display engine, loaded from the engine's own image format.
// The engine's image code implements the decoding.
#pragma once

#include "ostrellib/graphic/interfaces/ImageLoader.h"

class Image : public ImageLoader {};
