// Running the desktop's own tools for a test: output and errors apart, file lists, throw-away folders.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "harness/process.h"

namespace install {

struct ToolResult {
    int exit_code = 0; // or minus the signal that ended the tool
    std::string out;
    std::string err;
};

// lintian on a loaded two-core machine takes tens of seconds; a hung tool must still end the test.
inline constexpr std::chrono::milliseconds kToolTimeout = std::chrono::minutes{5};

// Runs argv (searched on PATH) with env on top of the test's environment to its end. Throws
// std::runtime_error when the tool is still running after the time-out (it is killed then).
ToolResult RunTool(const std::vector<std::string>& argv, const e2e::Environment& env = {},
                   std::chrono::milliseconds timeout = kToolTimeout);

// Every file and symbolic link under root, as sorted paths relative to it ("usr/games/vusk").
std::vector<std::string> FilesUnder(const std::filesystem::path& root);

// The lines of text that start with prefix ("E: ", "W: ").
std::vector<std::string> LinesStartingWith(const std::string& text, const std::string& prefix);

// The one Debian package in folder; throws std::runtime_error when there is none or more than one.
std::filesystem::path PackageIn(const std::filesystem::path& folder);

// Installs the package with dpkg into root, a throw-away system of its own (an empty dpkg database
// is made there; dependencies are the host's, so dpkg is told not to insist on them).
ToolResult InstallPackage(const std::filesystem::path& deb, const std::filesystem::path& root);

// dpkg's view of that root, for dpkg commands such as {"-P", "vusk"} or {"-L", "vusk"}.
ToolResult DpkgInRoot(const std::filesystem::path& root, const std::vector<std::string>& arguments);

// A new empty folder, removed with its contents when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

} // namespace install
