// What the journal's tests share: files and folders of a test's own, and
// the names of parameterised cases.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "tests/environment.h"

// Names parameterised cases after their name field.
inline constexpr auto CaseName = [](const auto& test) { return std::string(test.param.name); };

// A fresh folder of a test's own, removed with what it holds.
class TestFolder {
public:
    TestFolder()
    {
        const auto base = std::filesystem::temp_directory_path();
        for (unsigned n = std::random_device()();; ++n) {
            m_path = base / ("retune-journal-" + std::to_string(n));
            if (std::filesystem::create_directory(m_path)) break;
        }
    }
    ~TestFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;

    std::string File(const std::string& name) const { return (m_path / name).string(); }
    std::string Path() const { return m_path.string(); }

private:
    std::filesystem::path m_path;
};

inline void WriteFile(const std::string& file, const std::string& text)
{
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

inline std::string ReadFile(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
