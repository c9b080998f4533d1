// Which pixels a recorded region owns, whether it can be kept, and what
// must be redrawn when its recording changes.

#include "orka/pyre/KeptRegion.h"

#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace Orka::Pyre;
using namespace Orka::Pyre::Device;

namespace
{

const TPixelRect kScreen{0, 0, 640, 480};

// A texture nothing reads: only its presence matters here.
class CFakeTexture final : public ITexture
{
public:
    std::uint32_t GetWidth() const override { return 1; }
    std::uint32_t GetHeight() const override { return 1; }
    EFormat GetFormat() const override { return EFormat::A8R8G8B8; }
    TSurfaceDesc GetLevelDesc() const override { return {}; }
    bool LockRect(TLockedRect&, std::uint32_t) override { return false; }
    bool UnlockRect() override { return false; }
};

// An upright rectangle as two triangles, at painter's order z.
void AddRect(std::vector<TScreenRun>& runs, float x0, float y0, float x1, float y1, float z,
             const TPixelRect& scissor = kScreen, TexturePtr texture = nullptr)
{
    // Neighbouring rectangles share a run as long as scissor and texture are equal. In Panel both
    // shapes therefore end up in shapes[0], the background as vertices 0 to 5 and the box as 6 to
    // 11.
    if (runs.empty() || !(runs.back().scissor == scissor) || runs.back().texture != texture)
        runs.push_back({texture, scissor, {}});
    const TScreenVertex a{x0, y0, z, 1, 0xFF000000, 0, 0}, b{x1, y0, z, 1, 0xFF000000, 1, 0},
        c{x1, y1, z, 1, 0xFF000000, 1, 1}, d{x0, y1, z, 1, 0xFF000000, 0, 1};
    // The corners go in as a, b, c and a, c, d, so the left edge is at vertices 0, 3 and 5. Tests
    // below change vertices by these indexes.
    for (const TScreenVertex& v : {a, b, c, a, c, d})
        runs.back().vertices.push_back(v);
}

// A panel: background (99.5, 49.5)-(199.5, 99.5), pixels 100..199 x 50..99.
TScreenLayer Panel()
{
    TScreenLayer layer;
    AddRect(layer.shapes, 99.5f, 49.5f, 199.5f, 99.5f, 0);
    AddRect(layer.shapes, 120.5f, 60.5f, 140.5f, 70.5f, 1);
    AddRect(layer.texts, 125.5f, 61.5f, 131.5f, 69.5f, 2);
    // Three rectangles were added with z from 0 to 2, so the next one would get 3.
    layer.order = 3;
    return layer;
}

// Must have the same edges as the first rectangle in Panel, which it describes.
const TRegionBackground kBackground{99.5f, 49.5f, 199.5f, 99.5f, kScreen};

} // namespace

