// The installed executable as Debian's hardening-check judges it: position independent, its stack
// protected, its string functions checked, its relocations read-only and bound at start, and its
// code laid out for the processor's control-flow protection.
#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tool_run.h"

namespace {

using install::RunTool;

// The linker marks an executable for control-flow protection only when every object in it is
// marked, the C library's start files included; Debian 12's are not (glibc built without CET).
bool StartFilesMarked()
{
    const install::ToolResult notes = RunTool({"readelf", "--notes", VUSK_START_FILE});
    return notes.out.find("IBT, SHSTK") != std::string::npos;
}

TEST(InstalledGame, PassesEveryLineOfHardeningCheck)
{
    const std::filesystem::path game = std::filesystem::path(VUSK_STAGE_DIR) / "usr/games/vusk";
    const bool cfiPossible = StartFilesMarked();
    std::vector<std::string> command{"hardening-check", game.string()};
    if (!cfiPossible)
        command.insert(command.begin() + 1, "--nocfprotection");
    const install::ToolResult check = RunTool(command);
    std::cout << "hardening-check:\n" << check.out << check.err;
    EXPECT_EQ(check.exit_code, 0) << check.out << check.err;

    std::map<std::string, std::string> said;
    std::istringstream lines(check.out);
    for (std::string line; std::getline(lines, line);)
        if (const auto colon = line.find(": "); !line.empty() && line.front() == ' ' && colon != std::string::npos)
            said[line.substr(1, colon - 1)] = line.substr(colon + 2);
    // "yes (some protected functions found)" where the compiler could not check every call.
    for (const char* feature : {"Position Independent Executable", "Stack protected", "Fortify Source functions",
                                "Read-only relocations", "Immediate binding"}) {
        ASSERT_TRUE(said.contains(feature)) << feature << " not checked:\n" << check.out;
        EXPECT_EQ(said[feature].substr(0, 3), "yes") << feature << ": " << said[feature];
    }
    // Probes are laid only in frames larger than a page, and the game has none: the tool finds no
    // probe then, and says so without failing.
    EXPECT_TRUE(said["Stack clash protection"] == "yes" ||
                said["Stack clash protection"] == "unknown, no -fstack-clash-protection instructions found")
        << said["Stack clash protection"];
    if (cfiPossible) {
        EXPECT_EQ(said["Control flow integrity"], "yes");
    }
}

// Where the mark cannot be had, the game's own functions still begin with the landing pad that
// indirect branch tracking asks for.
TEST(InstalledGame, ItsFunctionsBeginWithALandingPad)
{
    const install::ToolResult main = RunTool({"objdump", "--disassemble=main", "--no-show-raw-insn", VUSK_BUILT_EXE});
    ASSERT_EQ(main.exit_code, 0) << main.err;
    const auto entry = main.out.find("<main>:\n");
    ASSERT_NE(entry, std::string::npos) << main.out;
    std::istringstream body(main.out.substr(entry));
    std::string label, first;
    std::getline(body, label);
    std::getline(body, first);
    EXPECT_NE(first.find("endbr64"), std::string::npos) << first;
}

} // namespace
