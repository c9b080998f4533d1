// Frames read back through the read-back queue are the frames drawn. With the
// screen unseen the device draws it into targets of its own: every pixel must
// still be the back buffer's, edges, texture detail, blends with the
// destination's alpha and copies of the screen included.

#include "orka/math/Transform.h"
#include "tests/support/GlTestContext.h"

#include <epoxy/gl.h>
#include <gtest/gtest.h>
#include <vector>

using namespace Orka::Pyre::Device;
using namespace Orka::Math;

namespace
{

void DrawScreenQuad(IDevice& d, float x0, float y0, float x1, float y1, Color color)
{
    const TScreenVertex v[4] = {{x0, y0, 0.5f, 1.0f, color, 0, 0},
                                {x1, y0, 0.5f, 1.0f, color, 1, 0},
                                {x1, y1, 0.5f, 1.0f, color, 1, 1},
                                {x0, y1, 0.5f, 1.0f, color, 0, 1}};
    d.SetFVF(kFvfScreen);
    d.DrawPrimitiveUP(EPrimitive::TriangleFan, 2, v, sizeof(TScreenVertex));
}

// A frame that depends on what the rasteriser does at every step: slanted
// edges through pixel centres, a minified mipmapped texture on a mesh in
// perspective, a blend by the destination's alpha, and a copy of part of
// the screen drawn back over it. Frame k moves everything a little.
void DrawFrame(IDevice& d, const TexturePtr& checker, const TexturePtr& copy, int k)
{
    const auto w = float(d.GetBackBufferDesc().Width);
    const auto h = float(d.GetBackBufferDesc().Height);
    d.SetRenderTarget(nullptr);
    d.Clear(kClearTarget | kClearZBuffer, 0x40203040, 1.0f);
    d.SetRenderState(ERenderState::ZEnable, 1);
    d.SetRenderState(ERenderState::CullMode, std::uint32_t(ECull::None));
    d.SetTransform(ETransform::World, MatrixRotationY(0.6f + 0.1f * float(k)));
    d.SetTransform(ETransform::View, MatrixLookAtLH({0, 1.5f, -3}, {0, 0, 0}, {0, 1, 0}));
    d.SetTransform(ETransform::Projection, MatrixPerspectiveFovLH(1.2f, w / h, 0.5f, 50.0f));
    const std::vector<TMeshVertex> floor = {{-4, 0, -4, 0, 1, 0, 0, 0}, {4, 0, -4, 0, 1, 0, 8, 0},
                                            {4, 0, 4, 0, 1, 0, 8, 8},   {-4, 0, -4, 0, 1, 0, 0, 0},
                                            {4, 0, 4, 0, 1, 0, 8, 8},   {-4, 0, 4, 0, 1, 0, 0, 8}};
    d.SetTexture(0, checker);
    d.SetFVF(kFvfMesh);
    d.DrawPrimitiveUP(EPrimitive::TriangleList, 2, floor.data(), sizeof(TMeshVertex));
    d.SetTexture(0, nullptr);
    d.SetRenderState(ERenderState::ZEnable, 0);

    const float s = float(k);
    const TScreenVertex slanted[3] = {{3.5f + s, 2.5f, 0.5f, 1, 0xFF30C050, 0, 0},
                                      {w * 0.6f, 6.5f + s, 0.5f, 1, 0x80E02010, 0, 0},
                                      {11.5f, h - 3.5f, 0.5f, 1, 0xC01040F0, 0, 0}};
    d.SetFVF(kFvfScreen);
    d.DrawPrimitiveUP(EPrimitive::TriangleList, 1, slanted, sizeof(TScreenVertex));

    // The destination's alpha weighs the source in: it differs between the
    // cleared background (0x40) and what the triangle left.
    d.SetRenderState(ERenderState::AlphaBlendEnable, 1);
    d.SetRenderState(ERenderState::SrcBlend, std::uint32_t(EBlend::DestAlpha));
    d.SetRenderState(ERenderState::DestBlend, std::uint32_t(EBlend::InvDestAlpha));
    DrawScreenQuad(d, 0.3f, h * 0.25f, w - 0.7f, h * 0.5f + s, 0x90FFD020);
    d.SetRenderState(ERenderState::AlphaBlendEnable, 0);

    // The screen's top-left quarter, copied and drawn back at the bottom right.
    ASSERT_TRUE(d.CopyTargetRect({0, 0, std::int32_t(w / 2), std::int32_t(h / 2)}, copy, 0, 0));
    d.SetTexture(0, copy);
    DrawScreenQuad(d, w / 2 - 0.5f, h / 2 - 0.5f, w - 0.5f, h - 0.5f, 0xFFFFFFFF);
    d.SetTexture(0, nullptr);
}

// Pixels that differ between two images of the same frame, each read in its
// own order.
int Differences(const TImage& a, const TImage& b)
{
    if (a.Width != b.Width || a.Height != b.Height)
        return -1;
    int count = 0;
    for (std::uint32_t y = 0; y < a.Height; ++y)
        for (std::uint32_t x = 0; x < a.Width; ++x)
            count += a.At(x, y) != b.At(x, y);
    return count;
}

TexturePtr Checker(IDevice& d)
{
    TexturePtr texture = d.CreateTexture(16, 16, EFormat::A8R8G8B8);
    TLockedRect locked;
    if (!texture || !texture->LockRect(locked, 0))
        return nullptr;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            static_cast<Color*>(locked.pBits)[y * locked.Pitch / 4 + x] =
                (x / 2 + y / 2) % 2 ? 0xFFF0D080 : 0xFF803020;
    texture->UnlockRect();
    return texture;
}

TEST(ReadBack, FramesOfAnUnseenScreenAreTheBackBuffersPixelForPixel)
{
    struct TCase
    {
        std::uint32_t width, height;
        bool vertexStageClipFix;
    };
    for (const TCase c : {TCase{64, 48, false}, TCase{67, 49, false}, TCase{67, 49, true}})
    {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height
                                        << (c.vertexStageClipFix ? " vertex stage" : ""));
        PyreTest::CGlTestContext gl(c.width, c.height, c.vertexStageClipFix);
        ASSERT_TRUE(gl.Ok()) << gl.Error();
        IDevice& d = *gl.Device();
        const TexturePtr checker = Checker(d);
        const TexturePtr copy =
            d.CreateTexture(c.width / 2, c.height / 2, EFormat::A8R8G8B8, ETextureUsage::PixelCopy);
        ASSERT_TRUE(checker && copy);

        constexpr int kFrames = 5;
        std::vector<TImage> drawn;
        for (int k = 0; k < kFrames; ++k)
        {
            DrawFrame(d, checker, copy, k);
            drawn.push_back(d.ReadPixels());
        }
        ASSERT_NE(Differences(drawn[0], drawn[1]), 0); // the frames differ

        for (const bool unseen : {false, true})
        {
            SCOPED_TRACE(unseen ? "unseen" : "seen");
            GLint window = 0;
            glGetIntegerv(GL_FRAMEBUFFER_BINDING, &window);
            auto queue = d.CreateReadBackQueue(unseen);
            ASSERT_TRUE(queue);
            std::vector<TImage> read;
            for (int k = 0; k < kFrames; ++k)
            {
                DrawFrame(d, checker, copy, k);
                // What the screen holds now reads as the back buffer would.
                EXPECT_EQ(Differences(d.ReadPixels(), drawn[std::size_t(k)]), 0) << "frame " << k;
                queue->Push();
                // The unseen screen is drawn off the back buffer where the
                // device can match it (not with the vertex stage's flip).
                GLint bound = 0;
                glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
                EXPECT_EQ(bound != window, unseen && !c.vertexStageClipFix) << "frame " << k;
                while (queue->Size() > 2)
                    ASSERT_TRUE(queue->Pop(read.emplace_back()));
            }
            while (queue->Size() > 0)
                ASSERT_TRUE(queue->Pop(read.emplace_back()));
            ASSERT_EQ(read.size(), std::size_t(kFrames));
            for (int k = 0; k < kFrames; ++k)
                EXPECT_EQ(Differences(read[std::size_t(k)], drawn[std::size_t(k)]), 0)
                    << "frame " << k;
        }
        // A second queue made while one draws off the back buffer reads the
        // back buffer, and its end leaves the first one's screen as it is.
        {
            GLint window = 0;
            glGetIntegerv(GL_FRAMEBUFFER_BINDING, &window);
            auto first = d.CreateReadBackQueue(true);
            d.CreateReadBackQueue(true).reset();
            DrawFrame(d, checker, copy, 3);
            first->Push();
            GLint bound = 0;
            glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
            EXPECT_EQ(bound != window, !c.vertexStageClipFix);
            TImage frame;
            ASSERT_TRUE(first->Pop(frame));
            EXPECT_EQ(Differences(frame, drawn[3]), 0);
        }
        // With the queues gone the device draws into the back buffer again.
        DrawFrame(d, checker, copy, 2);
        EXPECT_EQ(Differences(d.ReadPixels(), drawn[2]), 0);
    }
}

} // namespace
