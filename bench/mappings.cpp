// Resident memory by kind of mapping, from /proc/<pid>/smaps.
#include "mappings.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <unistd.h>
#include <vector>

namespace bench {
namespace {

// The size test comes first, since the subtraction would wrap around for a string shorter than the
// tail.
bool EndsWith(const std::string& s, const std::string& tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The first match wins, so the order matters: "libfontconfig.so.1" must count as a library before
// the test for fontconfig's caches, and the heap and stack must be named before the general test
// for '['. An empty path returns first, which makes path[0] valid below.
std::string Kind(const std::string& path, const std::string& perms, const std::string& exe)
{
    if (path.empty())
        return "anonymous: large blocks, thread arenas and stacks";
    if (path == "[heap]")
        return "heap";
    if (path == "[stack]")
        return "main thread's stack";
    // Linux shows System V shared memory segments under this name.
    if (path.rfind("/SYSV", 0) == 0)
        return "window surface (shared memory)";
    if (path == exe)
        return perms.find('x') != std::string::npos ? "program: code" : "program: constants and embedded assets";
    if (EndsWith(path, ".ttf") || EndsWith(path, ".otf"))
        return "font files";
    if (path.find(".so") != std::string::npos)
        return "library " + path.substr(path.rfind('/') + 1);
    if (path.find("fontconfig") != std::string::npos)
        return "fontconfig caches";
    if (path.find("/locale") != std::string::npos)
        return "locale";
    if (path[0] == '[')
        return "kernel " + path;
    return "file " + path;
}

} // namespace

void WriteMappings(pid_t pid, const std::string& path)
{
    const std::string proc = "/proc/" + std::to_string(pid);
    std::vector<char> link(4096);
    // readlink adds no terminating zero, so the string is built from the length n. If it fails,
    // exe stays empty and matches no mapping, and the program's own file is then sorted by the
    // later tests.
    const ssize_t n = readlink((proc + "/exe").c_str(), link.data(), link.size() - 1);
    const std::string exe = n > 0 ? std::string(link.data(), static_cast<std::size_t>(n)) : "";
    std::ifstream smaps(proc + "/smaps");
    if (!smaps)
        throw std::runtime_error("cannot read " + proc + "/smaps");
    std::map<std::string, long> kib;
    std::string line, kind;
    while (std::getline(smaps, line)) {
        std::istringstream fields(line);
        std::string first;
        fields >> first;
        // A mapping starts with its address range, such as "7f10-7f20"; the lines of figures after
        // it start with a name and a colon.
        if (first.find('-') != std::string::npos && first.find(':') == std::string::npos) {
            std::string perms, offset, device, inode, name;
            fields >> perms >> offset >> device >> inode;
            // Takes the rest of the line, so a path with spaces stays whole. An anonymous mapping
            // leaves the name empty.
            std::getline(fields >> std::ws, name);
            kind = Kind(name, perms, exe);
        } else if (first == "Rss:") {
            long value = 0;
            fields >> value;
            // Belongs to the mapping whose header was read last; mappings of the same kind add up
            // here.
            kib[kind] += value;
        }
    }
    std::vector<std::pair<long, std::string>> sorted;
    long total = 0;
    for (const auto& [k, v] : kib) {
        sorted.emplace_back(v, k);
        total += v;
    }
    // Sorting through reverse iterators puts the largest first.
    std::sort(sorted.rbegin(), sorted.rend());
    std::ofstream out(path);
    for (const auto& [v, k] : sorted)
        if (v > 0)
            out << v << '\t' << k << '\n';
    out << total << "\ttotal\n";
}

} // namespace bench
