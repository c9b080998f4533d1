#include "lumo/modifiers/TextureModifierEmptyTexture.h"

#include "orka/math/RandBatch.h"
#include "orka/pyre/Texture.h"
#include "orka/pyre/device/Device.h"

#include <cstdlib>

namespace Lumo
{
namespace
{

namespace Device = Orka::Pyre::Device;

// The engine texture every instance returns. A device loss releases the
// shared image, so the next application starts again as on first use; a reset
// without a loss keeps it (it survives resets like a managed texture), so the
// next application grows the image it already has.
class CGrownTexture : public Orka::Pyre::CTexture
{
public:
    void OnRestoreDevice() override { SetExtents(1.0f, 1.0f, 0.0f); }
    void OnLostDevice() override;
};

// Process-wide state shared by every instance, made on first use.
struct TSharedImage
{
    Device::TexturePtr texture;
    // The device the texture was made on.
    Device::IDevice* device = nullptr;
    // Set once the texture exists and holds its first image.
    bool created = false;
    CGrownTexture wrapper;
};

TSharedImage& Shared()
{
    static TSharedImage shared;
    return shared;
}

void CGrownTexture::OnLostDevice()
{
    TSharedImage& shared = Shared();
    shared.texture.reset();
    shared.created = false;
    m_DeviceTexture.reset();
}

constexpr std::uint32_t Grey(std::uint32_t g)
{
    return g * 0x010101u;
}

// Locks level 0 of the texture; null when it cannot be locked as a whole
// image of kSize x kSize texels.
std::uint32_t* LockImage(Device::ITexture& texture, std::size_t& pitch)
{
    constexpr std::uint32_t kSize = CTextureModifierEmptyTexture::kSize;
    if (texture.GetWidth() != kSize || texture.GetHeight() != kSize)
        return nullptr;
    Device::TLockedRect locked;
    if (!texture.LockRect(locked, 0))
        return nullptr;
    if (locked.pBits == nullptr || locked.Pitch < static_cast<std::int32_t>(kSize * 4) ||
        locked.Pitch % 4 != 0)
    {
        texture.UnlockRect();
        return nullptr;
    }
    pitch = static_cast<std::size_t>(locked.Pitch) / 4;
    return static_cast<std::uint32_t*>(locked.pBits);
}

} // namespace

Orka::Pyre::CTexture& CTextureModifierEmptyTexture::GetSharedTexture()
{
    return Shared().wrapper;
}

void CTextureModifierEmptyTexture::PlantSeed(std::uint32_t* pixels, std::size_t pitch)
{
    const int a = std::rand();
    const int b = std::rand();
    const int c = std::rand();
    // The product is taken unsigned: only its low 16 bits matter, and a
    // signed product of two large rand() results would overflow.
    const std::uint32_t index =
        (static_cast<std::uint32_t>(b) * static_cast<std::uint32_t>(c)) & 0xFFFFu;
    pixels[(index / kSize) * pitch + index % kSize] = Grey(static_cast<std::uint32_t>(a % 100));
}

void CTextureModifierEmptyTexture::FirstImage(std::uint32_t* pixels, std::size_t pitch)
{
    for (std::uint32_t y = 0; y < kSize; ++y)
        for (std::uint32_t x = 0; x < kSize; ++x)
            pixels[y * pitch + x] = kBlue;
    PlantSeed(pixels, pitch);
}

void CTextureModifierEmptyTexture::NextImage(std::uint32_t* pixels, std::size_t pitch)
{
    if (std::rand() % 500 == 0)
    {
        for (std::uint32_t y = 0; y < kSize; ++y)
            for (std::uint32_t x = 0; x < kSize; ++x)
                pixels[y * pitch + x] = kWhite;
        PlantSeed(pixels, pitch);
    }
    // In place: a texel written to the right of or below the scan position
    // can act as a source later in the same pass. The pass draws about five
    // rand() values a texel: as one batch, without a lock for each.
    Orka::Math::CRandBatch random;
    for (std::size_t x = 0; x <= kSize - 3; ++x)
    {
        for (std::size_t y = 1; y <= kSize - 2; ++y)
        {
            const std::uint32_t source = pixels[y * pitch + x + 1];
            if (source == kWhite)
                continue;
            const std::uint32_t g = source >> 16;
            // Single precision, one step at a time: greys drift toward the
            // fixed point of 0.9 g + 3.7.
            const float noise = static_cast<float>(random.Next() % 75) * 0.1f;
            const float kept = static_cast<float>(g) * 0.9f;
            const float f = noise + kept;
            const std::uint32_t grey = Grey(static_cast<std::uint32_t>(f) & 0xFFu);
            if (random.Next() % 10 == 0)
                pixels[y * pitch + x + 2] = grey;
            if (random.Next() % 15 == 0)
                pixels[y * pitch + x] = grey;
            if (random.Next() % 11 == 0)
                pixels[(y - 1) * pitch + x + 1] = grey;
            if (random.Next() % 10 == 0)
                pixels[(y + 1) * pitch + x + 1] = grey;
        }
    }
}

Orka::Pyre::CTexture* CTextureModifierEmptyTexture::ApplyTexture(Orka::Pyre::CTexture*)
{
    TSharedImage& shared = Shared();
    Device::IDevice* device = Orka::Pyre::CPyreResource::GetDevice();
    const bool firstUse = !shared.created || shared.texture == nullptr ||
                          shared.wrapper.GetDeviceTexture() != shared.texture ||
                          shared.device != device;
    if (firstUse)
    {
        shared.created = false;
        shared.texture.reset();
        shared.device = device;
        shared.wrapper.SetDeviceTexture(nullptr);
        if (device == nullptr)
            return &shared.wrapper;
        shared.texture = device->CreateTexture(kSize, kSize, Device::EFormat::X8R8G8B8);
        if (shared.texture == nullptr)
            return &shared.wrapper;
        std::size_t pitch = 0;
        std::uint32_t* pixels = LockImage(*shared.texture, pitch);
        if (pixels == nullptr)
        {
            shared.texture.reset();
            return &shared.wrapper;
        }
        FirstImage(pixels, pitch);
        shared.texture->UnlockRect();
        shared.created = true;
    }
    else
    {
        std::size_t pitch = 0;
        if (std::uint32_t* pixels = LockImage(*shared.texture, pitch))
        {
            NextImage(pixels, pitch);
            shared.texture->UnlockRect();
        }
    }
    shared.wrapper.SetDeviceTexture(shared.texture);
    return &shared.wrapper;
}

} // namespace Lumo
