// Running tools with their standard error in a file of its own, listing trees, throw-away folders.
#include "tool_run.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace install {
namespace {

// Runs external tools and collects their results, with package helpers layered on top.
// InstallPackage makes an empty dpkg database and calls DpkgInRoot, which sets dpkg's options and
// PATH and calls RunTool, which starts the tool, waits and gathers its output. Each run has a
// temporary folder of its own, so runs share no state here. For a new root InstallPackage comes
// first, as it makes the database that later dpkg calls use.
std::filesystem::path TempBase()
{
    const char* tmpdir = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset; used as it is, it would put the folders in the working
    // directory.
    return tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp";
}

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

} // namespace

ToolResult RunTool(const std::vector<std::string>& argv, const e2e::Environment& env, std::chrono::milliseconds timeout)
{
    // Declared before the process, so it outlives it, and removed only after the error file has
    // been read into the result.
    const TempDir folder;
    const std::filesystem::path err = folder.Path() / "stderr";
    // The shell sends the tool's standard error to a file; the harness keeps its standard output.
    std::vector<std::string> wrapped{"sh", "-c", "exec \"$@\" 2>\"$VUSK_TOOL_STDERR\"", "sh"};
    // The last "sh" becomes $0, so "$@" is exactly argv and its spaces or quotes are not parsed
    // again. exec replaces the shell, so the exit code is the tool's own.
    wrapped.insert(wrapped.end(), argv.begin(), argv.end());
    e2e::Environment full = env;
    full.emplace_back("VUSK_TOOL_STDERR", err.string());
    e2e::Process tool(wrapped, full);
    const std::optional<int> exit_code = tool.WaitExit(timeout);
    if (!exit_code) {
        tool.Kill();
        throw std::runtime_error(argv.front() + " did not end within the time-out; its output:\n" + tool.Output());
    }
    return ToolResult{*exit_code, tool.Output(), ReadFile(err)};
}

std::vector<std::string> FilesUnder(const std::filesystem::path& root)
{
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        // is_directory() follows links, so a link to a folder is listed only thanks to the second
        // test.
        if (!entry.is_directory() || entry.is_symlink())
            files.push_back(std::filesystem::relative(entry.path(), root).string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<std::string> LinesStartingWith(const std::string& text, const std::string& prefix)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        // Searching backwards from position 0 can match only there, which makes this a starts-with
        // test.
        if (line.rfind(prefix, 0) == 0)
            lines.push_back(line);
    }
    return lines;
}

std::filesystem::path PackageIn(const std::filesystem::path& folder)
{
    std::vector<std::filesystem::path> packages;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() == ".deb")
            packages.push_back(entry.path());
    }
    // With two packages, such as one left by an earlier build, the choice would be arbitrary.
    if (packages.size() != 1)
        throw std::runtime_error("expected one .deb in " + folder.string() + ", found " + std::to_string(packages.size()));
    return packages.front();
}

ToolResult DpkgInRoot(const std::filesystem::path& root, const std::vector<std::string>& arguments)
{
    std::vector<std::string> argv{"dpkg", "--root=" + root.string(), "--force-not-root", "--log=/dev/null"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // dpkg insists on finding ldconfig and start-stop-daemon, which live in the sbin folders.
    const char* path = std::getenv("PATH");
    return RunTool(argv, {{"PATH", std::string(path != nullptr ? path : "/usr/bin:/bin") + ":/usr/sbin:/sbin"}});
}

ToolResult InstallPackage(const std::filesystem::path& deb, const std::filesystem::path& root)
{
    const std::filesystem::path admin = root / "var/lib/dpkg";
    std::filesystem::create_directories(admin / "info");
    std::filesystem::create_directories(admin / "updates");
    // Opening the stream is enough to create the file; an empty status means that no package is
    // installed.
    std::ofstream(admin / "status").flush();
    return DpkgInRoot(root, {"--force-depends", "-i", deb.string()});
}

TempDir::TempDir()
{
    // mkdtemp replaces the six X in place, so the string must be writable and afterwards holds the
    // real name.
    std::string pattern = (TempBase() / "vusk-install-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot create a folder like " + pattern + ": " + std::strerror(errno));
    path_ = pattern;
}

TempDir::~TempDir()
{
    // The overload with an error code reports failures there, as an exception leaving a destructor
    // would end the program.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

} // namespace install
