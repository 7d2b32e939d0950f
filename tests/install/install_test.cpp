// The game installed into a DESTDIR (prefix /usr) as a player's system would hold it: the files, the
// menu entry and the metadata as their validators judge them, the icons, and the manual page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tool_run.h"

namespace {

using install::FilesUnder;
using install::LinesStartingWith;
using install::RunTool;

// Judges a staged install tree by its files and by the tools that read them, without starting the
// game. The paths are built once from the stage folder and the application id. The tests then
// either parse a file themselves (desktop keys, XML text, PNG header) or hand it to a tool through
// RunTool and judge its exit code and output. They share only constants and write nothing to the
// tree, so their order does not matter, but the install into kStage must have been made first.
const std::filesystem::path kStage = VUSK_STAGE_DIR;
const std::string kId = VUSK_APP_ID;
const std::filesystem::path kDesktopEntry = kStage / "usr/share/applications" / (kId + ".desktop");
const std::filesystem::path kMetainfo = kStage / "usr/share/metainfo" / (kId + ".metainfo.xml");
// Drives three checks: the expected file names, the desktop entry's icon lookups and the sizes
// read from the PNG headers. A size added to the install must be added here too.
const std::vector<int> kIconSizes{16, 32, 48, 64, 128, 256};

// A file that cannot be opened reads as an empty string, so it shows up as a failed expectation in
// the caller and not as an exception.
std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The keys of the [Desktop Entry] group.
std::map<std::string, std::string> DesktopEntryKeys()
{
    std::map<std::string, std::string> keys;
    std::istringstream in(ReadFile(kDesktopEntry));
    // False until the group's own header is met. Any other header turns it off again, so a key of
    // the same name in another group cannot overwrite this one's.
    bool inGroup = false;
    for (std::string line; std::getline(in, line);) {
        // The split is at the first '=', so "Exec=vusk --a=b" would give the key "Exec" and the
        // value "vusk --a=b". Nothing is trimmed, and a repeated key keeps its last value.
        if (!line.empty() && line.front() == '[')
            inGroup = line == "[Desktop Entry]";
        else if (const auto equals = line.find('='); inGroup && equals != std::string::npos)
            keys[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return keys;
}

TEST(InstalledTree, HoldsTheGameItsMenuEntryIconsManualAndDocuments)
{
    // A complete list, not a minimum: one additional file in the tree fails the comparison as
    // well.
    std::vector<std::string> expected{
        "usr/games/vusk",
        "usr/share/applications/" + kId + ".desktop",
        "usr/share/doc/vusk/LICENSE",
        "usr/share/doc/vusk/README.md",
        "usr/share/icons/hicolor/scalable/apps/" + kId + ".svg",
        "usr/share/man/man6/vusk.6.gz",
        "usr/share/metainfo/" + kId + ".metainfo.xml",
    };
    for (const int size : kIconSizes)
        expected.push_back("usr/share/icons/hicolor/" + std::to_string(size) + "x" + std::to_string(size) + "/apps/" + kId + ".png");
    // FilesUnder sorts its result and vectors compare position by position, so both sides need the
    // same order.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(FilesUnder(kStage), expected);

    const auto permissions = std::filesystem::status(kStage / "usr/games/vusk").permissions();
    EXPECT_NE(permissions & std::filesystem::perms::others_exec, std::filesystem::perms::none) << "everyone may start the game";
}

TEST(DesktopEntry, PassesDesktopFileValidateWithoutErrorOrWarning)
{
    const install::ToolResult result = RunTool({"desktop-file-validate", kDesktopEntry.string()});
    EXPECT_EQ(result.exit_code, 0);
    // The tool can print a warning and still exit with 0, so both of its streams must be empty
    // too.
    EXPECT_EQ(result.out + result.err, "") << "desktop-file-validate printed findings";
}

// The entry must lead to the installed game, its icons and its window, or the menu and the dock
// show a blank icon, start nothing, or fail to group the running window under the entry.
TEST(DesktopEntry, NamesTheInstalledGameItsIconsAndItsWindowClass)
{
    const std::map<std::string, std::string> keys = DesktopEntryKeys();
    const std::map<std::string, std::string> expected{
        {"Type", "Application"}, {"Name", "Vusk"}, {"Exec", "vusk"}, {"TryExec", "vusk"},
        {"Icon", kId}, {"StartupWMClass", kId}, {"StartupNotify", "true"}, {"Terminal", "false"},
        {"Categories", "Game;LogicGame;"},
    };
    for (const auto& [key, value] : expected) {
        // ASSERT leaves the test here, because at() on a missing key would throw.
        ASSERT_TRUE(keys.contains(key)) << key;
        EXPECT_EQ(keys.at(key), value) << key;
    }
    // A missing key counts as empty, so both cases fail under the key's name.
    for (const char* localised : {"Name[ru]", "Comment[ru]", "Comment", "Keywords", "Keywords[ru]"})
        EXPECT_FALSE(keys.contains(localised) ? keys.at(localised).empty() : true) << localised;
    EXPECT_NE(keys.at("Comment[ru]").find("овец"), std::string::npos) << "the Russian comment is Russian";

    // Works because Exec is a bare command name: with arguments, as in "vusk %f", the joined path
    // would name no file.
    EXPECT_TRUE(std::filesystem::exists(kStage / "usr/games" / keys.at("Exec")));
    for (const int size : kIconSizes)
        EXPECT_TRUE(std::filesystem::exists(kStage / "usr/share/icons/hicolor" / (std::to_string(size) + "x" + std::to_string(size)) /
                                            "apps" / (keys.at("Icon") + ".png"))) << size;
}

TEST(Metainfo, PassesAppstreamValidationWithoutErrorOrWarning)
{
    // Without --no-net the verdict would also depend on the network, as the tool would try the
    // URLs in the file.
    const install::ToolResult file = RunTool({"appstreamcli", "validate", "--no-net", "--explain", kMetainfo.string()});
    EXPECT_EQ(file.exit_code, 0) << file.out << file.err;
    EXPECT_EQ(LinesStartingWith(file.out, "E: "), std::vector<std::string>{});
    EXPECT_EQ(LinesStartingWith(file.out, "W: "), std::vector<std::string>{});

    // The whole tree: the metainfo's launchable must be a desktop entry that is installed too.
    const install::ToolResult tree = RunTool({"appstreamcli", "validate-tree", "--no-net", kStage.string()});
    EXPECT_EQ(tree.exit_code, 0) << tree.out << tree.err;
    // The marks are looked for anywhere in the tree report, not just at the start of a line, so
    // indented findings count.
    EXPECT_EQ(tree.out.find(" E: "), std::string::npos) << tree.out;
    EXPECT_EQ(tree.out.find(" W: "), std::string::npos) << tree.out;

    // Pedantic notes are allowed; they are shown so that the log says which ones remain.
    const install::ToolResult pedantic = RunTool({"appstreamcli", "validate", "--no-net", "--pedantic", kMetainfo.string()});
    std::cout << "appstreamcli validate --no-net --pedantic:\n" << pedantic.out << pedantic.err;
}

// The address a reverse-DNS id stands for: io.github.vusk.Vusk is the project at vusk.github.io.
std::string HomePageOf(const std::string& id)
{
    std::vector<std::string> labels;
    std::istringstream parts(id);
    for (std::string label; std::getline(parts, label, '.');)
        labels.push_back(label);
    if (labels.size() < 3)
        return "";
    return "https://" + labels[2] + "." + labels[1] + "." + labels[0] + "/";
}

TEST(Metainfo, DescribesThisGameAndThisRelease)
{
    const std::string xml = ReadFile(kMetainfo);
    const std::vector<std::string> expected{
        "<id>" + kId + "</id>",
        "<url type=\"homepage\">" + HomePageOf(kId) + "</url>",
        "<launchable type=\"desktop-id\">" + kId + ".desktop</launchable>",
        "<content_rating type=\"oars-1.1\"",
        "<project_license>MIT</project_license>",
        "<release version=\"" VUSK_VERSION "\"",
        "<summary xml:lang=\"ru\">",
        "<p xml:lang=\"ru\">",
        "<control>pointing</control>",
        "<display_length side=\"shortest\" compare=\"ge\">",
        // The size the display lengths are chosen for: the client area the window shows.
        "940 x 465",
        "<binary>vusk</binary>",
    };
    for (const std::string& element : expected)
        EXPECT_NE(xml.find(element), std::string::npos) << element;
}

// A PNG's width and height are the first fields of its header chunk, big-endian.
std::pair<std::uint32_t, std::uint32_t> PngSize(const std::filesystem::path& path)
{
    const std::string png = ReadFile(path);
    // Eight signature bytes and four length bytes come before the chunk type at 12; width and
    // height follow at 16 and 20, hence the minimum of 24 bytes. Anything else gives 0 by 0, which
    // no expected icon size matches.
    if (png.size() < 24 || png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || png.compare(12, 4, "IHDR") != 0)
        return {0, 0};
    // The cast matters where char is signed: the last byte of 128 is 0x80, which would otherwise
    // turn negative and set all the higher bits. The bytes 0, 0, 1, 0 give 256.
    auto be32 = [&](std::size_t at) {
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < 4; ++i)
            value = value << 8 | static_cast<unsigned char>(png[at + i]);
        return value;
    };
    return {be32(16), be32(20)};
}

TEST(Icons, EachIsTheSizeItsFolderSaysAndTheScalableOneIsSvg)
{
    // The loop sees only folders that exist; comparing this set at the end is what catches a
    // missing size.
    std::set<int> sizes;
    for (const auto& folder : std::filesystem::directory_iterator(kStage / "usr/share/icons/hicolor")) {
        const std::string name = folder.path().filename().string();
        const std::filesystem::path icon = folder.path() / "apps" / (kId + (name == "scalable" ? ".svg" : ".png"));
        SCOPED_TRACE(icon.string());
        if (name == "scalable") {
            // \1 repeats the first number, so "0 0 64 64" matches and "0 0 64 48" does not.
            EXPECT_TRUE(std::regex_search(ReadFile(icon), std::regex("<svg[^>]*viewBox=\"0 0 (\\d+) \\1\"")))
                << "a square SVG drawing";
            continue;
        }
        std::smatch match;
        ASSERT_TRUE(std::regex_match(name, match, std::regex("(\\d+)x(\\d+)")));
        const auto [width, height] = PngSize(icon);
        EXPECT_EQ(std::to_string(width), match[1].str());
        EXPECT_EQ(std::to_string(height), match[2].str());
        sizes.insert(static_cast<int>(width));
    }
    EXPECT_EQ(sizes, std::set<int>(kIconSizes.begin(), kIconSizes.end()));
}

TEST(ManualPage, RendersWithoutWarningsAndTellsHowToPlay)
{
    // MANWIDTH fixes the width that the loop below measures, and the UTF-8 locale fixes the
    // encoding it counts in.
    const install::ToolResult man = RunTool({"man", "--warnings", "-l", (kStage / "usr/share/man/man6/vusk.6.gz").string()},
                                            {{"MANWIDTH", "80"}, {"LC_ALL", "C.UTF-8"}});
    EXPECT_EQ(man.exit_code, 0);
    EXPECT_EQ(man.err, "") << "man or groff warned";
    for (const char* part : {"VUSK(6)", "NAME", "vusk - swap the white and the black sheep", "HOW TO PLAY", "--help",
                             "--version", "EXIT STATUS"})
        EXPECT_NE(man.out.find(part), std::string::npos) << part;
    std::istringstream lines(man.out);
    for (std::string line; std::getline(lines, line);) {
        // Counts characters, not bytes: UTF-8 continuation bytes have 10 as their top bits and are
        // left out, so a three-byte dash counts once.
        const auto characters = std::count_if(line.begin(), line.end(), [](char c) { return (c & 0xC0) != 0x80; });
        EXPECT_LE(characters, 80) << "wider than the terminal: " << line;
    }
}

// ---- The keys, wherever a player looks for them

// Blanks as one space, and a word hyphenated at a line's end joined again.
std::string Flowing(const std::string& text)
{
    const std::string joined = std::regex_replace(text, std::regex("(\\w)(-|\u2010)\n\\s*(\\w)"), "$1$3");
    return std::regex_replace(joined, std::regex("\\s+"), " ");
}

// The text of the metainfo's description paragraphs in one language ("" for the untranslated).
std::string MetainfoParagraphs(const std::string& lang)
{
    const std::string xml = ReadFile(kMetainfo);
    const std::regex paragraph("<p( xml:lang=\"([a-z_A-Z]+)\")?>([\\s\\S]*?)</p>");
    std::string text;
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), paragraph); it != std::sregex_iterator(); ++it)
        if ((*it)[2].str() == lang)
            text += (*it)[3].str() + "\n";
    return text;
}

