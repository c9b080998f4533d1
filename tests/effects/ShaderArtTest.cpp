// Shader-art effects on the software rasteriser: fragCoord's orientation,
// the time inputs at known frames, buffers that read themselves (last frame)
// and are read by the image (this frame), channel sampling, blend modes, and
// what a broken source reports and draws.

#include "lumo/document/TimedCurve.h"
#include "lumo/effects/EffectShaderArt.h"
#include "lumo/effects/ShaderKeys.h"
#include "lumo/effects/SoundTexture.h"
#include "orka/media/MediaWriter.h"
#include "orka/output/FrameWriter.h"
#include "orka/pyre/FrameClock.h"
#include "tests/effects/EffectFixture.h"
#include "tests/support/ColorNear.h"
#include "tests/support/TempDir.h"
#include "tests/support/WorkingDirectory.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <numbers>
#include <string>

using namespace Lumo;
using namespace Orka::Pyre::Device;
using PyreTest::ColorNear;

namespace
{

class ShaderArt : public PyreTest::CEffectFixture
{
protected:
    void Write(const std::string& name, const std::string& text)
    {
        std::ofstream(dir / name, std::ios::binary) << text;
    }

    CEffectShaderArt* Shader(const std::string& file, double start = 0.0)
    {
        auto* effect = Effect<CEffectShaderArt>("Lumo::CEffectShaderArt", "art", start);
        effect->SetValue<std::string>("source", file);
        return effect;
    }

    // One frame of the demo at the time over a cleared frame.
    TImage Frame(double time, Color background = 0xFF000000)
    {
        Clear(background);
        doc->RunDemo(time);
        return Dev().ReadPixels();
    }

    static int Red(Color c) { return int((c >> 16) & 0xFF); }
    static int Green(Color c) { return int((c >> 8) & 0xFF); }
    static int Blue(Color c) { return int(c & 0xFF); }

    PyreTest::CTempDir dir{"pyre-shader-art"};
    PyreTest::CInDirectory in{dir.Path()};
    PyreTest::CLoadErrorCapture errors;
};

} // namespace

TEST_F(ShaderArt, FragCoordStartsAtTheBottomLeftAndCoversTheArea)
{
    Write("g.glsl", R"(
void mainImage(out vec4 fragColor, in vec2 fragCoord)
{
    fragColor = vec4(fragCoord / iResolution.xy, iResolution.x / 255.0, 1.0);
})");
    Shader("g.glsl");
    const TImage image = Frame(0.0);
    ASSERT_TRUE(errors.Lines().empty()) << errors.Lines()[0];
    // Pixel centres: the bottom-left pixel is at (0.5, 0.5).
    const Color bottomLeft = image.At(0, kHeight - 1);
    const Color topRight = image.At(kWidth - 1, 0);
    EXPECT_NEAR(Red(bottomLeft), 0.5 / kWidth * 255, 1.5);
    EXPECT_NEAR(Green(bottomLeft), 0.5 / kHeight * 255, 1.5);
    EXPECT_NEAR(Red(topRight), (kWidth - 0.5) / kWidth * 255, 1.5);
    EXPECT_NEAR(Green(topRight), (kHeight - 0.5) / kHeight * 255, 1.5);
    EXPECT_EQ(Blue(topRight), int(kWidth)); // iResolution is the area's size
}

TEST_F(ShaderArt, TimeAndFrameCountFromTheEffectsStart)
{
    Write("t.glsl", R"(
void mainImage(out vec4 fragColor, in vec2 fragCoord)
{
    fragColor = vec4(iTime / 10.0, float(iFrame) / 255.0, iTimeDelta, 1.0);
})");
    Shader("t.glsl", 2.0);
    struct Case
    {
        double demoTime;
        int time10, frame, delta;
    };
    // The effect starts at 2 s: local times 0, 0.5, 1.5 and 5.
    const Case cases[] = {{2.0, 0, 0, 0}, {2.5, 13, 1, 128}, {3.5, 38, 2, 255}, {7.0, 128, 3, 255}};
    for (const Case& c : cases)
    {
        const Color pixel = Frame(c.demoTime).At(10, 10);
        EXPECT_NEAR(Red(pixel), c.time10, 1) << c.demoTime;
        EXPECT_EQ(Green(pixel), c.frame) << c.demoTime;
        EXPECT_NEAR(Blue(pixel), c.delta, 1) << c.demoTime;
    }
}

