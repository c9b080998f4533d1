#include "orka/pyre/ScreenBatch.h"

#include "orka/pyre/device/ScreenStateGuard.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace Orka::Pyre
{

using namespace Device;

namespace
{

// Glyph quads as fonts lay them out (IFont::AppendText): two triangles
// a b c, a c d of an upright rectangle, a at the top left, c at the bottom
// right, texture coordinates running with x and y. A vertex at x covers
// the pixels whose centres (x + 0.5 in pixels, as the device draws screen
// vertices) lie inside.
constexpr std::size_t kGlyphVertices = 6;

// A region not drawn for this many flushes gives its texture back.
constexpr int kRegionIdleFlushes = 120;

bool IsUprightQuad(const TScreenVertex* q)
{
    const TScreenVertex &a = q[0], &b = q[1], &c = q[2], &d = q[5];
    return q[3].x == a.x && q[3].y == a.y && q[4].x == c.x && q[4].y == c.y && b.x == c.x &&
           b.y == a.y && d.x == a.x && d.y == c.y && a.x <= c.x && a.y <= c.y && b.u == c.u &&
           d.u == a.u && b.v == a.v && d.v == c.v;
}

// Cuts one coordinate range p0..p1 (texture t0..t1) to lo..hi.
void ClipRange(float& p0, float& p1, float& t0, float& t1, float lo, float hi)
{
    const float span = p1 - p0;
    const float dt = span > 0.0f ? (t1 - t0) / span : 0.0f;
    if (p0 < lo)
    {
        t0 += (lo - p0) * dt;
        p0 = lo;
    }
    if (p1 > hi)
    {
        t1 -= (p1 - hi) * dt;
        p1 = hi;
    }
}

// Cuts every glyph quad to the pixels the scissor lets through and drops
// the ones wholly outside; what draws is what the scissor would have let
// through (glyph edges lie on pixel edges, so a cut keeps whole texels).
// False, and the vertices untouched, when they are not glyph quads.
bool ClipGlyphs(std::vector<TScreenVertex>& vertices, const TPixelRect& scissor)
{
    if (vertices.size() % kGlyphVertices != 0)
        return false;
    for (std::size_t i = 0; i < vertices.size(); i += kGlyphVertices)
        if (!IsUprightQuad(&vertices[i]))
            return false;
    const float left = static_cast<float>(scissor.left) - 0.5f;
    const float right = static_cast<float>(scissor.right) - 0.5f;
    const float top = static_cast<float>(scissor.top) - 0.5f;
    const float bottom = static_cast<float>(scissor.bottom) - 0.5f;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < vertices.size(); i += kGlyphVertices)
    {
        TScreenVertex a = vertices[i], c = vertices[i + 2];
        ClipRange(a.x, c.x, a.u, c.u, left, right);
        ClipRange(a.y, c.y, a.v, c.v, top, bottom);
        if (!(a.x < c.x && a.y < c.y))
            continue;
        TScreenVertex b = a, d = a;
        b.x = c.x, b.u = c.u;
        d.y = c.y, d.v = c.v;
        TScreenVertex* q = &vertices[kept];
        q[0] = a, q[1] = b, q[2] = c, q[3] = a, q[4] = c, q[5] = d;
        kept += kGlyphVertices;
    }
    vertices.resize(kept);
    return true;
}

// Every pixel the glyph quads cover lies in the rectangle.
bool HoldsGlyphs(const TPixelRect& r, const std::vector<TScreenVertex>& vertices)
{
    for (const TScreenVertex& v : vertices)
        if (!(static_cast<float>(r.left) <= v.x + 0.5f &&
              v.x + 0.5f <= static_cast<float>(r.right) &&
              static_cast<float>(r.top) <= v.y + 0.5f &&
              v.y + 0.5f <= static_cast<float>(r.bottom)))
            return false;
    return true;
}

} // namespace

CScreenBatch::CScreenBatch(IDevice& device, IFont* font) : m_Device(device), m_Font(font) {}

