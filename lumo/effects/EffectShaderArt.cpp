/*
 * Loads shader passes from a source file, wraps their code into complete fragment shaders and
 * draws them in order each frame. Load and ReloadFromDisk have Build resolve the inputs and
 * compile into local vectors, which replace the running passes only when everything succeeded. Run
 * then updates the shared inputs (sound, keys, videos) and, pass by pass, sets the uniforms, binds
 * the channels and draws. Buffer passes render into pairs of float textures, with m_Latest naming
 * the newer one of a pair, so a pass can read its own previous image. Clearing is only requested
 * through m_ClearBuffers and done in the next Run, after the caller's render target has been
 * saved.
 */
#include "lumo/effects/EffectShaderArt.h"

#include "lumo/document/Document.h"
#include "lumo/effects/ChannelTexels.h"
#include "lumo/effects/ShaderKeys.h"
#include "lumo/effects/SoundTexture.h"
#include "lumo/effects/VideoChannel.h"
#include "orka/pyre/FrameClock.h"
#include "orka/pyre/TextureMap.h"
#include "orka/system/DebugOutput.h"
#include "orka/system/FileAccess.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <sstream>

namespace Lumo
{
namespace
{
namespace Device = Orka::Pyre::Device;
using Vector = Orka::Math::TVector3<float>;

// Where the #line directives start the Common code, the pass's code and the
// wrapper's own lines: a compiler may not report the source-string number, so
// the line number alone tells the three apart (a part has fewer lines than
// its code has bytes, far fewer than the gap).
constexpr int kCommonFirstLine = 1;
constexpr int kPassFirstLine = 1000001;
constexpr int kWrapperFirstLine = 2000001;

// The inputs every pass sees, before the user's code.
const char* const kInputDeclarations = R"(#define HW_PERFORMANCE 1
uniform vec3 iResolution;
uniform float iTime;
uniform float iTimeDelta;
uniform int iFrame;
uniform float iFrameRate;
uniform vec4 iMouse;
uniform vec4 iDate;
uniform float iSampleRate;
uniform float iChannelTime[4];
uniform vec3 iChannelResolution[4];
uniform sampler2D iChannel0;
uniform sampler2D iChannel1;
uniform sampler2D iChannel2;
uniform sampler2D iChannel3;
out vec4 orka_FragColor;
)";

// The user's code must define mainImage. If it does not, the error falls on these wrapper lines,
// which TranslateLog reports without a line number, since the user has no such line.
const char* const kMain = R"(
void main()
{
    vec4 color = vec4(0.0, 0.0, 0.0, 1.0);
    mainImage(color, orka_FragCoord());
    orka_FragColor = color;
}
)";

// The sample rate iSampleRate reports (the rate the music is analysed at).
constexpr float kSampleRate = 44100.0f;

Device::TSamplerState SamplerOf(const TShaderInput& input)
{
    Device::TSamplerState s;
    s.Filter = input.Filter == EShaderFilter::Nearest  ? Device::ESamplerFilter::Nearest
               : input.Filter == EShaderFilter::Linear ? Device::ESamplerFilter::Linear
                                                       : Device::ESamplerFilter::Mipmap;
    s.Repeat = input.Repeat;
    return s;
}

