#include "core/update_installer_command.h"

#include <gtest/gtest.h>

namespace qv {

TEST(UpdateInstallerCommand, SwitchesComeFirstThenTheLaunchersArgumentsUnchanged) {
  EXPECT_EQ(update_installer_arguments({}), (std::vector<std::string>{"/P", "/UPDATE", "/R", "/ARGS"}));
  EXPECT_EQ(update_installer_arguments({"qvgame://open?game=a b", ""}),
            (std::vector<std::string>{"/P", "/UPDATE", "/R", "/ARGS", "qvgame://open?game=a b", ""}));
}

TEST(UpdateInstallerCommand, WindowsLineHasTheSwitchesBareAndKeepsEveryForwardedArgumentAfterArgs) {
  const struct {
    std::vector<std::string> arguments;
    const char* forwarded;
  } cases[] = {
      {{}, ""},
      {{"plain"}, " plain"},
      // Anything with "/" is wrapped, so the installer never takes it for a
      // switch of its own and ends /ARGS early.
      {{"/S", "--api-base=https://x/api"}, R"( "/S" "--api-base=https://x/api")"},
      {{"", "a b", "a\tb"}, " \"\" \"a b\" \"a\tb\""},
      {{R"(C:\เกม\)", R"(Z:\ca dir\)", R"(a"b)"}, R"( C:\เกม\ "Z:\ca dir\\" "a\"b")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.forwarded);
    EXPECT_EQ(update_installer_command_tail(c.arguments), std::string("/P /UPDATE /R /ARGS") + c.forwarded);
  }
}

TEST(UpdateInstallerCommand, WindowsInstallerPackageKeepsTheLaunchersArgumentsInsideOneProperty) {
  const struct {
    std::vector<std::string> arguments;
    const char* property;
  } cases[] = {
      {{}, R"(LAUNCHAPPARGS="")"},
      {{"--flag", "x"}, R"(LAUNCHAPPARGS="--flag x")"},
      // The restarted launcher reads the value by the C runtime's rule: "/" needs no quotes.
      {{"--api-base=https://x/api"}, R"(LAUNCHAPPARGS="--api-base=https://x/api")"},
      // A quote inside is doubled for msiexec, after the C runtime's
      // escaping, so neither the property nor the line can be cut short.
      {{R"(a" /qn "b)"}, R"(LAUNCHAPPARGS="""a\"" /qn \""b""")"},
      {{"qvgame://open?game=jx 1", R"(C:\a b\)"}, R"(LAUNCHAPPARGS="""qvgame://open?game=jx 1"" ""C:\a b\\""")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.property);
    EXPECT_EQ(update_msiexec_command_tail(R"(C:\Temp\u 1\QV-GAME-setup.msi)", c.arguments),
              std::string(R"(/i "C:\Temp\u 1\QV-GAME-setup.msi" /passive /promptrestart AUTOLAUNCHAPP=True )") +
                  c.property);
  }
}

}  // namespace qv
