#pragma once
// A fresh, uniquely named directory under the system temp directory, removed
// with everything in it when the object goes away.
//
//   PyreTest::CTempDir dir("pyre-scene");
//   const std::filesystem::path file = dir / "scene.qsx";

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace PyreTest
{

class CTempDir
{
public:
    explicit CTempDir(const std::string& prefix = "pyre-test")
    {
        std::string pattern =
            (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data()) != nullptr)
            m_Path = pattern;
    }
    ~CTempDir()
    {
        std::error_code ec;
        if (!m_Path.empty())
            std::filesystem::remove_all(m_Path, ec);
    }
    CTempDir(const CTempDir&) = delete;
    CTempDir& operator=(const CTempDir&) = delete;

    // Empty when the directory could not be made.
    const std::filesystem::path& Path() const { return m_Path; }
    std::filesystem::path operator/(const std::string& name) const { return m_Path / name; }

private:
    std::filesystem::path m_Path;
};

} // namespace PyreTest