// Turns the compiler's log into lines naming the user's file and line:
// "N:L(C): text" (and "N(L) : text") with N one of the source numbers.
std::string TranslateLog(const std::string& log, const std::string& file, const std::string& pass,
                         bool multiPass)
{
    std::istringstream in(log);
    std::string line, out;
    while (std::getline(in, line))
    {
        // The prefixes must go first, because the parser below expects the line to begin with the
        // source number.
        for (const char* prefix : {"fragment program: ", "vertex program: "})
            if (line.rfind(prefix, 0) == 0)
                line.erase(0, std::strlen(prefix));
        if (line.empty())
            continue;
        // For "0:1000005(12): error", source becomes 0 and number 1000005; the loops then skip
        // "(12)" and ": ", leaving "error" as rest. "0(1000005) : error" gives the same result. A
        // line of another shape keeps number at -1 and is passed on whole.
        int source = -1, number = -1;
        const char* p = line.data();
        const char* end = line.data() + line.size();
        auto r = std::from_chars(p, end, source);
        std::string rest = line;
        if (r.ec == std::errc() && r.ptr < end && (*r.ptr == ':' || *r.ptr == '('))
        {
            const auto r2 = std::from_chars(r.ptr + 1, end, number);
            if (r2.ec == std::errc())
            {
                const char* q = r2.ptr;
                // skip "(column)" or ")" and the ": " that follows
                while (q < end && *q != ':')
                    ++q;
                while (q < end && (*q == ':' || *q == ' '))
                    ++q;
                rest.assign(q, end);
            }
            else
            {
                number = -1;
            }
        }
        std::string where = file;
        if (number >= kWrapperFirstLine)
            where += multiPass ? ":" + pass : "";
        else if (number >= kPassFirstLine)
            where +=
                (multiPass ? ":" + pass : "") + ":" + std::to_string(number - kPassFirstLine + 1);
        else if (number >= kCommonFirstLine)
            where += ":Common:" + std::to_string(number);
        out += where + ": " + (number >= 0 ? rest : line) + "\n";
    }
    // An empty log still has to produce a message, because callers show this text as the reason
    // for the failure.
    if (out.empty())
        out = file + ": " + pass + " does not compile\n";
    return out;
}

} // namespace

CEffectShaderArt::CEffectShaderArt()
{
    Add<std::string>("source", "");
    Add("blend", 0);
    for (int c = 0; c < 4; ++c)
        Add<std::string>("channel" + std::to_string(c), "");
}

CEffectShaderArt::~CEffectShaderArt()
{
    Release();
}

// Frees what belongs to the device but keeps the CSoundTexture object and m_TriedFile. With the
// passes gone and the tried name unchanged, Run returns early instead of loading again until
// OnRestoreDevice calls Load.
void CEffectShaderArt::Release()
{
    m_Passes.clear();
    for (auto& b : m_Buffers)
        b = {};
    m_BufferWidth = m_BufferHeight = 0;
    m_Keyboard.reset();
    if (m_Sound)
        m_Sound->Release();
}

void CEffectShaderArt::OnRestoreDevice()
{
    m_TriedFile.clear();
    Load();
}

void CEffectShaderArt::OnLostDevice()
{
    Release();
}

void CEffectShaderArt::OnStart()
{
    // Frame 0 makes Run pass a time delta of 0, so the jump back in time on a restart never
    // reaches the shader.
    m_Frame = 0;
    m_LastTime = 0.0;
    m_ClearBuffers = true;
    if (m_Sound)
        m_Sound->Restart();
}

bool CEffectShaderArt::ChannelsFromParameters(TShaderPass& pass, std::string& error) const
{
    for (int c = 0; c < 4; ++c)
    {
        // The reserved words are tested before anything is taken as a file name, and the
        // plain-name test comes before both the video and the texture case, so it covers both. An
        // empty parameter leaves the input as the source reader set it.
        const std::string value = GetValue<std::string>("channel" + std::to_string(c));
        TShaderInput& in = pass.Inputs[std::size_t(c)];
        if (value.empty())
            continue;
        // The web form's samplers for these inputs: sound linear, keys
        // nearest, both clamped and not flipped.
        if (value == "sound" || value == "music")
        {
            in = {EShaderInput::Sound, 0, {}, EShaderFilter::Linear, false, false};
        }
        else if (value == "keyboard")
        {
            in = {EShaderInput::Keyboard, 0, {}, EShaderFilter::Nearest, false, false};
        }
        else if (!IsPlainFileName(value))
        {
            error = "channel " + std::to_string(c) + ": the texture name \"" + value +
                    "\" leaves the demo folder";
            return false;
        }
        else if (Orka::Pyre::IsVideoFileName(value))
        {
            in = {EShaderInput::Video, 0, value, EShaderFilter::Linear, false, true};
        }
        else
        {
            // Only the kind and the file are replaced; filter, repeat and flip keep the values the
            // pass already had.
            in.Kind = EShaderInput::Texture;
            in.File = value;
        }
    }
    return true;
}

