// The texture modifiers on a real device: the grown texture's images, file
// loading through the texture map and the lifetime of shared textures, the
// chains of document textures and the type names.

#include "lumo/document/Texture.h"
#include "lumo/modifiers/TextureModifierAntInvasion.h"
#include "lumo/modifiers/TextureModifierEmptyTexture.h"
#include "lumo/modifiers/TextureModifierFile.h"
#include "lumo/modifiers/TextureModifierRenderTarget.h"
#include "orka/output/FrameWriter.h"
#include "orka/patterns/Builder.h"
#include "orka/pyre/Pyre.h"
#include "orka/pyre/TextureMap.h"
#include "tests/support/GlTestContext.h"

#include <array>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>
#include <vector>

using namespace Lumo;
using Orka::Pyre::CPyre;
using EngineTexture = Orka::Pyre::CTexture;
namespace Device = Orka::Pyre::Device;

namespace
{

// The model below has the size built into its 0xFFFF mask and its 1 to 254 loops, so it fits a 256
// x 256 image and no other.
constexpr std::uint32_t kSize = CTextureModifierEmptyTexture::kSize;
using Image = std::vector<std::uint32_t>;

// An independent model of the growth, written as a list of moves: the image
// as rows of 256 texels, every random number drawn in the documented order.
struct TGrowthModel
{
    Image pixels = Image(kSize * kSize, 0);

    std::uint32_t& At(std::uint32_t x, std::uint32_t y) { return pixels[y * kSize + x]; }

    // Puts one grey texel at a random place. The three draws are separate statements because their
    // order decides the result. With a = 1234 the grey is 34, or 0x222222; with b = 300 and c =
    // 500 the product 150000 is masked to 18928, which is column 240 of row 73.
    void Seed()
    {
        const unsigned a = static_cast<unsigned>(std::rand());
        const unsigned b = static_cast<unsigned>(std::rand());
        const unsigned c = static_cast<unsigned>(std::rand());
        pixels[(b * c) & 0xFFFF] = (a % 100) * 0x010101u;
    }
    void First()
    {
        pixels.assign(kSize * kSize, 0x001937FF);
        Seed();
    }
    void Step()
    {
        // This draw is used up on every step, whether or not it restarts the image. After a
        // restart the same step goes on to grow the new white image.
        if (std::rand() % 500 == 0)
        {
            pixels.assign(kSize * kSize, 0x00FFFFFF);
            Seed();
        }
        struct TMove
        {
            int dx, dy, chance;
        };
        // Right, left (the scan column itself), up, down, in draw order.
        constexpr std::array<TMove, 4> kMoves = {
            {{1, 0, 10}, {-1, 0, 15}, {0, -1, 11}, {0, 1, 10}}};
        // Columns are the outer loop, and the image is changed in place: grey written to the right
        // or below is met again later in the same pass. Swapping the loops would change both the
        // image and the use of random numbers. Staying within 1 to 254 keeps all four neighbours
        // inside 0 to 255.
        for (std::uint32_t sx = 1; sx <= 254; ++sx)
            for (std::uint32_t y = 1; y <= 254; ++y)
            {
                // White texels neither spread nor draw a number. Blue ones do spread: their top
                // colour byte is 0x19 = 25, which gives greys from 22 to 29.
                const std::uint32_t s = At(sx, y);
                if (s == 0x00FFFFFF)
                    continue;
                // The new grey is nine tenths of the old one plus 0 to 7.4. For 0x323232 the old
                // value is 50; a draw of 35 gives 3.5 + 45 = 48.5, cut to 48, or 0x303030.
                // Starting below 100 the value stays below 100, since 99 leads to 96.5 at the
                // highest.
                const float f = float(std::rand() % 75) * 0.1f + float(s >> 16) * 0.9f;
                const std::uint32_t grey = (static_cast<std::uint32_t>(f) & 0xFF) * 0x010101u;
                // Each move costs one draw even when it is not taken, so a texel that is not white
                // uses five numbers in total.
                for (const TMove& m : kMoves)
                    if (std::rand() % m.chance == 0)
                        At(sx + m.dx, y + m.dy) = grey;
            }
    }
};

// Copies the device image into tightly packed rows. Without a device texture, or when the lock
// fails, the result is empty, which the comparisons then report as a difference.
Image ReadTexture(const EngineTexture& texture)
{
    Image out;
    const Device::TexturePtr& device = texture.GetDeviceTexture();
    if (device == nullptr)
        return out;
    Device::TLockedRect locked;
    if (!device->LockRect(locked, Device::kLockReadOnly))
        return out;
    const auto* bits = static_cast<const std::uint8_t*>(locked.pBits);
    for (std::uint32_t y = 0; y < device->GetHeight(); ++y)
    {
        // Pitch is the distance between rows in bytes and may exceed the width times four, so the
        // row address is computed in bytes before the cast to 32-bit texels.
        const auto* row = reinterpret_cast<const std::uint32_t*>(bits + y * locked.Pitch);
        out.insert(out.end(), row, row + device->GetWidth());
    }
    device->UnlockRect();
    return out;
}

// Texels that one image has and the other lacks count as different. An empty read compared with a
// full model therefore gives 65536, not 0.
std::size_t CountDifferent(const Image& a, const Image& b)
{
    std::size_t n = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        n += a[i] != b[i];
    return n + (a.size() > b.size() ? a.size() - b.size() : b.size() - a.size());
}

// A seed for which the first rand() % 500 is (or is not) 0.
unsigned SeedWithRestart(bool restart)
{
    // The search leaves the generator one draw past the seed it returns, so callers must pass the
    // result to srand again before using the sequence.
    for (unsigned s = 1;; ++s)
    {
        std::srand(s);
        if ((std::rand() % 500 == 0) == restart)
            return s;
    }
}

class TextureModifiers : public ::testing::Test
{
protected:
    // The engine needs the device of the GL context, so a failed context ends the setup before the
    // engine is created.
    void SetUp() override
    {
        ASSERT_TRUE(gl.Ok()) << gl.Error();
        pyre = std::make_unique<CPyre>();
        pyre->SetDevice(gl.Device());
        pyre->OnRestoreDevice();
    }
    void TearDown() override
    {
        // The shell's order when the device goes away.
        Orka::Pyre::LoseAllResources();
        // Resources are released and destroyed while the engine and the GL context still exist.
        Orka::Pyre::DestroyAllResources();
        pyre.reset();
        for (const auto& file : files)
            std::filesystem::remove(file);
    }

