#pragma once
// A demo that shows a video: a clip that is red for its first second and
// blue after it, drawn over the whole 4:3 area by a Lumo::CEffectDrawVisual
// from demo time 0 to the end of "main". The texture is an ordinary document
// texture with a file modifier, loaded with the demo as every demo file does.
// Needs the effect and modifier types registered (PyreApp::RegisterBuilders).

#include "lumo/document/Document.h"
#include "lumo/document/Group.h"
#include "lumo/modifiers/TextureModifier.h"
#include "orka/media/MediaWriter.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace PyreTest
{

inline constexpr int kVideoDemoClipFps = 25;
inline constexpr double kVideoDemoRedSeconds = 1.0;

// Writes the clip (64x48, 25 frames a second, `seconds` long; the container
// follows the extension).
inline bool WriteRedThenBlueClip(const std::filesystem::path& path, double seconds,
                                 std::string& error)
{
    constexpr int width = 64, height = 48;
    const int frames = static_cast<int>(seconds * kVideoDemoClipFps);
    return Orka::Media::WriteVideoFile(
        path.string(), width, height, kVideoDemoClipFps, frames,
        [](int index, std::uint8_t* rgb)
        {
            const bool red = index < kVideoDemoRedSeconds * kVideoDemoClipFps;
            for (int i = 0; i < width * height; ++i)
            {
                rgb[3 * i] = red ? 255 : 0;
                rgb[3 * i + 1] = 0;
                rgb[3 * i + 2] = red ? 0 : 255;
            }
        },
        error);
}

// Writes directory/demo.dem: "main" of `length` seconds whose one effect
// draws the texture "clip" (the file `clip`, relative to the directory)
// over the whole area.
inline bool WriteVideoDemo(const std::filesystem::path& directory, const std::string& clip,
                           double length)
{
    Lumo::CDocument document;
    Lumo::CGroup* main = document.FindGroup(Lumo::kMainGroupName);
    if (main == nullptr || document.CreateTexture("clip") == nullptr ||
        document.AddTextureModifier("clip", "Lumo::CTextureModifierFile") == nullptr)
        return false;
    main->m_Length = length;
    document.GetTextureModifier("clip", 0)->SetValue<std::string>("filename", clip);
    Lumo::IEffect* visual =
        document.CreateEffect("Lumo::CEffectDrawVisual", "video", "main", 0.0, length, 0);
    if (visual == nullptr)
        return false;
    visual->SetValue<std::string>("texture", "clip");
    return document.SaveDemo(directory / "demo.dem");
}

} // namespace PyreTest
