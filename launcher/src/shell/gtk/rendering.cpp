#include "shell/gtk/rendering.h"

#include <string>
#include <system_error>

namespace qv::shell {

bool has_render_node(const std::filesystem::path& dri_folder) {
  std::error_code error;
  for (std::filesystem::directory_iterator it(dri_folder, error), end; !error && it != end; it.increment(error))
    if (it->path().filename().string().starts_with("renderD")) return true;
  return false;
}

Drawing choose_rendering(WebKitSettings* settings) {
  if (has_render_node()) return Drawing::own_choice;
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  return Drawing::software;
}

void keep_decorations_still(WebKitUserContentManager* content) {
  // At the document's start its root element may not be parsed yet; it is
  // marked as soon as it is there, before anything is drawn.
  constexpr const char* MARK = R"JS((() => {
  const mark = () => {
    if (!document.documentElement) return false;
    document.documentElement.dataset.decorations = 'still';
    return true;
  };
  if (!mark()) {
    new MutationObserver((_, seen) => { if (mark()) seen.disconnect(); }).observe(document, { childList: true });
  }
})();)JS";
  WebKitUserScript* script = webkit_user_script_new(MARK, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
}

}  // namespace qv::shell
