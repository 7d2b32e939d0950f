// Tables of test cases named by their faults.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace cases {

// A case's fault as a test name.
template <class Case>
std::string CaseName(const testing::TestParamInfo<Case>& p)
{
    std::string name = p.param.fault;
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return name;
}

} // namespace cases
