/*
 * Holds the state shared by everything that draws: the camera and world matrices, the current
 * shader, the scene texture, the screen font and the rectangles derived from the back buffer.
 * Restoring the device computes those rectangles, and losing it drops the font and the back
 * buffer. Mesh drawing sets the matrices first, then runs BeginShading, its passes and EndShading.
 * Screen drawing maps fractions of the viewport to pixels and goes to the batch when one is set,
 * otherwise straight to the device.
 */
#include "orka/pyre/Pyre.h"

#include "orka/math/Transform.h"
#include "orka/pyre/Fitting.h"
#include "orka/pyre/ScreenBatch.h"
#include "orka/pyre/TextureMap.h"

namespace Orka::Pyre
{
namespace
{

CPyre* g_Pyre = nullptr;

using Orka::Math::TMatrix;
using Orka::Math::TVector4;

TPixelBounds ToBounds(const Device::TViewport& vp)
{
    return {static_cast<float>(vp.X), static_cast<float>(vp.X + vp.Width), static_cast<float>(vp.Y),
            static_cast<float>(vp.Y + vp.Height)};
}

struct SPixelSpan
{
    float x0, x1, y0, y1;
};

// Interpolates between the edges, so 0 is the left or top edge and 1 the right or bottom one. With
// a viewport from 120 to 1160, a left of 0.25 lands on 120 + 1040 * 0.25 = 380. Values outside 0
// to 1 are not clamped.
SPixelSpan MapToPixels(const TPixelBounds& b, const TRect& r)
{
    return {b.left + (b.right - b.left) * r.left, b.left + (b.right - b.left) * r.right,
            b.top + (b.bottom - b.top) * r.top, b.top + (b.bottom - b.top) * r.bottom};
}

} // namespace

CPyre* GetPyre()
{
    return g_Pyre;
}

CPyre::CPyre()
    : m_View(Orka::Math::MatrixIdentity()), m_World(Orka::Math::MatrixIdentity()),
      m_Projection(Orka::Math::MatrixIdentity())
{
    // The engine constructed last is the one GetPyre returns.
    g_Pyre = this;
}

CPyre::~CPyre()
{
    // An engine that has since been replaced by a newer one must not clear the newer one's
    // registration.
    if (g_Pyre == this)
        g_Pyre = nullptr;
}

void CPyre::OnRestoreDevice()
{
    if (m_Device == nullptr)
        return;
    m_BackBufferDesc = m_Device->GetBackBufferDesc();
    const std::uint32_t W = m_BackBufferDesc.Width;
    const std::uint32_t H = m_BackBufferDesc.Height;
    const SFittedArea area = FitViewport(W, H);
    m_Viewport = {static_cast<std::uint32_t>(area.x),
                  static_cast<std::uint32_t>(area.y),
                  static_cast<std::uint32_t>(area.width),
                  static_cast<std::uint32_t>(area.height),
                  0.0f,
                  1.0f};
    m_FullViewport = {0, 0, W, H, 0.0f, 1.0f};
    // Mouse mapping starts from the fitted area, so both rectangles have to follow the viewport
    // computed above.
    m_ViewportRect = ToBounds(m_Viewport);
    m_MouseRect = m_ViewportRect;
    m_BackBufferRect = {0.0f, static_cast<float>(W), 0.0f, static_cast<float>(H)};
    m_Device->SetViewport(m_Viewport);
    m_BackBuffer = m_Device->GetRenderTarget();
    m_HasBackBuffer = true;
    // Only the height is worked out here; GetFont makes the font on first use. Dropping the old
    // font forces a new one of the right size.
    m_Font.reset();
    m_FontHeight = ScreenFontHeight(area.width);
}

void CPyre::OnLostDevice()
{
    m_BackBuffer.reset();
    m_HasBackBuffer = false;
    m_Font.reset();
    // A zero height keeps GetFont from making a font until the next restore sets it again.
    m_FontHeight = 0;
}

Device::IFont* CPyre::GetFont() const
{
    if (m_Font == nullptr && m_FontHeight != 0 && m_Device != nullptr)
    {
        m_Font = m_Device->CreateFont(m_FontHeight, 400, "Arial");
        // Cleared whether or not the font could be made, so a failed creation is not tried again
        // on every call before the next restore.
        m_FontHeight = 0;
    }
    return m_Font.get();
}

bool CPyre::SetSceneTexture(CTexture* t)
{
    // The empty texture stands in for null, so DrawQuad and DrawLine take their texture extents
    // from it, while the binding itself becomes null.
    m_SceneTexture = t != nullptr ? t : &m_EmptyTexture;
    const Device::TexturePtr bound = t != nullptr ? t->GetDeviceTexture() : nullptr;
    // Exactly one receiver gets the texture: the batch first, then the shader, then stage 0 of the
    // device. Only the last of these needs a device here.
    if (m_Batch != nullptr)
    {
        m_Batch->SetTexture(bound);
        return true;
    }
    if (m_Shader != nullptr)
    {
        m_Shader->SetTexture("txScene", bound);
        return true;
    }
    if (m_Device == nullptr)
        return false;
    m_Device->SetTexture(0, bound);
    return true;
}

void CPyre::SetView(const TCameraRecord& camera)
{
    m_View = camera.view;
    m_Eye = {camera.eye.x, camera.eye.y, camera.eye.z, 0.0f};
    m_ViewDirection = {camera.direction.x, camera.direction.y, camera.direction.z, 0.0f};
}

void CPyre::SetProjection(const TMatrix& projection)
{
    m_Projection = projection;
}

void CPyre::SetWorldTranslation(const Orka::Math::TVector3<float>& t)
{
    m_World = Orka::Math::MatrixTranslation(t.x, t.y, t.z);
}

void CPyre::ApplyFixedTransforms()
{
    if (m_Device == nullptr)
        return;
    m_Device->SetTransform(Device::ETransform::World, m_World);
    m_Device->SetTransform(Device::ETransform::View, m_View);
    m_Device->SetTransform(Device::ETransform::Projection, m_Projection);
}

// The pointer is kept as given, without ownership, so the shader must outlive its use here. It
// must also stay the same from BeginShading to EndShading, because each of those calls tests it
// afresh.
void CPyre::SetShader(Device::IShaderEffect* shader, const std::string& technique)
{
    m_Shader = shader;
    m_Technique = technique;
}

std::uint32_t CPyre::BeginShading()
{
    // Without a shader the fixed pipeline is set up and one pass is reported, so callers can run
    // the same loop in both cases; BeginPass, EndPass and EndShading then do nothing.
    if (m_Shader == nullptr)
    {
        if (m_Device != nullptr)
            m_Device->SetRenderState(Device::ERenderState::Lighting, 0);
        ApplyFixedTransforms();
        return 1;
    }
    const TMatrix worldView = Orka::Math::MatrixMultiply(m_World, m_View);
    const TMatrix worldViewProj = Orka::Math::MatrixMultiply(worldView, m_Projection);
    // A singular world matrix leaves the inverse as identity.
    TMatrix inverse = Orka::Math::MatrixIdentity();
    Orka::Math::MatrixInverse(inverse, m_World);
    // Normals need the inverse transpose to stay perpendicular to a surface under uneven scaling:
    // a world that scales x by 2 scales the x of normals by 0.5.
    const TMatrix invTransposeWorld = Orka::Math::MatrixTranspose(inverse);

    m_Shader->SetTechnique(m_Technique);
    m_Shader->SetMatrix("matWorldViewProj", worldViewProj);
    m_Shader->SetMatrix("matWorld", m_World);
    m_Shader->SetMatrix("matInvTransposeWorld", invTransposeWorld);
    // The light direction is the view direction reversed, so the lighting follows the camera:
    // looking along (0, 0, 1) gives (0, 0, -1).
    m_Shader->SetVector("vecLightDir", TVector4{-m_ViewDirection.x, -m_ViewDirection.y,
                                                -m_ViewDirection.z, -m_ViewDirection.w});
    m_Shader->SetVector("vecEye", m_Eye);
    m_Shader->SetVector("vecDiffuseColor", TVector4{1.0f, 0.0f, 0.0f, 1.0f});
    m_Shader->SetVector("vecSpecularColor", TVector4{1.0f, 1.0f, 1.0f, 1.0f});
    return m_Shader->Begin();
}

void CPyre::BeginPass(std::uint32_t pass)
{
    if (m_Shader != nullptr)
        m_Shader->BeginPass(pass);
}

void CPyre::EndPass()
{
    if (m_Shader != nullptr)
        m_Shader->EndPass();
}

void CPyre::EndShading()
{
    if (m_Shader != nullptr)
        m_Shader->End();
}

TPixelBounds CPyre::GetViewportRect() const
{
    if (m_Device == nullptr)
        return {};
    // Asks the device rather than using m_Viewport, so quads, lines and text follow whatever
    // viewport is set at the time of the call.
    return ToBounds(m_Device->GetViewport());
}

bool CPyre::DrawQuad(const TRect& r, Device::Color color)
{
    if (m_Device == nullptr)
        return false;
    const SPixelSpan p = MapToPixels(GetViewportRect(), r);
    // These defaults span the whole texture and apply only until SetSceneTexture is first called.
    float u = 1.0f, v = 1.0f, o = 0.0f;
    if (m_SceneTexture != nullptr)
    {
        u = m_SceneTexture->GetUExtent();
        v = m_SceneTexture->GetVExtent();
        o = m_SceneTexture->GetVOffset();
    }
    // Pixel centres lie on whole coordinates, so shifting by half a pixel puts the edges between
    // pixels. A span from 120 to 1160 becomes 119.5 to 1159.5 and covers pixels 120 to 1159,
    // exactly 1040 of them.
    const Device::TScreenVertex quad[4] = {
        {p.x0 - 0.5f, p.y0 - 0.5f, 0.5f, 1.0f, color, 0.0f, o},
        {p.x1 - 0.5f, p.y0 - 0.5f, 0.5f, 1.0f, color, u, o},
        {p.x1 - 0.5f, p.y1 - 0.5f, 0.5f, 1.0f, color, u, o + v},
        {p.x0 - 0.5f, p.y1 - 0.5f, 0.5f, 1.0f, color, 0.0f, o + v},
    };
    if (m_Batch != nullptr)
    {
        m_Batch->Quad(p.x0 - 0.5f, p.y0 - 0.5f, p.x1 - 0.5f, p.y1 - 0.5f, color, u, v, o);
        return true;
    }
    m_Device->SetFVF(Device::kFvfScreen);
    return m_Device->DrawPrimitiveUP(Device::EPrimitive::TriangleFan, 2, quad,
                                     sizeof(Device::TScreenVertex));
}

bool CPyre::DrawLine(const TRect& r, Device::Color color)
{
    if (m_Device == nullptr)
        return false;
    const SPixelSpan p = MapToPixels(GetViewportRect(), r);
    if (m_Batch != nullptr)
    {
        m_Batch->Line(p.x0 - 0.5f, p.y0 - 0.5f, p.x1 - 0.5f, p.y1 - 0.5f, color);
        return true;
    }
    float u = 1.0f, o = 0.0f;
    if (m_SceneTexture != nullptr)
    {
        u = m_SceneTexture->GetUExtent();
        o = m_SceneTexture->GetVOffset();
    }
    // Both ends share the same vertical texture coordinate, so a textured line samples along a
    // single row.
    const Device::TScreenVertex line[2] = {
        {p.x0 - 0.5f, p.y0 - 0.5f, 0.5f, 1.0f, color, 0.0f, o},
        {p.x1 - 0.5f, p.y1 - 0.5f, 0.5f, 1.0f, color, u, o},
    };
    m_Device->SetFVF(Device::kFvfScreen);
    return m_Device->DrawPrimitiveUP(Device::EPrimitive::LineList, 1, line,
                                     sizeof(Device::TScreenVertex));
}

int CPyre::DrawText(const TRect& r, const std::string& text, Device::Color color)
{
    // Between a loss and the next restore there is no font: nothing is drawn.
    Device::IFont* font = GetFont();
    if (font == nullptr || m_Device == nullptr)
        return 0;
    const SPixelSpan p = MapToPixels(GetViewportRect(), r);
    // Text takes whole pixels, cut toward zero, and no half-pixel shift.
    const Device::TPixelRect rect{static_cast<std::int32_t>(p.x0), static_cast<std::int32_t>(p.y0),
                                  static_cast<std::int32_t>(p.x1), static_cast<std::int32_t>(p.y1)};
    if (m_Batch != nullptr)
        return m_Batch->Text(rect, text, color);
    return font->DrawText(rect, text, color, Device::kDtCenterAll);
}

void CPyre::SetScissor(const TRect& r)
{
    if (m_Device == nullptr)
        return;
    const auto X = static_cast<std::int32_t>(m_Viewport.X);
    const auto Y = static_cast<std::int32_t>(m_Viewport.Y);
    const auto W = static_cast<float>(m_Viewport.Width);
    const auto H = static_cast<float>(m_Viewport.Height);
    // Measured from the stored fitted viewport, not the device's current one. The offset is cut to
    // whole pixels before the origin is added: with X 120 and W 1040, a left of 0.5 gives 120 +
    // 520 = 640.
    const Device::TPixelRect rect{
        X + static_cast<std::int32_t>(r.left * W), Y + static_cast<std::int32_t>(r.top * H),
        X + static_cast<std::int32_t>(r.right * W), Y + static_cast<std::int32_t>(r.bottom * H)};
    if (m_Batch != nullptr)
    {
        m_Batch->Scissor(rect);
        return;
    }
    m_Device->SetScissorRect(rect);
    m_Device->SetRenderState(Device::ERenderState::ScissorTestEnable, 1);
}

void CPyre::MouseToViewport(std::uint32_t packed, bool relative, float& x, float& y) const
{
    // The low half holds x and the high half y, each signed, so positions left of or above the
    // origin come out negative: 0xFFFF is -1.
    const auto px = static_cast<float>(static_cast<std::int16_t>(packed & 0xFFFFu));
    const auto py = static_cast<float>(static_cast<std::int16_t>((packed >> 16) & 0xFFFFu));
    // Before the first restore the rectangles are empty: map to 0 rather than
    // divide by zero.
    auto divide = [](float a, float b) { return b != 0.0f ? a / b : 0.0f; };
    if (relative)
    {
        // Relative positions run from 0 to 1 across the mouse rectangle: in a 1280x720 back buffer
        // it spans 120 to 1160, so pixel 640 gives 520 / 1040 = 0.5, and pixels in the side
        // margins fall outside that range.
        x = divide(px - (m_MouseRect.left - m_BackBufferRect.left),
                   m_MouseRect.right - m_MouseRect.left);
        y = divide(py - (m_MouseRect.top - m_BackBufferRect.top),
                   m_MouseRect.bottom - m_MouseRect.top);
    }
    else
    {
        // The back buffer rectangle starts at 0, so its right and bottom edges are also its width
        // and height.
        x = divide(px, m_BackBufferRect.right);
        y = divide(py, m_BackBufferRect.bottom);
    }
}

CTexture* CPyre::LoadTexture(const std::string& name)
{
    return LoadTextureByName(name);
}

} // namespace Orka::Pyre
