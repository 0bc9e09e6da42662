// The user's known folders where the environment does not decide them: on
// Windows the shell reads them from the registry of the user (shared by
// every program of the Wine prefix, so the tests of a Windows build run one
// at a time). Used by TestEnv.
#pragma once

#include <filesystem>

namespace qv::test {

// Points Downloads, Desktop, the programs menu and the roaming application
// data into `root`, as the environment does on Linux: home/Downloads,
// home/Desktop, data/Microsoft/Windows/Start Menu/Programs and data.
void point_user_folders_into(const std::filesystem::path& root);

// Puts back what the first call found.
void restore_user_folders();

}  // namespace qv::test
