#include "frame_images.h"

#include <map>
#include <string>
#include <utility>

#include "resource_address.h"

namespace qv::ui {
namespace {

std::string scaledName(const std::string& name, int scale) {
  if (scale < 2) return name;
  const auto dot = name.rfind('.');
  return name.substr(0, dot) + "@2x" + name.substr(dot);
}

}  // namespace

GdkPixbuf* frameImage(const char* name) {
  static std::map<std::string, GdkPixbuf*> loaded;
  auto [it, added] = loaded.try_emplace(name, nullptr);
  if (added) it->second = gdk_pixbuf_new_from_resource((std::string(kResourcePrefix) + name).c_str(), nullptr);
  return it->second;
}

cairo_surface_t* frameBitmap(const char* name, int scale) {
  const int bitmapScale = scale >= 2 ? 2 : 1;
  static std::map<std::pair<std::string, int>, cairo_surface_t*> loaded;
  auto [it, added] = loaded.try_emplace({name, bitmapScale}, nullptr);
  if (!added) return it->second;
  const std::string path = std::string(kResourcePrefix) + scaledName(name, bitmapScale);
  if (GdkPixbuf* pixbuf = gdk_pixbuf_new_from_resource(path.c_str(), nullptr)) {
    it->second = gdk_cairo_surface_create_from_pixbuf(pixbuf, bitmapScale, nullptr);
    g_object_unref(pixbuf);
  }
  return it->second;
}

void paintPiece(cairo_t* cr, cairo_surface_t* image, const Rect& where) {
  if (!image || where.width() <= 0 || where.height() <= 0) return;
  cairo_save(cr);
  cairo_set_source_surface(cr, image, where.left, where.top);
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_REPEAT);
  cairo_rectangle(cr, where.left, where.top, where.width(), where.height());
  cairo_fill(cr);
  cairo_restore(cr);
}

void paintImage(cairo_t* cr, cairo_surface_t* image, int x, int y) {
  if (!image) return;
  double scaleX = 1, scaleY = 1;
  cairo_surface_get_device_scale(image, &scaleX, &scaleY);
  const int w = static_cast<int>(cairo_image_surface_get_width(image) / scaleX);
  const int h = static_cast<int>(cairo_image_surface_get_height(image) / scaleY);
  paintPiece(cr, image, {x, y, x + w, y + h});
}

}  // namespace qv::ui
