/*
 * Checks effect text at two levels. The parser tests feed strings to ParseEffectFile and inspect
 * the TEffectFileDesc it fills or the error it writes, with no GL context. The device tests need a
 * live CGlTestContext, because there the parsed programs are compiled and a pass changes real
 * render states. Failures on the device come back as null pointers, with the reason going to the
 * debug output that CDebugCapture collects. The last test does the same for image files, using a
 * scratch directory.
 */
#include "orka/pyre/device/EffectFile.h"

#include "tests/support/Capture.h"
#include "tests/support/GlTestContext.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

using namespace Orka::Pyre::Device;

namespace
{

// Used by the parser test and by the device test, so it has to parse and also compile as GLSL. VS
// uses matWorldViewProj, which only the common block declares. Adding or removing a line above VS
// shifts the program line number the parser test expects.
const char* const kValid = R"(// two programs and two techniques
common
<<<
uniform mat4 matWorldViewProj;
>>>
vertex VS
<<<
in vec3 inPosition;
void main() { gl_Position = vec4(inPosition, 1.0) * matWorldViewProj; }
>>>
fragment FS
<<<
out vec4 outColor;
uniform vec4 vecDiffuseColor;
void main() { outColor = vecDiffuseColor; }
>>>
/* a block
   comment */
technique First { pass P0 { VertexShader = VS; FragmentShader = FS; } }
technique Second
{
    pass A { VertexShader = VS; FragmentShader = FS; AlphaBlendEnable = TRUE; SrcBlend = srcalpha; }
    pass B { VertexShader = VS; FragmentShader = FS; CullMode = None; BlendFactor = 0x7F7F7F7F; }
}
)";

TEST(EffectFile, ParsesTechniquesPassesAndStates)
{
    TEffectFileDesc desc;
    std::string error;
    ASSERT_TRUE(ParseEffectFile(kValid, desc, error)) << error;
    ASSERT_EQ(desc.Techniques.size(), 2u);
    EXPECT_EQ(desc.Techniques[0].Name, "First");
    ASSERT_EQ(desc.Techniques[1].Passes.size(), 2u);
    const auto& a = desc.Techniques[1].Passes[0];
    EXPECT_EQ(a.Name, "A");
    // Pass A has four assignments, but VertexShader and FragmentShader choose programs and are not
    // counted as states, which leaves two.
    ASSERT_EQ(a.States.size(), 2u);
    EXPECT_EQ(a.States[0], std::pair(ERenderState::AlphaBlendEnable, 1u));
    // The file spells this value in lower case, srcalpha, and it must still match.
    EXPECT_EQ(a.States[1], std::pair(ERenderState::SrcBlend, std::uint32_t(EBlend::SrcAlpha)));
    const auto& b = desc.Techniques[1].Passes[1];
    EXPECT_EQ(b.States[0], std::pair(ERenderState::CullMode, std::uint32_t(ECull::None)));
    EXPECT_EQ(b.States[1], std::pair(ERenderState::BlendFactor, 0x7F7F7F7Fu));
    // A pass refers to its programs by index into desc.Programs, not by name.
    EXPECT_EQ(desc.Programs[a.VertexProgram].Name, "VS");
    EXPECT_EQ(desc.Programs[a.FragmentProgram].Stage, EProgramStage::Fragment);
    EXPECT_EQ(desc.Programs[0].Line, 8); // the line after "<<<"
    EXPECT_NE(desc.Common.find("matWorldViewProj"), std::string::npos);
}