void CScreenBatch::Begin(const TPixelRect& scissor)
{
    // Runs are emptied, not dropped: their storage is reused frame after frame.
    m_Main.Clear();
    m_Layer = &m_Main;
    m_Open = nullptr;
    m_OpenDepth = 0;
    for (auto& region : m_Regions)
        region->kept = false;
    m_Texture.reset();
    m_Scissor = scissor;
    m_FirstScissor = scissor;
    m_LastWasRect = false;
}

void CScreenBatch::SetTexture(const TexturePtr& texture)
{
    m_Texture = texture;
}

void CScreenBatch::Scissor(const TPixelRect& rect)
{
    m_Scissor = rect;
}

TScreenRun& CScreenBatch::Current(std::vector<TScreenRun>& runs, const TexturePtr& texture)
{
    // The first empty run is where recording stands; earlier runs are full.
    auto it = runs.begin();
    while (it != runs.end() && !it->vertices.empty())
        ++it;
    if (it != runs.begin())
    {
        TScreenRun& last = *std::prev(it);
        if (last.texture == texture && last.scissor == m_Scissor)
            return last;
    }
    if (it == runs.end())
        it = runs.insert(runs.end(), TScreenRun{});
    it->texture = texture;
    it->scissor = m_Scissor;
    return *it;
}

void CScreenBatch::Shape(const TScreenVertex (&c)[4])
{
    TScreenRun& run = Current(m_Layer->shapes, m_Texture);
    m_LastWasRect = false;
    // z holds the painter's order until the layer is drawn.
    const float order = static_cast<float>(m_Layer->order++);
    for (const TScreenVertex* v : {&c[0], &c[1], &c[2], &c[0], &c[2], &c[3]})
    {
        run.vertices.push_back(*v);
        run.vertices.back().z = order;
    }
}

void CScreenBatch::Quad(float x0, float y0, float x1, float y1, Color color, float u, float v,
                        float o)
{
    const bool solid = !m_Texture;
    // A region's first shape, when solid, covers what the region owns.
    StartRegion(solid ? TRegionBackground{x0, y0, x1, y1, m_Scissor} : TRegionBackground{});
    if (solid && m_LastWasRect)
        CutAroundInner(x0, y0, x1, y1);
    const TScreenVertex c[4] = {{x0, y0, 0.0f, 1.0f, color, 0.0f, o},
                                {x1, y0, 0.0f, 1.0f, color, u, o},
                                {x1, y1, 0.0f, 1.0f, color, u, o + v},
                                {x0, y1, 0.0f, 1.0f, color, 0.0f, o + v}};
    Shape(c);
    if (solid && x0 <= x1 && y0 <= y1)
    {
        const TScreenRun& run = Current(m_Layer->shapes, m_Texture);
        m_LastWasRect = true;
        m_LastRectRun = static_cast<std::size_t>(&run - m_Layer->shapes.data());
        m_LastRectFirst = run.vertices.size() - 6;
        m_LastRect[0] = x0;
        m_LastRect[1] = y0;
        m_LastRect[2] = x1;
        m_LastRect[3] = y1;
    }
}

void CScreenBatch::CutAroundInner(float x0, float y0, float x1, float y1)
{
    const float L = m_LastRect[0], T = m_LastRect[1], R = m_LastRect[2], B = m_LastRect[3];
    if (!(L <= x0 && x0 <= x1 && x1 <= R && T <= y0 && y0 <= y1 && y1 <= B))
        return;
    // Only when the inner shape joins the same run (same scissor).
    TScreenRun& run = m_Layer->shapes[m_LastRectRun];
    if (!(run.scissor == m_Scissor))
        return;
    // The outer rectangle's six vertices become four strips: top, bottom,
    // left and right of the inner one.
    const TScreenVertex outer = run.vertices[m_LastRectFirst];
    run.vertices.resize(m_LastRectFirst);
    const auto strip = [&](float a, float b, float c, float d)
    {
        if (a >= c || b >= d)
            return;
        TScreenVertex v[4] = {outer, outer, outer, outer};
        v[0].x = a, v[0].y = b;
        v[1].x = c, v[1].y = b;
        v[2].x = c, v[2].y = d;
        v[3].x = a, v[3].y = d;
        for (const TScreenVertex* p : {&v[0], &v[1], &v[2], &v[0], &v[2], &v[3]})
            run.vertices.push_back(*p);
    };
    strip(L, T, R, y0);
    strip(L, y1, R, B);
    strip(L, y0, x0, y1);
    strip(x1, y0, R, y1);
}

