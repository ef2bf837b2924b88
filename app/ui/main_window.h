// The program's main window: the main page (and, later in a run, the progress and results
// pages) under a header with a close and a minimize button.
#pragma once

#include <filesystem>

#include "html_dialog.h"
#include "qv/platform/thread.h"

namespace qv::ui {

enum PageState { PageNone = 0, PageUpdating = 1, PageMain = 2, PageTesting = 3, PageResults = 4 };

class MainWindow : public HtmlDialog {
 public:
  // catalogueFile: where the catalogue is saved when the window closes.
  explicit MainWindow(std::filesystem::path catalogueFile);
  ~MainWindow() override;

  PageState pageState() const { return pageState_; }

 protected:
  void initDialog() override;
  void showWhenReady() override {}  // the main page shows the window itself when it has loaded
  void OnPageCommand(const std::string& name, const std::vector<std::string>& arguments) override;
  bool callExternal(const std::string& name, const std::vector<ScriptValue>& arguments) override;
  LResult windowProc(std::uint32_t id, WParam wParam, LParam lParam) override;
  std::optional<Rect> closeButtonRect() const override { return mainCloseButton(width()); }
  std::optional<Rect> minimizeButtonRect() const override { return mainMinimizeButton(width()); }
  FrameMetrics frameMetrics() const override { return kMainMetrics; }
  void paintFrame(cairo_t* cr) override;
  void onEnterKey() override;
  void onClose() override;
  void onDestroy() override;

 private:
  void OnMainPageLoad();
  // Fills the main page's providers panel from the catalogue: the providers panel's work.
  void buildProvidersPanel();

  bool firstLoad_ = true;
  PageState pageState_ = PageNone;
  std::filesystem::path catalogueFile_;
  CreatedThread updateThread_;  // its identifier is cleared when the update's result arrives
  bool closing_ = false;
};

}  // namespace qv::ui
