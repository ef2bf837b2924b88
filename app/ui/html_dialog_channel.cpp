// Script, page to program and back. Commands and external calls arrive through one ordered
// channel, and each waits for the one before it to be handled.
#include <algorithm>

#include "html_dialog.h"
#include "message_dialog.h"
#include "resource_address.h"
#include "test_hooks.h"

namespace qv::ui {
namespace {

std::string jsString(JSCValue* value) {
  char* text = jsc_value_to_string(value);
  std::string result = text ? text : "";
  g_free(text);
  return result;
}

JSCValue* element(JSCValue* array, unsigned index) { return jsc_value_object_get_property_at_index(array, index); }

unsigned arrayLength(JSCValue* array) {
  JSCValue* length = jsc_value_object_get_property(array, "length");
  const auto n = static_cast<unsigned>(std::max(0, jsc_value_to_int32(length)));
  g_object_unref(length);
  return n;
}

std::string describe(const std::vector<ScriptValue>& arguments) {
  std::string text;
  for (const auto& a : arguments) {
    text += ' ';
    if (a.kind == ScriptValue::Kind::Text) text += "text:" + a.text;
    else if (a.kind == ScriptValue::Kind::Int32) text += "int:" + std::to_string(a.number);
    else text += "other";
  }
  return text;
}

}  // namespace

void HtmlDialog::runScript(const std::string& script) {
  if (!view_ || !webkit_web_view_get_uri(view_)) return;
  webkit_web_view_evaluate_javascript(view_, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

void HtmlDialog::runScript(const std::string& script, std::function<void()> done) {
  if (!view_ || !webkit_web_view_get_uri(view_)) {
    done();
    return;
  }
  struct Pending {
    HtmlDialog* dialog;
    std::function<void()> done;
  };
  webkit_web_view_evaluate_javascript(
      view_, script.c_str(), -1, nullptr, nullptr, cancellable_,
      [](GObject* view, GAsyncResult* result, gpointer data) {
        auto* pending = static_cast<Pending*>(data);
        GError* error = nullptr;
        if (JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error))
          g_object_unref(value);
        const bool cancelled = error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
        g_clear_error(&error);
        // The page's messages from this script arrived before this answer: run `done` after them.
        if (!cancelled) pending->dialog->receive(AfterScript{std::move(pending->done)});
        delete pending;
      },
      new Pending{this, std::move(done)});
}

void HtmlDialog::onScriptMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
  auto* self = static_cast<HtmlDialog*>(data);
  // Only the program's own pages may talk to it.
  const char* address = self->view_ ? webkit_web_view_get_uri(self->view_) : nullptr;
  if (!address || !isOwnAddress(address)) return;
  JSCValue* message = webkit_javascript_result_get_js_value(result);
  if (!jsc_value_is_array(message) || arrayLength(message) < 2) return;
  JSCValue* kind = element(message, 0);
  JSCValue* first = element(message, 1);
  const std::string kindText = jsc_value_is_string(kind) ? jsString(kind) : std::string();
  if (kindText == "command" && jsc_value_is_string(first)) {
    if (auto command = parseCommandAddress(jsString(first))) self->receive(std::move(*command));
  } else if (kindText == "call" && jsc_value_is_string(first) && arrayLength(message) >= 3) {
    JSCValue* list = element(message, 2);
    if (jsc_value_is_array(list)) {
      ExternalCall call{jsString(first), {}};
      const unsigned n = arrayLength(list);
      for (unsigned i = 0; i < n; ++i) {
        JSCValue* a = element(list, i);
        if (jsc_value_is_string(a)) call.arguments.push_back(ScriptValue::ofText(jsString(a)));
        else if (jsc_value_is_number(a)) call.arguments.push_back(ScriptValue::ofNumber(jsc_value_to_double(a)));
        else call.arguments.push_back(ScriptValue::other());
        g_object_unref(a);
      }
      self->receive(std::move(call));
    }
    g_object_unref(list);
  }
  g_object_unref(kind);
  g_object_unref(first);
}

// Every page message waits for the one before it to be handled, even when that handler runs a
// loop of its own (a message box): the page sees its calls handled in the order it made them.
void HtmlDialog::receive(PageMessage message) {
  if (!running_ || ended_) return;
  pageMessages_.push_back(std::move(message));
  if (handlingPageMessage_) return;
  handlingPageMessage_ = true;
  while (!pageMessages_.empty() && running_ && !ended_) {
    PageMessage next = std::move(pageMessages_.front());
    pageMessages_.pop_front();
    const std::size_t waiting = pageMessages_.size();
    const unsigned modalRunsBefore = modalRuns();
    handle(next);
    // A repeat that reached the page before the window this message opened could take the
    // input (the second click of a double click on a loaded machine) came in while that window
    // was up: it is not a new request.
    if (modalRuns() != modalRunsBefore) dropRepeats(next, waiting);
  }
  handlingPageMessage_ = false;
}

void HtmlDialog::dropRepeats(const PageMessage& message, std::size_t from) {
  if (std::holds_alternative<AfterScript>(message)) return;
  const auto same = [&](const PageMessage& other) {
    if (auto* command = std::get_if<PageCommand>(&message)) {
      auto* o = std::get_if<PageCommand>(&other);
      return o && *o == *command;
    }
    auto* o = std::get_if<ExternalCall>(&other);
    return o && *o == std::get<ExternalCall>(message);
  };
  from = std::min(from, pageMessages_.size());
  const auto first = pageMessages_.begin() + static_cast<std::ptrdiff_t>(from);
  const auto kept = std::remove_if(first, pageMessages_.end(), [&](const PageMessage& m) {
    if (!same(m)) return false;
    testJournal("repeat dropped");
    return true;
  });
  pageMessages_.erase(kept, pageMessages_.end());
}

void HtmlDialog::handle(PageMessage& message) {
  if (auto* command = std::get_if<PageCommand>(&message)) {
    std::string line = "command " + command->name;
    for (const auto& a : command->arguments) line += " [" + a + "]";
    testJournal(line);
    OnPageCommand(command->name, command->arguments);
  } else if (auto* call = std::get_if<ExternalCall>(&message)) {
    testJournal("call " + call->name + describe(call->arguments));
    callExternal(call->name, call->arguments);
  } else if (auto* after = std::get_if<AfterScript>(&message)) {
    after->done();
  }
}

bool HtmlDialog::callExternal(const std::string& name, const std::vector<ScriptValue>& arguments) {
  if (name == "CustomMsgBox") {
    CustomMsgBox(arguments);
    return true;
  }
  return false;
}

void HtmlDialog::CustomMsgBox(const std::vector<ScriptValue>& arguments) {
  if (arguments.size() < 2 || arguments[0].kind != ScriptValue::Kind::Text ||
      arguments[1].kind != ScriptValue::Kind::Int32)
    return;
  showMessageDialog(window_, arguments[0].text, static_cast<std::uint32_t>(arguments[1].number));
}

}  // namespace qv::ui
