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
    for (SRun& run : m_Shapes)
        run.vertices.clear();
    for (SRun& run : m_Texts)
        run.vertices.clear();
    m_Texture.reset();
    m_Scissor = scissor;
    m_FirstScissor = scissor;
    m_Order = 0;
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

CScreenBatch::SRun& CScreenBatch::Current(std::vector<SRun>& runs, const TexturePtr& texture)
{
    // The first empty run is where recording stands; earlier runs are full.
    auto it = runs.begin();
    while (it != runs.end() && !it->vertices.empty())
        ++it;
    if (it != runs.begin())
    {
        SRun& last = *std::prev(it);
        if (last.texture == texture && last.scissor == m_Scissor)
            return last;
    }
    if (it == runs.end())
        it = runs.insert(runs.end(), SRun{});
    it->texture = texture;
    it->scissor = m_Scissor;
    return *it;
}

void CScreenBatch::Shape(const TScreenVertex (&c)[4])
{
    SRun& run = Current(m_Shapes, m_Texture);
    m_LastWasRect = false;
    // z holds the painter's order until Flush turns it into a depth.
    const float order = static_cast<float>(m_Order++);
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
    if (solid && m_LastWasRect)
        CutAroundInner(x0, y0, x1, y1);
    const TScreenVertex c[4] = {{x0, y0, 0.0f, 1.0f, color, 0.0f, o},
                                {x1, y0, 0.0f, 1.0f, color, u, o},
                                {x1, y1, 0.0f, 1.0f, color, u, o + v},
                                {x0, y1, 0.0f, 1.0f, color, 0.0f, o + v}};
    Shape(c);
    if (solid && x0 <= x1 && y0 <= y1)
    {
        const SRun& run = Current(m_Shapes, m_Texture);
        m_LastWasRect = true;
        m_LastRectRun = static_cast<std::size_t>(&run - m_Shapes.data());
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
    SRun& run = m_Shapes[m_LastRectRun];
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
    Shape(c); // lines are never textured
    m_Texture = texture;
}

int CScreenBatch::Text(const TPixelRect& rect, std::string_view text, Color color)
{
    if (m_Font == nullptr || text.empty())
        return 0;
    SRun& run = Current(m_Texts, nullptr);
    const std::size_t before = run.vertices.size();
    const int height = m_Font->AppendText(rect, text, color, kDtCenterAll, run.vertices);
    const float order = static_cast<float>(m_Order++);
    for (std::size_t i = before; i < run.vertices.size(); ++i)
        run.vertices[i].z = order;
    // A text alone in a run of its own scissor (a label clipped to its box)
    // would be a draw of its own: its glyphs are cut to the scissor here
    // instead, and it joins the run before when that run's scissor holds
    // it, or else its run takes the batch's first scissor, which later
    // such texts can join.
    if (before != 0 || !ClipGlyphs(run.vertices, m_Scissor) || run.vertices.empty())
        return height;
    if (&run != &m_Texts.front())
    {
        SRun& previous = *std::prev(&run);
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

void CScreenBatch::DrawRuns(std::vector<SRun>& runs, bool frontToBack)
{
    // Later is nearer: depth 1 - (order + 1) / (count + 1) stays inside 0..1.
    const float scale = 1.0f / static_cast<float>(m_Order + 1);
    for (SRun& run : runs)
    {
        if (run.vertices.empty())
            break;
        for (TScreenVertex& v : run.vertices)
            v.z = 1.0f - (v.z + 1.0f) * scale;
        const TScreenVertex* vertices = run.vertices.data();
        if (frontToBack)
        {
            m_Reversed.assign(run.vertices.rbegin(), run.vertices.rend());
            vertices = m_Reversed.data();
        }
        m_Device.SetTexture(0, run.texture);
        m_Device.SetScissorRect(run.scissor);
        m_Device.DrawPrimitiveUP(EPrimitive::TriangleList,
                                 static_cast<std::uint32_t>(run.vertices.size() / 3), vertices,
                                 sizeof(TScreenVertex));
        ++m_LastDraws;
    }
}

void CScreenBatch::Flush()
{
    m_LastDraws = 0;
    if (m_Order == 0)
        return;
    IDevice& d = m_Device;
    const CScreenStateGuard guard(d);
    d.SetRenderState(ERenderState::ScissorTestEnable, 0);
    d.Clear(kClearZBuffer, 0, 1.0f);
    d.SetRenderState(ERenderState::ScissorTestEnable, 1);
    d.SetRenderState(ERenderState::CullMode, std::uint32_t(ECull::None));
    d.SetRenderState(ERenderState::ZEnable, 1);
    d.SetFVF(kFvfScreen);

    // Shapes opaque, nearest first, writing depth; then the texts blended
    // over them, hidden where a later shape lies.
    d.SetRenderState(ERenderState::AlphaBlendEnable, 0);
    d.SetRenderState(ERenderState::ZWriteEnable, 1);
    DrawRuns(m_Shapes, true);
    if (m_Font != nullptr && !m_Texts.empty() && !m_Texts.front().vertices.empty())
    {
        const TexturePtr atlas = m_Font->GetAtlas();
        for (SRun& run : m_Texts)
            run.texture = atlas;
        d.SetRenderState(ERenderState::AlphaBlendEnable, 1);
        d.SetRenderState(ERenderState::SrcBlend, std::uint32_t(EBlend::SrcAlpha));
        d.SetRenderState(ERenderState::DestBlend, std::uint32_t(EBlend::InvSrcAlpha));
        d.SetRenderState(ERenderState::ZWriteEnable, 0);
        DrawRuns(m_Texts, false);
        for (SRun& run : m_Texts)
            run.texture.reset();
    }

    Begin(m_Scissor);
}

} // namespace Orka::Pyre