void CScreenBatch::Line(float x0, float y0, float x1, float y1, Color color)
{
    // A quad one pixel wide around the segment between the pixel centres,
    // reaching half a pixel past each end.
    const float dx = x1 - x0, dy = y1 - y0;
    const float length = std::sqrt(dx * dx + dy * dy);
    const float ux = length > 0.0f ? dx / length * 0.5f : 0.5f;
    const float uy = length > 0.0f ? dy / length * 0.5f : 0.0f;
    const float ax = x0 + 0.5f - ux, ay = y0 + 0.5f - uy;
    const float bx = x1 + 0.5f + ux, by = y1 + 0.5f + uy;
    const float nx = -uy, ny = ux;
    const TexturePtr texture = std::move(m_Texture);
    const TScreenVertex c[4] = {{ax + nx, ay + ny, 0.0f, 1.0f, color, 0.0f, 0.0f},
                                {bx + nx, by + ny, 0.0f, 1.0f, color, 0.0f, 0.0f},
                                {bx - nx, by - ny, 0.0f, 1.0f, color, 0.0f, 0.0f},
                                {ax - nx, ay - ny, 0.0f, 1.0f, color, 0.0f, 0.0f}};
    StartRegion({});
    Shape(c); // lines are never textured
    m_Texture = texture;
}

int CScreenBatch::Text(const TPixelRect& rect, std::string_view text, Color color)
{
    if (m_Font == nullptr || text.empty())
        return 0;
    StartRegion({});
    std::vector<TScreenRun>& texts = m_Layer->texts;
    TScreenRun& run = Current(texts, nullptr);
    const std::size_t before = run.vertices.size();
    const int height = m_Font->AppendText(rect, text, color, kDtCenterAll, run.vertices);
    const float order = static_cast<float>(m_Layer->order++);
    for (std::size_t i = before; i < run.vertices.size(); ++i)
        run.vertices[i].z = order;
    // A text alone in a run of its own scissor (a label clipped to its box)
    // would be a draw of its own: its glyphs are cut to the scissor here
    // instead, and it joins the run before when that run's scissor holds
    // it, or else its run takes the batch's first scissor, which later
    // such texts can join.
    if (before != 0 || !ClipGlyphs(run.vertices, m_Scissor) || run.vertices.empty())
        return height;
    if (&run != &texts.front())
    {
        TScreenRun& previous = *std::prev(&run);
        if (HoldsGlyphs(previous.scissor, run.vertices))
        {
            previous.vertices.insert(previous.vertices.end(), run.vertices.begin(),
                                     run.vertices.end());
            run.vertices.clear();
            return height;
        }
    }
    if (HoldsGlyphs(m_FirstScissor, run.vertices))
        run.scissor = m_FirstScissor;
    return height;
}

void CScreenBatch::StartRegion(const TRegionBackground& background)
{
    if (m_Open != nullptr && !m_Open->background)
        m_Open->background = background;
}

CScreenBatch::SRegion* CScreenBatch::FindRegion(const void* key)
{
    for (auto& region : m_Regions)
        if (region->key == key)
            return region.get();
    return nullptr;
}

void CScreenBatch::BeginRegion(const void* key)
{
    if (!m_RegionsKept || m_OpenDepth++ > 0)
        return;
    SRegion* region = FindRegion(key);
    // A key met twice in one frame: the second is drawn as no region.
    if (region != nullptr && region->kept)
        region = nullptr;
    if (region == nullptr)
    {
        m_Regions.push_back(std::make_unique<SRegion>());
        region = m_Regions.back().get();
        region->key = key;
    }
    region->recording.Clear();
    region->background.reset();
    m_Open = region;
    m_Layer = &region->recording;
    // No shape is cut around one on the other side of the region's edge.
    m_LastWasRect = false;
}

