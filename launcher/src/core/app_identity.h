// core/app_identity.h — the application identifier. Pure; any thread.
#pragma once

#include <string_view>

namespace qv {

// Names the application's data folder under the user's roaming application
// data folder (where the saved session and the page's storage live).
inline constexpr std::string_view APP_IDENTIFIER = "com.vardel.qvgame";

}  // namespace qv
