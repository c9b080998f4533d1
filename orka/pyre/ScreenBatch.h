#pragma once
// Screen-space drawing collected and drawn in as few draws as possible: the
// quads, lines and texts of a whole GUI, in painter's order. Every shape and
// text gets a depth from its place in that order (later is nearer), so the
// shapes can all be drawn in one opaque draw, front to back (what a later
// shape hides is never shaded), and the texts in one blended draw from the
// font's glyph atlas; a draw is split only where a texture of its own or the
// scissor rectangle changes. Lines become one-pixel-wide quads. A text
// that would start a run for a scissor of its own (a label clipped to its
// box) has its glyphs cut to that scissor instead and joins the texts
// before it, so that many clipped labels still make one draw.
//
// While the engine has a batch (CPyre::SetScreenBatch), its SetSceneTexture,
// DrawQuad, DrawLine, DrawText and SetScissor record into it instead of
// drawing, with the same pixel placement. Flush() clears the depth inside
// the current viewport, draws with its own states and puts the device's
// states back.

#include "orka/pyre/device/Device.h"

#include <string_view>
#include <vector>

namespace Orka::Pyre
{

class CScreenBatch
{
public:
    // The font may be null: text is then dropped.
    CScreenBatch(Device::IDevice& device, Device::IFont* font);

    // The font of the texts (the engine makes a new one at each device reset).
    void SetFont(Device::IFont* font) { m_Font = font; }
    Device::IFont* GetFont() const { return m_Font; }
    // Empties the batch; scissor is the rectangle in force at first.
    void Begin(const Device::TPixelRect& scissor);
    // The texture of the shapes that follow; null for solid colour.
    void SetTexture(const Device::TexturePtr& texture);
    // Vertices in render-target pixels, already shifted as the engine shifts them.
    void Quad(float x0, float y0, float x1, float y1, Device::Color color, float u, float v,
              float o);
    void Line(float x0, float y0, float x1, float y1, Device::Color color);
    // Centred in rect; returns the text's height in pixels.
    int Text(const Device::TPixelRect& rect, std::string_view text, Device::Color color);
    void Scissor(const Device::TPixelRect& rect);
    // Draws everything recorded (in the device's current viewport) and empties the batch.
    void Flush();

    // The draws the last Flush made.
    std::size_t GetDrawCount() const { return m_LastDraws; }

private:
    struct SRun
    {
        Device::TexturePtr texture; // null: solid colour (shapes) or the atlas (text)
        Device::TPixelRect scissor;
        std::vector<Device::TScreenVertex> vertices;
    };
    // The run the next vertices join: a new one when texture or scissor changed.
    SRun& Current(std::vector<SRun>& runs, const Device::TexturePtr& texture);
    void Shape(const Device::TScreenVertex (&corners)[4]);
    // When the last shape was a solid rectangle that holds this one, it is
    // cut down to the frame around it: what this shape covers would be drawn
    // over anyway (a control's frame and then its background).
    void CutAroundInner(float x0, float y0, float x1, float y1);
    void DrawRuns(std::vector<SRun>& runs, bool frontToBack);

    Device::IDevice& m_Device;
    Device::IFont* m_Font;
    std::vector<SRun> m_Shapes;
    std::vector<SRun> m_Texts;
    std::vector<Device::TScreenVertex> m_Reversed;
    Device::TexturePtr m_Texture;
    Device::TPixelRect m_Scissor{};
    // The scissor Begin set.
    Device::TPixelRect m_FirstScissor{};
    // Painter's order of the next shape or text.
    std::uint32_t m_Order = 0;
    // The last shape, if it was a solid rectangle: its run, first vertex and bounds.
    bool m_LastWasRect = false;
    std::size_t m_LastRectRun = 0;
    std::size_t m_LastRectFirst = 0;
    float m_LastRect[4] = {};
    std::size_t m_LastDraws = 0;
};

} // namespace Orka::Pyre
