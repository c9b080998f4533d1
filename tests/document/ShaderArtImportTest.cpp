// Importing shader-art sources through the real file path: where the effect
// goes and what it gets, and the damaged or hostile files refused with one
// reason and nothing added.

#include "lumo/document/ShaderArtImport.h"

#include "lumo/document/Document.h"
#include "lumo/document/Group.h"
#include "lumo/document/ShaderArtSource.h"
#include "program/Builders.h"
#include "tests/support/Capture.h"
#include "tests/support/TempDir.h"
#include "tests/support/WorkingDirectory.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

using namespace Lumo;

namespace
{

// Drives shader sources through two entry points: ImportShaderArt reads files from a temporary
// folder and either adds one effect to the group "main" or fails with an exact message, while
// ParseShaderJson turns JSON text straight into a TShaderArtSource. The JSON is built by nesting
// helpers, with ImagePass and BufferPass making pass objects that Json wraps in a pass list. The
// fixture makes its folder the working directory, so tests use bare file names, and the same names
// appear in the messages and in the effect's "source" value.
const char* const kImage = "void mainImage(out vec4 c, in vec2 p) { c = vec4(1.0); }";

// A JSON shader of the given passes (each a JSON object text).
std::string Json(const std::string& passes)
{
    // The passes are pasted in as they are, so a caller with several has to put the commas between
    // them.
    return R"({"info": {"name": "t"}, "renderpass": [)" + passes + "]}";
}

std::string ImagePass(const std::string& inputs = "")
{
    // kImage goes into a JSON string unescaped, which works because it holds no quotes,
    // backslashes or line breaks.
    return std::string(R"({"type": "image", "name": "Image", "code": ")") + kImage +
           R"(", "inputs": [)" + inputs + "]}";
}

std::string BufferPass(const std::string& id)
{
    // The name stays empty so that the output id alone decides which buffer this is.
    return R"({"type": "buffer", "name": "", "code": "", "outputs": [{"id": ")" + id +
           R"(", "channel": 0}]})";
}

class ShaderArtImport : public ::testing::Test
{
protected:
    void Write(const std::string& name, const std::string& text)
    {
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // an import opens the file.
        std::ofstream(dir / name, std::ios::binary) << text;
    }

    // Members are built in this order and destroyed in reverse: the builders exist before doc
    // creates effects, and dir exists before in takes its path and outlives it.
    const PyreApp::CStartupBuilders builders{};
    PyreTest::CDebugCapture debug;
    PyreTest::CTempDir dir{"pyre-shader-import"};
    PyreTest::CInDirectory in{dir.Path()};
    CDocument doc;
};

} // namespace

TEST_F(ShaderArtImport, OneEffectOnTheLowestFreeTrackOverMainWithItsUniforms)
{
    CGroup* main = doc.FindGroup("main");
    ASSERT_NE(main, nullptr);
    main->m_Length = 42.0;
    // The cameras take tracks 0 and 2, leaving a gap at 1. The first import has to fill that gap,
    // and the second, with 0 to 2 taken, has to go to 3.
    doc.CreateEffect("Lumo::CEffectCamera", "cam", "main", 0, 1, 0);
    doc.CreateEffect("Lumo::CEffectCamera", "cam2", "main", 0, 1, 2);
    Write("wave.glsl",
          "uniform vec2 centre = vec2(0.5);\nuniform float gain = 2.0;\n" + std::string(kImage));
    std::string error;
    ASSERT_TRUE(ImportShaderArt(doc, "wave.glsl", &error)) << error;
    // The same file again: the name "wave" is in use by now, so this effect becomes "wave_2".
    ASSERT_TRUE(ImportShaderArt(doc, "wave.glsl", &error)) << error;
    ASSERT_EQ(main->m_Effects.size(), 4u);
    const IEffect* first = main->m_Effects[2];
    const IEffect* second = main->m_Effects[3];
    EXPECT_EQ(first->m_TypeName, kShaderArtEffectType);
    EXPECT_EQ(first->m_Layer, 1);
    EXPECT_EQ(second->m_Layer, 3);
    EXPECT_EQ(first->m_Name, "wave");
    EXPECT_EQ(second->m_Name, "wave_2");
    EXPECT_EQ(double(first->m_Start), 0.0);
    EXPECT_EQ(double(first->m_End), 42.0);
    EXPECT_EQ(first->GetValue<std::string>("source"), "wave.glsl");
    EXPECT_FLOAT_EQ(first->GetValue<float>("gain"), 2.0f);
    // vec2(0.5) has one number for two components, so y has to be 0.5 as well.
    EXPECT_FLOAT_EQ(first->GetValue<Orka::Math::TVector3<float>>("centre").y, 0.5f);

    // Every track taken: track 7.
    for (int layer = 4; layer < 8; ++layer)
        doc.CreateEffect("Lumo::CEffectCamera", "c" + std::to_string(layer), "main", 0, 1, layer);
    // Tracks 0 to 7 are all in use here, yet the import still succeeds and shares the last track.
    ASSERT_TRUE(ImportShaderArt(doc, "wave.glsl", &error)) << error;
    EXPECT_EQ(main->m_Effects.back()->m_Layer, 7);
}

