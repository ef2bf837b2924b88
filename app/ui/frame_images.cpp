#include "frame_images.h"

#include <map>
#include <string>

#include "resource_address.h"

namespace qv::ui {

GdkPixbuf* frameImage(const char* name) {
  static std::map<std::string, GdkPixbuf*> loaded;
  auto [it, added] = loaded.try_emplace(name, nullptr);
  if (added) it->second = gdk_pixbuf_new_from_resource((std::string(kResourcePrefix) + name).c_str(), nullptr);
  return it->second;
}

void paintPiece(cairo_t* cr, GdkPixbuf* image, const Rect& where) {
  if (!image || where.width() <= 0 || where.height() <= 0) return;
  cairo_save(cr);
  gdk_cairo_set_source_pixbuf(cr, image, where.left, where.top);
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_REPEAT);
  cairo_rectangle(cr, where.left, where.top, where.width(), where.height());
  cairo_fill(cr);
  cairo_restore(cr);
}

void paintImage(cairo_t* cr, GdkPixbuf* image, int x, int y) {
  if (!image) return;
  paintPiece(cr, image, {x, y, x + gdk_pixbuf_get_width(image), y + gdk_pixbuf_get_height(image)});
}

}  // namespace qv::ui