TEST(KeptRegion, ARegionIsKeptOnlyWhenItsBackgroundHidesWhatIsBeneathAndHoldsTheRest)
{
    // Pixel centres lie on whole numbers, so the edges 99.5 and 199.5 enclose centres 100 to 199.
    // The right and bottom of the result are exclusive, hence 200 and 100.
    EXPECT_EQ(KeptRegionRect(Panel(), kBackground), (TPixelRect{100, 50, 200, 100}));

    struct SCase
    {
        std::string what;
        TRegionBackground background;
        // A plain function pointer accepts only lambdas without captures, which is why the case
        // with a bad corner builds its own NaN instead of using the one below.
        void (*change)(TScreenLayer&);
        // An empty rectangle means that the region cannot be kept.
        TPixelRect expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<SCase> cases = {
        {"a text past the right edge",
         kBackground,
         [](TScreenLayer& l) { AddRect(l.texts, 190.5f, 60.5f, 201.5f, 70.5f, 3); },
         {}},
        {"past the edge but scissored inside",
         kBackground,
         [](TScreenLayer& l) {
             // The box reaches to 260.5, but its scissor ends at 200, so column 199 is the last it
             // can draw, which is also the last the background owns.
             AddRect(l.shapes, 190.5f, 60.5f, 260.5f, 70.5f, 3, {0, 0, 200, 480});
         },
         {100, 50, 200, 100}},
        {"a textured shape",
         kBackground,
         [](TScreenLayer& l) {
             // This lies well inside the background, so only the texture can be the cause of the
             // refusal.
             AddRect(l.shapes, 120.5f, 80.5f, 130.5f, 90.5f, 3, kScreen,
                     std::make_shared<CFakeTexture>());
         },
         {}},
        {"a corner that is not a number",
         kBackground,
         [](TScreenLayer& l)
         { l.texts[0].vertices[0].x = std::numeric_limits<float>::quiet_NaN(); },
         {}},
        {"a background edge on a pixel centre",
         {99.0f, 49.5f, 199.5f, 99.5f, kScreen},
         [](TScreenLayer& l)
         {
             // These are the left corners of the background. They move together with its
             // description, so the two still agree and only the edge lying exactly on centre 99
             // decides.
             for (int i : {0, 3, 5})
                 l.shapes[0].vertices[i].x = 99.0f;
         },
         {}},
        {"a background cut by its scissor",
         {99.5f, 49.5f, 199.5f, 99.5f, {0, 0, 640, 90}},
         [](TScreenLayer&) {},
         {}},
        {"a background not a number",
         {nan, 49.5f, 199.5f, 99.5f, kScreen},
         [](TScreenLayer&) {},
         {}},
    };
    for (const SCase& c : cases)
    {
        TScreenLayer layer = Panel();
        c.change(layer);
        EXPECT_EQ(KeptRegionRect(layer, c.background), c.expected) << c.what;
    }
}

TEST(KeptRegion, OnlyWhatDiffersIsRedrawnAndAChangeOfShapeRedrawsTheWhole)
{
    const TPixelRect whole{100, 50, 200, 100};
    const TScreenLayer before = Panel();
    EXPECT_TRUE(IsEmptyRect(ChangedRegionRect(before, Panel(), whole)));

    // The inner box moved 10 px right: where it was and where it is, a pixel wider.
    TScreenLayer moved = Panel();
    // Background and box share this run, and z == 1 picks out the six vertices of the box.
    for (TScreenVertex& v : moved.shapes[0].vertices)
        if (v.z == 1)
            v.x += 10;
    // The box spanned 120.5 to 140.5 and now spans 130.5 to 150.5, so together they cover centres
    // 121 to 150. One pixel more on each side gives 120 to 152 with the right edge exclusive, and
    // rows 60.5 to 70.5 give 60 to 72 in the same way.
    EXPECT_EQ(ChangedRegionRect(before, moved, whole), (TPixelRect{120, 60, 152, 72}));

    // A colour alone counts too.
    TScreenLayer recoloured = Panel();
    // Vertex 4 is corner c of the second triangle, which spans the whole text from corner to
    // corner. One changed vertex therefore redraws all of it: 125.5 to 131.5 becomes 125 to 133.
    recoloured.texts[0].vertices[4].color = 0xFFFF0000;
    EXPECT_EQ(ChangedRegionRect(before, recoloured, whole), (TPixelRect{125, 61, 133, 71}));

    // One more shape, another order count or another scissor: the whole.
    TScreenLayer more = Panel();
    AddRect(more.shapes, 150.5f, 60.5f, 160.5f, 70.5f, 3);
    more.order = 4;
    EXPECT_EQ(ChangedRegionRect(before, more, whole), whole);
    TScreenLayer scissored = Panel();
    // The new scissor still contains the whole text, so no pixel would look different. The
    // recordings are compared, not the result, and a different scissor is enough to redraw
    // everything.
    scissored.texts[0].scissor = {0, 0, 300, 300};
    EXPECT_EQ(ChangedRegionRect(before, scissored, whole), whole);
}

TEST(KeptRegion, ATriangleTouchesARectangleWhenItMayCoverOneOfItsPixelCentres)
{
    // The right and bottom edges are exclusive, so this holds the centres 10 to 19 in both
    // directions.
    const TPixelRect r{10, 10, 20, 20};
    const auto triangle = [](float x0, float y0, float x1, float y1)
    {
        // A right-angled triangle with corners (x0, y0), (x1, y0) and (x1, y1), so the arguments
        // are also its bounds.
        return std::vector<TScreenVertex>{
            {x0, y0, 0, 1, 0, 0, 0}, {x1, y0, 0, 1, 0, 0, 0}, {x1, y1, 0, 1, 0, 0, 0}};
    };
    EXPECT_TRUE(TriangleMayTouch(triangle(0, 0, 10, 10).data(), r));    // reaches centre 10
    EXPECT_FALSE(TriangleMayTouch(triangle(0, 0, 9.9f, 30).data(), r)); // left of it
    EXPECT_TRUE(TriangleMayTouch(triangle(19, 19, 40, 40).data(), r));  // centre 19
    // Starts at 19.1, past the last centre at 19, so it does not touch although it begins before
    // the edge at 20.
    EXPECT_FALSE(TriangleMayTouch(triangle(19.1f, 0, 40, 40).data(), r));
    // Left of it but for a corner that is not a number: it may touch.
    EXPECT_TRUE(
        TriangleMayTouch(triangle(std::numeric_limits<float>::quiet_NaN(), 0, 5, 15).data(), r));
}
