// A fresh folder of a test's own, removed with what it holds.
#pragma once

#include <filesystem>
#include <random>
#include <string>
#include <system_error>

class TemporaryFolder {
public:
    TemporaryFolder()
    {
        const auto base = std::filesystem::temp_directory_path();
        // create_directory returns false when the folder already exists, and the next number is
        // tried; other failures throw.
        for (unsigned n = std::random_device()();; ++n) {
            m_path = base / ("afx-test-" + std::to_string(n));
            if (std::filesystem::create_directory(m_path)) break;
        }
    }
    ~TemporaryFolder()
    {
        // With an error code, a failed removal is ignored instead of throwing out of the
        // destructor.
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    // A copy would remove the folder while the other object still used it.
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    std::string path() const { return m_path.string(); }
    std::string FilePath(const std::string& name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};
