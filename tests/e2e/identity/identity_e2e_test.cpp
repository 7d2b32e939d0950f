// The installed game under Xvfb, as a dock and a launcher see its window: WM_CLASS equal to the menu
// entry's StartupWMClass, _NET_WM_ICON in every size the icon theme has, and the launcher's startup
// notification answered. From the cmake --install tree, and from the .deb installed with dpkg and
// started through its menu entry.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "desktop_probe.h"
#include "harness/process.h"
#include "harness/x_client.h"
#include "harness/xvfb.h"
#include "tool_run.h"

namespace {

const std::string kId = VUSK_APP_ID;
constexpr const char* kCaption = "Z O D I";

enum class Installed { WithCmake, FromPackage };
enum class Started { Directly, FromTheMenuEntry };

struct Case {
    const char* name;
    Installed installed;
    Started started;
    std::optional<std::string> startupId; // what a launcher puts into DESKTOP_STARTUP_ID
};

std::ostream& operator<<(std::ostream& out, const Case& c)
{
    return out << c.name;
}

// The key's value in the installed menu entry.
std::string DesktopEntryValue(const std::filesystem::path& root, const std::string& key)
{
    std::ifstream in(root / "usr/share/applications" / (kId + ".desktop"));
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(key + "=", 0) == 0)
            return line.substr(key.size() + 1);
    }
    return {};
}

// The sizes of the installed icon theme's folders ("48x48" -> 48).
std::set<int> InstalledIconSizes(const std::filesystem::path& root)
{
    std::set<int> sizes;
    for (const auto& folder : std::filesystem::directory_iterator(root / "usr/share/icons/hicolor")) {
        std::smatch match;
        const std::string name = folder.path().filename().string();
        if (std::regex_match(name, match, std::regex("(\\d+)x\\1")))
            sizes.insert(std::stoi(match[1].str()));
    }
    return sizes;
}

class InstalledGame : public testing::TestWithParam<Case> {};

TEST_P(InstalledGame, WindowCarriesTheEntrysClassEveryIconSizeAndTheLaunchersStartupId)
{
    const Case& c = GetParam();
    const install::TempDir packageRoot;
    std::filesystem::path root = VUSK_STAGE_DIR;
    if (c.installed == Installed::FromPackage) {
        const install::ToolResult dpkg = install::InstallPackage(install::PackageIn(VUSK_PACKAGE_DIR), packageRoot.Path());
        ASSERT_EQ(dpkg.exit_code, 0) << dpkg.out << dpkg.err;
        root = packageRoot.Path();
    }

    e2e::Xvfb xvfb;
    e2e::DesktopProbe desktop(xvfb.Display());
    unsetenv("DESKTOP_STARTUP_ID"); // only the case's launcher sets one
    e2e::Environment env = xvfb.SdlEnvironment({{"SDL_AUDIODRIVER", "dummy"}});
    if (c.startupId)
        env.emplace_back("DESKTOP_STARTUP_ID", *c.startupId);
    std::optional<e2e::Process> game;
    if (c.started == Started::Directly) {
        game.emplace(std::vector<std::string>{(root / "usr/games/vusk").string()}, env);
    } else {
        // GLib's launcher runs the entry's Exec line as a menu does, finding vusk on the PATH.
        const char* path = std::getenv("PATH");
        env.emplace_back("PATH", (root / "usr/games").string() + ":" + (path != nullptr ? path : "/usr/bin:/bin"));
        const install::ToolResult gio = install::RunTool(
            {"gio", "launch", (root / "usr/share/applications" / (kId + ".desktop")).string()}, env);
        ASSERT_EQ(gio.exit_code, 0) << gio.out << gio.err;
    }
    e2e::XClient x(xvfb.Display());
    const std::optional<e2e::WindowId> window = x.FindWindow(kCaption);
    ASSERT_TRUE(window) << (game ? game->Output() : "started through gio launch");

    // The dock groups the window under the menu entry by these names.
    const auto wmClass = desktop.WmClass(*window);
    ASSERT_TRUE(wmClass);
    EXPECT_EQ(wmClass->second, DesktopEntryValue(root, "StartupWMClass"));
    EXPECT_EQ(wmClass->second, kId);
    EXPECT_EQ(wmClass->first, kId);

    // Every size the icon theme has, so that a task switcher at 128 or 256 pixels is sharp; each a
    // real picture: see-through corners around a solid sheep. The window hands them over after its
    // first frame, all at once.
    const std::vector<e2e::IconImage> icons = desktop.WaitForIcons(*window);
    std::set<int> sizes;
    for (const e2e::IconImage& icon : icons) {
        SCOPED_TRACE(icon.width);
        sizes.insert(icon.width);
        ASSERT_EQ(icon.width, icon.height);
        EXPECT_EQ(icon.AlphaAt(0, 0), 0);
        EXPECT_EQ(icon.AlphaAt(icon.width - 1, 0), 0);
        EXPECT_EQ(icon.AlphaAt(icon.width / 2, icon.height / 2), 255);
    }
    EXPECT_EQ(sizes.size(), icons.size()) << "each size once";
    EXPECT_EQ(sizes, InstalledIconSizes(root));
    EXPECT_GE(sizes.size(), 5u);
    EXPECT_TRUE(sizes.contains(16) && sizes.contains(128));

    if (c.startupId) {
        EXPECT_EQ(desktop.Utf8Property(*window, "_NET_STARTUP_ID"), c.startupId);
        const std::optional<e2e::StartupMessage> removal = desktop.WaitForStartupMessage("remove");
        ASSERT_TRUE(removal) << "the launcher's busy cursor would spin until its time-out";
        EXPECT_EQ(removal->keys, (std::map<std::string, std::string>{{"ID", *c.startupId}})) << removal->text;
        EXPECT_TRUE(removal->mappedBefore.contains(*window)) << "start-up is complete once the window is up, not before";
    } else {
        EXPECT_EQ(desktop.Utf8Property(*window, "_NET_STARTUP_ID"), std::nullopt);
    }

    x.Close(*window);
    if (game)
        EXPECT_EQ(game->WaitExit(e2e::kPatience), 0) << game->Output();
    else
        EXPECT_TRUE(e2e::WaitUntil([&] { return !x.IsViewable(*window); })) << "the launched game did not end";
    std::size_t removals = 0;
    for (const e2e::StartupMessage& message : desktop.StartupMessages())
        removals += message.type == "remove";
    EXPECT_EQ(removals, c.startupId ? 1u : 0u) << "one answer per launch";
}

INSTANTIATE_TEST_SUITE_P(
    Launches, InstalledGame,
    testing::Values(
        // Blanks, quotes and backslashes must survive the message's quoting; longer than one 20-byte piece.
        Case{"CmakeInstallLauncherIdWithBlanksAndQuotes", Installed::WithCmake, Started::Directly,
             "menu launch \"7\" of C:\\sheep_TIME42"},
        Case{"DebInstalledStartedFromTheMenuEntry", Installed::FromPackage, Started::FromTheMenuEntry,
             "xfce4-appfinder/vusk/4242-0-host_TIME1234567"},
        Case{"CmakeInstallStartedFromATerminal", Installed::WithCmake, Started::Directly, std::nullopt}),
    [](const testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

} // namespace