// Creates or opens what the channels of one pass need and copies the input descriptions into out.
// Buffer inputs get nothing here, because which texture of the pair to read changes from frame to
// frame and is chosen in BindChannels. The device must exist; ReloadFromDisk checks that before
// calling Build. On failure, error names the pass and the channel.
bool CEffectShaderArt::ResolveChannels(const TShaderPass& pass, TPass& out, std::string& error)
{
    Device::IDevice* device = GetDevice();
    for (std::size_t c = 0; c < 4; ++c)
    {
        const TShaderInput& in = pass.Inputs[c];
        TChannel& channel = out.Channels[c];
        channel.Input = in;
        const std::string where = "pass \"" + pass.Name + "\" channel " + std::to_string(c) + ": ";
        if (in.Kind == EShaderInput::Texture || in.Kind == EShaderInput::Video)
        {
            const char* what = in.Kind == EShaderInput::Texture ? "texture" : "video";
            if (const auto why = Orka::CheckRegularFile(in.File))
                return error = where + what + " \"" + in.File + "\" is missing (" + *why + ")",
                       false;
            if (in.Kind == EShaderInput::Video)
            {
                channel.Video = std::make_unique<CVideoChannel>();
                std::string why;
                if (!channel.Video->Open(*device, in.File, in.VFlip, why))
                    return error =
                               where + "video \"" + in.File + "\" cannot be played (" + why + ")",
                           false;
                // The video was given the flip setting when it was opened, so the row flip for
                // still textures below must not run for it.
                continue;
            }
            channel.Texture = device->CreateTextureFromFile(in.File);
            if (!channel.Texture)
                return error = where + "texture \"" + in.File + "\" cannot be read", false;
            // The web form's textures have their first row at the bottom
            // (v = 0) unless vflip is off; ours have it at the top.
            Device::TLockedRect rect;
            if (in.VFlip && channel.Texture->LockRect(rect))
            {
                FlipRows(static_cast<std::uint8_t*>(rect.pBits), std::size_t(rect.Pitch),
                         channel.Texture->GetHeight());
                channel.Texture->UnlockRect();
            }
        }
        else if (in.Kind == EShaderInput::Keyboard)
        {
            // One keyboard texture serves all channels and passes that ask for it. It is filled at
            // once, because Run uploads again only when the key serial changes.
            if (!m_Keyboard)
            {
                m_Keyboard = device->CreateTexture(CShaderKeys::kKeys, CShaderKeys::kRows,
                                                   Device::EFormat::A8R8G8B8);
                UploadKeys();
            }
            channel.Texture = m_Keyboard;
        }
        else if (in.Kind == EShaderInput::Sound)
        {
            // Only the need is noted here; Run creates the sound texture when it first finds this
            // flag set.
            m_UsesSound = true;
        }
    }
    return true;
}

// Assembles the shader text as declarations, Common code, pass code and wrapper, so that later
// parts can use what earlier ones define. On success, out holds the program and its uniform
// handles, looked up once here rather than on every frame.
bool CEffectShaderArt::Compile(const std::string& file, const std::string& common,
                               const TShaderPass& pass, TPass& out, std::string& error)
{
    std::string text = kInputDeclarations;
    // The newline added after each part keeps the next #line directive at the start of its own
    // line, even when the user's text does not end with one.
    text += "#line " + std::to_string(kCommonFirstLine) + "\n" + common + "\n";
    text += "#line " + std::to_string(kPassFirstLine) + "\n" + pass.Code + "\n";
    text += "#line " + std::to_string(kWrapperFirstLine) + "\n";
    text += kMain;
    std::string log;
    out.Program = GetDevice()->CreateScreenProgram(text, &log);
    if (!out.Program)
    {
        // A single pass without Common code needs no pass name in its messages, so the last
        // argument is true only for buffer passes or when there is Common code.
        error = TranslateLog(log, file, pass.Name, pass.Buffer >= 0 || !common.empty());
        return false;
    }
    Device::IScreenProgram& p = *out.Program;
    out.Name = pass.Name;
    out.Buffer = pass.Buffer;
    out.Resolution = p.FindUniform("iResolution");
    out.Time = p.FindUniform("iTime");
    out.TimeDelta = p.FindUniform("iTimeDelta");
    out.Frame = p.FindUniform("iFrame");
    out.FrameRate = p.FindUniform("iFrameRate");
    out.Mouse = p.FindUniform("iMouse");
    out.Date = p.FindUniform("iDate");
    out.SampleRate = p.FindUniform("iSampleRate");
    out.ChannelTime = p.FindUniform("iChannelTime");
    out.ChannelResolution = p.FindUniform("iChannelResolution");
    // Ties sampler iChannel0 to unit 0, iChannel1 to unit 1 and so on. This is done once per
    // program; BindChannels relies on it when it sets textures by channel index.
    for (int c = 0; c < 4; ++c)
        p.SetInt(p.FindUniform("iChannel" + std::to_string(c)), c);
    return true;
}

