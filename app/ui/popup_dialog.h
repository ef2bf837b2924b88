// The small dialogs' frame: a caption bar with the window's title in Verdana and a close button.
#pragma once

#include "html_dialog.h"

namespace qv::ui {

class PopupDialog : public HtmlDialog {
 public:
  using HtmlDialog::HtmlDialog;

  // Whether the last painting had to cut the title to fit.
  bool titleWasCut() const { return titleCut_; }

 protected:
  void initDialog() override;
  std::optional<Rect> closeButtonRect() const override { return popupCloseButton(width()); }
  FrameMetrics frameMetrics() const override { return kPopupMetrics; }
  void paintFrame(cairo_t* cr) override;
  // The window's icons, the program's icon at 16 and 32 pixels.
  void setProgramIcons();

 private:
  void paintTitle(cairo_t* cr, const Rect& strip);
  bool titleCut_ = false;
};

}  // namespace qv::ui