TEST_F(ShaderArt, BufferCountsItsOwnFramesAndStartsAgainFromZero)
{
    // Buffer A adds one to what it drew last frame; the image shows it.
    Write("count.json", R"({"Shader": {"info": {"name": "count"}, "renderpass": [
 {"type": "image", "name": "Image", "code":
  "void mainImage(out vec4 c, in vec2 p) { c = texture(iChannel0, p / iResolution.xy) / 255.0; }",
  "inputs": [{"channel": 0, "type": "buffer", "id": "4dXGR8",
              "sampler": {"filter": "nearest", "wrap": "clamp", "vflip": "true"}}],
  "outputs": [{"id": "4dfGRr", "channel": 0}]},
 {"type": "buffer", "name": "Buffer A", "code":
  "void mainImage(out vec4 c, in vec2 p) { c = texture(iChannel0, p / iResolution.xy) + vec4(1.0, 2.0, 0.0, 0.0); }",
  "inputs": [{"channel": 0, "type": "buffer", "id": "4dXGR8",
              "sampler": {"filter": "nearest", "wrap": "clamp", "vflip": "true"}}],
  "outputs": [{"id": "4dXGR8", "channel": 0}]}]}})");
    auto* effect = Shader("count.json");
    for (int frame = 1; frame <= 5; ++frame)
    {
        const Color pixel = Frame(frame * 0.1).At(20, 30);
        ASSERT_TRUE(errors.Lines().empty()) << errors.Lines()[0];
        EXPECT_EQ(Red(pixel), frame);
        EXPECT_EQ(Green(pixel), 2 * frame);
    }
    // A restart clears the buffers: the count begins again.
    effect->Update(0.0, true);
    EXPECT_EQ(Red(Frame(0.2).At(20, 30)), 1);
}

TEST_F(ShaderArt, BuffersKeepValuesBeyondWhatSixteenBitFloatsHold)
{
    // Shaders keep pixel indices and positions in buffers: 70001 is past the
    // largest 16-bit float and 4097 between two of them. Buffer A starts at
    // them and adds one a frame; the image shows how far each has come.
    Write("wide.json", R"({"info": {}, "renderpass": [
 {"type": "buffer", "name": "Buffer A", "code":
  "void mainImage(out vec4 c, in vec2 p) { c = iFrame == 0 ? vec4(70001.0, 4097.0, 0.0, 1.0) : texture(iChannel0, p / iResolution.xy) + vec4(1.0, 1.0, 0.0, 0.0); }",
  "inputs": [{"channel": 0, "type": "buffer", "id": "4dXGR8", "sampler": {"filter": "nearest"}}],
  "outputs": [{"id": "4dXGR8", "channel": 0}]},
 {"type": "image", "name": "Image", "code":
  "void mainImage(out vec4 c, in vec2 p) { vec4 b = texture(iChannel0, p / iResolution.xy); c = vec4((b.r - 70000.0) / 255.0, (b.g - 4096.0) / 255.0, 0.0, 1.0); }",
  "inputs": [{"channel": 0, "type": "buffer", "id": "4dXGR8", "sampler": {"filter": "nearest"}}]}]})");
    Shader("wide.json");
    for (int frame = 0; frame < 3; ++frame)
    {
        const Color pixel = Frame(frame * 0.1).At(5, 5);
        ASSERT_TRUE(errors.Lines().empty()) << errors.Lines()[0];
        EXPECT_EQ(Red(pixel), frame + 1) << frame;
        EXPECT_EQ(Green(pixel), frame + 1) << frame;
    }
}