    // A w x h PNG of one colour (r, g, b) in the temp directory.
    std::string WritePng(const std::string& stem, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                         int w = 2, int h = 2)
    {
        // The process id in the name keeps test processes running side by side from overwriting
        // each other's files.
        const std::filesystem::path file =
            std::filesystem::temp_directory_path() /
            ("pyre-texmod-" + std::to_string(::getpid()) + "-" + stem + ".png");
        std::vector<std::uint8_t> rgb;
        for (int i = 0; i < w * h; ++i)
            rgb.insert(rgb.end(), {r, g, b});
        EXPECT_TRUE(Orka::Output::WritePng(file, static_cast<std::uint32_t>(w),
                                           static_cast<std::uint32_t>(h), 3, rgb.data()));
        // Recorded here so that TearDown removes the file, also when the test fails halfway.
        files.push_back(file);
        return file.string();
    }

    // Declared before the engine, so the context is destroyed after it.
    PyreTest::CGlTestContext gl{64, 48};
    std::unique_ptr<CPyre> pyre;
    std::vector<std::filesystem::path> files;
};

} // namespace

TEST_F(TextureModifiers, GrownTextureFirstImageIsBlueWithOneSeed)
{
    CTextureModifierEmptyTexture modifier;
    std::srand(1); // the sequence of a never-seeded generator
    EngineTexture* result = modifier.ApplyTexture(nullptr);
    ASSERT_EQ(result, &CTextureModifierEmptyTexture::GetSharedTexture());
    EXPECT_TRUE(result->GetFileName().empty());
    EXPECT_EQ(result->GetUExtent(), 1.0f);
    EXPECT_EQ(result->GetVExtent(), 1.0f);
    EXPECT_EQ(result->GetVOffset(), 0.0f);
    ASSERT_NE(result->GetDeviceTexture(), nullptr);
    EXPECT_EQ(result->GetDeviceTexture()->GetFormat(), Device::EFormat::X8R8G8B8);

    const Image image = ReadTexture(*result);
    ASSERT_EQ(image.size(), kSize * kSize);
    std::size_t seeds = 0;
    for (std::uint32_t texel : image)
    {
        if (texel == CTextureModifierEmptyTexture::kBlue)
            continue;
        ++seeds;
        // Rebuilding the texel from its lowest byte checks that all three colour bytes are equal
        // and the top byte is 0.
        const std::uint32_t g = texel & 0xFF;
        EXPECT_EQ(texel, g * 0x010101u);
        EXPECT_LT(g, 100u);
    }
    EXPECT_EQ(seeds, 1u);

    // Replays the sequence used by ApplyTexture, so the model must put its seed at the same place
    // with the same grey.
    std::srand(1);
    TGrowthModel model;
    model.First();
    EXPECT_EQ(CountDifferent(image, model.pixels), 0u);
}

