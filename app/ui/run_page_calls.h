// The script calls that show a test run on the progress and results pages, and the error
// dialog's page: plain text, built from the run's notifications, results rows and catalogue
// entries.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/results_rows.h"
#include "qv/platform/types.h"
#include "reports/error_catalogue.h"

namespace qv::ui {

// The progress page's call for a run's notification; empty for a message that is not one of
// them. WM_TEST_STATUS carries its text (UTF-8) as the second parameter.
std::optional<std::string> progressPageCall(std::uint32_t id, WParam first, LParam second);

// address: a further address of a host, shown under its name; empty for any other row.
std::string insertProgressCall(const std::string& name, std::int32_t guid, bool lastRow,
                               const std::string& address = {});
std::string enableCancelCall(std::int32_t guid, bool enabled);
std::string enableTestParamsCall(bool enabled);
std::string enableViewResultsCall(bool enabled);

std::string addResultsRowCall(const engine::ResultsRow& row, const std::string& address = {});

// AddSolutions(code, short, description, help[, prompt, title, ...]); for the error dialog.
std::string addSolutionsCall(std::int32_t code, const reports::ErrorEntry& entry,
                             const reports::ErrorCatalogue& catalogue);
// What an error question is about, for its page (the page behind it is hidden): the provider
// and its address (or host name, before it resolved), and for a bandwidth below the
// requirement (26) the measured and the required bandwidth. One line each.
std::string errorSubject(std::int32_t code, const std::string& provider, const std::string& address,
                         std::int32_t measured, std::int32_t required);
// SetErrorSubject(text): the subject's lines above the error's texts.
std::string setErrorSubjectCall(const std::string& subject);

// SetSolutionDetails(detail) for solution n (from 1); empty when there is no such solution.
std::optional<std::string> solutionDetailsCall(const reports::ErrorEntry& entry, std::int32_t n);

}  // namespace qv::ui
