#pragma once

#include "fixtures/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

// A documents folder of the test's own: CALYXO_HOME points at a fresh temporary folder, removed
// afterwards. Every test case runs in its own process, so changing the environment is safe.
class TemporaryDocuments : public testing::Test {
protected:
    void SetUp() override
    {
        folder.emplace("calyxo-core");
        scratch = folder->Path();
        documents = scratch / "documents";
        setenv("CALYXO_HOME", documents.c_str(), 1);
    }

    void TearDown() override { folder.reset(); }

    static std::string ReadText(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    static void WriteText(const std::filesystem::path& path, const std::string& text)
    {
        std::ofstream out(path, std::ios::binary);
        out << text;
    }

    std::optional<fixtures::TemporaryFolder> folder;
    std::filesystem::path scratch; // holds the documents folder, so a test can look beside it
    std::filesystem::path documents;
};