TEST_F(TextureModifiers, GrownTextureStepsFollowTheModelAndShareOneAnimation)
{
    // Two document textures with their own modifiers share one image.
    CTexture a;
    CTexture b;
    a.AddModifier(std::make_unique<CTextureModifierEmptyTexture>());
    b.AddModifier(std::make_unique<CTextureModifierEmptyTexture>());

    TGrowthModel model;
    const unsigned seed = SeedWithRestart(false);
    std::srand(seed);
    EngineTexture* first = a.GetTexture();
    // Reading the first image took random numbers from the sequence, so the model needs the same
    // seed set again.
    std::srand(seed);
    model.First();
    ASSERT_EQ(CountDifferent(ReadTexture(*first), model.pixels), 0u);

    // A few steps, alternating between the two textures; every step draws
    // from the shared generator exactly like the model.
    for (int step = 0; step < 6; ++step)
    {
        // The step number gives each round its own seed. Just the first is known not to restart
        // the image, but the model follows a restart as well.
        const unsigned s = SeedWithRestart(false) + static_cast<unsigned>(step);
        std::srand(s);
        // The first step goes through b although a created the image, so the growth cannot be kept
        // per modifier.
        EngineTexture* t = (step % 2 == 0 ? b : a).GetTexture();
        EXPECT_EQ(t, first);
        // The next number shows how far the modifier has advanced the generator. The model must
        // arrive at the same one, which also catches surplus draws that leave the image unchanged.
        const int afterTexture = std::rand();
        std::srand(s);
        model.Step();
        EXPECT_EQ(std::rand(), afterTexture) << "random numbers drawn differ at step " << step;
        ASSERT_EQ(CountDifferent(ReadTexture(*t), model.pixels), 0u) << "step " << step;
    }
    // The growth is grey on the blue image and never reaches beyond its borders.
    const Image image = ReadTexture(*first);
    std::size_t grey = 0;
    for (std::uint32_t texel : image)
        grey += texel != CTextureModifierEmptyTexture::kBlue;
    // The first image had a single texel that was not blue, so more than one means the steps have
    // spread it.
    EXPECT_GT(grey, 1u);
}

TEST(GrownImage, RestartTurnsTheImageWhiteAndGrowsFromOneSeed)
{
    Image pixels(kSize * kSize);
    // The random place of this first seed does not matter, because the restart overwrites the
    // whole image. For the same reason the model starts from plain blue without a seed.
    CTextureModifierEmptyTexture::FirstImage(pixels.data(), kSize);
    const unsigned seed = SeedWithRestart(true);

    std::srand(seed);
    CTextureModifierEmptyTexture::NextImage(pixels.data(), kSize);
    TGrowthModel model;
    model.pixels.assign(kSize * kSize, 0x001937FF);
    std::srand(seed);
    model.Step();
    EXPECT_EQ(CountDifferent(pixels, model.pixels), 0u);

    std::size_t white = 0;
    for (std::uint32_t texel : pixels)
    {
        white += texel == CTextureModifierEmptyTexture::kWhite;
        // Blue must be gone entirely, since the restart fills the image before growing.
        EXPECT_NE(texel, CTextureModifierEmptyTexture::kBlue);
    }
    // White texels do not spread, so after one step the growth is still confined to the
    // neighbourhood of the seed. At least one texel must have lost its white, which the next check
    // covers.
    EXPECT_GT(white, kSize * kSize - 100);
    EXPECT_LT(white, kSize * kSize);
}