TEST_F(ShaderArt, TheImageReadsThisFramesBufferAndTheBufferReadsTheOneBefore)
{
    // Buffer A draws iFrame; Buffer B draws what A holds when B runs (this
    // frame's) and its own last frame; the image shows B.
    Write("order.json", R"({"info": {}, "renderpass": [
 {"type": "buffer", "name": "Buffer B", "code":
  "void mainImage(out vec4 c, in vec2 p) { c = vec4(texture(iChannel0, p / iResolution.xy).r, texture(iChannel1, p / iResolution.xy).r, 0.0, 1.0); }",
  "inputs": [{"channel": 0, "type": "buffer", "id": "4dXGR8"}, {"channel": 1, "type": "buffer", "id": "XsXGR8"}],
  "outputs": [{"id": "XsXGR8", "channel": 0}]},
 {"type": "buffer", "name": "Buffer A", "code":
  "void mainImage(out vec4 c, in vec2 p) { c = vec4(float(iFrame + 10)); }",
  "outputs": [{"id": "4dXGR8", "channel": 0}]},
 {"type": "image", "name": "Image", "code":
  "void mainImage(out vec4 c, in vec2 p) { vec4 b = texture(iChannel2, p / iResolution.xy); c = vec4(b.r / 255.0, b.g / 255.0, 0.0, 1.0); }",
  "inputs": [{"channel": 2, "type": "buffer", "id": "XsXGR8"}]}]})");
    Shader("order.json");
    for (int frame = 0; frame < 3; ++frame)
    {
        const Color pixel = Frame(frame * 0.1).At(5, 5);
        ASSERT_TRUE(errors.Lines().empty()) << errors.Lines()[0];
        EXPECT_EQ(Red(pixel), frame + 10) << frame;                   // A of this frame
        EXPECT_EQ(Green(pixel), frame == 0 ? 0 : frame + 9) << frame; // B's last frame
    }
}

