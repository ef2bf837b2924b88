// Draws every image of the program: the window frame pieces and icons (PNG) and the images that
// the pages and reports name (GIF). Run as `quorvane-images OUTPUT_FOLDER`; the build does so.
// Text is set in DejaVu Sans so that the images come out the same wherever they are made.
#include <cairo.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

#include "gif_writer.h"

namespace {

struct Rgb {
  double r, g, b;
};
constexpr Rgb hex(unsigned v) { return {((v >> 16) & 0xFF) / 255.0, ((v >> 8) & 0xFF) / 255.0, (v & 0xFF) / 255.0}; }

// The palette the pages share with the report stylesheet (#A5BCD9 behind everything).
constexpr Rgb kNavy = hex(0x1F3B63);
constexpr Rgb kBlue = hex(0x2F5D94);
constexpr Rgb kSky = hex(0xA5BCD9);
constexpr Rgb kMist = hex(0xDCE6F2);
constexpr Rgb kEdge = hex(0x4A6D99);
constexpr Rgb kEdgeDark = hex(0x2A4770);
constexpr Rgb kGreen = hex(0x3E9B4F);
constexpr Rgb kAmber = hex(0xE39B2D);
constexpr Rgb kGrey = hex(0x9AA5B1);

using Painter = std::function<void(cairo_t*, int, int)>;

std::string gOutput;
int gFailures = 0;

void colour(cairo_t* cr, Rgb c, double alpha = 1) { cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha); }

void verticalGradient(cairo_t* cr, double x, double y, double w, double h, Rgb top, Rgb bottom) {
  cairo_pattern_t* p = cairo_pattern_create_linear(0, y, 0, y + h);
  cairo_pattern_add_color_stop_rgb(p, 0, top.r, top.g, top.b);
  cairo_pattern_add_color_stop_rgb(p, 1, bottom.r, bottom.g, bottom.b);
  cairo_rectangle(cr, x, y, w, h);
  cairo_set_source(cr, p);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
}

void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
  cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

void text(cairo_t* cr, const std::string& s, const char* font, double x, double y, double w, double h, Rgb c,
          bool centred = true) {
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* desc = pango_font_description_from_string(font);
  pango_layout_set_font_description(layout, desc);
  pango_layout_set_text(layout, s.c_str(), -1);
  int tw, th;
  pango_layout_get_pixel_size(layout, &tw, &th);
  colour(cr, c);
  cairo_move_to(cr, centred ? x + std::round((w - tw) / 2) : x, y + std::round((h - th) / 2));
  pango_cairo_show_layout(cr, layout);
  pango_font_description_free(desc);
  g_object_unref(layout);
}

// Painters draw in the image's own (logical) pixels; at scale 2 every one of them is 2 x 2.
cairo_surface_t* draw(int w, int h, int scale, const Painter& paint) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w * scale, h * scale);
  cairo_t* cr = cairo_create(s);
  cairo_scale(cr, scale, scale);
  // Hinting follows the surface's options only, not the machine's settings.
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_set_font_options(cr, options);
  cairo_font_options_destroy(options);
  paint(cr, w, h);
  cairo_destroy(cr);
  return s;
}

// Each image is written twice: NAME.EXT for scale 1 and NAME@2x.EXT, drawn anew at twice the
// pixels, for screens of scale 2 and more.
std::string scaledName(const std::string& name, int scale) {
  if (scale == 1) return name;
  const auto dot = name.rfind('.');
  return name.substr(0, dot) + "@" + std::to_string(scale) + "x" + name.substr(dot);
}

void png(const std::string& name, int w, int h, const Painter& paint) {
  for (int scale : {1, 2}) {
    cairo_surface_t* s = draw(w, h, scale, paint);
    if (cairo_surface_write_to_png(s, (gOutput + "/" + scaledName(name, scale)).c_str()) != CAIRO_STATUS_SUCCESS)
      ++gFailures;
    cairo_surface_destroy(s);
  }
}