void CScreenBatch::MergeIntoMain(TScreenLayer& region)
{
    const float offset = static_cast<float>(m_Main.order);
    const auto append = [&](std::vector<TScreenRun>& from, std::vector<TScreenRun>& to)
    {
        for (TScreenRun& run : from)
        {
            if (run.vertices.empty())
                break;
            for (TScreenVertex& v : run.vertices)
                v.z += offset;
            const TPixelRect scissor = m_Scissor;
            m_Scissor = run.scissor;
            TScreenRun& into = Current(to, run.texture);
            m_Scissor = scissor;
            into.vertices.insert(into.vertices.end(), run.vertices.begin(), run.vertices.end());
            run.vertices.clear();
        }
    };
    append(region.shapes, m_Main.shapes);
    append(region.texts, m_Main.texts);
    m_Main.order += region.order;
    region.order = 0;
}

void CScreenBatch::EndRegion()
{
    if (m_OpenDepth == 0 || --m_OpenDepth > 0)
        return;
    SRegion& region = *m_Open;
    m_Open = nullptr;
    m_Layer = &m_Main;
    m_LastWasRect = false;
    const TPixelRect rect =
        region.background ? KeptRegionRect(region.recording, *region.background) : TPixelRect{};
    const auto width = static_cast<std::uint32_t>(rect.right - rect.left);
    const auto height = static_cast<std::uint32_t>(rect.bottom - rect.top);
    if (!IsEmptyRect(rect) && (!region.texture || region.texture->GetWidth() != width ||
                               region.texture->GetHeight() != height))
    {
        region.valid = false;
        region.texture =
            m_Device.CreateTexture(width, height, EFormat::A8R8G8B8, ETextureUsage::PixelCopy);
    }
    if (IsEmptyRect(rect) || !region.texture)
    {
        region.valid = false;
        MergeIntoMain(region.recording);
        return;
    }
    if (!(region.rect == rect))
        region.valid = false;
    region.rect = rect;
    region.kept = true;
    // The region's place in the painter's order: one shape of its pixels,
    // from the pixel edges around them, texel centres on pixel centres.
    const TexturePtr texture = std::move(m_Texture);
    const TPixelRect scissor = m_Scissor;
    m_Texture = region.texture;
    m_Scissor = rect;
    Quad(static_cast<float>(rect.left) - 0.5f, static_cast<float>(rect.top) - 0.5f,
         static_cast<float>(rect.right) - 0.5f, static_cast<float>(rect.bottom) - 0.5f, 0xFFFFFFFF,
         1.0f, 1.0f, 0.0f);
    m_Texture = texture;
    m_Scissor = scissor;
}

void CScreenBatch::DrawRuns(const std::vector<TScreenRun>& runs, std::uint32_t order,
                            bool frontToBack, const TexturePtr* texture, const TPixelRect* clip)
{
    // Later is nearer: depth 1 - (order + 1) / (count + 1) stays inside 0..1.
    const float scale = 1.0f / static_cast<float>(order + 1);
    for (const TScreenRun& run : runs)
    {
        if (run.vertices.empty())
            break;
        const TPixelRect scissor =
            clip != nullptr ? IntersectRects(run.scissor, *clip) : run.scissor;
        if (clip != nullptr && IsEmptyRect(scissor))
            continue;
        // Triangles wholly outside the clip are left out, unless it holds the run's scissor.
        const bool all = scissor == run.scissor;
        m_Scratch.clear();
        const std::size_t count = run.vertices.size() / 3 * 3;
        for (std::size_t t = 0; t < count; t += 3)
        {
            const std::size_t i = frontToBack ? count - 3 - t : t;
            const TScreenVertex* v = &run.vertices[i];
            if (!all && !TriangleMayTouch(v, scissor))
                continue;
            for (int k = 0; k < 3; ++k)
            {
                m_Scratch.push_back(v[frontToBack ? 2 - k : k]);
                m_Scratch.back().z = 1.0f - (m_Scratch.back().z + 1.0f) * scale;
            }
        }
        if (m_Scratch.empty())
            continue;
        m_Device.SetTexture(0, texture != nullptr ? *texture : run.texture);
        m_Device.SetScissorRect(scissor);
        m_Device.DrawPrimitiveUP(EPrimitive::TriangleList,
                                 static_cast<std::uint32_t>(m_Scratch.size() / 3), m_Scratch.data(),
                                 sizeof(TScreenVertex));
        ++m_LastDraws;
    }
}