TEST_F(ShaderArt, TextureChannelsSampleAsTheirSamplerSays)
{
    // 2x2 picture, top row red then green, bottom row blue then white.
    const std::uint8_t rgba[] = {255, 0, 0,   255, 0,   255, 0,   255,
                                 0,   0, 255, 255, 255, 255, 255, 255};
    ASSERT_TRUE(Orka::Output::WritePng(dir / "tex.png", 2, 2, 4, rgba));
    struct Case
    {
        const char* sampler;
        const char* lookup; // GLSL expression reading iChannel0
        Color expected;
    };
    const Case cases[] = {
        // vflip (the default) puts the picture's bottom row at v = 0.
        {R"("filter": "nearest", "wrap": "clamp", "vflip": "true")",
         "texture(iChannel0, vec2(0.25, 0.25))", 0xFF0000FF},
        {R"("filter": "nearest", "wrap": "clamp", "vflip": "false")",
         "texture(iChannel0, vec2(0.25, 0.25))", 0xFFFF0000},
        // linear mixes the four texels at the centre, nearest picks one
        {R"("filter": "linear", "wrap": "clamp", "vflip": "true")",
         "texture(iChannel0, vec2(0.5, 0.5))", 0xFF808080},
        {R"("filter": "nearest", "wrap": "clamp", "vflip": "true")",
         "texture(iChannel0, vec2(0.51, 0.51))", 0xFF00FF00},
        // repeat wraps 1.25 to 0.25, clamp stays at the last texel
        {R"("filter": "nearest", "wrap": "repeat", "vflip": "true")",
         "texture(iChannel0, vec2(1.25, 0.25))", 0xFF0000FF},
        {R"("filter": "nearest", "wrap": "clamp", "vflip": "true")",
         "texture(iChannel0, vec2(1.25, 0.25))", 0xFFFFFFFF},
        // only mipmap reads the smaller levels
        {R"("filter": "mipmap", "wrap": "clamp", "vflip": "true")",
         "textureLod(iChannel0, vec2(0.25, 0.25), 1.0)", 0xFF808080},
        {R"("filter": "linear", "wrap": "clamp", "vflip": "true")",
         "textureLod(iChannel0, vec2(0.25, 0.25), 1.0)", 0xFF0000FF},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        const std::string file = "s" + std::to_string(n++) + ".json";
        Write(
            file,
            std::string(
                R"({"info": {}, "renderpass": [{"type": "image", "name": "Image", "code": "void mainImage(out vec4 c, in vec2 p) { c = )") +
                c.lookup +
                R"(; }", "inputs": [{"channel": 0, "type": "texture", "filepath": "/media/a/tex.png", "sampler": {)" +
                c.sampler + "}}]}]}");
        doc = std::make_unique<CDocument>();
        Shader(file);
        const Color pixel = Frame(0.0).At(3, 3);
        ASSERT_TRUE(errors.Lines().empty()) << errors.Lines()[0];
        EXPECT_TRUE(ColorNear(pixel, c.expected, 3))
            << c.sampler << " " << c.lookup << ": " << std::hex << pixel;
    }
}

TEST_F(ShaderArt, VideoChannelsShowTheFrameOfTheLocalTimeUprightOrFlipped)
{
    // 32x24 at 10 frames a second: the top half red for the first second,
    // then green; the bottom half blue throughout.
    constexpr int width = 32, height = 24;
    std::string error;
    ASSERT_TRUE(Orka::Media::WriteVideoFile((dir / "clip.mkv").string(), width, height, 10, 20,
                                            [](int index, std::uint8_t* rgb)
                                            {
                                                for (int i = 0; i < width * height; ++i)
                                                {
                                                    const bool top = i < width * height / 2;
                                                    rgb[3 * i] = top && index < 10 ? 255 : 0;
                                                    rgb[3 * i + 1] = top && index >= 10 ? 255 : 0;
                                                    rgb[3 * i + 2] = top ? 0 : 255;
                                                }
                                            },
                                            error))
        << error;
    // The left half shows the video; the right half its time and size.
    const std::string code =
        "void mainImage(out vec4 c, in vec2 p) { vec2 uv = p / iResolution.xy; c = uv.x < 0.5 ? "
        "texture(iChannel0, vec2(uv.x * 2.0, uv.y)) : vec4(iChannelTime[0] / 2.0, "
        "iChannelResolution[0].xy / 255.0, 1.0); }";
    Write("v.glsl", code);
    Write("v.json",
          R"({"info": {}, "renderpass": [{"type": "image", "name": "Image", "code": ")" + code +
              R"(", "inputs": [{"channel": 0, "type": "video", "filepath": "/media/a/clip.mkv",
 "sampler": {"filter": "linear", "wrap": "clamp", "vflip": "false"}}]}]})");
    struct Case
    {
        const char* file;
        bool upright;
    };
    for (const Case c : {Case{"v.glsl", true}, Case{"v.json", false}})
    {
        doc = std::make_unique<CDocument>();
        CEffectShaderArt* effect = Shader(c.file, 1.0); // starts at demo time 1
        effect->SetValue<std::string>("channel0", "clip.mkv");
        // Local times 0.5 and 1.5 (demo times 1.5 and 2.5), on a fixed-step
        // clock as --fps runs it.
        for (const double local : {0.5, 1.5})
        {
            Orka::Pyre::SetFrameClock({1.0 + local, true});
            const TImage image = Frame(1.0 + local);
            ASSERT_TRUE(errors.Lines().empty()) << errors.Lines()[0];
            const Color top = image.At(kWidth / 4, 4), bottom = image.At(kWidth / 4, kHeight - 5);
            const Color picture = local < 1.0 ? 0xFFFF0000 : 0xFF00FF00;
            EXPECT_TRUE(ColorNear(c.upright ? top : bottom, picture, 40))
                << c.file << " at " << local << ": " << std::hex << top << " " << bottom;
            EXPECT_TRUE(ColorNear(c.upright ? bottom : top, 0xFF0000FF, 40))
                << c.file << " at " << local << ": " << std::hex << top << " " << bottom;
            // iChannelTime is the shown frame's time, iChannelResolution the
            // video's size.
            const Color inputs = image.At(kWidth * 3 / 4, kHeight / 2);
            EXPECT_NEAR(Red(inputs), local / 2.0 * 255, 2) << c.file;
            EXPECT_EQ(Green(inputs), width) << c.file;
            EXPECT_EQ(Blue(inputs), height) << c.file;
        }
    }
    Orka::Pyre::SetFrameClock({});
}