void gif(const std::string& name, int w, int h, const Painter& paint) {
  for (int scale : {1, 2}) {
    cairo_surface_t* s = draw(w, h, scale, paint);
    if (!qvimages::writeGif(s, gOutput + "/" + scaledName(name, scale))) ++gFailures;
    cairo_surface_destroy(s);
  }
}

// The mark: a dot sending three arcs, as a stream leaves its server.
void mark(cairo_t* cr, double cx, double cy, double size, Rgb dot, Rgb arcs) {
  colour(cr, dot);
  cairo_arc(cr, cx, cy, size * 0.13, 0, 2 * M_PI);
  cairo_fill(cr);
  colour(cr, arcs);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_width(cr, size * 0.09);
  for (int i = 1; i <= 3; ++i) {
    cairo_arc(cr, cx, cy, size * (0.13 + 0.12 * i), -M_PI / 4, M_PI / 4);
    cairo_stroke(cr);
  }
}

// Frame edges: a dark outer line, then the frame's blue, lighter towards the page.
void sideEdge(cairo_t* cr, int w, int h, bool left) {
  for (int i = 0; i < w; ++i) {
    const int fromOutside = left ? i : w - 1 - i;
    const double t = fromOutside / static_cast<double>(w - 1);
    Rgb c = fromOutside == 0 ? kEdgeDark
                             : Rgb{kEdge.r + (kSky.r - kEdge.r) * t * 0.6, kEdge.g + (kSky.g - kEdge.g) * t * 0.6,
                                   kEdge.b + (kSky.b - kEdge.b) * t * 0.6};
    colour(cr, c);
    cairo_rectangle(cr, i, 0, 1, h);
    cairo_fill(cr);
  }
}

void bottomEdge(cairo_t* cr, int w, int h) {
  for (int j = 0; j < h; ++j) {
    const int fromOutside = h - 1 - j;
    const double t = fromOutside / static_cast<double>(h - 1);
    Rgb c = fromOutside == 0 ? kEdgeDark
                             : Rgb{kEdge.r + (kSky.r - kEdge.r) * t * 0.6, kEdge.g + (kSky.g - kEdge.g) * t * 0.6,
                                   kEdge.b + (kSky.b - kEdge.b) * t * 0.6};
    colour(cr, c);
    cairo_rectangle(cr, 0, j, w, 1);
    cairo_fill(cr);
  }
}

enum class Look { Normal, Hot, Pressed };

// Title buttons: 17 by 15 normal; the hot and pressed images are one pixel larger, the extra
// row and column a shadow, so that they cover the normal image wherever they are painted.
void titleButton(cairo_t* cr, int, int, Look look, bool close, Rgb background) {
  colour(cr, background);
  cairo_paint(cr);
  const double w = 17, h = 15;
  if (look != Look::Normal) {
    colour(cr, hex(0x000000), 0.25);
    roundedRect(cr, 1, 1, w, h, 3);
    cairo_fill(cr);
  }
  const double off = look == Look::Pressed ? 1 : 0;
  Rgb face = look == Look::Hot       ? (close ? hex(0xC8453B) : hex(0x5A86BD))
             : look == Look::Pressed ? (close ? hex(0x9E2E27) : kNavy)
                                     : kBlue;
  roundedRect(cr, 0.5 + off, 0.5 + off, w - 1, h - 1, 3);
  colour(cr, face);
  cairo_fill_preserve(cr);
  colour(cr, hex(0xFFFFFF), 0.55);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  colour(cr, hex(0xFFFFFF));
  cairo_set_line_width(cr, 1.6);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  if (close) {
    cairo_move_to(cr, 5.5 + off, 4.5 + off);
    cairo_line_to(cr, 11.5 + off, 10.5 + off);
    cairo_move_to(cr, 11.5 + off, 4.5 + off);
    cairo_line_to(cr, 5.5 + off, 10.5 + off);
  } else {
    cairo_move_to(cr, 5 + off, 10.5 + off);
    cairo_line_to(cr, 12 + off, 10.5 + off);
  }
  cairo_stroke(cr);
}

