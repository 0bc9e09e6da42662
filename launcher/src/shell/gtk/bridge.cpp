/*
 * Carries calls from the page's injected script to the shell and answers them, and pushes events
 * back to the page. install_bridge connects the message signal, registers the reply-capable
 * handler, and injects the script with a per-process random token. on_message checks the token,
 * that the view still shows the app's page, and the JSON arguments. It then hands the call to
 * run_operation, which dispatches to program commands, the language call, or granted window and
 * process operations. Every call is answered once through a shared PageReply on the main thread;
 * deliver_event sends events by evaluating a call to the page's event function.
 */
#include "shell/gtk/bridge.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "core/answer_line.h"
#include "shell/gtk/bridge_script.h"
#include "shell/gtk/drag.h"
#include "shell/gtk/main_queue.h"
#include "shell/gtk/scheme.h"

namespace qv::shell {
namespace {

// The page's pending promise. Replied to once, on the main thread; the
// WebKit object is released on the main thread too, whichever thread drops
// the last copy of the callback.
class PageReply {
 public:
  // Takes its own references on the reply and the context; the destructor gives them back.
  PageReply(WebKitScriptMessageReply* reply, JSCContext* context)
      : reply_(webkit_script_message_reply_ref(reply)), context_(JSC_CONTEXT(g_object_ref(context))) {}
  PageReply(const PageReply&) = delete;
  PageReply& operator=(const PageReply&) = delete;
  ~PageReply() {
    // Copied into locals so the posted work touches no member of an object already destroyed.
    WebKitScriptMessageReply* reply = reply_;
    JSCContext* context = context_;
    post_to_main([reply, context] {
      webkit_script_message_reply_unref(reply);
      g_object_unref(context);
    });
  }

  void send(const Result<ordered_json>& answer) {
    // Only the first answer reaches the page; any later send, from any path, is dropped.
    if (std::exchange(sent_, true)) return;
    ordered_json body;
    // Success and failure alike become one JSON body, returned to the page as a single string.
    put_answer(body, answer);
    const std::string text = to_text(body);
    JSCValue* value = jsc_value_new_string(context_, text.c_str());
    webkit_script_message_reply_return_value(reply_, value);
    g_object_unref(value);
  }