TEST_F(ShaderArt, TheKeyboardChannelShowsKeysDownPressedThisFrameAndToggled)
{
    // Key 65 ('A'): rows 0, 1 and 2 as red, green and blue.
    Write("k.glsl", "void mainImage(out vec4 c, in vec2 p) { c = vec4(texelFetch(iChannel0, "
                    "ivec2(65, 0), 0).x, texelFetch(iChannel0, ivec2(65, 1), 0).x, "
                    "texelFetch(iChannel0, ivec2(65, 2), 0).x, 1.0); }");
    Shader("k.glsl")->SetValue<std::string>("channel0", "keyboard");
    CShaderKeys& keys = ShaderKeys();
    keys.Clear();
    enum EStep
    {
        Nothing,
        Down,
        Up,
        NextFrame
    };
    const struct
    {
        EStep step;
        Color expected;
    } steps[] = {
        {Nothing, 0xFF000000},   // no key fed: all up, as in the player
        {Down, 0xFFFFFFFF},      // down, pressed this frame, toggled on
        {NextFrame, 0xFFFF00FF}, // still down, not pressed again
        {Down, 0xFFFF00FF},      // a key that repeats is not pressed again
        {Up, 0xFF0000FF},        // up, still toggled
        {Down, 0xFFFFFF00},      // pressed again: toggled off
    };
    int frame = 0;
    for (const auto& s : steps)
    {
        if (s.step == Down || s.step == Up)
            keys.Follow(65, s.step == Down);
        if (s.step == NextFrame)
            keys.EndFrame();
        EXPECT_EQ(Frame(0.1 * frame++).At(3, 3), s.expected) << frame;
    }
    keys.Clear();
}

TEST_F(ShaderArt, BlendModesReplaceMixOrAdd)
{
    Write("half.glsl", "void mainImage(out vec4 c, in vec2 p) { c = vec4(0.5, 0.25, 0.0, 0.5); }");
    const struct
    {
        int blend;
        Color expected;
    } cases[] = {{0, 0xFF804000}, {1, 0xFF806040}, {2, 0xFFFFC080}};
    for (const auto& c : cases)
    {
        doc = std::make_unique<CDocument>();
        Shader("half.glsl")->SetValue("blend", c.blend);
        const Color pixel = Frame(0.0, 0xFF808080).At(7, 7);
        EXPECT_TRUE(ColorNear(pixel, c.expected, 2)) << c.blend << ": " << std::hex << pixel;
    }
}

TEST_F(ShaderArt, ACompileErrorNamesTheUsersLineAndDrawsNothing)
{
    Write("broken.glsl",
          "// line 1\n\nvoid mainImage(out vec4 c, in vec2 p)\n{\n    c = vec4(oops);\n}\n");
    auto* effect = Shader("broken.glsl");
    const Color pixel = Frame(0.0, 0xFF336699).At(5, 5);
    EXPECT_EQ(pixel, 0xFF336699u);
    EXPECT_FALSE(effect->IsReady());
    ASSERT_FALSE(errors.Lines().empty());
    EXPECT_EQ(errors.Lines()[0].rfind("broken.glsl:5: ", 0), 0u) << errors.Lines()[0];
    // Reported once, not every frame.
    const std::size_t reported = errors.Lines().size();
    Frame(0.1);
    EXPECT_EQ(errors.Lines().size(), reported);

    // A working version is drawn; a broken one after it keeps it.
    Write("broken.glsl", "void mainImage(out vec4 c, in vec2 p) { c = vec4(1.0, 0.0, 0.0, 1.0); }");
    std::string error;
    ASSERT_TRUE(effect->ReloadFile("broken.glsl", error)) << error;
    EXPECT_EQ(Frame(0.2).At(5, 5), 0xFFFF0000u);
    Write("broken.glsl", "void mainImage(out vec4 c, in vec2 p) { c = nope; }");
    EXPECT_FALSE(effect->ReloadFile("broken.glsl", error));
    EXPECT_EQ(error.rfind("broken.glsl:1: ", 0), 0u) << error;
    EXPECT_EQ(Frame(0.3).At(5, 5), 0xFFFF0000u);
}