TEST(EffectFile, DamagedInputsGiveALineAndAReason)
{
    const std::string head =
        "vertex VS\n<<<\nvoid main(){}\n>>>\nfragment FS\n<<<\nvoid main(){}\n>>>\n";
    struct TCase
    {
        // A std::string rather than a C string, so the NUL case can carry its zero byte: the
        // explicit length 9 covers "vertex", the NUL and "VS".
        std::string text;
        const char* message; // expected part of the error
    };
    // The limit cases go one past the bound: kMaxEffectFileSize + 1 spaces, and a name of 65
    // characters where 64 are allowed.
    const TCase cases[] = {
        {"", "no technique"},
        {head, "no technique"},
        {"vertex VS\n<<<\nvoid main(){}\n", "not closed with >>>"},
        {"vertex VS <<< void main(){} >>>", "must end its line"},
        {"/* open comment", "comment not closed"},
        {head + "technique T {", "expected 'pass' or '}', found 'end of file'"},
        {head + "technique T { }", "has no pass"},
        {head + "technique T { pass P { VertexShader = VS; } }", "needs both"},
        {head + "technique T { pass P { VertexShader = FS; FragmentShader = FS; } }",
         "no vertex program named 'FS'"},
        {head + "technique T { pass P { VertexShader = VS; FragmentShader = FS; Fog = 1; } }",
         "unknown render state 'Fog'"},
        {head +
             "technique T { pass P { VertexShader = VS; FragmentShader = FS; ZEnable = maybe; } }",
         "unknown state value 'maybe'"},
        {head + "technique T { pass P { VertexShader = VS; FragmentShader = FS; ZEnable = "
                "99999999999; } }",
         "out of range"},
        {head + "technique T { pass P { VertexShader = VS; FragmentShader = FS; ZEnable = 0x; } }",
         "bad number"},
        {head + "technique T { pass P { VertexShader = VS; FragmentShader = FS ZEnable = 1; } }",
         "expected ';'"},
        {head + "technique T { pass P { VertexShader = VS; FragmentShader = FS; } }\n"
                "technique T { pass P { VertexShader = VS; FragmentShader = FS; } }",
         "line 10: technique 'T' is defined twice"},
        {head + "vertex VS\n<<<\n>>>\n", "program 'VS' is defined twice"},
        {"technique @", "unexpected character '@'"},
        {std::string("technique T\x01"), "unexpected character '\\x01'"},
        {std::string("vertex\0VS", 9), "NUL byte"},
        {"shader X", "expected 'common', 'vertex', 'fragment' or 'technique', found 'shader'"},
        {"common\n<<<\n>>>\ncommon\n<<<\n>>>\n", "a second 'common' block"},
        {std::string(kMaxEffectFileSize + 1, ' '), "larger than"},
        {"technique " + std::string(65, 'a'), "longer than 64"},
    };
    for (const TCase& c : cases)
    {
        TEffectFileDesc desc;
        std::string error;
        EXPECT_FALSE(ParseEffectFile(c.text, desc, error)) << c.message;
        EXPECT_NE(error.find(c.message), std::string::npos)
            << "expected '" << c.message << "' in '" << error << "'";
        // Holds even where a complete technique came before the error, as in the duplicate T case:
        // a failed parse leaves no partial result.
        EXPECT_TRUE(desc.Techniques.empty());
    }
}

TEST(EffectFile, TooManyPassesAreRejected)
{
    std::string text = "vertex VS\n<<<\n>>>\nfragment FS\n<<<\n>>>\ntechnique T {\n";
    // 65 passes is one over the limit. They share the name P, so the error must be about their
    // number.
    for (int i = 0; i < 65; ++i)
    {
        text += "pass P { VertexShader = VS; FragmentShader = FS; }\n";
    }
    text += "}\n";
    TEffectFileDesc desc;
    std::string error;
    EXPECT_FALSE(ParseEffectFile(text, desc, error));
    EXPECT_NE(error.find("more than 64 passes"), std::string::npos) << error;
}

