// The frame's images from the resources, and painting them as the frame's pieces. Every image
// exists at scale 1 and, drawn anew at twice the pixels, at scale 2 (NAME@2x.png).
#pragma once

#include <gtk/gtk.h>

#include "frame_geometry.h"

namespace qv::ui {

// Loaded once per process; null when the resource is missing, and then nothing is painted.
// The scale-1 image, for what takes a plain image (the window icons).
GdkPixbuf* frameImage(const char* name);

// The bitmap for a window of this scale (the scale-2 one from scale 2 up), with its device scale
// set so that it paints at its logical size, pixel for pixel on the window.
cairo_surface_t* frameBitmap(const char* name, int scale);

// Fills the rectangle with the image, starting at its top-left corner and repeated as needed.
void paintPiece(cairo_t* cr, cairo_surface_t* image, const Rect& where);

// The image at its own logical size with its top-left corner at (x, y).
void paintImage(cairo_t* cr, cairo_surface_t* image, int x, int y);

}  // namespace qv::ui