TEST_F(ShaderArt, UniformsAreParametersThatFollowATimedKeyCurveAndOutliveTheirCode)
{
    Write("u.glsl", R"(
uniform float level = 0.25; // the default
uniform vec4 tint = vec4(0.0, 0.5, 1.0, 0.5);
void mainImage(out vec4 c, in vec2 p) { c = vec4(level, tint.y, tint.z * tint.w, 1.0); })");
    auto* effect = Shader("u.glsl");
    EXPECT_TRUE(ColorNear(Frame(0.0).At(4, 4), 0xFF408080, 2));
    ASSERT_TRUE(errors.Lines().empty()) << errors.Lines()[0];
    EXPECT_FLOAT_EQ(effect->GetValue<float>("level"), 0.25f);
    EXPECT_FLOAT_EQ(effect->GetValue<float>("tint.w"), 0.5f);

    // A step on the beat: 0 until 1 s, then 1.
    CTimedCurve* beat = doc->CreateTimedCurve("beat");
    ASSERT_NE(beat, nullptr);
    beat->AddKey({0.0, {0, 0, 0}, ETimedKind::Step});
    beat->AddKey({1.0, {1, 0, 0}, ETimedKind::Step});
    effect->FindVariable("level")->SetFromText(".beat.x");
    EXPECT_EQ(Red(Frame(0.5).At(4, 4)), 0);
    EXPECT_EQ(Red(Frame(1.5).At(4, 4)), 255);

    // The uniform leaves the code: its parameter and binding stay.
    Write("u.glsl", "void mainImage(out vec4 c, in vec2 p) { c = vec4(0.0, 0.0, 1.0, 1.0); }");
    std::string error;
    ASSERT_TRUE(effect->ReloadFile("u.glsl", error)) << error;
    Orka::Patterns::IVariableDescription* level = effect->FindVariable("level");
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->GetText().rfind(".beat.x", 0), 0u) << level->GetText();
}

TEST_F(ShaderArt, EveryNameOfADeclarationAndEachArrayElementIsAParameter)
{
    Write("list.glsl", R"(
uniform float a = 0.25, b = 0.5;
uniform float w[2] = float[2](0.75, 1.0);
uniform float big[64];
void mainImage(out vec4 c, in vec2 p) { c = vec4(a, b, w[1] * w[0] + big[3], 1.0); })");
    auto* effect = Shader("list.glsl");
    EXPECT_TRUE(ColorNear(Frame(0.0).At(4, 4), 0xFF4080BF, 2)) << std::hex << Frame(0.0).At(4, 4);
    EXPECT_FLOAT_EQ(effect->GetValue<float>("b"), 0.5f);
    EXPECT_FLOAT_EQ(effect->GetValue<float>("w[0]"), 0.75f);
    effect->SetValue<float>("w[1]", 0.5f);
    EXPECT_EQ(Blue(Frame(0.1).At(4, 4)), 96);
    // The long array is left out, said once.
    EXPECT_EQ(effect->FindVariable("big[0]"), nullptr);
    EXPECT_EQ(errors.Lines(),
              std::vector<std::string>{"list.glsl: uniform \"big\" is not a "
                                       "parameter: it has more than 16 elements\n"});
}

TEST_F(ShaderArt, TheSoundTextureAnalysesTheMusicAtItsTime)
{
    // One second of silence, then a 1 kHz tone at half volume.
    std::vector<std::int16_t> samples(44100 * 2 * 2, 0);
    for (std::size_t f = 44100; f < 88200; ++f)
    {
        const auto v =
            std::int16_t(16384 * std::sin(2.0 * std::numbers::pi * 1000.0 * double(f) / 44100.0));
        samples[2 * f] = samples[2 * f + 1] = v;
    }
    std::string error;
    ASSERT_TRUE(Orka::Media::WriteAudioFile((dir / "tone.wav").string(), samples.data(),
                                            samples.size() / 2, error))
        << error;
    CSoundTexture sound;
    sound.Analyse("tone.wav", 0.9);
    const std::vector<std::uint8_t>& rows = sound.Rows();
    EXPECT_TRUE(
        std::all_of(rows.begin(), rows.begin() + 512, [](std::uint8_t v) { return v == 0; }));
    EXPECT_TRUE(
        std::all_of(rows.begin() + 512, rows.end(), [](std::uint8_t v) { return v == 128; }));
    sound.Analyse("tone.wav", 1.5);
    EXPECT_EQ(std::max_element(rows.begin(), rows.begin() + 512) - rows.begin(), 46);

    // Drawn as a channel: row 0 (v below 0.5) is the spectrum.
    Write("s.glsl", "void mainImage(out vec4 c, in vec2 p) { c = vec4(texture(iChannel0, vec2(46.5 "
                    "/ 512.0, 0.25)).x, texture(iChannel0, vec2(0.5, 0.75)).x, 0.0, 1.0); }");
    Effect<IEffect>("Lumo::CEffectBass", "music")->SetValue<std::string>("FileName", "tone.wav");
    Shader("s.glsl")->SetValue<std::string>("channel0", "sound");
    EXPECT_GT(Red(Frame(1.5).At(4, 4)), 200);
    ASSERT_TRUE(errors.Lines().empty()) << errors.Lines()[0];
}
