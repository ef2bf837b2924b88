// The program's dialog templates (size and caption) and its pages, by number.
#pragma once

#include <optional>
#include <string>

namespace qv::ui {

inline constexpr int kMainTemplate = 102;
inline constexpr int kEditProviderTemplate = 108;
inline constexpr int kAddProviderTemplate = 133;
inline constexpr int kReportViewTemplate = 134;
inline constexpr int kErrorTemplate = 135;

inline constexpr int kAddProviderPage = 103;
inline constexpr int kMainPage = 104;
inline constexpr int kProgressPage = 105;
inline constexpr int kResultsPage = 106;
inline constexpr int kEditProviderPage = 109;
inline constexpr int kBlankPage = 110;
inline constexpr int kErrorPage = 508;
// Not a page of its own: the providers table that the main page's script installs.
inline constexpr int kProvidersTableFragment = 502;

struct DialogTemplate {
  int width = 0;
  int height = 0;
  std::string caption;
};

std::optional<DialogTemplate> dialogTemplate(int id);

// The page's file name in the resources; empty for a number that names no page.
std::string pageName(int id);

}  // namespace qv::ui
