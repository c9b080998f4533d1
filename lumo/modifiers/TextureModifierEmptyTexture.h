#pragma once
// A texture modifier that produces one shared, procedurally animated
// 256 x 256 texture: a grey growth that spreads over the image by one step
// per application and now and then starts again from a single seed on white.
// Every instance shares the same image and animation; all randomness comes
// from the C library's rand(), never seeded, so every run grows the same way.

#include "lumo/modifiers/TextureModifier.h"
#include "orka/patterns/RegisteredName.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace Lumo
{

class CTextureModifierEmptyTexture : public CTextureModifier<CTextureModifierEmptyTexture>
{
public:
    ORKA_REGISTERED_NAME("Lumo::CTextureModifierEmptyTexture");

    static constexpr std::uint32_t kSize = 256;
    // Texels are X8R8G8B8 values; a grey g is stored as g * 0x010101.
    static constexpr std::uint32_t kBlue = 0x001937FF;
    static constexpr std::uint32_t kWhite = 0x00FFFFFF;

    // The name shown in the editor's lists (files keep the registered name).
    std::string GetTypeName() const override { return "Empty Texture"; }

    // Advances the shared image by one step (input ignored) and returns the
    // shared wrapper texture. The first use, and the first use after a device
    // loss released the image, makes a new image instead: blue with one seed.
    // A device reset that no loss preceded keeps the image growing.
    Orka::Pyre::CTexture* ApplyTexture(Orka::Pyre::CTexture* input) override;

    // The shared wrapper (an engine texture with no file name).
    static Orka::Pyre::CTexture& GetSharedTexture();

    // The image steps on kSize x kSize texels, rows `pitch` texels apart.
    // FirstImage fills blue and plants a seed. NextImage restarts (white and
    // a seed) one time in 500, then runs one growth pass in place.
    static void FirstImage(std::uint32_t* pixels, std::size_t pitch);
    static void NextImage(std::uint32_t* pixels, std::size_t pitch);
    // Draws three random numbers a, b, c and sets texel number (b * c) & 0xFFFF,
    // counted row by row, to grey a % 100.
    static void PlantSeed(std::uint32_t* pixels, std::size_t pitch);
};

} // namespace Lumo