// The README's "How to play" section, as installed with the documents.
std::string ReadmeHowToPlay()
{
    const std::string readme = ReadFile(kStage / "usr/share/doc/vusk/README.md");
    const auto from = readme.find("## How to play");
    if (from == std::string::npos)
        return "";
    return readme.substr(from, readme.find("\n## ", from + 1) - from);
}

TEST(Keys, EveryKeyIsWrittenWhereAPlayerLooks)
{
    const std::vector<std::string> english{"Tab", "Space", "Enter", "Alt+R", "Backspace", "Ctrl+Z", "Ctrl+N", "Ctrl+Q"};
    const std::vector<std::string> russian{"Tab", "Пробел", "Enter", "Alt+R", "Backspace", "Ctrl+Z", "Ctrl+N", "Ctrl+Q"};
    // The cells' keys, however the text writes the range.
    const std::regex cells("1( to |-|\u2013)7");

    const install::ToolResult man = RunTool({"man", "-l", (kStage / "usr/share/man/man6/vusk.6.gz").string()},
                                            {{"MANWIDTH", "80"}, {"LC_ALL", "C.UTF-8"}});
    const install::ToolResult help = RunTool({(kStage / "usr/games/vusk").string(), "--help"});
    ASSERT_EQ(help.exit_code, 0) << help.err;
    const struct {
        const char* place;
        std::string text;
        const std::vector<std::string>& keys;
    } places[] = {
        {"man 6 vusk", man.out, english},
        {"vusk --help", help.out, english},
        {"README, How to play", ReadmeHowToPlay(), english},
        {"metainfo description", MetainfoParagraphs(""), english},
        {"metainfo description, Russian", MetainfoParagraphs("ru"), russian},
    };
    for (const auto& place : places) {
        SCOPED_TRACE(place.place);
        const std::string text = Flowing(place.text);
        ASSERT_FALSE(text.empty());
        for (const std::string& key : place.keys)
            EXPECT_NE(text.find(key), std::string::npos) << key << " is not written in: " << text;
        EXPECT_TRUE(std::regex_search(text, cells)) << "1 to 7 is not written in: " << text;
    }
}

// Either control plays the whole game, so both are supported (a control named twice, also in
// <recommends>, is a validator's warning).
TEST(Metainfo, SupportsTheKeyboardBesideThePointer)
{
    const std::string xml = ReadFile(kMetainfo);
    std::smatch match;
    ASSERT_TRUE(std::regex_search(xml, match, std::regex("<supports>([\\s\\S]*?)</supports>")));
    EXPECT_NE(match[1].str().find("<control>keyboard</control>"), std::string::npos);
    EXPECT_NE(match[1].str().find("<control>pointing</control>"), std::string::npos);
}

} // namespace
