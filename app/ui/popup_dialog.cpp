#include "popup_dialog.h"

#include <pango/pangocairo.h>

#include <algorithm>

#include "frame_images.h"

namespace qv::ui {
namespace {

cairo_surface_t* closeImage(ButtonLook look, int scale) {
  switch (look) {
    case ButtonLook::Hot: return frameBitmap("close_hot.png", scale);
    case ButtonLook::Pressed: return frameBitmap("close_pressed.png", scale);
    case ButtonLook::Normal: break;
  }
  return frameBitmap("close.png", scale);
}

}  // namespace

void PopupDialog::initDialog() {
  buttons_ = FrameButtons(true, false);
  HtmlDialog::initDialog();
}

void PopupDialog::setProgramIcons() {
  GList* icons = nullptr;
  icons = g_list_append(icons, frameImage("icon_16.png"));
  icons = g_list_append(icons, frameImage("icon_32.png"));
  gtk_window_set_icon_list(window(), icons);
  g_list_free(icons);
}

void PopupDialog::paintFrame(cairo_t* cr) {
  paintEdges(cr);
  const FrameMetrics m = frameMetrics();
  const int w = width();
  paintPiece(cr, frameBitmap("frame_left.png", scale()), {0, 0, m.left, m.top});
  paintPiece(cr, frameBitmap("frame_right.png", scale()), {w - m.right, 0, w, m.top});
  // The caption strip, with its button and title, drawn as one piece.
  const Rect strip{m.left, 0, w - m.right, m.top};
  cairo_save(cr);
  cairo_rectangle(cr, strip.left, strip.top, strip.width(), strip.height());
  cairo_clip(cr);
  paintPiece(cr, frameBitmap("caption.png", scale()), strip);
  const Rect close = popupCloseButton(w);
  paintImage(cr, closeImage(buttons_.closeLook(), scale()), close.left, close.top);
  paintTitle(cr, strip);
  cairo_restore(cr);
}

void PopupDialog::paintTitle(cairo_t* cr, const Rect& strip) {
  const Rect area = popupTitleArea(width());
  PangoLayout* layout = pango_cairo_create_layout(cr);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  pango_cairo_context_set_font_options(pango_layout_get_context(layout), options);
  pango_layout_context_changed(layout);
  cairo_font_options_destroy(options);
  // Verdana where it is installed; the font machinery picks the nearest face otherwise.
  PangoFontDescription* font = pango_font_description_from_string("Verdana Bold Italic");
  pango_font_description_set_absolute_size(font, 13 * PANGO_SCALE);
  pango_layout_set_font_description(layout, font);
  pango_layout_set_text(layout, title().c_str(), -1);
  pango_layout_set_single_paragraph_mode(layout, TRUE);
  pango_layout_set_width(layout, std::max(0, area.width()) * PANGO_SCALE);
  pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
  int textWidth = 0, textHeight = 0;
  pango_layout_get_pixel_size(layout, &textWidth, &textHeight);
  cairo_set_source_rgb(cr, 105 / 255.0, 105 / 255.0, 105 / 255.0);
  cairo_move_to(cr, strip.left + area.left, strip.top + (strip.height() - textHeight) / 2);
  pango_cairo_show_layout(cr, layout);
  titleCut_ = pango_layout_is_ellipsized(layout);
  pango_font_description_free(font);
  g_object_unref(layout);
}

}  // namespace qv::ui
