// The Debian package as dpkg, lintian and a player's system see it: what it holds against the
// plain install, its control fields, lintian's verdict, and installing and removing it in a
// throw-away root.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tool_run.h"

namespace {

using install::RunTool;

// Compares the built package with the plain install under kStage, then lets dpkg and lintian judge
// it. PackageIn finds the single .deb and RunTool runs the tools, keeping exit code, output and
// errors apart. The stage and the package must both exist beforehand; the tests only read them,
// and the trial installation goes into a temporary folder.
const std::filesystem::path kStage = VUSK_STAGE_DIR;
const std::filesystem::path kPackageDir = VUSK_PACKAGE_DIR;

// Debian asks every package for these two; a plain install has no use for them.
const std::vector<std::string> kDebianOnly{"usr/share/doc/vusk/changelog.gz", "usr/share/doc/vusk/copyright"};

// The package's files (not folders), each with its size, from dpkg-deb --contents.
std::map<std::string, std::uintmax_t> PackageFiles(const std::filesystem::path& deb)
{
    const install::ToolResult contents = RunTool({"dpkg-deb", "--contents", deb.string()});
    EXPECT_EQ(contents.exit_code, 0) << contents.err;
    std::map<std::string, std::uintmax_t> files;
    std::istringstream lines(contents.out);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string mode, owner, date, time, path;
        std::uintmax_t size = 0;
        // Only mode, size and path are used; the others are read to step over their columns.
        // Reading stops at white space, so the " -> target" after a symbolic link's name is
        // dropped.
        fields >> mode >> owner >> size >> date >> time >> path;
        // A leading 'd' in the mode marks a folder. "./usr/games/vusk" becomes "usr/games/vusk",
        // the form FilesUnder returns, so the two sets of keys can be compared.
        if (mode.front() != 'd')
            files[path.substr(path.rfind("./", 0) == 0 ? 2 : 0)] = size;
    }
    return files;
}

TEST(Package, HoldsWhatTheInstallHoldsPlusDebiansCopyrightAndChangelog)
{
    const std::map<std::string, std::uintmax_t> packaged = PackageFiles(install::PackageIn(kPackageDir));
    std::map<std::string, std::uintmax_t> expected;
    for (const std::string& file : install::FilesUnder(kStage))
        expected[file] = std::filesystem::file_size(kStage / file);
    std::map<std::string, std::uintmax_t> extra;
    for (const auto& [file, size] : packaged) {
        if (std::find(kDebianOnly.begin(), kDebianOnly.end(), file) != kDebianOnly.end())
            extra[file] = size;
    }
    // The plain install has no counterpart for these files, so their sizes are taken from the
    // package itself and cannot cause a mismatch.
    for (const auto& [file, size] : extra)
        expected[file] = size;
    EXPECT_EQ(packaged, expected) << "the same files of the same sizes (both stripped)";
    // A Debian file missing from the package would be absent from both maps and leave them equal;
    // this count catches it.
    EXPECT_EQ(extra.size(), kDebianOnly.size()) << "copyright and changelog.gz";
}

TEST(Package, ControlFieldsComputeTheLibrariesAndNameTheFonts)
{
    const std::filesystem::path deb = install::PackageIn(kPackageDir);
    auto field = [&](const std::string& name) {
        const install::ToolResult result = RunTool({"dpkg-deb", "--field", deb.string(), name});
        EXPECT_EQ(result.exit_code, 0) << name << ": " << result.err;
        return result.out;
    };
    EXPECT_EQ(field("Package"), "vusk\n");
    EXPECT_EQ(field("Version"), VUSK_VERSION "\n");
    EXPECT_EQ(field("Section"), "games\n");
    EXPECT_EQ(field("Architecture"), RunTool({"dpkg", "--print-architecture"}).out);
    EXPECT_TRUE(std::regex_match(field("Maintainer"), std::regex(".+ <[^@ ]+@[^@ ]+\\.[a-z]+>\n")));

    // dpkg-shlibdeps gives the libraries with the versions the binary needs.
    const std::string depends = field("Depends");
    for (const char* library : {"libc6 (>= ", "libsdl2-2.0-0 (>= ", "libsdl2-ttf-2.0-0 (>= ", "libfontconfig1 (>= ",
                                "libx11-6", "fonts-liberation | fonts-liberation2"})
        EXPECT_NE(depends.find(library), std::string::npos) << library << " in " << depends;
    // The voices feed the devices themselves: no mixer library and its decoders to load.
    EXPECT_EQ(depends.find("libsdl2-mixer"), std::string::npos) << depends;
    EXPECT_NE(field("Recommends").find("fonts-comfortaa"), std::string::npos);

    // The home page the software centre shows, from the metainfo of the plain install.
    std::ifstream metainfo(kStage / "usr/share/metainfo" / (VUSK_APP_ID ".metainfo.xml"));
    const std::string xml{std::istreambuf_iterator<char>(metainfo), {}};
    std::smatch url;
    ASSERT_TRUE(std::regex_search(xml, url, std::regex("<url type=\"homepage\">([^<]+)</url>"))) << xml;
    EXPECT_EQ(field("Homepage"), url[1].str() + "\n");

    // A synopsis, then a longer text in paragraphs.
    const std::string description = field("Description");
    EXPECT_GE(std::count(description.begin(), description.end(), '\n'), 6) << description;
    EXPECT_NE(description.find("\n .\n"), std::string::npos) << description;
}

// Every tag, down to the pedantic and informational ones, is shown so that the log says which remain.
TEST(Package, LintianReportsNoErrorAndNoHardeningGap)
{
    const install::ToolResult lintian =
        RunTool({"lintian", "--pedantic", "--display-info", install::PackageIn(kPackageDir).string()});
    std::cout << "lintian --pedantic --display-info:\n" << lintian.out;
    EXPECT_EQ(install::LinesStartingWith(lintian.out, "E: "), std::vector<std::string>{});
    EXPECT_EQ(lintian.out.find(" hardening-"), std::string::npos) << lintian.out;
    EXPECT_EQ(lintian.exit_code, 0) << lintian.out << lintian.err;
}

TEST(Package, InstallsIntoAThrowAwayRootAndRemovesCleanly)
{
    // Its destructor clears the root even when an ASSERT below leaves the test early.
    const install::TempDir root;
    const install::ToolResult installed = install::InstallPackage(install::PackageIn(kPackageDir), root.Path());
    ASSERT_EQ(installed.exit_code, 0) << installed.out << installed.err;

    const install::ToolResult listed = install::DpkgInRoot(root.Path(), {"-L", "vusk"});
    EXPECT_NE(listed.out.find("/usr/games/vusk\n"), std::string::npos) << listed.out;
    // Started by its path and not inside a changed root, so the game runs on the host's libraries.
    const install::ToolResult version = RunTool({(root.Path() / "usr/games/vusk").string(), "--version"});
    EXPECT_EQ(version.exit_code, 0);
    EXPECT_EQ(version.out.substr(0, version.out.find('\n')), "vusk " VUSK_VERSION);

    const install::ToolResult purged = install::DpkgInRoot(root.Path(), {"--purge", "vusk"});
    ASSERT_EQ(purged.exit_code, 0) << purged.out << purged.err;
    // InstallPackage itself makes only var/lib/dpkg, so usr comes from the package and must vanish
    // with it.
    EXPECT_FALSE(std::filesystem::exists(root.Path() / "usr")) << "files or folders of the game were left behind";
}

} // namespace
