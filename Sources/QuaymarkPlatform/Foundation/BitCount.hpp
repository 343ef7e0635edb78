#pragma once

#include <cstdint>

namespace quaymark {

// Set bits, without a library call on processors the build does not assume have the instruction.
constexpr int bitCount(std::uint64_t bits)
{
    bits = bits - ((bits >> 1) & 0x5555555555555555ULL);
    bits = (bits & 0x3333333333333333ULL) + ((bits >> 2) & 0x3333333333333333ULL);
    bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
    return int((bits * 0x0101010101010101ULL) >> 56);
}

} // namespace quaymark
