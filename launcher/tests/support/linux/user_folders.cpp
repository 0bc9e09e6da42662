#include "support/user_folders.h"

namespace qv::test {

// On Linux the environment TestEnv sets decides every known folder.
void point_user_folders_into(const std::filesystem::path&) {}
void restore_user_folders() {}

}  // namespace qv::test