void header(cairo_t* cr, int w, int h) {
  verticalGradient(cr, 0, 0, w, h, kBlue, kNavy);
  // A soft sweep of light across the header.
  cairo_pattern_t* glow = cairo_pattern_create_radial(150, -60, 10, 150, -60, 420);
  cairo_pattern_add_color_stop_rgba(glow, 0, 1, 1, 1, 0.22);
  cairo_pattern_add_color_stop_rgba(glow, 1, 1, 1, 1, 0);
  cairo_set_source(cr, glow);
  cairo_paint(cr);
  cairo_pattern_destroy(glow);
  colour(cr, kEdgeDark);
  cairo_rectangle(cr, 0, 0, w, 1);
  cairo_rectangle(cr, 0, 0, 1, h);
  cairo_rectangle(cr, w - 1, 0, 1, h);
  cairo_fill(cr);
  colour(cr, kSky);
  cairo_rectangle(cr, 0, h - 2, w, 2);
  cairo_fill(cr);
  mark(cr, 34, 33, 40, hex(0xFFFFFF), kSky);
  text(cr, "Quorvane", "DejaVu Sans Bold 22px", 64, 6, 300, 40, hex(0xFFFFFF), false);
  text(cr, "Can this connection receive your streams?", "DejaVu Sans 11px", 66, 36, 400, 20, kMist, false);
}

void caption(cairo_t* cr, int w, int h) {
  verticalGradient(cr, 0, 0, w, h, hex(0xF4F7FB), kMist);
  colour(cr, kEdgeDark);
  cairo_rectangle(cr, 0, 0, w, 1);
  cairo_fill(cr);
  colour(cr, kEdge);
  cairo_rectangle(cr, 0, h - 1, w, 1);
  cairo_fill(cr);
}

// A page button: rounded, with a label; disabled ones are grey.
void pageButton(cairo_t* cr, int w, int h, const std::string& label, Rgb top, Rgb bottom, Rgb ink) {
  colour(cr, kSky);
  cairo_paint(cr);
  roundedRect(cr, 0.5, 0.5, w - 1, h - 1, 4);
  cairo_save(cr);
  cairo_clip_preserve(cr);
  verticalGradient(cr, 0, 0, w, h, top, bottom);
  cairo_restore(cr);
  colour(cr, kEdgeDark, 0.8);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  text(cr, label, "DejaVu Sans Bold 11px", 0, 0, w, h, ink);
}

void button(const std::string& name, int w, int h, const std::string& label, bool enabled) {
  gif(name, w, h, [&](cairo_t* cr, int iw, int ih) {
    if (enabled) pageButton(cr, iw, ih, label, hex(0x4C7DB8), kBlue, hex(0xFFFFFF));
    else pageButton(cr, iw, ih, label, hex(0xE3E7EC), hex(0xC9CFD6), kGrey);
  });
}

// A page button's three looks: NAME.gif, NAME_over.gif under the pointer, NAME_press.gif pressed.
void buttonLooks(const std::string& base, int w, int h, const std::string& label) {
  gif(base + ".gif", w, h,
      [&](cairo_t* cr, int iw, int ih) { pageButton(cr, iw, ih, label, hex(0x4C7DB8), kBlue, hex(0xFFFFFF)); });
  gif(base + "_over.gif", w, h,
      [&](cairo_t* cr, int iw, int ih) { pageButton(cr, iw, ih, label, hex(0x6A98CF), hex(0x3F72AE), hex(0xFFFFFF)); });
  gif(base + "_press.gif", w, h, [&](cairo_t* cr, int iw, int ih) {
    pageButton(cr, iw, ih, "", kBlue, kNavy, hex(0xFFFFFF));
    cairo_translate(cr, 1, 1);
    text(cr, label, "DejaVu Sans Bold 11px", 0, 0, iw, ih, hex(0xFFFFFF));
  });
}

