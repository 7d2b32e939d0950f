// vusk's command line as a shell user meets it: --help and --version answer on standard output and
// exit 0, anything else is refused with the usage on standard error and exit code 2, and none of
// them opens a window on the display it is given.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "desktop_probe.h"
#include "harness/process.h"
#include "harness/x_client.h"
#include "harness/xvfb.h"
#include "tool_run.h"

namespace {

struct Case {
    const char* name;
    std::vector<std::string> arguments;
    int exitCode;
    std::string out; // what standard output starts with ("" means nothing at all)
    std::string err; // what standard error starts with
};

std::ostream& operator<<(std::ostream& out, const Case& c)
{
    return out << c.name;
}

const std::string kUsage = "Usage: vusk [--help | --version]\n";

class CommandLine : public testing::TestWithParam<Case> {};

TEST_P(CommandLine, AnswersOrRefusesWithoutOpeningAWindow)
{
    const Case& c = GetParam();
    e2e::Xvfb xvfb;
    e2e::DesktopProbe desktop(xvfb.Display());
    std::vector<std::string> argv{VUSK_EXE};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    // A game that started instead of answering would run until this time-out.
    const install::ToolResult vusk = install::RunTool(argv, xvfb.SdlEnvironment({{"SDL_AUDIODRIVER", "dummy"}}), e2e::kPatience);

    EXPECT_EQ(vusk.exit_code, c.exitCode) << vusk.out << vusk.err;
    if (c.out.empty())
        EXPECT_EQ(vusk.out, "");
    else
        EXPECT_EQ(vusk.out.substr(0, c.out.size()), c.out) << vusk.out;
    if (c.err.empty())
        EXPECT_EQ(vusk.err, "");
    else
        EXPECT_EQ(vusk.err.substr(0, c.err.size()), c.err) << vusk.err;
    EXPECT_EQ(desktop.WindowsCreated(), 0) << "a window was made";
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, CommandLine,
    testing::Values(Case{"Help", {"--help"}, 0, kUsage, ""},
                    Case{"ShortHelp", {"-h"}, 0, kUsage, ""},
                    Case{"Version", {"--version"}, 0, "vusk " VUSK_VERSION "\nCopyright (c) 2026 The Vusk developers\n", ""},
                    Case{"HelpBeforeAnythingElse", {"--help", "--fullscreen"}, 0, kUsage, ""},
                    Case{"UnknownOption", {"--fullscreen"}, 2, "", "vusk: unknown option '--fullscreen'\n" + kUsage},
                    Case{"UnknownShortOption", {"-x"}, 2, "", "vusk: unknown option '-x'\n" + kUsage},
                    Case{"AFileToOpen", {"board.txt"}, 2, "", "vusk: unexpected argument 'board.txt'\n" + kUsage},
                    Case{"AFileAfterTheEndOfOptions", {"--", "--help"}, 2, "", "vusk: unexpected argument '--help'\n" + kUsage}),
    [](const testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

// The same probe sees the window the game makes when nothing is asked of the command line.
TEST(CommandLine, WithoutArgumentsTheGameOpensItsWindow)
{
    e2e::Xvfb xvfb;
    e2e::DesktopProbe desktop(xvfb.Display());
    e2e::Process game({VUSK_EXE}, xvfb.SdlEnvironment({{"SDL_AUDIODRIVER", "dummy"}}));
    e2e::XClient x(xvfb.Display());
    const std::optional<e2e::WindowId> window = x.FindWindow("Z O D I");
    ASSERT_TRUE(window) << game.Output();
    EXPECT_GT(desktop.WindowsCreated(), 0);
    x.Close(*window);
    EXPECT_EQ(game.WaitExit(e2e::kPatience), 0) << game.Output();
}

// Help that cannot be written (a full disk) must not report success.
TEST(CommandLine, HelpThatCannotBeWrittenFails)
{
    const install::ToolResult vusk = install::RunTool({"sh", "-c", "exec \"$0\" --help >/dev/full", VUSK_EXE});
    EXPECT_EQ(vusk.exit_code, 1);
    EXPECT_EQ(vusk.err, "vusk: couldn't write to standard output: No space left on device\n");
}

} // namespace