TEST(GrownImage, StepOnAWiderPitchLeavesThePaddingAlone)
{
    // Rows 300 texels apart: the 44 texels after each row are not touched.
    constexpr std::size_t kPitch = 300;
    // The pitch is counted in texels here, not in bytes. The marker value fills everything, and
    // the first image then replaces the 256 texels at the start of each row.
    Image padded(kPitch * kSize, 0xDEADBEEF);
    // The seed makes the run repeatable. It does not rule out a restart in the steps, because the
    // first image draws its numbers first.
    std::srand(SeedWithRestart(false));
    CTextureModifierEmptyTexture::FirstImage(padded.data(), kPitch);
    for (int i = 0; i < 20; ++i)
        CTextureModifierEmptyTexture::NextImage(padded.data(), kPitch);
    for (std::size_t y = 0; y < kSize; ++y)
        for (std::size_t x = kSize; x < kPitch; ++x)
            ASSERT_EQ(padded[y * kPitch + x], 0xDEADBEEFu);
}

TEST_F(TextureModifiers, GrownTextureStartsOverAfterADeviceLoss)
{
    CTextureModifierEmptyTexture modifier;
    EngineTexture* result = modifier.ApplyTexture(nullptr);
    const Device::TexturePtr before = result->GetDeviceTexture();
    ASSERT_NE(before, nullptr);
    // With the device texture still present, a second call works on the same one instead of
    // creating another.
    modifier.ApplyTexture(nullptr);
    EXPECT_EQ(result->GetDeviceTexture(), before);

    Orka::Pyre::LoseAllResources();
    // The shared texture object survives the loss; its device image is what goes away.
    EXPECT_EQ(result->GetDeviceTexture(), nullptr);
    Orka::Pyre::RestoreAllResources();

    const unsigned seed = SeedWithRestart(false);
    std::srand(seed);
    // After the loss the modifier begins with a first image again and does not continue the old
    // growth, so the model runs First and not Step.
    EXPECT_EQ(modifier.ApplyTexture(nullptr), result);
    EXPECT_NE(result->GetDeviceTexture(), nullptr);
    TGrowthModel model;
    std::srand(seed);
    model.First();
    EXPECT_EQ(CountDifferent(ReadTexture(*result), model.pixels), 0u);
}

TEST_F(TextureModifiers, FileLoadsOnceAndReloadsOnEveryNameChange)
{
    const std::string red = WritePng("red", 255, 0, 0);
    // The size differs from the red file, so the width alone tells which image was loaded: 4
    // against 2.
    const std::string green = WritePng("green", 0, 255, 0, 4, 2);
    CTextureModifierFile modifier;
    EXPECT_EQ(modifier.GetValue<std::string>("filename"), "Invierno.jpg");
    modifier.SetValue("filename", red);

    EngineTexture* t = modifier.ApplyTexture(nullptr);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t, Orka::Pyre::FindTexture(red));
    EXPECT_EQ(t->GetFileName(), red);
    ASSERT_NE(t->GetDeviceTexture(), nullptr);
    EXPECT_EQ(t->GetDeviceTexture()->GetWidth(), 2u);
    EXPECT_EQ(modifier.GetLoadedName(), red);

    // Unchanged name: the file is not touched again (a released image stays
    // released until the next device reset).
    t->OnLostDevice();
    EXPECT_EQ(modifier.ApplyTexture(nullptr), t);
    EXPECT_EQ(t->GetDeviceTexture(), nullptr);

    // A changed name loads the other file; changing back reloads the first.
    modifier.SetValue("filename", green);
    EngineTexture* g = modifier.ApplyTexture(nullptr);
    ASSERT_NE(g, nullptr);
    EXPECT_NE(g, t);
    ASSERT_NE(g->GetDeviceTexture(), nullptr);
    EXPECT_EQ(g->GetDeviceTexture()->GetWidth(), 4u);
    // Going back yields the same texture object as before, and its image, released above, is
    // loaded again. The modifier compares with the last loaded name, not with all earlier ones.
    modifier.SetValue("filename", red);
    EXPECT_EQ(modifier.ApplyTexture(nullptr), t);
    EXPECT_NE(t->GetDeviceTexture(), nullptr);
}