TEST_F(ShaderArtImport, DamagedOrHostileFilesAreRefusedWithOneReason)
{
    // The name ends in .json, so the refusal has to come from it being a folder and not from its
    // extension.
    std::filesystem::create_directory(dir / "folder.json");
    struct Case
    {
        const char* file;
        std::string text; // empty: made below or by the case itself
        const char* reason;
    };
    // In c.json four buffers and two images make six passes. In d.json 300 KiB of spaces pass the
    // 4 MiB file limit but not the 256 KiB limit on one pass's code. In e.json the last part of
    // the path is taken as the texture name, and that part is "..". In h.json the path is
    // acceptable but no rock.jpg was written to the folder.
    const Case cases[] = {
        {"a.json", "{\"renderpass\": [", "a.json: not JSON"},
        {"b.json", R"({"info": {}, "renderpass": {"type": "image"}})",
         "b.json: the pass list is not a list"},
        {"c.json",
         Json(BufferPass("4dXGR8") + "," + BufferPass("XsXGR8") + "," + BufferPass("4sXGR8") + "," +
              BufferPass("XdfGR8") + "," + ImagePass() + "," + ImagePass()),
         "c.json: more than the five passes plus Common"},
        {"d.json",
         Json(std::string(R"({"type": "image", "name": "Image", "code": ")") +
              std::string(300 << 10, ' ') + "\"}"),
         "d.json: pass \"Image\": code over 256 KiB"},
        {"e.json",
         Json(ImagePass(R"({"channel": 1, "type": "texture", "filepath": "/media/a/.."})")),
         "e.json: pass \"Image\" channel 1: the texture name \"..\" leaves the demo folder"},
        {"f.json",
         Json(ImagePass(R"({"channel": 2, "type": "cubemap", "filepath": "/media/a/sky.png"})")),
         "f.json: pass \"Image\" channel 2: cube maps are not supported"},
        {"g.json",
         Json(ImagePass(R"({"channel": 0, "type": "volume", "filepath": "/media/a/noise.bin"})")),
         "g.json: pass \"Image\" channel 0: volume textures are not supported"},
        {"h.json",
         Json(ImagePass(R"({"channel": 3, "type": "texture", "filepath": "/media/a/rock.jpg"})")),
         "h.json: pass \"Image\" channel 3: texture \"rock.jpg\" is missing (file doesn't exist)"},
        {"i.json", Json(BufferPass("4dXGR8")), "i.json: no Image pass"},
        {"folder.json", "", "folder.json: not a file"},
        {"giant.json", "", "giant.json: larger than the limit of 4 MiB"},
        {"nothing.glsl", "", "nothing.glsl: file doesn't exist"},
    };
    {
        std::ofstream giant(dir / "giant.json", std::ios::binary);
        giant << "{";
    }
    // The inner scope has closed the stream, so no late write can follow the resize. The content
    // is not JSON either, so getting the size message shows that the size is checked before
    // parsing.
    std::filesystem::resize_file(dir / "giant.json", 5ull << 20); // sparse
    const std::size_t before = doc.FindGroup("main")->m_Effects.size();
    for (const Case& c : cases)
    {
        // Writing an empty text would create nothing.glsl and cut giant.json back to nothing, and
        // both cases would lose their point.
        if (!c.text.empty())
            Write(c.file, c.text);
        std::string error;
        EXPECT_FALSE(ImportShaderArt(doc, c.file, &error)) << c.file;
        EXPECT_EQ(error, c.reason);
    }
    EXPECT_EQ(doc.FindGroup("main")->m_Effects.size(), before);
}