TEST(EffectFile, DeviceReportsMissingFilesAndCompileErrors)
{
    // Declared first so that it is destroyed last, after the effect pointer below has let go of
    // its effect.
    PyreTest::CGlTestContext gl;
    ASSERT_TRUE(gl.Ok()) << gl.Error();
    PyreTest::CDebugCapture capture;
    EXPECT_EQ(gl.Device()->CreateEffectFromFile("no/such/file.fx"), nullptr);
    EXPECT_NE(capture.Text().find("no/such/file.fx"), std::string::npos);

    // Without this, text left from the previous failure could satisfy the next search.
    capture.Clear();
    EXPECT_EQ(gl.Device()->CreateEffectFromText("technique", "broken.fx"), nullptr);
    EXPECT_NE(capture.Text().find("broken.fx': line 1"), std::string::npos) << capture.Text();

    capture.Clear();
    // Well formed for the parser, which does not check GLSL, so the failure comes from the shader
    // compiler. The message must name the technique and pass and pass on the compiler's own text.
    const std::string bad = "vertex VS\n<<<\nvoid main() { gl_Position = undefinedThing; }\n>>>\n"
                            "fragment FS\n<<<\nout vec4 c;\nvoid main() { c = vec4(1); }\n>>>\n"
                            "technique T { pass P { VertexShader = VS; FragmentShader = FS; } }\n";
    EXPECT_EQ(gl.Device()->CreateEffectFromText(bad, "bad.fx"), nullptr);
    EXPECT_NE(capture.Text().find("does not compile (technique T, pass P)"), std::string::npos)
        << capture.Text();
    EXPECT_NE(capture.Text().find("undefinedThing"), std::string::npos) << capture.Text();

    // The valid file builds; its techniques are listed in file order.
    ShaderEffectPtr fx = gl.Device()->CreateEffectFromText(kValid, "valid.fx");
    ASSERT_TRUE(fx) << capture.Text();
    EXPECT_EQ(fx->GetTechniqueNames(), (std::vector<std::string>{"First", "Second"}));
    // The first technique in the file is current until SetTechnique chooses another.
    EXPECT_EQ(fx->GetTechnique(), "First");
    ASSERT_TRUE(fx->SetTechnique("Second"));
    // Begin returns the pass count of the current technique, here A and B, so index 2 below is one
    // past the end.
    EXPECT_EQ(fx->Begin(), 2u);
    EXPECT_FALSE(fx->BeginPass(2));
    ASSERT_TRUE(fx->BeginPass(1));
    EXPECT_EQ(gl.Device()->GetRenderState(ERenderState::CullMode), std::uint32_t(ECull::None));
    fx->EndPass();
    fx->End();
    // Pass B set CullMode to None; once the effect has ended, the value from before it is back.
    EXPECT_EQ(gl.Device()->GetRenderState(ERenderState::CullMode), std::uint32_t(ECull::CCW));
}

TEST(DeviceTextures, LoadsImageFilesAndReportsFailures)
{
    PyreTest::CGlTestContext gl;
    ASSERT_TRUE(gl.Ok()) << gl.Error();
    const auto dir = std::filesystem::temp_directory_path() / "pyre_device_test";
    // Succeeds quietly if the directory already exists.
    std::filesystem::create_directories(dir);
    const std::string ppm = (dir / "two.ppm").string();
    {
        // The inner scope closes the stream, so the bytes are on disk before the device opens the
        // file.
        std::ofstream f(ppm, std::ios::binary);
        f << "P6\n2 1\n255\n";
        const unsigned char px[6] = {255, 0, 0, 10, 20, 30};
        f.write(reinterpret_cast<const char*>(px), 6);
    }
    TexturePtr tex = gl.Device()->CreateTextureFromFile(ppm);
    ASSERT_TRUE(tex);
    EXPECT_EQ(tex->GetWidth(), 2u);
    EXPECT_EQ(tex->GetHeight(), 1u);
    TLockedRect locked;
    ASSERT_TRUE(tex->LockRect(locked, kLockReadOnly));
    const auto* b = static_cast<const std::uint8_t*>(locked.pBits);
    // Texels are stored as B, G, R, A. The file's (10, 20, 30) becomes 30, 20, 10, and alpha,
    // which PPM lacks, is filled with 255.
    EXPECT_EQ((std::vector<int>{b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7]}),
              (std::vector<int>{0, 0, 255, 255, 30, 20, 10, 255}));
    tex->UnlockRect();

    PyreTest::CDebugCapture capture;
    EXPECT_EQ(gl.Device()->CreateTextureFromFile((dir / "missing.png").string()), nullptr);
    EXPECT_NE(capture.Text().find("missing.png"), std::string::npos);
    const std::string junk = (dir / "junk.png").string();
    // The temporary stream is closed at the end of this statement, so the file is complete when it
    // is loaded.
    std::ofstream(junk) << "not an image";
    EXPECT_EQ(gl.Device()->CreateTextureFromFile(junk), nullptr);
    EXPECT_EQ(gl.Device()->CreateTexture(0, 4, EFormat::X8R8G8B8), nullptr);
    std::filesystem::remove_all(dir);
}

} // namespace
