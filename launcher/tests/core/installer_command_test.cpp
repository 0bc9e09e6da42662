#include "core/installer_command.h"

#include <gtest/gtest.h>

namespace qv {

TEST(InstallerCommand, SwitchesComeFirstThenTheLaunchersArgumentsUnchanged) {
  EXPECT_EQ(installer_arguments({}), (std::vector<std::string>{"/P", "/UPDATE", "/R", "/ARGS"}));
  EXPECT_EQ(installer_arguments({"qvgame://open?game=a b", ""}),
            (std::vector<std::string>{"/P", "/UPDATE", "/R", "/ARGS", "qvgame://open?game=a b", ""}));
}

TEST(InstallerCommand, WindowsInstallerPackageKeepsTheLaunchersArgumentsInsideOneProperty) {
  const struct {
    std::vector<std::string> arguments;
    const char* property;
  } cases[] = {
      {{}, R"(LAUNCHAPPARGS="")"},
      {{"--flag", "x"}, R"(LAUNCHAPPARGS="--flag x")"},
      // A quote inside is doubled for msiexec, after the C runtime's
      // escaping, so neither the property nor the line can be cut short.
      {{R"(a" /qn "b)"}, R"(LAUNCHAPPARGS="""a\"" /qn \""b""")"},
      {{"qvgame://open?game=jx 1", R"(C:\a b\)"}, R"(LAUNCHAPPARGS="""qvgame://open?game=jx 1"" ""C:\a b\\""")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.property);
    EXPECT_EQ(msiexec_command_tail(R"(C:\Temp\u 1\QV-GAME-setup.msi)", c.arguments),
              std::string(R"(/i "C:\Temp\u 1\QV-GAME-setup.msi" /passive /promptrestart AUTOLAUNCHAPP=True )") +
                  c.property);
  }
}

}  // namespace qv
