#pragma once
// The engine core: the per-device drawing state every effect, modifier and
// control uses (the 4:3 viewport fitted into the back buffer, world, view and
// projection matrices, the current shader and technique, the scene texture,
// the screen font) and screen-space drawing in fractions of the viewport.
// Exactly one exists per process; it is a base of the application object.

#include "orka/math/Matrix.h"
#include "orka/math/Vector3.h"
#include "orka/math/Vector4.h"
#include "orka/models/ModelCache.h"
#include "orka/pyre/Rect.h"
#include "orka/pyre/Texture.h"
#include "orka/pyre/device/Device.h"
#include "orka/system/FileCache.h"

#include <cstdint>
#include <string>

namespace Orka::Pyre
{

class CScreenBatch;

// Four pixel coordinates: left, right, top, bottom.
struct TPixelBounds
{
    float left = 0.0f;
    float right = 0.0f;
    float top = 0.0f;
    float bottom = 0.0f;

    friend bool operator==(const TPixelBounds&, const TPixelBounds&) = default;
};

// What a camera hands the engine: its view matrix, position and viewing direction.
struct TCameraRecord
{
    Orka::Math::TMatrix view;
    Orka::Math::TVector3<float> eye;
    Orka::Math::TVector3<float> direction;
};

class CPyre
{
public:
    CPyre();
    ~CPyre();
    CPyre(const CPyre&) = delete;
    CPyre& operator=(const CPyre&) = delete;

    // The current device; null while there is none. Set by the shell.
    Device::IDevice* GetDevice() const { return m_Device; }
    void SetDevice(Device::IDevice* device) { m_Device = device; }

    // Device events (called by the shell). Restore fits the viewport into the
    // back buffer, sets it, takes the back buffer and makes the font; lost
    // releases the back buffer and the font.
    void OnRestoreDevice();
    void OnLostDevice();

    // Binds t (or, for null, nothing and the engine's empty texture) as the
    // scene texture: to the shader's "txScene" when a shader is set, else to
    // texture stage 0. True when the binding was made.
    bool SetSceneTexture(CTexture* t);
    // The current scene texture; null until the first SetSceneTexture.
    CTexture* GetSceneTexture() const { return m_SceneTexture; }
    CTexture* GetEmptyTexture() { return &m_EmptyTexture; }
    // Called by a texture's destructor: a scene texture that goes away is
    // replaced by the empty texture, so drawing never reads a destroyed one.
    void ForgetSceneTexture(const CTexture* t)
    {
        if (m_SceneTexture == t)
            m_SceneTexture = &m_EmptyTexture;
    }

    void SetView(const TCameraRecord& camera);
    void SetProjection(const Orka::Math::TMatrix& projection);
    void SetWorldTranslation(const Orka::Math::TVector3<float>& t);
    void SetWorld(const Orka::Math::TMatrix& world) { m_World = world; }
    // Loads world, view and projection into the device, in that order.
    void ApplyFixedTransforms();

    const Orka::Math::TMatrix& GetWorld() const { return m_World; }
    const Orka::Math::TMatrix& GetView() const { return m_View; }
    const Orka::Math::TMatrix& GetProjection() const { return m_Projection; }
    const Orka::Math::TVector4& GetEye() const { return m_Eye; }
    const Orka::Math::TVector4& GetViewDirection() const { return m_ViewDirection; }

    // Stores the shader (not owned; null means the built-in pipeline) and the
    // name of its technique. The device is not touched.
    void SetShader(Device::IShaderEffect* shader, const std::string& technique);
    Device::IShaderEffect* GetShader() const { return m_Shader; }
    // Stops using shader (later draws use the built-in pipeline) if it is
    // the one in use: its owner is about to destroy it.
    void ForgetShader(const Device::IShaderEffect* shader)
    {
        if (m_Shader == shader)
            SetShader(nullptr, std::string());
    }
    const std::string& GetTechnique() const { return m_Technique; }

    // The shading loop every mesh draw runs: n = BeginShading(); for each pass
    // i < n: BeginPass(i), draw, EndPass(); then EndShading(). Without a shader
    // BeginShading switches lighting off, loads the fixed transforms and
    // returns 1, and the pass calls do nothing.
    std::uint32_t BeginShading();
    void BeginPass(std::uint32_t pass);
    void EndPass();
    void EndShading();