 private:
  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
  bool sent_ = false;
};

using Replier = std::shared_ptr<PageReply>;

struct Message {
  std::string token;
  std::string op;
  std::string name;
  std::string args_text;
};

// Nothing for a missing or non-string property; other value kinds are not converted.
std::optional<std::string> string_property(JSCValue* object, const char* key) {
  JSCValue* v = jsc_value_object_get_property(object, key);
  std::optional<std::string> out;
  if (v != nullptr && jsc_value_is_string(v)) {
    char* text = jsc_value_to_string(v);
    out = text;
    g_free(text);
  }
  // The property lookup returns a reference of its own, released whether or not it was a string.
  if (v != nullptr) g_object_unref(v);
  return out;
}

std::optional<Message> read_message(JSCValue* value) {
  if (!jsc_value_is_object(value)) return std::nullopt;
  auto token = string_property(value, "token");
  auto op = string_property(value, "op");
  auto name = string_property(value, "name");
  auto args = string_property(value, "args");
  // All four must be strings; `args` is JSON text, parsed only after the sender is checked.
  if (!token || !op || !name || !args) return std::nullopt;
  return Message{std::move(*token), std::move(*op), std::move(*name), std::move(*args)};
}

std::string& bridge_token() {
  // Made on the first call from a random UUID; only the injected script learns it.
  static std::string* token = [] {
    char* uuid = g_uuid_string_random();
    auto* t = new std::string(uuid);
    g_free(uuid);
    return t;
  }();
  return *token;
}

Failure refused(std::string_view op) { return fail(std::string(op) + " is not allowed"); }

ordered_json boolean(bool b) { return ordered_json(b); }

// A language tag as the page's document carries it ("th", "en", "en-GB").
bool is_language_tag(const std::string& tag) {
  // 1 to 35 ASCII letters, digits and hyphens with no hyphen at either end: "en-GB" passes, "-en"
  // and "en_GB" fail.
  if (tag.empty() || tag.size() > 35 || tag.front() == '-' || tag.back() == '-') return false;
  for (const char c : tag)
    if (!g_ascii_isalnum(c) && c != '-') return false;
  return true;
}

Result<ordered_json> follow_page_language(MainWindow& w, const json& lang) {
  if (!lang.is_string() || !is_language_tag(lang.get<std::string>())) return fail("webview:languages needs a language tag");
  const std::string tag = lang.get<std::string>();
  // WebKit takes a NULL-terminated array.
  const char* languages[] = {tag.c_str(), nullptr};
  webkit_web_context_set_preferred_languages(webkit_web_view_get_context(w.view), languages);
  return ordered_json();
}

// The shell operations the bridge offers; each answers through `reply`.
void run_operation(MainWindow& w, const Message& m, const JsonWithDuplicates& args, const Replier& reply) {
  const std::string& op = m.op;
  if (op == "core:invoke") {
    // The program's commands need no grant; they answer from any thread
    // through the main queue, behind the events they sent before.
    auto answer = [reply](Result<ordered_json> a) {
      // The answer may arrive on any thread; posting it keeps it behind events posted before it
      // and on the thread PageReply needs.
      post_to_main([reply, a = std::move(a)] { reply->send(a); });
    };
    // A false answer means no command has that name.
    if (!w.options.commands(m.name, args, answer)) reply->send(w.options.command_not_found(m.name));
    return;
  }
  if (op == "webview:languages") {
    // The bridge's own call, not one of the page's shell operations.
    reply->send(follow_page_language(w, args.value.is_object() ? args.value.value("lang", json()) : json()));
    return;
  }
  // The grant is bound to one window; commands above need none.
  const PermissionGrant& grant = w.options.grant;
  // Refused when the grant belongs to another window label or does not list the operation.
  if (grant.window_label != w.options.window.label || !grant.allows(op)) {
    reply->send(refused(op));
    return;
  }
  if (op == "window:minimize") {
    gtk_window_iconify(w.window);
    reply->send(ordered_json());
  } else if (op == "window:toggle-maximize" || op == "window:internal-toggle-maximize") {
    toggle_maximize(w);
    reply->send(ordered_json());
  } else if (op == "window:close") {
    // Answered before closing, so the page gets its reply while the window still exists.
    reply->send(ordered_json());
    gtk_window_close(w.window);
  } else if (op == "window:is-maximized") {
    reply->send(boolean(is_maximized(w)));
  } else if (op == "window:is-minimized") {
    reply->send(boolean(is_minimized(w)));
  } else if (op == "window:start-dragging") {
    start_dragging(w);
    reply->send(ordered_json());
  } else if (op == "event:listen" || op == "event:unlisten") {
    // Acknowledged without work; deliver_event sends events whether or not the page listens.
    reply->send(ordered_json());
  } else if (op == "opener:open-url") {
    const json& url = args.value.is_object() ? args.value.value("url", json()) : json();
    if (!url.is_string()) {
      reply->send(fail("opener: the address must be a text"));
      return;
    }
    open_in_default_handler(w, url.get<std::string>(), [reply](Result<Unit> r) {
      if (r) reply->send(ordered_json());
      else reply->send(r.failure());
    });
  } else if (op == "process:exit") {
    const json& code = args.value.is_object() ? args.value.value("code", json(0)) : json(0);
    reply->send(ordered_json());
    // A missing or non-integer code exits with 0.
    end_loop(code.is_number_integer() ? code.get<int>() : 0);
  } else if (op == "process:restart") {
    reply->send(ordered_json());
    // The restart is arranged first, then the loop ends with 0.
    restart_after_loop();
    end_loop(0);
  } else {
    // Granted but not offered by this shell.
    reply->send(fail(op + " is not supported"));
  }
}

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* raw_reply, gpointer) {
  // Made before any check, so refusals answer the page's promise as well.
  auto reply = std::make_shared<PageReply>(raw_reply, jsc_value_get_context(value));
  MainWindow* w = main_window();
  auto message = read_message(value);
  // Only our own script knows the token, and it runs only in the top frame;
  // the view's address tells that the top frame is still our page.
  const char* uri = w != nullptr ? webkit_web_view_get_uri(w->view) : nullptr;
  // The token and the current address must both match; either alone lets a call through from a
  // page that is not the app's.
  if (w == nullptr || !message || message->token != bridge_token() || uri == nullptr || !is_app_url(uri)) {
    reply->send(fail("the shell takes calls only from the app's own page"));
    // TRUE tells WebKit this handler took the message and its reply.
    return TRUE;
  }
  // Duplicate keys are noted rather than silently merged.
  auto args = parse_json_noting_duplicates(message->args_text);
  if (!args) {
    reply->send(fail("the shell could not read the arguments"));
    return TRUE;
  }
  run_operation(*w, *message, *args, reply);
  return TRUE;
}

}  // namespace

void install_bridge(WebKitUserContentManager* content, const PermissionGrant& grant) {
  const std::string handler(BRIDGE_HANDLER);
  // Connected before the handler is registered, so no message is missed.
  const std::string signal = "script-message-with-reply-received::" + handler;
  // The signal detail names the handler, so only its messages arrive here.
  g_signal_connect(content, signal.c_str(), G_CALLBACK(on_message), nullptr);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, handler.c_str(), nullptr);

  const std::string source = bridge_script(bridge_token(), grant.openable_schemes);
  const std::string allow = std::string(APP_ORIGIN) + "/*";
  const char* allow_list[] = {allow.c_str(), nullptr};
  WebKitUserScript* script =
      webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
}

void deliver_event(MainWindow& w, std::string_view name, const ordered_json& payload) {
  // The address may be null before any load; the empty text then fails the app check.
  const std::string uri = webkit_web_view_get_uri(w.view) ? webkit_web_view_get_uri(w.view) : "";
  if (!is_app_url(uri)) return;
  // The call is guarded by the function's existence, so an event before the page defines it is
  // dropped. The name and payload are written as JSON literals, e.g.
  // window.f&&window.f("progress",{"done":3}).
  const std::string script = "window." + std::string(EVENT_FUNCTION) + "&&window." + std::string(EVENT_FUNCTION) +
                             "(" + to_text(ordered_json(std::string(name))) + "," + to_text(payload) + ")";
  // Evaluated without a callback; the script's result and errors are not read.
  webkit_web_view_evaluate_javascript(w.view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace qv::shell
