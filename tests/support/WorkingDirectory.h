#pragma once
// The working directory for one scope, and where the bundled sample demo is
// (the source tree that CTest names in PYRE_SOURCE_DIR, else ".").
//
//   PyreTest::CInDirectory in(PyreTest::SampleDemoDirectory());

#include <cstdlib>
#include <filesystem>

namespace PyreTest
{

inline std::filesystem::path SampleDemoDirectory()
{
    const char* source = std::getenv("PYRE_SOURCE_DIR");
    return std::filesystem::path(source ? source : ".") / "samples" / "demo";
}

class CInDirectory
{
public:
    explicit CInDirectory(const std::filesystem::path& directory)
        : m_Previous(std::filesystem::current_path())
    {
        std::filesystem::current_path(directory);
    }
    ~CInDirectory() { std::filesystem::current_path(m_Previous); }
    CInDirectory(const CInDirectory&) = delete;
    CInDirectory& operator=(const CInDirectory&) = delete;

private:
    std::filesystem::path m_Previous;
};

} // namespace PyreTest