    // The device's current viewport as left, right, top, bottom pixels.
    TPixelBounds GetViewportRect() const;

    // Screen-space drawing in fractions of the device's current viewport.
    // The caller binds texture and states first (normally SetSceneTexture).
    bool DrawQuad(const TRect& r, Device::Color color);
    bool DrawLine(const TRect& r, Device::Color color);
    // Text centred in r with the engine font; 0 when there is no font.
    int DrawText(const TRect& r, const std::string& text, Device::Color color);

    // While a batch is set, the scene texture, quads, lines, texts and
    // scissor rectangles are recorded into it instead of drawn (see
    // ScreenBatch.h); null draws at once again. Not owned.
    void SetScreenBatch(CScreenBatch* batch) { m_Batch = batch; }
    CScreenBatch* GetScreenBatch() const { return m_Batch; }

    // Clips to r in fractions of the fitted viewport and switches the scissor
    // test on; it stays on (callers done clipping pass 0, 1, 0, 1).
    void SetScissor(const TRect& r);

    // Maps a packed window position (low 16 bits x, high 16 bits y, signed)
    // to fractions: of the fitted viewport when relative, else of the back buffer.
    void MouseToViewport(std::uint32_t packed, bool relative, float& x, float& y) const;

    // The texture for a file name, shared by name (see TextureMap.h).
    CTexture* LoadTexture(const std::string& name);

    // The files the demo names, read once per start: textures, effects and
    // scenes are made from what was read, also again after a device reset
    // (see ResourceFile.h).
    Orka::CFileCache& GetFileCache() { return m_Files; }
    // The model read last, for the meshes made from its objects.
    Orka::Models::CModelCache& GetModelCache() { return m_Models; }

    // The fitted 4:3 viewport and the whole back buffer, as at the last restore.
    const Device::TViewport& GetFittedViewport() const { return m_Viewport; }
    const Device::TViewport& GetFullViewport() const { return m_FullViewport; }
    const TPixelBounds& GetViewportBounds() const { return m_ViewportRect; }
    const TPixelBounds& GetBackBufferBounds() const { return m_BackBufferRect; }
    const Device::TSurfaceDesc& GetBackBufferDesc() const { return m_BackBufferDesc; }
    // Render target 0 as found at the last restore (null is the back buffer
    // itself); HasBackBuffer() is false between a loss and the next restore.
    const Device::TexturePtr& GetBackBuffer() const { return m_BackBuffer; }
    bool HasBackBuffer() const { return m_HasBackBuffer; }
    // The screen font, made on first use after a restore (a run that draws
    // no text never reads a font); null between a loss and the next restore
    // and when no font is found.
    Device::IFont* GetFont() const;

private:
    Device::TViewport m_Viewport;
    Device::TViewport m_FullViewport;
    CTexture* m_SceneTexture = nullptr;
    CTexture m_EmptyTexture;
    mutable Device::FontPtr m_Font;
    // The height of the font still to be made (0: none to make).
    mutable int m_FontHeight = 0;
    TPixelBounds m_ViewportRect;
    TPixelBounds m_MouseRect;
    TPixelBounds m_BackBufferRect;
    Device::TexturePtr m_BackBuffer;
    bool m_HasBackBuffer = false;
    Device::TSurfaceDesc m_BackBufferDesc;
    Orka::Math::TMatrix m_View;
    Orka::Math::TMatrix m_World;
    Orka::Math::TMatrix m_Projection;
    Orka::Math::TVector4 m_Eye;
    Orka::Math::TVector4 m_ViewDirection;
    Device::IShaderEffect* m_Shader = nullptr;
    std::string m_Technique;
    Device::IDevice* m_Device = nullptr;
    Orka::CFileCache m_Files;
    Orka::Models::CModelCache m_Models;
    CScreenBatch* m_Batch = nullptr;
};

// The engine; null before it is constructed and after it is destroyed.
CPyre* GetPyre();

} // namespace Orka::Pyre
