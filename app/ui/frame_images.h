// The frame's images from the resources, and painting them as the frame's pieces.
#pragma once

#include <gtk/gtk.h>

#include "frame_geometry.h"

namespace qv::ui {

// Loaded once per process; null when the resource is missing, and then nothing is painted.
GdkPixbuf* frameImage(const char* name);

// Fills the rectangle with the image, starting at its top-left corner and repeated as needed.
void paintPiece(cairo_t* cr, GdkPixbuf* image, const Rect& where);

// The image at its own size with its top-left corner at (x, y).
void paintImage(cairo_t* cr, GdkPixbuf* image, int x, int y);

}  // namespace qv::ui