void editButton(const std::string& name, Rgb top, Rgb bottom, Rgb ink, double shift) {
  gif(name, 40, 18, [&](cairo_t* cr, int w, int h) {
    pageButton(cr, w, h, "", top, bottom, ink);
    cairo_translate(cr, shift, shift);
    text(cr, "Edit", "DejaVu Sans Bold 10px", 0, 0, w, h, ink);
  });
}

// The part selector: a round mark, filled for the active part.
void selector(const std::string& name, bool active) {
  gif(name, 16, 16, [&](cairo_t* cr, int, int) {
    colour(cr, kSky);
    cairo_paint(cr);
    cairo_arc(cr, 8, 8, 6.5, 0, 2 * M_PI);
    colour(cr, hex(0xFFFFFF));
    cairo_fill_preserve(cr);
    colour(cr, kEdgeDark);
    cairo_set_line_width(cr, 1.2);
    cairo_stroke(cr);
    if (active) {
      cairo_arc(cr, 8, 8, 3.5, 0, 2 * M_PI);
      colour(cr, kBlue);
      cairo_fill(cr);
    }
  });
}

void icon(int size) {
  png("icon_" + std::to_string(size) + ".png", size, size, [](cairo_t* cr, int w, int) {
    const double s = w;
    roundedRect(cr, s * 0.04, s * 0.04, s * 0.92, s * 0.92, s * 0.2);
    cairo_save(cr);
    cairo_clip_preserve(cr);
    verticalGradient(cr, 0, 0, s, s, hex(0x4C7DB8), kNavy);
    cairo_restore(cr);
    colour(cr, kEdgeDark);
    cairo_set_line_width(cr, std::max(1.0, s / 32));
    cairo_stroke(cr);
    mark(cr, s * 0.3, s * 0.5, s * 0.9, hex(0xFFFFFF), kSky);
  });
}

// A progress bar's piece: caps and body of one colour, lit from above.
void barPiece(const std::string& name, int w, Rgb light, Rgb dark) {
  gif(name, w, 10, [&](cairo_t* cr, int iw, int ih) { verticalGradient(cr, 0, 0, iw, ih, light, dark); });
}

// A row's background strip on the progress and results pages: the first row has a lit top
// edge, the last a closing bottom edge.
void rowStrip(const std::string& name, bool top, bool bottom) {
  gif(name, 4, 28, [&](cairo_t* cr, int w, int h) {
    verticalGradient(cr, 0, 0, w, h, hex(0xF7F9FC), hex(0xE9EFF7));
    colour(cr, hex(0xC9D5E5));
    cairo_rectangle(cr, 0, h - 1, w, 1);
    cairo_fill(cr);
    if (top) {
      colour(cr, hex(0xFFFFFF));
      cairo_rectangle(cr, 0, 0, w, 1);
      cairo_fill(cr);
    }
    if (bottom) {
      colour(cr, kEdge);
      cairo_rectangle(cr, 0, h - 1, w, 1);
      cairo_fill(cr);
    }
  });
}