// Fills the caller's vectors and leaves m_Passes and m_Uniforms alone, so a failure cannot disturb
// the passes being drawn. It does change m_UsesSound, which ReloadFromDisk puts back on failure,
// and it may create the keyboard texture.
bool CEffectShaderArt::Build(std::vector<TPass>& passes, std::vector<TShaderUniform>& uniforms,
                             std::string& error)
{
    const std::string file = GetValue<std::string>("source");
    TShaderArtSource source;
    if (!ReadShaderArtFile(file, source, error))
        return error = file + ": " + error, false;
    // A JSON source describes its own inputs; for other files the "channel0" to "channel3"
    // parameters supply them, to the last pass only.
    if (!IsShaderJsonFile(file) && !ChannelsFromParameters(source.Passes.back(), error))
        return error = file + ": " + error, false;
    m_UsesSound = false;
    for (const TShaderPass& pass : source.Passes)
    {
        TPass out;
        if (!ResolveChannels(pass, out, error))
            return error = file + ": " + error, false;
        // The file name is not put in front here, because TranslateLog has already started each
        // line of the message with it.
        if (!Compile(file, source.Common, pass, out, error))
            return false;
        passes.push_back(std::move(out));
    }
    std::vector<std::string> warnings;
    FindShaderUniforms(source.Common, uniforms, &warnings);
    for (const TShaderPass& pass : source.Passes)
        FindShaderUniforms(pass.Code, uniforms, &warnings);
    for (const std::string& warning : warnings)
        Orka::ReportLoadError(file, warning);
    // Runs after the Common code and the passes have been searched, so that passes[i].Uniforms has
    // one handle per entry of the finished list, in the same order. SetInputs uses one index for
    // both.
    for (std::size_t i = 0; i < passes.size(); ++i)
        for (const TShaderUniform& u : uniforms)
            passes[i].Uniforms.push_back(passes[i].Program->FindUniform(u.Name));
    return true;
}

void CEffectShaderArt::Load()
{
    // Recorded before the attempt, so that Run does not try a failing file again on each frame,
    // only once the parameter names another one.
    m_TriedFile = GetValue<std::string>("source");
    if (GetDevice() == nullptr || m_TriedFile.empty())
        return;
    std::string error;
    if (!ReloadFromDisk(error))
    {
        std::istringstream lines(error);
        std::string line;
        while (std::getline(lines, line))
        {
            // Splits at the first colon followed by a space: "a.glsl:12: syntax error" is reported
            // as file "a.glsl:12" with the message "syntax error". A line without such a colon
            // goes under the source file's name.
            const std::size_t colon = line.find(": ");
            if (colon == std::string::npos)
                Orka::ReportLoadError(m_TriedFile, line);
            else
                Orka::ReportLoadError(line.substr(0, colon), line.substr(colon + 2));
        }
    }
}

// Builds a complete new set and swaps it in only on success; after a failure the earlier passes go
// on drawing and m_LastError keeps the whole message. The frame counter is not reset, so iFrame
// continues across a reload.
bool CEffectShaderArt::ReloadFromDisk(std::string& error)
{
    if (GetDevice() == nullptr)
        return false;
    std::vector<TPass> passes;
    std::vector<TShaderUniform> uniforms;
    const bool usedSound = m_UsesSound;
    if (!Build(passes, uniforms, error))
    {
        // Build cleared or changed the flag for the set that failed, while the passes still
        // running need the value that belongs to them.
        m_UsesSound = usedSound;
        m_LastError = error;
        return false;
    }
    m_LastError.clear();
    m_Passes = std::move(passes);
    m_Uniforms = std::move(uniforms);
    m_LoadedFile = GetValue<std::string>("source");
    m_ClearBuffers = true;
    // SetInputs reads the user's uniforms as parameters of this effect by name, so those
    // parameters must be added before the next Run.
    Lumo::AddUniformParameters(*this, m_Uniforms);
    return true;
}