TEST_F(TextureModifiers, FileThatDoesNotExistGivesAnEmptyTexture)
{
    CTextureModifierFile modifier;
    const std::string missing =
        (std::filesystem::temp_directory_path() / "pyre-texmod-missing-file.png").string();
    modifier.SetValue("filename", missing);
    EngineTexture* t = modifier.ApplyTexture(nullptr);
    // A failed load still yields a texture object, so callers have to check its device texture,
    // not just the pointer.
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetDeviceTexture(), nullptr);
    EXPECT_EQ(t->GetUExtent(), 1.0f);
    EXPECT_EQ(t->GetVExtent(), 1.0f);
    EXPECT_EQ(t->GetVOffset(), 0.0f);
    // Asking again returns the same object rather than a new one for each attempt.
    EXPECT_EQ(modifier.ApplyTexture(nullptr), t);

    // A file that is not an image is refused the same way.
    const std::filesystem::path junk = std::filesystem::temp_directory_path() /
                                       ("pyre-texmod-" + std::to_string(::getpid()) + "-junk.png");
    {
        std::FILE* f = std::fopen(junk.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        // The text starts with the PNG signature, so the refusal has to come from decoding the
        // content and not from the first bytes.
        std::fputs("\x89PNG\r\n\x1a\n not really", f);
        // Closing writes out the buffered bytes, which must happen before the modifier opens the
        // file.
        std::fclose(f);
    }
    files.push_back(junk);
    modifier.SetValue("filename", junk.string());
    EngineTexture* j = modifier.ApplyTexture(nullptr);
    ASSERT_NE(j, nullptr);
    EXPECT_EQ(j->GetDeviceTexture(), nullptr);
}

TEST_F(TextureModifiers, SharedFileTextureOutlivesAHolderThatMovesOn)
{
    const std::string red = WritePng("shared-red", 255, 0, 0);
    const std::string blue = WritePng("shared-blue", 0, 0, 255);
    CTexture first;
    CTexture second;
    // The document texture owns the modifier; the returned pointer is kept just to change the file
    // name later and is valid as long as the texture keeps it.
    auto* firstFile = static_cast<CTextureModifierFile*>(
        first.AddModifier(std::make_unique<CTextureModifierFile>()));
    auto* secondFile = static_cast<CTextureModifierFile*>(
        second.AddModifier(std::make_unique<CTextureModifierFile>()));
    firstFile->SetValue("filename", red);
    secondFile->SetValue("filename", red);
    EngineTexture* shared = first.GetTexture();
    // Both modifiers name the same file and so get one object from the texture map.
    ASSERT_EQ(second.GetTexture(), shared);
    // The engine becomes a third user of the texture, next to the two modifiers.
    pyre->SetSceneTexture(shared);

    // The first holder gives the shared texture up; the second still uses it,
    // and so does the engine's scene texture.
    firstFile->SetValue("filename", blue);
    // This call makes the first modifier load the blue file, and the checks after it show that
    // leaving the red texture did not destroy it.
    EXPECT_NE(first.GetTexture(), shared);
    EXPECT_EQ(second.GetTexture(), shared);
    EXPECT_EQ(shared->GetFileName(), red);
    EXPECT_NE(shared->GetDeviceTexture(), nullptr);
    EXPECT_EQ(Orka::Pyre::FindTexture(red), shared);
    EXPECT_EQ(pyre->GetSceneTexture(), shared);
    EXPECT_TRUE(pyre->DrawQuad({0, 1, 0, 1}, 0xFFFFFFFF));

    // Should the texture's owner destroy it anyway, no holder keeps the
    // stale pointer: the modifier loads the file anew and the engine falls
    // back to its empty texture.
    delete shared;
    EXPECT_EQ(pyre->GetSceneTexture(), pyre->GetEmptyTexture());
    EXPECT_TRUE(pyre->DrawQuad({0, 1, 0, 1}, 0xFFFFFFFF));
    // The file name has not changed since the last load, yet the modifier loads again because its
    // texture is gone.
    EngineTexture* again = second.GetTexture();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(Orka::Pyre::FindTexture(red), again);
    EXPECT_EQ(again->GetFileName(), red);
    EXPECT_NE(again->GetDeviceTexture(), nullptr);
}

