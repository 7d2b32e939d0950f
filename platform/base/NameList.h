// Lists of names as SDL's driver hints write them.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

namespace vcl {

// "a,b,,c" as {"a", "b", "c"}: empty names are skipped.
inline std::vector<std::string> SplitNameList(const std::string& list)
{
    std::vector<std::string> names;
    std::size_t from = 0;
    while (from <= list.size()) {
        const std::size_t comma = std::min(list.find(',', from), list.size());
        if (comma > from)
            names.push_back(list.substr(from, comma - from));
        from = comma + 1;
    }
    return names;
}

} // namespace vcl
