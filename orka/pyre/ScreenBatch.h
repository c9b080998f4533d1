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
// A region (BeginRegion / EndRegion around a panel's drawing) is kept as
// pixels between frames: when its first shape is an opaque rectangle that
// everything else of it stays inside, the batch draws it from a texture
// holding its pixels, as one textured shape in its place in the painter's
// order. Each Flush compares the region's recording with the last frame's
// and redraws only the pixels that may differ (a moved play head redraws a
// column), then copies them into the texture. A region that can't be kept
// is drawn as if it were no region; the pixels are the same either way.
//
// While the engine has a batch (CPyre::SetScreenBatch), its SetSceneTexture,
// DrawQuad, DrawLine, DrawText and SetScissor record into it instead of
// drawing, with the same pixel placement. Flush() clears the depth inside
// the current viewport, draws with its own states and puts the device's
// states back.

#include "orka/pyre/KeptRegion.h"
#include "orka/pyre/ScreenRuns.h"
#include "orka/pyre/device/Device.h"

#include <memory>
#include <optional>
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
    // A region kept as pixels between frames, named by key (the same key
    // frame after frame, e.g. the panel drawn); regions don't nest (an
    // inner one is drawn as part of the outer one).
    void BeginRegion(const void* key);
    void EndRegion();
    // Off: regions are drawn as if they were none (the same pixels, drawn
    // anew every frame); their kept pixels wait until it is on again.
    void SetRegionsKept(bool kept) { m_RegionsKept = kept; }
    // Draws everything recorded (in the device's current viewport) and empties the batch.
    void Flush();

    // The draws the last Flush made.
    std::size_t GetDrawCount() const { return m_LastDraws; }
    // Of the last Flush: the regions drawn from kept pixels, and the pixels
    // of them redrawn.
    std::size_t GetKeptRegionCount() const { return m_LastKeptRegions; }
    std::uint64_t GetRedrawnPixelCount() const { return m_LastRedrawnPixels; }

private:
    struct SRegion
    {
        const void* key = nullptr;
        // What its first shape or text covers, once recorded.
        std::optional<TRegionBackground> background;
        // This frame's recording, and the one its texture holds.
        TScreenLayer recording;
        TScreenLayer drawn;
        Device::TexturePtr texture;
        Device::TPixelRect rect{};
        Device::IFont* font = nullptr;
        bool valid = false; // the texture holds drawn's pixels at rect
        bool kept = false;  // kept in this frame's batch
        int idle = 0;       // flushes since it was last kept
    };

    // The run the next vertices join: a new one when texture or scissor changed.
    TScreenRun& Current(std::vector<TScreenRun>& runs, const Device::TexturePtr& texture);
    void Shape(const Device::TScreenVertex (&corners)[4]);
    // When the last shape was a solid rectangle that holds this one, it is
    // cut down to the frame around it: what this shape covers would be drawn
    // over anyway (a control's frame and then its background).
    void CutAroundInner(float x0, float y0, float x1, float y1);
    // Draws a layer's runs, each cut to its scissor and, when given, to clip
    // (leaving out triangles wholly outside it); texture, when given, stands
    // for the runs' own (the glyph atlas).
    void DrawRuns(const std::vector<TScreenRun>& runs, std::uint32_t order, bool frontToBack,
                  const Device::TexturePtr* texture, const Device::TPixelRect* clip);
    // Both passes of a layer: shapes opaque, nearest first, writing depth;
    // then the texts blended over them.
    void DrawLayer(const TScreenLayer& layer, const Device::TPixelRect* clip);
    // Redraws what changed of a kept region and copies it into its texture.
    void RefreshRegion(SRegion& region);
    // Appends a region that can't be kept to the main layer, as if recorded there.
    void MergeIntoMain(TScreenLayer& region);
    SRegion* FindRegion(const void* key);
    // Notes what the open region's first shape or text covers (nothing
    // sure unless it is a solid rectangle).
    void StartRegion(const TRegionBackground& background);

    Device::IDevice& m_Device;
    Device::IFont* m_Font;
    TScreenLayer m_Main;
    // Where recording goes: the main layer or the open region's.
    TScreenLayer* m_Layer = &m_Main;
    SRegion* m_Open = nullptr;
    int m_OpenDepth = 0;
    bool m_RegionsKept = true;
    std::vector<std::unique_ptr<SRegion>> m_Regions;
    std::vector<Device::TScreenVertex> m_Scratch;
    Device::TexturePtr m_Texture;
    Device::TPixelRect m_Scissor{};
    // The scissor Begin set.
    Device::TPixelRect m_FirstScissor{};
    // The last shape, if it was a solid rectangle: its run, first vertex and bounds.
    bool m_LastWasRect = false;
    std::size_t m_LastRectRun = 0;
    std::size_t m_LastRectFirst = 0;
    float m_LastRect[4] = {};
    std::size_t m_LastDraws = 0;
    std::size_t m_LastKeptRegions = 0;
    std::uint64_t m_LastRedrawnPixels = 0;
};

} // namespace Orka::Pyre
