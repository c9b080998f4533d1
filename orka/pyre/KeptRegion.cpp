#include "orka/pyre/KeptRegion.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Orka::Pyre
{

using namespace Device;

namespace
{

// Pixel coordinates stay far inside the int32 range, whatever a vertex says.
constexpr double kFar = 1 << 30;

std::int32_t ToPixel(double value)
{
    return static_cast<std::int32_t>(std::clamp(value, -kFar, kFar));
}

struct TBox
{
    double left = 0.0, top = 0.0, right = 0.0, bottom = 0.0;
    bool finite = true;
};

TBox BoxOf(const TScreenVertex* v, std::size_t count)
{
    TBox box{v[0].x, v[0].y, v[0].x, v[0].y, true};
    bool finite = true;
    for (std::size_t i = 0; i < count; ++i)
    {
        const float x = v[i].x, y = v[i].y;
        // x - x is 0 unless x is infinite or not a number.
        finite = finite && x - x == 0.0f && y - y == 0.0f;
        box.left = x < box.left ? x : box.left;
        box.right = x > box.right ? x : box.right;
        box.top = y < box.top ? y : box.top;
        box.bottom = y > box.bottom ? y : box.bottom;
    }
    box.finite = finite;
    return box;
}

// The pixels whose centres lie in the box, edges included.
TPixelRect PixelsOf(const TBox& box)
{
    return {ToPixel(std::ceil(box.left)), ToPixel(std::ceil(box.top)),
            ToPixel(std::floor(box.right) + 1.0), ToPixel(std::floor(box.bottom) + 1.0)};
}

TPixelRect Grown(const TPixelRect& r)
{
    return {r.left - 1, r.top - 1, r.right + 1, r.bottom + 1};
}

bool Holds(const TPixelRect& outer, const TPixelRect& inner)
{
    return IsEmptyRect(inner) || (outer.left <= inner.left && inner.right <= outer.right &&
                                  outer.top <= inner.top && inner.bottom <= outer.bottom);
}

// The runs that hold the recording: up to the first empty one.
std::size_t UsedRuns(const std::vector<TScreenRun>& runs)
{
    std::size_t n = 0;
    while (n < runs.size() && !runs[n].vertices.empty())
        ++n;
    return n;
}

bool SameVertices(const TScreenVertex* a, const TScreenVertex* b, std::size_t count)
{
    return std::memcmp(a, b, count * sizeof(TScreenVertex)) == 0;
}

// Adds to changed the triangles of two runs of the same size that differ;
// false when one of them lies nowhere finite.
bool AddChangedTriangles(const TScreenRun& before, const TScreenRun& now, TPixelRect& changed)
{
    const std::size_t count = now.vertices.size() / 3 * 3;
    for (std::size_t i = 0; i < count; i += 3)
    {
        const TScreenVertex* a = &before.vertices[i];
        const TScreenVertex* b = &now.vertices[i];
        if (SameVertices(a, b, 3))
            continue;
        const TBox boxA = BoxOf(a, 3), boxB = BoxOf(b, 3);
        if (!boxA.finite || !boxB.finite)
            return false;
        changed = UniteRects(changed, Grown(PixelsOf(boxA)));
        changed = UniteRects(changed, Grown(PixelsOf(boxB)));
    }
    return true;
}

bool AddChangedRuns(const std::vector<TScreenRun>& before, const std::vector<TScreenRun>& now,
                    TPixelRect& changed)
{
    const std::size_t used = UsedRuns(now);
    if (UsedRuns(before) != used)
        return false;
    for (std::size_t r = 0; r < used; ++r)
    {
        const TScreenRun &a = before[r], &b = now[r];
        if (a.texture != b.texture || !(a.scissor == b.scissor) ||
            a.vertices.size() != b.vertices.size())
            return false;
        if (SameVertices(a.vertices.data(), b.vertices.data(), a.vertices.size()))
            continue;
        if (!AddChangedTriangles(a, b, changed))
            return false;
    }
    return true;
}

// Every pixel the runs may reach, each cut to its scissor, lies in rect.
bool RunsStayIn(const std::vector<TScreenRun>& runs, const TPixelRect& rect)
{
    for (std::size_t r = 0; r < UsedRuns(runs); ++r)
    {
        const TScreenRun& run = runs[r];
        const TBox box = BoxOf(run.vertices.data(), run.vertices.size());
        if (!box.finite || !Holds(rect, IntersectRects(PixelsOf(box), run.scissor)))
            return false;
    }
    return true;
}

} // namespace

bool IsEmptyRect(const TPixelRect& r)
{
    return r.right <= r.left || r.bottom <= r.top;
}

TPixelRect IntersectRects(const TPixelRect& a, const TPixelRect& b)
{
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
}

TPixelRect UniteRects(const TPixelRect& a, const TPixelRect& b)
{
    if (IsEmptyRect(a))
        return b;
    if (IsEmptyRect(b))
        return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

TPixelRect KeptRegionRect(const TScreenLayer& region, const TRegionBackground& background)
{
    const TRegionBackground& b = background;
    if (!(std::isfinite(b.left) && std::isfinite(b.right) && std::isfinite(b.top) &&
          std::isfinite(b.bottom)))
        return {};
    // Centres strictly inside: a centre on an edge may go either way.
    const TPixelRect sure{ToPixel(std::floor(b.left) + 1.0), ToPixel(std::floor(b.top) + 1.0),
                          ToPixel(std::ceil(b.right)), ToPixel(std::ceil(b.bottom))};
    const TPixelRect rect = IntersectRects(sure, b.scissor);
    if (IsEmptyRect(rect))
        return {};
    for (std::size_t r = 0; r < UsedRuns(region.shapes); ++r)
        if (region.shapes[r].texture)
            return {};
    if (!RunsStayIn(region.shapes, rect) || !RunsStayIn(region.texts, rect))
        return {};
    return rect;
}

TPixelRect ChangedRegionRect(const TScreenLayer& before, const TScreenLayer& now,
                             const TPixelRect& whole)
{
    if (before.order != now.order)
        return whole;
    TPixelRect changed{};
    if (!AddChangedRuns(before.shapes, now.shapes, changed) ||
        !AddChangedRuns(before.texts, now.texts, changed))
        return whole;
    const TPixelRect cut = IntersectRects(changed, whole);
    return IsEmptyRect(cut) ? TPixelRect{} : cut;
}

bool TriangleMayTouch(const TScreenVertex* v, const TPixelRect& r)
{
    // Wholly outside when all three corners lie beyond one side of the
    // rectangle's pixel centres; a corner that is not a number is beyond none.
    const float left = static_cast<float>(r.left), right = static_cast<float>(r.right - 1);
    const float top = static_cast<float>(r.top), bottom = static_cast<float>(r.bottom - 1);
    const bool outside = (v[0].x < left && v[1].x < left && v[2].x < left) ||
                         (v[0].x > right && v[1].x > right && v[2].x > right) ||
                         (v[0].y < top && v[1].y < top && v[2].y < top) ||
                         (v[0].y > bottom && v[1].y > bottom && v[2].y > bottom);
    return !outside;
}

} // namespace Orka::Pyre
