// The session bus search that SDL's start is spared: only where libdbus could only fail, and the
// environment given back afterwards.
#include "SessionBus.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace {

// Builds an environment in which no session bus can be found, creates a TNoSessionBusSearch and
// looks at DBUS_SESSION_BUS_ADDRESS while it lives and, in some tests, after it has gone. The
// later tests each change one condition, and the address must then stay as it was. As the
// environment belongs to the whole process, the fixture saves four variables and puts them back.
// An unset variable is kept apart from an empty one throughout.
std::optional<std::string> Env(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

void Restore(const char* name, const std::optional<std::string>& value)
{
    if (value)
        setenv(name, value->c_str(), 1);
    else
        unsetenv(name);
}

// A session without a bus: an empty runtime folder, a PATH of an empty folder, an X display named.
class SessionBus : public testing::Test {
protected:
    // A skip returns before anything is changed; TearDown still runs and writes back the values
    // already there.
    void SetUp() override
    {
        if (access("/usr/bin/dbus-launch", X_OK) == 0)
            GTEST_SKIP() << "dbus-launch is installed: libdbus could autolaunch a bus here";
        // The process id keeps test processes that run at the same time out of each other's
        // folders.
        root_ = std::filesystem::temp_directory_path() / ("vusk-bus-" + std::to_string(getpid()));
        std::filesystem::create_directories(root_ / "runtime");
        std::filesystem::create_directories(root_ / "bin");
        setenv("XDG_RUNTIME_DIR", (root_ / "runtime").c_str(), 1);
        setenv("PATH", (root_ / "bin").c_str(), 1);
        setenv("DISPLAY", ":97", 1);
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }

    void TearDown() override
    {
        for (const auto& [name, value] : saved_)
            Restore(name, value);
        // With an error code, a folder that can't be removed doesn't throw out of TearDown.
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }

    std::filesystem::path root_;
    // Filled when the fixture is constructed, which comes before SetUp, so these are the values
    // from before the test's changes.
    const std::pair<const char*, std::optional<std::string>> saved_[4] = {
        {"XDG_RUNTIME_DIR", Env("XDG_RUNTIME_DIR")},
        {"PATH", Env("PATH")},
        {"DISPLAY", Env("DISPLAY")},
        {"DBUS_SESSION_BUS_ADDRESS", Env("DBUS_SESSION_BUS_ADDRESS")}};
};

TEST_F(SessionBus, NoneToFindIsNamedAsNoneWhileSdlStartsAndForgottenAfter)
{
    {
        const vcl::TNoSessionBusSearch search;
        const std::optional<std::string> address = Env("DBUS_SESSION_BUS_ADDRESS");
        ASSERT_TRUE(address);
        // /dev/null is not a folder, so no socket can exist below it and a connection to this
        // address can only fail.
        EXPECT_TRUE(address->starts_with("unix:path=/dev/null/")) << *address;
    }
    EXPECT_FALSE(Env("DBUS_SESSION_BUS_ADDRESS"));
}

TEST_F(SessionBus, TheUsersBusInTheRuntimeFolderIsLeftToLibdbus)
{
    const std::string path = (root_ / "runtime" / "bus").string();
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Strictly less, so that the zeroed sun_path keeps a terminating zero after the copy.
    ASSERT_LT(path.size(), sizeof address.sun_path);
    path.copy(address.sun_path, path.size());
    // Binding creates the socket file in the runtime folder; closing the socket leaves it there
    // for TearDown to remove.
    ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    {
        const vcl::TNoSessionBusSearch search;
        EXPECT_FALSE(Env("DBUS_SESSION_BUS_ADDRESS"));
    }
    close(listener);
}

TEST_F(SessionBus, ADbusLaunchOnThePathIsLeftToAutolaunch)
{
    const std::filesystem::path launcher = root_ / "bin" / "dbus-launch";
    std::ofstream(launcher) << "#!/bin/sh\nexit 1\n";
    // The file has to be executable to count as a program on the PATH.
    std::filesystem::permissions(launcher, std::filesystem::perms::owner_all);
    const vcl::TNoSessionBusSearch search;
    EXPECT_FALSE(Env("DBUS_SESSION_BUS_ADDRESS"));
}

TEST_F(SessionBus, AnAddressGivenIsKeptAsItIs)
{
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/somewhere/bus", 1);
    {
        const vcl::TNoSessionBusSearch search;
        EXPECT_EQ(Env("DBUS_SESSION_BUS_ADDRESS"), "unix:path=/somewhere/bus");
    }
    // The object must not clear on its way out an address that it did not set.
    EXPECT_EQ(Env("DBUS_SESSION_BUS_ADDRESS"), "unix:path=/somewhere/bus");
}

TEST_F(SessionBus, WithoutAnXDisplayLibdbusFailsAlone)
{
    unsetenv("DISPLAY");
    const vcl::TNoSessionBusSearch search;
    EXPECT_FALSE(Env("DBUS_SESSION_BUS_ADDRESS"));
}

} // namespace
