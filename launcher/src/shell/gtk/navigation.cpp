/*
 * Keeps the main frame on the app's page. Each navigation and new-window request passes through
 * the pure verdict functions below, and the result is to load it, drop it, or drop it and hand its
 * address to the default browser. A main-frame response is admitted only for the page that
 * load_app_page itself asked for, through the one-shot `page_load_asked` flag. Failed loads of
 * other addresses show no error page. `page_shown` records that the app page finished, which
 * decides whether a dead web process restarts the page or ends the loop.
 */
#include "shell/gtk/navigation.h"

#include <cstdio>
#include <string>
#include <utility>

#include "shell/gtk/scheme.h"

namespace qv::shell {
namespace {

// Reloads, back and forward, and every other navigation type count as `other`, which
// decide_navigation judges by scheme alone.
NavigationKind kind_of(WebKitNavigationAction* action) {
  switch (webkit_navigation_action_get_navigation_type(action)) {
    case WEBKIT_NAVIGATION_TYPE_LINK_CLICKED:
      return NavigationKind::link;
    case WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED:
    case WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED:
      return NavigationKind::form;
    default:
      return NavigationKind::other;
  }
}

// Takes the decision; a page address goes to the browser only where the
// opener takes its scheme.
gboolean apply(const MainWindow& w, WebKitPolicyDecision* decision, Verdict verdict, const std::string& uri) {
  // A load verdict leaves the decision to the view's default handling.
  if (verdict == Verdict::load) return FALSE;
  webkit_policy_decision_ignore(decision);
  // The opener's result is dropped: nothing in the page waits for it.
  if (verdict == Verdict::to_browser) open_in_default_handler(w, uri, [](Result<Unit>) {});
  return TRUE;
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
  auto& w = *static_cast<MainWindow*>(data);
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION:
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION: {
      WebKitNavigationAction* action =
          webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const std::string uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      const bool by_user = webkit_navigation_action_is_user_gesture(action);
      // A new-window request never loads here; it can only go to the browser or be refused.
      const Verdict verdict = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION
                                  ? decide_new_window(uri, by_user)
                                  : decide_navigation(uri, kind_of(action), by_user);
      return apply(w, decision, verdict, uri);
    }
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
      auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
      // Subresources and frame documents pass unchecked; only the top page is held to the app's
      // address.
      if (!webkit_response_policy_decision_is_main_frame_main_resource(response)) return FALSE;
      const std::string uri = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response));
      // The flag is consumed by the first main-frame response after load_app_page. A later
      // main-frame response, such as a web address that decide_navigation let load, then finds it
      // false and is refused.
      const bool asked = std::exchange(w.page_load_asked, false);
      return apply(w, decision, may_show_in_main_frame(uri, w.page_url, asked) ? Verdict::load : Verdict::refuse, uri);
    }
    default:
      return FALSE;
  }
}

// A main-frame load the rules let start (a frame's link to the web looks
// like one) and that then failed would show the web view's error page in
// its place: the app's page stays instead.
gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* failing_uri, GError*, gpointer data) {
  const auto& w = *static_cast<MainWindow*>(data);
  // TRUE suppresses the error page. The app page's own failure returns FALSE, so the view's
  // default handling proceeds.
  return failing_uri == nullptr || !may_show_in_main_frame(failing_uri, w.page_url, true);
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto& w = *static_cast<MainWindow*>(data);
  const char* uri = webkit_web_view_get_uri(view);
  // Only a finished load of the app page counts, so a restart loop is detected until the page has
  // really shown once.
  if (event == WEBKIT_LOAD_FINISHED && uri != nullptr && may_show_in_main_frame(uri, w.page_url, true))
    w.page_shown = true;
}

// Without its web process the window would stay empty, with no button to
// close it: the page starts again (the back end keeps its state). A page
// whose process ends again before it has loaded would do so for ever.
void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) {
  auto& w = *static_cast<MainWindow*>(data);
  // An end asked for through the API is deliberate, so the page is not restarted.
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  // Example: the process dies, the page reloads, and the process dies again before FINISHED.
  // `page_shown` is still false, so the app exits with 1 instead of reloading again.
  if (!w.page_shown) {
    std::fprintf(stderr, "error while running %s: the page's web process ended while the page loaded\n",
                 w.options.app_name.c_str());
    end_loop(1);
    return;
  }
  load_app_page(w);
}

bool is_web_scheme(const std::string& scheme) {
  return scheme == "http" || scheme == "https" || scheme == "data" || scheme == "blob";
}

}  // namespace

Verdict decide_navigation(std::string_view uri, NavigationKind kind, bool by_user) {
  if (is_app_url(uri)) return Verdict::load;
  const std::string scheme = scheme_of(uri);
  if (scheme == "about") return Verdict::refuse;
  if (kind == NavigationKind::link) return by_user ? Verdict::to_browser : Verdict::refuse;
  if (kind == NavigationKind::form) return Verdict::refuse;
  // In a subframe such a load proceeds; in the main frame the response check still refuses it.
  return is_web_scheme(scheme) ? Verdict::load : Verdict::refuse;
}

Verdict decide_new_window(std::string_view uri, bool by_user) {
  // A script-opened window and any window aimed at the app's own address are both refused.
  return by_user && !is_app_url(uri) ? Verdict::to_browser : Verdict::refuse;
}

bool may_show_in_main_frame(std::string_view uri, std::string_view page, bool asked_by_shell) {
  // Example with page "P": "P", "P?x" and "P#y" pass. "P/other" and "Pother" fail, as does any uri
  // when the shell did not ask.
  if (!asked_by_shell || !uri.starts_with(page)) return false;
  const std::string_view rest = uri.substr(page.size());
  return rest.empty() || rest.front() == '?' || rest.front() == '#';
}

void keep_to_app_page(MainWindow& w) {
  g_signal_connect(w.view, "decide-policy", G_CALLBACK(on_decide_policy), &w);
  g_signal_connect(w.view, "load-failed", G_CALLBACK(on_load_failed), &w);
  g_signal_connect(w.view, "load-changed", G_CALLBACK(on_load_changed), &w);
  g_signal_connect(w.view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), &w);
}

// The flag is set before the load starts, so the response decision for this load sees it.
void load_app_page(MainWindow& w) {
  w.page_load_asked = true;
  w.page_shown = false;
  webkit_web_view_load_uri(w.view, w.page_url.c_str());
}

}  // namespace qv::shell
