#include "api/commands.h"

#include <utility>

#include "api/api_client.h"
#include "api/saved_session.h"

namespace qv {
namespace {

Answer answer_of(Result<json> result) {
  if (!result) return result.failure();
  return as_answer(*result);
}

}  // namespace

Task<Answer> qv_api(const CommandContext& ctx, std::string path, std::optional<json> body) {
  co_return answer_of(co_await api_call(ctx.settings, std::move(path), std::move(body)));
}

Task<Answer> qv_get(const CommandContext& ctx, std::string path) {
  co_return answer_of(co_await api_get(ctx.settings, std::move(path)));
}

Answer qv_has_session(const CommandContext& ctx) {
  return ordered_json(load_saved_session(ctx.settings).has_value());
}

}  // namespace qv