// Makes two float textures for each buffer, at the viewport's size, so that a pass can write one
// while reading the other. Returns false if one cannot be created, and Run then draws nothing.
bool CEffectShaderArt::EnsureBuffers(std::uint32_t width, std::uint32_t height)
{
    if (width == m_BufferWidth && height == m_BufferHeight && m_Buffers[0][0])
        return true;
    Device::IDevice* device = GetDevice();
    for (auto& pair : m_Buffers)
        for (auto& texture : pair)
        {
            texture = device->CreateTexture(width, height, Device::EFormat::A32B32G32R32F,
                                            Device::ETextureUsage::RenderTarget);
            if (!texture)
                return false;
        }
    // The size is stored only once the whole set exists, so a failure midway does not make the new
    // size look ready, and the next Run tries again.
    m_BufferWidth = width;
    m_BufferHeight = height;
    m_ClearBuffers = true;
    return true;
}

// Sets both textures of each pair to zero, alpha included, so that a feedback shader starts from a
// known image. It leaves the device's render target changed; that is harmless to the drawing
// because Run sets a target for each pass when buffers are in use.
void CEffectShaderArt::ClearBuffers()
{
    Device::IDevice* device = GetDevice();
    for (auto& pair : m_Buffers)
        for (auto& texture : pair)
            if (device->SetRenderTarget(texture))
                device->Clear(Device::kClearTarget, 0x00000000u, 1.0f);
    m_Latest = {};
    m_ClearBuffers = false;
}

void CEffectShaderArt::SetInputs(TPass& pass, float width, float height, float delta)
{
    Device::IScreenProgram& p = *pass.Program;
    const float resolution[3] = {width, height, 1.0f};
    p.SetFloats(pass.Resolution, resolution, 3);
    // Run stores the current local time in m_LastTime before calling this, so the value is this
    // frame's time, not the previous one's.
    const float time = float(m_LastTime);
    p.SetFloats(pass.Time, &time, 1);
    p.SetFloats(pass.TimeDelta, &delta, 1);
    p.SetInt(pass.Frame, m_Frame);
    // A delta of 0.02 gives 50 frames per second. The first frame has a delta of 0, which would
    // divide by zero, so it reports 60.
    const float rate = delta > 0.0f ? 1.0f / delta : 60.0f;
    p.SetFloats(pass.FrameRate, &rate, 1);
    const float mouse[4] = {0, 0, 0, 0};
    p.SetFloats(pass.Mouse, mouse, 4);
    // The day comes from constants and the seconds from the demo's time, so the shader does not
    // depend on the computer's clock.
    const float date[4] = {float(kDateYear), float(kDateMonth), float(kDateDay), float(DemoTime())};
    p.SetFloats(pass.Date, date, 4);
    p.SetFloats(pass.SampleRate, &kSampleRate, 1);
    for (std::size_t i = 0; i < m_Uniforms.size(); ++i)
    {
        const TShaderUniform& u = m_Uniforms[i];
        float v[4] = {0, 0, 0, 0};
        if (u.Components == 1)
        {
            v[0] = GetValue<float>(u.Name);
        }
        else
        {
            // Two and three components share one vector parameter, and the count given to
            // SetFloats drops the unused z. A fourth component has its own parameter: a vec4
            // "tint" reads "tint" for x, y, z and "tint.w" for w.
            const Vector x = GetValue<Vector>(u.Name);
            v[0] = x.x;
            v[1] = x.y;
            v[2] = x.z;
            if (u.Components == 4)
                v[3] = GetValue<float>(u.Name + ".w");
        }
        p.SetFloats(pass.Uniforms[i], v, u.Components);
    }
}