// The error dialog's answers: normal, under the pointer, and pressed.
void answerButton(const std::string& name, const std::string& label) {
  button(name + ".gif", 110, 26, label, true);
  gif(name + "_over.gif", 110, 26,
      [&](cairo_t* cr, int w, int h) { pageButton(cr, w, h, label, hex(0x6A98CF), hex(0x3F72AE), hex(0xFFFFFF)); });
  gif(name + "_press.gif", 110, 26, [&](cairo_t* cr, int w, int h) {
    pageButton(cr, w, h, "", kBlue, kNavy, hex(0xFFFFFF));
    cairo_translate(cr, 1, 1);
    text(cr, label, "DejaVu Sans Bold 11px", 0, 0, w, h, hex(0xFFFFFF));
  });
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: quorvane-images OUTPUT_FOLDER\n");
    return 2;
  }
  gOutput = argv[1];

  // Window frames.
  png("frame_left.png", 6, 45, [](cairo_t* cr, int w, int h) { sideEdge(cr, w, h, true); });
  png("frame_right.png", 6, 45, [](cairo_t* cr, int w, int h) { sideEdge(cr, w, h, false); });
  png("frame_bottom.png", 28, 4, [](cairo_t* cr, int w, int h) { bottomEdge(cr, w, h); });
  for (bool left : {true, false}) {
    png(left ? "frame_bottom_left.png" : "frame_bottom_right.png", 6, 4, [left](cairo_t* cr, int w, int h) {
      sideEdge(cr, w, h, left);
      cairo_save(cr);
      cairo_rectangle(cr, left ? 1 : 0, 0, w - 1, h);
      cairo_clip(cr);
      bottomEdge(cr, w, h);
      cairo_restore(cr);
    });
  }
  png("caption.png", 762, 29, caption);
  png("header.png", 762, 66, header);
  const Rgb captionBack = hex(0xE8EEF6);
  png("close.png", 17, 15, [&](cairo_t* cr, int w, int h) { titleButton(cr, w, h, Look::Normal, true, captionBack); });
  png("close_hot.png", 18, 16, [&](cairo_t* cr, int w, int h) { titleButton(cr, w, h, Look::Hot, true, captionBack); });
  png("close_pressed.png", 18, 16,
      [&](cairo_t* cr, int w, int h) { titleButton(cr, w, h, Look::Pressed, true, captionBack); });
  const Rgb headerBack = hex(0x2C5890);
  png("main_close.png", 17, 15,
      [&](cairo_t* cr, int w, int h) { titleButton(cr, w, h, Look::Normal, true, headerBack); });
  png("main_close_hot.png", 18, 16,
      [&](cairo_t* cr, int w, int h) { titleButton(cr, w, h, Look::Hot, true, headerBack); });
  png("main_close_pressed.png", 18, 16,
      [&](cairo_t* cr, int w, int h) { titleButton(cr, w, h, Look::Pressed, true, headerBack); });
  png("minimize.png", 17, 15,
      [&](cairo_t* cr, int w, int h) { titleButton(cr, w, h, Look::Normal, false, headerBack); });
  png("minimize_hot.png", 18, 16,
      [&](cairo_t* cr, int w, int h) { titleButton(cr, w, h, Look::Hot, false, headerBack); });
  png("minimize_pressed.png", 18, 16,
      [&](cairo_t* cr, int w, int h) { titleButton(cr, w, h, Look::Pressed, false, headerBack); });
  for (int size : {16, 32, 48, 128}) icon(size);

  // Page and report images.
  gif("bg_blue.gif", 64, 64, [](cairo_t* cr, int w, int h) {
    colour(cr, kSky);
    cairo_paint(cr);
    // A faint diagonal weave, light enough to read text on.
    colour(cr, hex(0xFFFFFF), 0.08);
    for (int i = -h; i < w; i += 8) {
      cairo_move_to(cr, i, 0);
      cairo_line_to(cr, i + h, h);
    }
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
  });
  gif("bg_table_c.gif", 8, 8, [](cairo_t* cr, int, int) {
    colour(cr, hex(0xF4F7FB));
    cairo_paint(cr);
  });
  gif("bg_table_l.gif", 2, 8, [](cairo_t* cr, int, int) {
    colour(cr, kEdge);
    cairo_rectangle(cr, 0, 0, 1, 8);
    cairo_fill(cr);
    colour(cr, hex(0xFFFFFF));
    cairo_rectangle(cr, 1, 0, 1, 8);
    cairo_fill(cr);
  });
  gif("bg_table_r.gif", 2, 8, [](cairo_t* cr, int, int) {
    colour(cr, hex(0xFFFFFF));
    cairo_rectangle(cr, 0, 0, 1, 8);
    cairo_fill(cr);
    colour(cr, kEdge);
    cairo_rectangle(cr, 1, 0, 1, 8);
    cairo_fill(cr);
  });
  gif("spacer.gif", 1, 1, [](cairo_t*, int, int) {});
  button("btn_start.gif", 110, 26, "Start test", true);
  button("btn_start_disabled.gif", 110, 26, "Start test", false);
  button("btn_openrep.gif", 110, 26, "Open report", true);
  button("btn_openrep_disabled.gif", 110, 26, "Open report", false);
  buttonLooks("btn_add", 110, 22, "Add provider");
  button("btn_add_disabled.gif", 110, 22, "Add provider", false);
  editButton("btn_edit.gif", hex(0x4C7DB8), kBlue, hex(0xFFFFFF), 0);
  editButton("btn_edit_over.gif", hex(0x6A98CF), hex(0x3F72AE), hex(0xFFFFFF), 0);
  editButton("btn_edit_press.gif", kBlue, kNavy, hex(0xFFFFFF), 1);
  editButton("btn_edit_disabled.gif", hex(0xE3E7EC), hex(0xC9CFD6), kGrey, 0);
  buttonLooks("dlg_add", 70, 22, "Add");
  buttonLooks("dlg_update", 70, 22, "Update");
  buttonLooks("dlg_delete", 70, 22, "Delete");
  buttonLooks("dlg_cancel", 70, 22, "Cancel");
  selector("btn_a.gif", true);
  selector("btn_n.gif", false);
  gif("ftpprog.gif", 1, 10, [](cairo_t* cr, int w, int h) { verticalGradient(cr, 0, 0, w, h, hex(0x6A98CF), kBlue); });
  // linebr.gif and linebr_green.gif, the progress bar's right caps, are drawn with the bars below.

  // The progress and results pages, and the error dialog.
  const struct {
    const char* suffix;
    Rgb light, dark;
  } bars[] = {{"", hex(0xD5DBE3), kGrey},
              {"_orange", hex(0xF0C27A), kAmber},
              {"_red", hex(0xF08A80), hex(0xC8453B)},
              {"_green", hex(0x7CCB88), kGreen},
              {"_yellow", hex(0xF4E17A), hex(0xD4B42A)}};
  for (const auto& bar : bars) {
    barPiece(std::string("linebl") + bar.suffix + ".gif", 2, bar.light, bar.dark);
    barPiece(std::string("linegc") + bar.suffix + ".gif", 1, bar.light, bar.dark);
    barPiece(std::string("linebr") + bar.suffix + ".gif", 4, bar.light, bar.dark);
  }
  rowStrip("bg_h.gif", true, false);
  rowStrip("bg_i.gif", false, false);
  rowStrip("bg_f.gif", false, true);
  button("btn_cancel.gif", 56, 20, "Cancel", true);
  button("btn_cancel_dis.gif", 56, 20, "Cancel", false);
  button("btn_cancelall.gif", 110, 26, "Cancel all", true);
  button("btn_cancelall_disabled.gif", 110, 26, "Cancel all", false);
  button("btn_testpar.gif", 130, 26, "Test parameters", true);
  button("btn_testpar_disabled.gif", 130, 26, "Test parameters", false);
  button("btn_viewresults.gif", 110, 26, "View results", true);
  button("btn_viewresults_disabled.gif", 110, 26, "View results", false);
  button("btn_viewrep.gif", 110, 26, "View reports", true);
  button("btn_saverep.gif", 110, 26, "Save reports", true);
  button("btn_details.gif", 56, 20, "Details", true);
  answerButton("btn_restart", "Restart");
  answerButton("btn_skipprov", "Skip provider");
  answerButton("btn_continue", "Continue");

  if (gFailures) std::fprintf(stderr, "quorvane-images: %d files could not be written to %s\n", gFailures, argv[1]);
  return gFailures ? 1 : 0;
}
