// The command line: --help, --version, a clear refusal of anything else, and the desktop name.
#include "CommandLine.h"
#include "WindowIdentity.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace vusk {
namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2; // what command-line programs return for a wrong invocation

// Shared by --help and Refuse. The key list stays apart in kKeys, so a refusal prints the usage
// without it.
constexpr const char* kUsage =
    "Usage: vusk [--help | --version]\n"
    "\n"
    "A puzzle for one player: bring the three black sheep to the left and the three white\n"
    "sheep to the right. White sheep walk right and black sheep walk left, one step onto the\n"
    "free cell or a jump over one sheep. Press a sheep, then the free cell.\n"
    "\n"
    "  -h, --help     show this help and exit\n"
    "      --version  show the version and exit\n"
    "\n"
    "With no arguments the game opens its window. More in vusk(6).\n";

// Starts with a blank line because ReadCommandLine joins it directly to the end of kUsage.
constexpr const char* kKeys =
    "\n"
    "Keys in the game:\n"
    "  1-7                press the cells, left to right (top row or keypad)\n"
    "  Backspace, Ctrl+Z  take the last move back\n"
    "  Ctrl+N             start a new game, as Retry\n"
    "  Ctrl+Q             quit, as < Exit\n"
    "  Tab                move the focus to the other button\n"
    "  Space, Enter       press the button with the focus\n"
    "  Alt+R              press Retry\n";

// VUSK_VERSION must be a string literal: the compiler joins it to its neighbours.
constexpr const char* kVersion =
    "vusk " VUSK_VERSION "\n"
    "Copyright (c) 2026 The Vusk developers\n"
    "MIT License: free to use, change and share, with no warranty.\n";

// Output that cannot be written (a full disk) must not end with the exit code of success.
int Print(const char* text)
{
    // fputs may only fill the buffer, so the flush makes a write error show here, while the exit
    // code can still change.
    if (std::fputs(text, stdout) < 0 || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "vusk: couldn't write to standard output: %s\n", std::strerror(errno));
        return kExitFailure;
    }
    return 0;
}

int Refuse(const std::string& complaint)
{
    std::fprintf(stderr, "vusk: %s\n%s", complaint.c_str(), kUsage);
    return kExitUsage;
}

} // namespace

// The first argument other than "--" decides, and later ones are not read: "--help junk" prints
// the help and returns 0, "junk --help" is refused with 2. An optional holding 0 still counts as a
// value, so main ends after the help too.
std::optional<int> ReadCommandLine(int argc, char* argv[])
{
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (!optionsEnded && (argument == "--help" || argument == "-h"))
            return Print((std::string(kUsage) + kKeys).c_str());
        if (!optionsEnded && argument == "--version")
            return Print(kVersion);
        // Only the first "--" is skipped. After it "--help" is no option any more and is refused
        // as an unexpected argument, as is a second "--".
        if (!optionsEnded && argument == "--") {
            optionsEnded = true;
            continue;
        }
        // The size test keeps argument[0] off an empty string and lets a lone "-" count as an
        // unexpected argument.
        if (!optionsEnded && argument.size() > 1 && argument[0] == '-')
            return Refuse("unknown option '" + std::string(argument) + "'");
        return Refuse("unexpected argument '" + std::string(argument) + "'");
    }
    // Reached with no arguments or with a single "--".
    vcl::SetDesktopIdentity(VUSK_APP_ID);
    return std::nullopt;
}

} // namespace vusk
