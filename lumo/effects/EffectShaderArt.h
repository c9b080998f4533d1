#pragma once
// Draws a full-screen shader in the web form over the current viewport (the
// fitted 4:3 area): up to four buffer passes, then the image pass, each a
// `mainImage(out vec4 fragColor, in vec2 fragCoord)` with the web form's
// inputs (ShaderArtSource.h reads the `.glsl` or `.json` source).
//
// Parameters: "source" (the file), "blend" (0 replace, 1 alpha, 2 add),
// "channel0" to "channel3" (a `.glsl` source's channels: a texture file of the
// demo folder, a video file, "sound" or "keyboard"; empty for none), then one parameter per
// uniform the code declares beyond the inputs: a float for `float`, a vector
// for `vec2`/`vec3`, a vector plus a float "<name>.w" for `vec4`, added with
// the initializer as default when the source is loaded (an array's elements
// each, "<name>[i]"; ShaderUniforms.h). A parameter whose
// uniform has left the code is kept with its value.
//
// Time: iTime is the local time, iFrame counts the runs since the start;
// buffers are cleared at every start, so a start (or a seek that restarts the
// effect) always gives the same frames. Buffers are drawn during replay too;
// only the image pass's back-buffer draw is skipped then. A video channel
// shows the frame due at the local time (VideoChannel.h), its iChannelTime
// the time of that frame.
//
// A source that cannot be read or does not compile is reported once (each
// compiler message as "<file>:<line>: ..." with the line in the user's code)
// and the effect draws nothing; a later version that fails keeps the one that
// worked.

#include "lumo/document/Effect.h"
#include "lumo/document/ShaderArtSource.h"
#include "lumo/document/ShaderUniforms.h"
#include "orka/patterns/RegisteredName.h"
#include "orka/pyre/device/Device.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Lumo
{

class CSoundTexture;
class CVideoChannel;

class CEffectShaderArt : public CEffect<CEffectShaderArt>
{
public:
    ORKA_REGISTERED_NAME("Lumo::CEffectShaderArt");

    CEffectShaderArt();
    ~CEffectShaderArt() override;

    void OnRestoreDevice() override;
    void OnLostDevice() override;
    void OnStart() override;
    void Run(double t) override;

    // The source and the files its channels read; a change to any of them
    // reads and compiles the source again (a failure keeps the last version).
    std::vector<std::string> GetFiles() const override;
    bool ReloadFile(const std::string& path, std::string& error) override;
    // The first message of the last failure while nothing is drawn.
    std::string GetLoadProblem() const override;

    // Reads and compiles "source" again. A version that fails keeps the one
    // drawn before; false with the reasons in error (one per line).
    bool ReloadFromDisk(std::string& error);

    // Whether a compiled program is drawn; the reasons of the last failure.
    bool IsReady() const { return !m_Passes.empty(); }
    const std::string& GetLastError() const { return m_LastError; }
    // The file the drawn program came from.
    const std::string& GetLoadedFile() const { return m_LoadedFile; }

    // The fixed date iDate starts from: year, month (0-based), day.
    static constexpr int kDateYear = 2000, kDateMonth = 0, kDateDay = 1;

private:
    struct TChannel
    {
        TShaderInput Input;
        Orka::Pyre::Device::TexturePtr Texture; // a texture or keyboard
        std::unique_ptr<CVideoChannel> Video;
    };
    struct TPass
    {
        std::string Name;
        int Buffer = -1;
        Orka::Pyre::Device::ScreenProgramPtr Program;
        std::array<TChannel, 4> Channels;
        // Locations of the inputs and of the declared uniforms (by index).
        int Resolution = -1, Time = -1, TimeDelta = -1, Frame = -1, FrameRate = -1, Mouse = -1,
            Date = -1, SampleRate = -1, ChannelTime = -1, ChannelResolution = -1;
        std::vector<int> Uniforms;
    };

    // Reads, resolves and compiles the source; fills passes and uniforms.
    bool Build(std::vector<TPass>& passes, std::vector<TShaderUniform>& uniforms,
               std::string& error);
    // Channel parameters of a `.glsl` source as inputs of its one pass.
    bool ChannelsFromParameters(TShaderPass& pass, std::string& error) const;
    // Loads what a pass's channels read from files.
    bool ResolveChannels(const TShaderPass& pass, TPass& out, std::string& error);
    // Compiles one pass; error holds the compiler's messages in the user's lines.
    bool Compile(const std::string& file, const std::string& common, const TShaderPass& pass,
                 TPass& out, std::string& error);
    // Loads "source" and keeps the result if it worked; reports a failure once.
    void Load();
    void Release();
    bool EnsureBuffers(std::uint32_t width, std::uint32_t height);
    void ClearBuffers();
    void SetInputs(TPass& pass, float width, float height, float delta);
    void BindChannels(TPass& pass, float width, float height);
    // Shows the key states (ShaderKeys.h) in the keyboard texture.
    void UploadKeys();
    // The music of this effect's group at the group time: the first music
    // effect whose window holds it, and the time into that music.
    void FindMusic(double groupTime, std::string& file, double& time) const;

    std::vector<TPass> m_Passes;
    std::vector<TShaderUniform> m_Uniforms;
    std::string m_LoadedFile; // what m_Passes came from
    std::string m_TriedFile;  // the "source" value last loaded (or tried)
    std::string m_LastError;
    bool m_UsesSound = false;

    // Two pictures per buffer: the one last drawn and the one drawn next.
    std::array<std::array<Orka::Pyre::Device::TexturePtr, 2>, kShaderArtBuffers> m_Buffers;
    std::array<int, kShaderArtBuffers> m_Latest{};
    std::uint32_t m_BufferWidth = 0, m_BufferHeight = 0;
    bool m_ClearBuffers = true;

    Orka::Pyre::Device::TexturePtr m_Keyboard;
    std::uint64_t m_KeyboardSerial = 0; // of the key states m_Keyboard shows
    std::unique_ptr<CSoundTexture> m_Sound;

    std::int32_t m_Frame = 0;
    double m_LastTime = 0.0;
};

} // namespace Lumo
