#pragma once
// A screen font: UTF-8 text drawn as textured quads in one colour.

#include "orka/pyre/device/Resources.h"
#include "orka/pyre/device/Types.h"

#include <memory>
#include <string_view>
#include <vector>

namespace Orka::Pyre::Device
{

class IFont
{
public:
    virtual ~IFont() = default;

    // Draws text inside rect (pixels of the current render target) with the
    // format flags of Types.h (kDtCenter, kDtVCenter, ...; kDtCenterAll = 261).
    // Without kDtNoClip the glyphs are clipped to rect. Returns the height of
    // the drawn text in pixels, 0 when nothing was drawn. Leaves the device's
    // render states, texture stage 0 and vertex layout as it found them.
    virtual int DrawText(const TPixelRect& rect, std::string_view utf8, Color color,
                         std::uint32_t format) = 0;

    // Lays the text out as DrawText would and appends its glyph quads to out
    // (two triangles each, texture coordinates into GetAtlas()) instead of
    // drawing them, so that many texts can be drawn at once. The glyphs are
    // not clipped. Returns the height of the text in pixels.
    virtual int AppendText(const TPixelRect& rect, std::string_view utf8, Color color,
                           std::uint32_t format, std::vector<TScreenVertex>& out) = 0;
    // The glyph texture, with every glyph laid out so far uploaded (only
    // when new glyphs arrived): white, coverage in alpha.
    virtual TexturePtr GetAtlas() = 0;
    // A texture coordinate where the atlas is opaque white, for solid shapes
    // drawn together with text.
    virtual void GetSolidTexel(float& u, float& v) const = 0;

    // Size of the text's bounding box in pixels (width, line height x lines).
    virtual TPixelRect MeasureText(std::string_view utf8) = 0;

    // Pixel height of one line.
    virtual int GetLineHeight() const = 0;

    virtual void OnLostDevice() {}
    virtual void OnResetDevice() {}
};

using FontPtr = std::unique_ptr<IFont>;

} // namespace Orka::Pyre::Device
