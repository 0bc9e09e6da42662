// files/commands.h — picture downloads and revealing a saved picture.
#pragma once

#include <string>
#include <vector>

#include "core/result.h"
#include "files/dl_items.h"
#include "runtime/host.h"
#include "runtime/runtime.h"

namespace qv {

Task<Answer> download_files(const CommandContext& ctx, std::string game, std::vector<DlItem> items);
Answer reveal_path(const CommandContext& ctx, std::string path);

}  // namespace qv