void CEffectShaderArt::BindChannels(TPass& pass, float width, float height)
{
    float times[4] = {0, 0, 0, 0};
    // Three floats per channel, so channel 2 fills entries 6 to 8. Channels without a texture keep
    // zeros.
    float sizes[12] = {};
    for (std::size_t c = 0; c < 4; ++c)
    {
        const TChannel& channel = pass.Channels[c];
        Device::TexturePtr texture;
        switch (channel.Input.Kind)
        {
        case EShaderInput::Buffer:
            // m_Latest flips right after a buffer pass has drawn. A pass reading a buffer drawn
            // earlier in this frame therefore gets the new image, while one reading itself or a
            // later buffer gets the previous frame's.
            texture = m_Buffers[std::size_t(channel.Input.Buffer)]
                               [std::size_t(m_Latest[std::size_t(channel.Input.Buffer)])];
            break;
        case EShaderInput::Sound:
            texture = m_Sound ? m_Sound->Texture() : nullptr;
            times[c] = float(DemoTime());
            break;
        case EShaderInput::Video:
            texture = channel.Video ? channel.Video->Texture() : nullptr;
            times[c] = channel.Video ? float(channel.Video->Time()) : 0.0f;
            break;
        default:
            texture = channel.Texture;
            break;
        }
        if (channel.Input.Kind == EShaderInput::Buffer)
        {
            sizes[c * 3] = width;
            sizes[c * 3 + 1] = height;
            sizes[c * 3 + 2] = 1.0f;
        }
        else if (texture)
        {
            sizes[c * 3] = float(texture->GetWidth());
            sizes[c * 3 + 1] = float(texture->GetHeight());
            sizes[c * 3 + 2] = 1.0f;
        }
        // A channel that is in use is bound even when its texture is null, so that a texture set
        // before does not remain on that unit.
        if (channel.Input.Kind != EShaderInput::None)
            pass.Program->SetTexture(std::uint32_t(c), texture, SamplerOf(channel.Input));
    }
    pass.Program->SetFloats(pass.ChannelTime, times, 1, 4);
    pass.Program->SetFloats(pass.ChannelResolution, sizes, 3, 4);
}

void CEffectShaderArt::UploadKeys()
{
    // The serial is taken before the rows are read, so a key change in between would still differ
    // from the stored value and lead to another upload.
    m_KeyboardSerial = ShaderKeys().GetSerial();
    if (m_Keyboard)
        UploadGreyRows(*m_Keyboard, ShaderKeys().Rows().data());
}

// Finds the group that contains this effect and, in it, the first music effect whose span includes
// groupTime, both ends counted. With groupTime 12 and music starting at 10, time becomes 2. If
// there is no match, file and time keep the caller's values, which Run sets to empty and 0.
void CEffectShaderArt::FindMusic(double groupTime, std::string& file, double& time) const
{
    const CDocument* document = GetDocument();
    if (document == nullptr)
        return;
    for (const auto& group : document->GetDemo().GetGroups())
    {
        if (std::find(group->m_Effects.begin(), group->m_Effects.end(), this) ==
            group->m_Effects.end())
            continue;
        for (const IEffect* effect : group->m_Effects)
        {
            if (!effect->PlaysMusic() || groupTime < effect->m_Start || groupTime > effect->m_End)
                continue;
            file = effect->GetMusicFile();
            time = groupTime - effect->m_Start;
            return;
        }
        // This effect's own group has been searched, so music in other groups is not considered.
        return;
    }
}

std::vector<std::string> CEffectShaderArt::GetFiles() const
{
    // The source comes from the parameter rather than from the loaded passes, so a file that
    // failed to load is still listed and can be reloaded once it changes. Names may repeat when
    // several channels use the same file.
    std::vector<std::string> files = {GetValue<std::string>("source")};
    for (const TPass& pass : m_Passes)
        for (const TChannel& channel : pass.Channels)
            if (!channel.Input.File.empty())
                files.push_back(channel.Input.File);
    return files;
}

bool CEffectShaderArt::ReloadFile(const std::string& path, std::string& error)
{
    const std::vector<std::string> files = GetFiles();
    // A path that is not used here is no failure, hence true. The missing device is caught here
    // too, because ReloadFromDisk would return false for it without giving a message.
    if (std::find(files.begin(), files.end(), path) == files.end() || GetDevice() == nullptr)
        return true;
    if (!ReloadFromDisk(error))
    {
        // One line for the title: the first message.
        error = error.substr(0, error.find('\n'));
        return false;
    }
    return true;
}

std::string CEffectShaderArt::GetLoadProblem() const
{
    // While the effect is ready this stays empty, even if a later reload failed and filled
    // m_LastError.
    if (IsReady())
        return {};
    return m_LastError.substr(0, m_LastError.find('\n'));
}

