// A count and its noun, singular for one: "1 trio", "3 trios".
#pragma once
#include <cstddef>
#include <string>

inline std::string count_of(size_t n, const char* one, const char* many)
{
    return std::to_string(n) + ' ' + (n == 1 ? one : many);
}
