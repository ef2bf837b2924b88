// GIF files from cairo images: up to 255 colours by median cut, one more index for
// transparency, LZW-compressed. The same image always gives the same bytes.
#pragma once

#include <cairo.h>

#include <string>

namespace qvimages {

// Pixels less than half opaque become transparent. False when the file cannot be written.
bool writeGif(cairo_surface_t* image, const std::string& path);

}  // namespace qvimages