TEST_F(TextureModifiers, ChainsPassTexturesOn)
{
    const std::string red = WritePng("chain", 255, 0, 0);
    CTexture fileThenAnts;
    // AddModifier returns the stored modifier, so the file name can be set in the same statement.
    fileThenAnts.AddModifier(std::make_unique<CTextureModifierFile>())->SetValue("filename", red);
    fileThenAnts.AddModifier(std::make_unique<CTextureModifierAntInvasion>());
    EngineTexture* loaded = fileThenAnts.GetTexture();
    ASSERT_NE(loaded, nullptr);
    // The ant modifier returns the texture it is given, so the loaded file comes out at the end of
    // the chain.
    EXPECT_EQ(loaded, Orka::Pyre::FindTexture(red));

    CTexture fileThenTarget;
    fileThenTarget.AddModifier(std::make_unique<CTextureModifierFile>())->SetValue("filename", red);
    fileThenTarget.AddModifier(std::make_unique<CTextureModifierRenderTarget>());
    // The render target modifier does not pass its input on: the chain ends in null although a
    // file was loaded before it.
    EXPECT_EQ(fileThenTarget.GetTexture(), nullptr);

    CTexture growThenAnts;
    growThenAnts.AddModifier(std::make_unique<CTextureModifierEmptyTexture>());
    growThenAnts.AddModifier(std::make_unique<CTextureModifierAntInvasion>());
    // The growing modifier needs no input and can therefore begin a chain.
    EXPECT_EQ(growThenAnts.GetTexture(), &CTextureModifierEmptyTexture::GetSharedTexture());

    CTexture none;
    EXPECT_EQ(none.GetTexture(), nullptr);
    // An unknown name still gives a texture object that can be asked, and it answers null like a
    // texture without modifiers.
    EXPECT_EQ(FindTextureInList("no texture has this name").GetTexture(), nullptr);
}

TEST(TextureModifierTypes, CreatedByRegisteredNameWithTheirNames)
{
    using Orka::Patterns::CBuilder;
    // The four builders must stay alive through the loop below, because CreateByName finds the
    // types through them.
    CBuilder<ITextureModifier, CTextureModifierEmptyTexture> empty;
    CBuilder<ITextureModifier, CTextureModifierFile> file;
    CBuilder<ITextureModifier, CTextureModifierAntInvasion> ants;
    CBuilder<ITextureModifier, CTextureModifierRenderTarget> target;

    struct Case
    {
        // The type is created and identified by the registered name; the shown name may differ, as
        // with "Empty Texture".
        const char* registered;
        const char* shown;
        std::size_t strings;
    };
    const Case cases[] = {
        {"Lumo::CTextureModifierEmptyTexture", "Empty Texture", 0},
        {"Lumo::CTextureModifierFile", "Lumo::CTextureModifierFile", 1},
        {"Lumo::CTextureModifierAntInvasion", "Ant Invasion", 0},
        {"Lumo::CTextureModifierRenderTarget", "Lumo::CTextureModifierRenderTarget", 0},
    };
    for (const Case& c : cases)
    {
        // The created object belongs to the caller, so it goes straight into a unique_ptr.
        std::unique_ptr<ITextureModifier> m(
            Orka::Patterns::IBuilder<ITextureModifier>::CreateByName(c.registered));
        ASSERT_NE(m, nullptr) << c.registered;
        EXPECT_EQ(m->m_TypeName, c.registered);
        EXPECT_EQ(m->GetTypeName(), c.shown);
        EXPECT_EQ(m->GetModifierName(), c.shown);
        // The file modifier has one string variable, its file name; the other three types have
        // none.
        EXPECT_EQ(m->GetVariables<std::string>().size(), c.strings) << c.registered;
        EXPECT_TRUE(m->GetVariables<float>().empty());
        EXPECT_TRUE(m->GetVariables<int>().empty());
    }
}

TEST_F(TextureModifiers, GrownTextureKeepsGrowingAfterAResetWithoutALoss)
{
    CTextureModifierEmptyTexture modifier;
    // Start from a fresh first image, whatever earlier tests left.
    Orka::Pyre::LoseAllResources();
    Orka::Pyre::RestoreAllResources();
    EngineTexture* result = modifier.ApplyTexture(nullptr);
    ASSERT_NE(result->GetDeviceTexture(), nullptr);
    TGrowthModel model;
    // The numbers behind this first image were not seeded, so the model takes over the image
    // itself instead of computing it.
    model.pixels = ReadTexture(*result);

    // The reset right after start-up, a window resize: no loss before it.
    Orka::Pyre::RestoreAllResources();
    const unsigned seed = SeedWithRestart(false);
    std::srand(seed);
    EXPECT_EQ(modifier.ApplyTexture(nullptr), result);
    std::srand(seed);
    // Step, not First: the modifier is expected to continue from the image read above. Starting
    // over would show up as differing texels.
    model.Step();
    EXPECT_EQ(CountDifferent(ReadTexture(*result), model.pixels), 0u);
}