TEST(ShaderArtSource, TheWebFormsPassesAndChannels)
{
    // Passes in any order come out as the buffers in order, then the image;
    // older exports' numeric ids and "Buf" names are read too.
    const std::string text = Json(
        ImagePass(
            R"({"channel": 0, "type": "buffer", "id": 257}, {"channel": 1, "ctype": "musicstream"}, {"channel": 2, "type": "keyboard"}, {"channel": 3, "type": "texture", "filepath": "/media/a/x.png", "sampler": {"filter": "nearest", "wrap": "clamp", "vflip": "false"}})") +
        R"(, {"type": "buffer", "name": "Buf B", "code": "b", "inputs": [{"channel": 0, "type": "buffer", "filepath": "/media/previz/buffer00.png"}]},
           {"type": "buffer", "name": "x", "code": "a", "outputs": [{"id": "4dXGR8", "channel": 0}]},
           {"type": "common", "name": "Common", "code": "c"})");
    TShaderArtSource source;
    std::string error;
    // The pass list sits one level down, inside a "Shader" object, and has to be found there too.
    ASSERT_TRUE(ParseShaderJson(R"({"Shader": )" + text + "}", source, error)) << error;
    // Four passes went in, but the common one ends up in Common and not in this list.
    ASSERT_EQ(source.Passes.size(), 3u);
    EXPECT_EQ(source.Common, "c");
    // The pass named "x" is Buffer A because of its output id; "Buf B" has no outputs, so there
    // the name decides.
    EXPECT_EQ(source.Passes[0].Name, "Buffer A");
    EXPECT_EQ(source.Passes[0].Code, "a");
    EXPECT_EQ(source.Passes[1].Name, "Buffer B");
    EXPECT_EQ(source.Passes[1].Inputs[0].Kind, EShaderInput::Buffer);
    // This input has no id, so the buffer comes from the file name: buffer00.png is buffer 0.
    EXPECT_EQ(source.Passes[1].Inputs[0].Buffer, 0);
    const auto& image = source.Passes[2];
    EXPECT_EQ(image.Buffer, -1);
    EXPECT_EQ(image.Inputs[0].Kind, EShaderInput::Buffer);
    EXPECT_EQ(image.Inputs[1].Kind, EShaderInput::Sound);
    EXPECT_EQ(image.Inputs[2].Kind, EShaderInput::Keyboard);
    // The path is cut down to its file name, and "clamp" and the text "false" both arrive as false
    // flags.
    const TShaderInput texture{EShaderInput::Texture,  0,     "x.png",
                               EShaderFilter::Nearest, false, false};
    EXPECT_EQ(image.Inputs[3], texture);
}

TEST(ShaderArtSource, BufferIdsWrittenAsTextAreNumbersOrNothing)
{
    // Older exports write the numeric ids as text; anything else that is
    // not one of the four is no buffer.
    const struct
    {
        const char* id;
        const char* name; // null: refused
    } cases[] = {{"257", "Buffer A"}, {"260", "Buffer D"}, {"256", nullptr}, {"261", nullptr},
                 {"25a", nullptr},    {"2577", nullptr},   {"", nullptr}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.id);
        TShaderArtSource source;
        std::string error;
        // The image pass is valid and required, so a refusal can only come from the buffer id.
        const bool ok = ParseShaderJson(Json(BufferPass(c.id) + "," + ImagePass()), source, error);
        EXPECT_EQ(ok, c.name != nullptr) << error;
        // Passes is indexed only after a successful parse, and a null name must not reach the
        // string comparison.
        if (ok && c.name)
        {
            EXPECT_EQ(source.Passes[0].Name, c.name);
        }
    }
}