void CScreenBatch::DrawLayer(const TScreenLayer& layer, const TPixelRect* clip)
{
    IDevice& d = m_Device;
    d.SetRenderState(ERenderState::AlphaBlendEnable, 0);
    d.SetRenderState(ERenderState::ZWriteEnable, 1);
    DrawRuns(layer.shapes, layer.order, true, nullptr, clip);
    if (m_Font != nullptr && !layer.texts.empty() && !layer.texts.front().vertices.empty())
    {
        const TexturePtr atlas = m_Font->GetAtlas();
        d.SetRenderState(ERenderState::AlphaBlendEnable, 1);
        d.SetRenderState(ERenderState::SrcBlend, std::uint32_t(EBlend::SrcAlpha));
        d.SetRenderState(ERenderState::DestBlend, std::uint32_t(EBlend::InvSrcAlpha));
        d.SetRenderState(ERenderState::ZWriteEnable, 0);
        DrawRuns(layer.texts, layer.order, false, &atlas, clip);
    }
}

void CScreenBatch::RefreshRegion(SRegion& region)
{
    const TPixelRect changed = region.valid && region.font == m_Font
                                   ? ChangedRegionRect(region.drawn, region.recording, region.rect)
                                   : region.rect;
    std::swap(region.drawn, region.recording);
    region.font = m_Font;
    if (IsEmptyRect(changed))
        return;
    // Drawn where it will show anyway, then copied: the pixels are the
    // ones drawing the region directly gives.
    IDevice& d = m_Device;
    d.SetScissorRect(changed);
    d.Clear(kClearZBuffer, 0, 1.0f);
    DrawLayer(region.drawn, &changed);
    region.valid = d.CopyTargetRect(changed, region.texture,
                                    static_cast<std::uint32_t>(changed.left - region.rect.left),
                                    static_cast<std::uint32_t>(changed.top - region.rect.top));
    m_LastRedrawnPixels += static_cast<std::uint64_t>(changed.right - changed.left) *
                           static_cast<std::uint64_t>(changed.bottom - changed.top);
}

void CScreenBatch::Flush()
{
    while (m_OpenDepth > 0)
        EndRegion();
    m_LastDraws = 0;
    m_LastKeptRegions = 0;
    m_LastRedrawnPixels = 0;
    if (m_Main.order != 0)
    {
        IDevice& d = m_Device;
        const CScreenStateGuard guard(d);
        d.SetRenderState(ERenderState::ScissorTestEnable, 1);
        d.SetRenderState(ERenderState::CullMode, std::uint32_t(ECull::None));
        d.SetRenderState(ERenderState::ZEnable, 1);
        d.SetFVF(kFvfScreen);
        for (auto& region : m_Regions)
            if (region->kept)
            {
                RefreshRegion(*region);
                ++m_LastKeptRegions;
            }
        d.SetRenderState(ERenderState::ScissorTestEnable, 0);
        d.Clear(kClearZBuffer, 0, 1.0f);
        d.SetRenderState(ERenderState::ScissorTestEnable, 1);
        DrawLayer(m_Main, nullptr);
    }
    for (auto& region : m_Regions)
        region->idle = region->kept ? 0 : region->idle + 1;
    std::erase_if(m_Regions, [](const auto& region) { return region->idle > kRegionIdleFlushes; });
    Begin(m_Scissor);
}

} // namespace Orka::Pyre
