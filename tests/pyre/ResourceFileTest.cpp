// The files a demo names are read once, made again after a reset from what
// was read, and each one that cannot be loaded is reported once on standard
// error naming the file and the reason.

#include "orka/pyre/ResourceFile.h"

#include "orka/output/FrameWriter.h"
#include "orka/pyre/Pyre.h"
#include "orka/pyre/PyreResource.h"
#include "orka/pyre/TextureMap.h"
#include "orka/system/FileAccess.h"
#include "tests/support/Capture.h"
#include "tests/support/GlTestContext.h"
#include "tests/support/TempDir.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <string>

using namespace Orka::Pyre;

namespace
{

class ResourceFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(gl.Ok()) << gl.Error();
        pyre = std::make_unique<CPyre>();
        pyre->SetDevice(gl.Device());
        Orka::SetLoadErrorSink([](std::string_view line, void* context)
                               { static_cast<std::string*>(context)->append(line); },
                               &reported);
    }
    void TearDown() override
    {
        Orka::SetLoadErrorSink(nullptr, nullptr);
        pyre.reset();
    }
    std::string WritePng(const std::string& name, int w = 2, int h = 2)
    {
        const std::string path = (dir / name).string();
        const std::vector<unsigned char> pixels(std::size_t(w) * h * 3, 200);
        EXPECT_TRUE(Orka::Output::WritePng(path, w, h, 3, pixels.data()));
        return path;
    }

    PyreTest::CGlTestContext gl{16, 16};
    PyreTest::CDebugCapture debug;
    PyreTest::CTempDir dir{"pyre-resources"};
    std::unique_ptr<CPyre> pyre;
    std::string reported;
};

TEST_F(ResourceFiles, TexturesThatCannotLoadAreReportedOnceEach)
{
    const std::string folder = (dir / "folder.png").string();
    std::filesystem::create_directory(folder);
    // The header of a 16384 x 16384 PNG: the size alone refuses it.
    const std::string bomb = (dir / "bomb.png").string();
    {
        std::ofstream out(bomb, std::ios::binary);
        out << std::string(
            "\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\x40\0\0\0\x40\0\x08\x02\0\0\0\0\0\0\0", 33);
    }
    const std::string missing = (dir / "missing.png").string();
    for (const std::string& name : {missing, folder, bomb})
    {
        std::unique_ptr<CTexture> texture(pyre->LoadTexture(name));
        texture->OnRestoreDevice();
        texture->OnRestoreDevice(); // a reset tries again, but says nothing new
        EXPECT_EQ(texture->GetDeviceTexture(), nullptr);
    }
    EXPECT_EQ(reported, missing + ": file doesn't exist\n" + folder + ": not a file\n" + bomb +
                            ": image of 16384x16384 is too large (the limit is 8 megapixels "
                            "and 16384 per side)\n");
    // The debug output keeps its own lines.
    EXPECT_NE(debug.Text().find("Error, cannot load texture '" + missing + "'"), std::string::npos);
}

TEST_F(ResourceFiles, AResetKeepsOrRemakesTexturesFromWhatWasRead)
{
    const std::string file = WritePng("image.png");
    std::unique_ptr<CTexture> texture(pyre->LoadTexture(file));
    texture->OnRestoreDevice();
    const Device::TexturePtr first = texture->GetDeviceTexture();
    ASSERT_NE(first, nullptr);

    // A reset without a loss keeps the texture; after a loss it is made
    // again from the bytes already read.
    RestoreAllResources();
    EXPECT_EQ(texture->GetDeviceTexture(), first);
    std::string error;
    const Orka::FileBytes read = pyre->GetFileCache().Read(file, Orka::ImageFileLimit, error);
    texture->OnLostDevice();
    RestoreAllResources();
    ASSERT_NE(texture->GetDeviceTexture(), nullptr);
    EXPECT_NE(texture->GetDeviceTexture(), first);
    EXPECT_EQ(pyre->GetFileCache().Read(file, Orka::ImageFileLimit, error), read);

    // A file changed on disk is read again at the next reset.
    std::filesystem::remove(file);
    WritePng("image.png", 4, 2);
    RestoreAllResources();
    ASSERT_NE(texture->GetDeviceTexture(), nullptr);
    EXPECT_EQ(texture->GetDeviceTexture()->GetWidth(), 4u);
    EXPECT_TRUE(reported.empty()) << reported;
}

TEST_F(ResourceFiles, EffectFilesThatCannotLoadAreReportedOnceEach)
{
    const std::string broken = (dir / "broken.fx").string();
    std::ofstream(broken) << "technique T { pass P { VertexShader = nowhere; } }\n";
    const std::string missing = (dir / "missing.fx").string();
    for (const std::string& name : {missing, broken, missing})
    {
        std::optional<Orka::TFileIdentity> source;
        EXPECT_EQ(LoadEffectResource(*gl.Device(), name, source), nullptr);
        EXPECT_FALSE(source);
    }
    const std::string brokenLine = reported.substr(reported.find('\n') + 1);
    EXPECT_EQ(reported.substr(0, reported.find('\n') + 1), missing + ": file doesn't exist\n");
    EXPECT_EQ(brokenLine.rfind(broken + ": line 1: ", 0), 0u) << brokenLine;
    EXPECT_EQ(std::count(reported.begin(), reported.end(), '\n'), 2);
}

TEST(FileCache, GivesTheSameBytesUntilTheFileChanges)
{
    PyreTest::CTempDir dir("pyre-cache");
    const std::string path = (dir / "scene.qsx").string();
    std::ofstream(path) << "first";
    Orka::CFileCache cache(16);
    std::string error;
    const Orka::FileBytes first = cache.Read(path, 100, error);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(cache.Read(path, 100, error), first);
    // Over the caller's limit it is refused even when cached.
    EXPECT_EQ(cache.Read(path, 3, error), nullptr);
    EXPECT_EQ(error, "larger than the limit of 3 bytes");

    std::ofstream(path) << "second!";
    const Orka::FileBytes second = cache.Read(path, 100, error);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(std::string(second->begin(), second->end()), "second!");

    // Beyond the budget older files are dropped, and a file larger than it
    // is read but not kept.
    const std::string other = (dir / "other.bin").string();
    std::ofstream(other) << std::string(12, 'x');
    EXPECT_NE(cache.Read(other, 100, error), nullptr);
    EXPECT_EQ(cache.CachedBytes(), 12u);
    const std::string big = (dir / "big.bin").string();
    std::ofstream(big) << std::string(20, 'x');
    const Orka::FileBytes once = cache.Read(big, 100, error);
    ASSERT_NE(once, nullptr);
    EXPECT_NE(cache.Read(big, 100, error), once);
    EXPECT_EQ(cache.CachedBytes(), 12u);
}

} // namespace
