/*
 * Helpers shared by the graphics tests: unpacking ARGB pixels, naming the quadrant colour of a
 * fixture pixel, and finding and reading fixture files in the folder an environment variable
 * names.
 */
#pragma once

#include "platform/graphics/CGImage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace graphics_test {

struct Argb {
    int a, r, g, b;
};

// Alpha is the top byte, followed by red, green and blue.
inline Argb Split(std::uint32_t pixel)
{
    return { int(pixel >> 24), int(pixel >> 16 & 0xFF), int(pixel >> 8 & 0xFF), int(pixel & 0xFF) };
}

// Colours of the generator's quadrant fixtures, told apart by their strongest channel.
enum class Quadrant { Red, Green, Blue, Yellow, Other };

inline Quadrant QuadrantOf(std::uint32_t pixel)
{
    const Argb p = Split(pixel);
    // A partly transparent pixel never counts as a quadrant colour.
    if (p.a < 250)
        return Quadrant::Other;
    // Channels between the thresholds give Other, so blended pixels are not counted as any
    // quadrant.
    if (p.r > 180 && p.g > 180 && p.b < 120)
        return Quadrant::Yellow;
    if (p.r > 180 && p.g < 90 && p.b < 90)
        return Quadrant::Red;
    if (p.g > 150 && p.r < 90 && p.b < 120)
        return Quadrant::Green;
    if (p.b > 180 && p.r < 90 && p.g < 120)
        return Quadrant::Blue;
    return Quadrant::Other;
}

inline std::filesystem::path FixturePath(const char* name)
{
    const char* folder = std::getenv("CALYXO_IMAGE_FIXTURES");
    // A missing variable records a failure, but the test goes on and looks in the current folder.
    EXPECT_NE(folder, nullptr) << "CALYXO_IMAGE_FIXTURES names the generator's fixtures";
    return std::filesystem::path(folder ? folder : ".") / name;
}

inline std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    // An unreadable file records a failure and yields no bytes.
    EXPECT_TRUE(in) << path;
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

} // namespace graphics_test
