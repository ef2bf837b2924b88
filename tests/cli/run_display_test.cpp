// What quorvane-cli test writes on a terminal: provider lines, the question after a failure,
// reading the answer, and a results document as JSON.
#include <gtest/gtest.h>

#include <unistd.h>

#include <sstream>

#include "catalogue/xml_document.h"
#include "engine/provider_worker.h"
#include "error_prompt.h"
#include "results_json.h"
#include "run_display.h"
#include "terminal_text.h"

namespace {

using namespace qv;
using namespace qv::cli;

TEST(ProgressLine, EachStageShowsItsProgressOrOutcome) {
  ProviderView view{"This computer", 1, {}};
  EXPECT_EQ(progressLine(view), "This computer                 latency -           bandwidth -         ports -");
  view.stages[0] = {100, engine::RES_OK};
  view.stages[1] = {45, 0};
  EXPECT_EQ(progressLine(view), "This computer                 latency ok          bandwidth 45%       ports -");
  view.stages[1] = {100, engine::RES_CANCELLED};
  view.stages[2] = {100, engine::RES_FAIL};
  view.name = std::string(40, 'x');
  EXPECT_EQ(progressLine(view), std::string(26, 'x') + "..  latency ok          bandwidth cancelled ports failed");
}

TEST(TerminalText, ControlCharactersAndBrokenBytesAreWrittenAsEscapes) {
  const struct {
    std::string text, shown;
  } cases[] = {
      {"Plain relay, Zürich 日本 😀", "Plain relay, Zürich 日本 😀"},
      {"two\nlines\ttab\rback", "two\\x0Alines\\x09tab\\x0Dback"},
      {"esc\x1b[31mred", "esc\\x1B[31mred"},
      {std::string("nul\0byte", 8), "nul\\x00byte"},
      {"del\x7f", "del\\x7F"},
      {"csi\xc2\x9b"
       "31m and nel\xc2\x85",
       "csi\\u009B31m and nel\\u0085"},
      {"broken \xff\xc3", "broken \\xFF\\xC3"},
      {"\xc2\xa0no-break space stays", "\xc2\xa0no-break space stays"},
  };
  for (const auto& c : cases) EXPECT_EQ(terminalText(c.text), c.shown) << c.text;
}

TEST(TerminalText, CutsByWholeCharacters) {
  std::string sun;
  for (int i = 0; i < 40; ++i) sun += "\xE6\x97\xA5";
  std::string cut;
  for (int i = 0; i < 26; ++i) cut += "\xE6\x97\xA5";
  EXPECT_EQ(cutText(sun, 28), cut + "..");
  EXPECT_EQ(textColumns(cutText(sun, 28)), 28u);
  EXPECT_EQ(cutText(sun.substr(0, 28 * 3), 28), sun.substr(0, 28 * 3)) << "28 characters fit";
  EXPECT_EQ(cutText("short", 28), "short");
  ProviderView view{sun, 1, {}};
  EXPECT_EQ(progressLine(view), cut + "..  latency -           bandwidth -         ports -");
  view.name = "forged\n1. line";
  EXPECT_EQ(progressLine(view).find('\n'), std::string::npos);
}

TEST(ErrorPrompt, QuestionWithNumberedSolutionsAndAnswers) {
  reports::ErrorCatalogue catalogue;
  catalogue.openText(
      "<root><helpnosol>none</helpnosol><helphassol>Press &lt;b&gt;Restart&lt;/b&gt; after trying:</helphassol>"
      "<solutionsprompt>What you can do:</solutionsprompt><error code=\"0\" short=\"Failed.\"><description>Why."
      "</description><solution short=\"Wait\">Then retry.</solution><solution short=\"Check\">Your cable.</solution>"
      "</error></root>");
  EXPECT_EQ(errorQuestion(catalogue.entryFor(42), catalogue),
            "Quorvane has encountered an error number 42:\n  Failed.\n  Why.\n  Press Restart after trying:\n"
            "  What you can do:\n    1. Wait: Then retry.\n    2. Check: Your cable.\n");
  const struct {
    const char* input;
    int answer;
  } cases[] = {{"r\n", engine::kAnswerRestart},
               {"skip\n", engine::kAnswerSkip},
               {"\n", engine::kAnswerContinue},
               {"what?\nc\n", engine::kAnswerContinue},
               {"", engine::kAnswerContinue}};
  for (const auto& c : cases) {
    std::istringstream in(c.input);
    std::ostringstream out;
    EXPECT_EQ(readAnswer(in, out), c.answer) << c.input;
  }
}

TEST(ErrorQuestion, AnAnswerFromADescriptorTakesOnlyItsLineAndAnInterruptEndsTheWait) {
  int input[2], interrupt[2];
  ASSERT_EQ(pipe(input), 0);
  ASSERT_EQ(pipe(interrupt), 0);
  const std::string typed = "what?\nr\nc\n";
  ASSERT_EQ(write(input[1], typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
  std::ostringstream out;
  EXPECT_EQ(readAnswerUnlessInterrupted(input[0], interrupt[0], out), engine::kAnswerRestart);
  EXPECT_EQ(readAnswerUnlessInterrupted(input[0], interrupt[0], out), engine::kAnswerContinue)
      << "the second answer was left for the second question";
  // Nothing typed, then an interrupt: no answer.
  ASSERT_EQ(write(interrupt[1], "x", 1), 1);
  EXPECT_EQ(readAnswerUnlessInterrupted(input[0], interrupt[0], out), std::nullopt);
  // The end of the input continues, as it does for a stream.
  close(input[1]);
  int quiet[2];
  ASSERT_EQ(pipe(quiet), 0);
  EXPECT_EQ(readAnswerUnlessInterrupted(input[0], quiet[0], out), engine::kAnswerContinue);
  for (int fd : {input[0], interrupt[0], interrupt[1], quiet[0], quiet[1]}) close(fd);
}

TEST(ResultsJson, AttributesAsStringsSinglesAsObjectsListsAsArrays) {
  auto document = xml::Document::loadText(
      "<root success=\"ok\" ipname=\"a &quot;b&quot;\"><ping send=\"4\"/><traceroute hop=\"1\"/>"
      "<traceroute hop=\"2\"/><port number=\"80\"/></root>");
  ASSERT_TRUE(document);
  EXPECT_EQ(resultsJson(document->root(), 7),
            "{\"success\":\"ok\",\"ipname\":\"a \\\"b\\\"\",\"guid\":7,\"ping\":{\"send\":\"4\"},"
            "\"traceroute\":[{\"hop\":\"1\"},{\"hop\":\"2\"}],\"port\":[{\"number\":\"80\"}],\"format\":[]}");
}

}  // namespace
