// shell/gtk/rendering.h — how the web view draws, chosen once for the
// machine. Main thread.
#pragma once

#include <filesystem>

#include <webkit2/webkit2.h>

namespace qv::shell {

// True when the machine offers a GPU to draw with: a DRM render node
// ("renderD<n>") in `dri_folder`.
bool has_render_node(const std::filesystem::path& dri_folder = "/dev/dri");

// Without a GPU the web view's compositing runs on software GL, which paints
// the first page later and holds more memory than drawing on the CPU alone
// (measured under Xvfb: about a third of the time to the first paint and
// half the memory); so there it draws without compositing. With a GPU the
// web view's own choice stays.
enum class Drawing { own_choice, software };
Drawing choose_rendering(WebKitSettings* settings);

// Drawing in software, the web view repaints the whole window for each frame
// of an endless decoration: a core burnt while nothing happens. The page is
// marked (its root element gets data-decorations="still") so that its style
// stops those decorations, as for reduced motion; short transitions stay.
void keep_decorations_still(WebKitUserContentManager* content);

}  // namespace qv::shell