void CEffectShaderArt::Run(double t)
{
    Device::IDevice* device = GetDevice();
    if (device == nullptr)
        return;
    // Compares with the file last tried, not the one last loaded. If the new file fails, the
    // passes loaded before keep drawing.
    if (GetValue<std::string>("source") != m_TriedFile)
        Load();
    if (m_Passes.empty())
        return;

    const Device::TViewport viewport = device->GetViewport();
    const float width = float(viewport.Width), height = float(viewport.Height);
    // Looking at the first pass is enough as long as buffer passes come before the one that draws
    // to the screen.
    const bool buffers = m_Passes.front().Buffer >= 0;
    // A viewport side of 0 is raised to 1, so that no texture of size zero is requested.
    if (buffers && !EnsureBuffers(std::max(1u, viewport.Width), std::max(1u, viewport.Height)))
        return;
    const float delta = m_Frame == 0 ? 0.0f : float(t - m_LastTime);
    m_LastTime = t;

    // The target, scissor and blend states are read before ClearBuffers and the passes change
    // them, since they are put back from these copies.
    const Device::TexturePtr target = device->GetRenderTarget();
    const Device::TPixelRect scissor = device->GetScissorRect();
    using Device::ERenderState;
    const std::uint32_t blendOn = device->GetRenderState(ERenderState::AlphaBlendEnable);
    const std::uint32_t srcBlend = device->GetRenderState(ERenderState::SrcBlend);
    const std::uint32_t destBlend = device->GetRenderState(ERenderState::DestBlend);

    if (buffers && m_ClearBuffers)
        ClearBuffers();
    if (m_UsesSound)
    {
        if (!m_Sound)
            m_Sound = std::make_unique<CSoundTexture>();
        std::string music;
        double musicTime = 0.0;
        // Effect spans are in group time while t counts from this effect's start, so adding
        // m_Start converts it.
        FindMusic(t + m_Start, music, musicTime);
        m_Sound->Update(music, musicTime);
    }
    if (m_Keyboard && ShaderKeys().GetSerial() != m_KeyboardSerial)
        UploadKeys();
    // Videos show the frame due at the local time; a fixed-step run waits
    // for it, so renders and ranges repeat.
    const bool exact = Orka::Pyre::GetFrameClock().fixedStep;
    for (TPass& pass : m_Passes)
        for (TChannel& channel : pass.Channels)
            if (channel.Video)
                channel.Video->Update(t, exact);

    for (TPass& pass : m_Passes)
    {
        if (pass.Buffer >= 0)
        {
            const std::size_t b = std::size_t(pass.Buffer);
            // Writes to the older texture of the pair. With m_Latest at 0 the pass draws into
            // texture 1 and can read 0; the flip after the draw makes 1 the latest, and the next
            // frame draws into 0.
            device->SetRenderTarget(m_Buffers[b][std::size_t(1 - m_Latest[b])]);
            // Blending must be off here, or the shader's output, alpha included, would be mixed
            // with the old contents instead of being stored as computed.
            device->SetRenderState(ERenderState::AlphaBlendEnable, 0);
        }
        else
        {
            if (buffers)
            {
                // Returns from the buffers to the caller's target, with the viewport and scissor
                // that were in force when Run began.
                device->SetRenderTarget(target);
                device->SetViewport(viewport);
                device->SetScissorRect(scissor);
            }
            const int blend = GetValue<int>("blend");
            // Mode 1 blends by source alpha, mode 2 adds source and destination, and other values
            // overwrite the target.
            device->SetRenderState(ERenderState::AlphaBlendEnable, blend == 1 || blend == 2);
            device->SetRenderState(
                ERenderState::SrcBlend,
                std::uint32_t(blend == 1 ? Device::EBlend::SrcAlpha : Device::EBlend::One));
            device->SetRenderState(
                ERenderState::DestBlend,
                std::uint32_t(blend == 1 ? Device::EBlend::InvSrcAlpha : Device::EBlend::One));
        }
        SetInputs(pass, width, height, delta);
        BindChannels(pass, width, height);
        pass.Program->Draw(pass.Buffer >= 0 ? Device::EFragOrigin::RowZero
                                            : Device::EFragOrigin::BottomLeftShown);
        if (pass.Buffer >= 0)
            m_Latest[std::size_t(pass.Buffer)] ^= 1;
    }
    device->SetRenderState(ERenderState::AlphaBlendEnable, blendOn);
    device->SetRenderState(ERenderState::SrcBlend, srcBlend);
    device->SetRenderState(ERenderState::DestBlend, destBlend);
    // Counted only after a frame was drawn; the early returns above skip it, so the first frame
    // the shader sees after a start has iFrame 0.
    ++m_Frame;
}

} // namespace Lumo
