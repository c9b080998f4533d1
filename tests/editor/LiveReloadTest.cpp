// Live reload: the watcher reports a changed file once, a changed image
// replaces its texture's picture, an effect file that no longer compiles
// keeps the last working effect and gives the compiler's message, and a
// model's meshes follow changes to the model file and to its buffer file,
// and an effect type the editor does not know is watched through the files
// it names.

#include "lumo/editor/reload/LiveReload.h"

#include "lumo/document/Document.h"
#include "lumo/document/Group.h"
#include "lumo/document/LumoMesh.h"
#include "lumo/document/Texture.h"
#include "lumo/editor/reload/FileWatcher.h"
#include "lumo/effects/EffectShader.h"
#include "lumo/effects/EffectShaderArt.h"
#include "lumo/modifiers/MeshModifierModel.h"
#include "lumo/modifiers/TextureModifierFile.h"
#include "orka/models/GltfBuilder.h"
#include "orka/output/FrameWriter.h"
#include "orka/patterns/RegisteredName.h"
#include "orka/pyre/Pyre.h"
#include "orka/pyre/Texture.h"
#include "tests/support/Capture.h"
#include "tests/support/GlEngine.h"
#include "tests/support/TempDir.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <vector>

namespace
{

// Replaces the whole content. Binary mode writes newline bytes as given, and the temporary stream
// is closed at the end of the statement, so the text is in the file before a following Touch or
// poll looks at it.
void WriteText(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// A square RGB picture with every byte 200; the tests tell pictures apart by their side alone, so
// 4 gives 48 bytes and 8 gives 192. A failed ASSERT leaves this helper but not the test that
// called it.
void WriteImage(const std::filesystem::path& path, std::uint32_t side)
{
    const std::vector<std::uint8_t> pixels(side * side * 3, 200);
    ASSERT_TRUE(Orka::Output::WritePng(path, side, side, 3, pixels.data()));
}

// Moves the file's modification time on so that a change is seen even
// within the file system's time resolution.
void Touch(const std::filesystem::path& path, int seconds)
{
    // Adds to the stamp the last write left, so the write has to come first. A second write sets
    // the stamp back to the present, where one more second could land on the stamp already seen;
    // the tests therefore move the second change on by 2.
    std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) +
                                               std::chrono::seconds(seconds));
}

// Time is the argument of Poll, so the test steps through intervals of 0.25 s without waiting.
TEST(FileWatcherTest, ReportsAChangeOnceAndWaitsForMissingFiles)
{
    PyreTest::CTempDir dir("pyre-watch");
    const std::string a = (dir / "a.txt").string(), b = (dir / "b.txt").string();
    WriteText(a, "one");
    Lumo::CFileWatcher watcher(0.25);
    // b does not exist yet; watching it is allowed and reports nothing until it appears.
    watcher.SetFiles({a, b});
    EXPECT_TRUE(watcher.Poll(0.0).empty()); // as first seen: no change

    WriteText(a, "two!");
    Touch(a, 1);
    EXPECT_TRUE(watcher.Poll(0.1).empty()); // within the interval
    // 0.3 is past the interval counted from the poll at 0.0. The early poll at 0.1 must neither
    // use up the change nor restart the interval: counted from 0.1, only 0.2 s would have passed.
    EXPECT_EQ(watcher.Poll(0.3), std::vector<std::string>{a});
    EXPECT_TRUE(watcher.Poll(0.6).empty());

    // Missing for a moment (a save by rename): reported once it is back.
    std::filesystem::remove(a);
    EXPECT_TRUE(watcher.Poll(0.9).empty());
    WriteText(a, "three");
    Touch(a, 2);
    WriteText(b, "new");
    // a is back with a new stamp and b exists for the first time; both count as changes and come
    // in one answer.
    EXPECT_EQ(watcher.Poll(1.2), (std::vector<std::string>{a, b}));
}

class LiveReload : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(gl.Ok()) << gl.Error();
        pyre = PyreTest::StartEngine(gl);
    }
    // The effect goes first, while the engine and its device still exist, then the engine's
    // resources, then the engine itself. The GL context is a member and outlives all of these
    // steps.
    void TearDown() override
    {
        shader.reset();
        Orka::Pyre::LoseAllResources();
        Orka::Pyre::DestroyAllResources();
        pyre.reset();
    }

    // The file name is set before the device is restored, so the restore has a file to load. The
    // fixture keeps ownership and the group gets a plain pointer; the returned reference holds
    // until the next call or TearDown.
    Lumo::CEffectShader& MakeShader(const std::string& file)
    {
        shader.reset(new Lumo::CEffectShader);
        shader->SetValue("FXFile", file);
        shader->OnRestoreDevice();
        document.FindGroup("main")->AddEffect(shader.get());
        return static_cast<Lumo::CEffectShader&>(*shader);
    }

    // Declared first, so it is built before the members below and destroyed after them.
    PyreTest::CGlTestContext gl{64, 48};
    std::unique_ptr<Orka::Pyre::CPyre> pyre;
    PyreTest::CDebugCapture debug;
    Lumo::CDocument document;
    std::unique_ptr<Lumo::IEffect, Lumo::SEffectDeleter> shader;
    PyreTest::CTempDir dir{"pyre-reload"};
};

TEST_F(LiveReload, AChangedImageUpdatesItsTextureAndABrokenOneKeepsIt)
{
    const std::string image = (dir / "pic.png").string();
    WriteImage(image, 4);
    Lumo::CTexture* texture = document.CreateTexture("Pic");
    ASSERT_NE(texture, nullptr);
    auto* file = static_cast<Lumo::CTextureModifierFile*>(
        texture->AddModifier(std::make_unique<Lumo::CTextureModifierFile>()));
    file->SetValue("filename", image);
    Orka::Pyre::CTexture* engine = texture->GetTexture();
    ASSERT_NE(engine, nullptr);
    ASSERT_NE(engine->GetDeviceTexture(), nullptr);
    EXPECT_EQ(engine->GetDeviceTexture()->GetWidth(), 4u);

    Lumo::CLiveReload reload(document);
    EXPECT_EQ(reload.UsedFiles(), std::vector<std::string>{image});
    // Runs before the file is changed, so that the 4 pixel picture is the state the next update
    // compares with.
    reload.Update(0.0);
    WriteImage(image, 8);
    Touch(image, 1);
    reload.Update(0.5);
    // The engine's texture object stays the same and its picture is exchanged inside it, so
    // pointers to it remain good. The device texture is asked for again each time instead of being
    // kept.
    EXPECT_EQ(texture->GetTexture(), engine);
    EXPECT_EQ(engine->GetDeviceTexture()->GetWidth(), 8u);
    EXPECT_TRUE(reload.GetProblem().empty());

    WriteText(image, "not an image");
    Touch(image, 2);
    reload.Update(1.0);
    ASSERT_NE(engine->GetDeviceTexture(), nullptr);
    // Still 8, not 4: what stays is the last picture that loaded, not the first.
    EXPECT_EQ(engine->GetDeviceTexture()->GetWidth(), 8u);
    EXPECT_NE(reload.GetProblem().find("pic.png"), std::string::npos) << reload.GetProblem();
}

TEST_F(LiveReload, ABrokenEffectFileKeepsTheLastWorkingEffectAndSaysWhy)
{
    const std::filesystem::path sample =
        PyreTest::CGlTestContext::SourceDir() + "/samples/demo/BasicShaders.fx";
    const std::string fx = (dir / "shaders.fx").string();
    // Works on a copy, because the test overwrites the file and the sample must stay as it is.
    std::filesystem::copy_file(sample, fx);
    Lumo::CEffectShader& effect = MakeShader(fx);
    const Orka::Pyre::Device::IShaderEffect* working = effect.GetCompiledEffect();
    ASSERT_NE(working, nullptr);

    Lumo::CLiveReload reload(document);
    EXPECT_EQ(reload.UsedFiles(), std::vector<std::string>{fx});
    reload.Update(0.0);

    // A fragment program that does not compile.
    std::ifstream in(sample, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The last "void main" in the file starts the program to break; text put in front of it leaves
    // everything before it unchanged.
    const std::size_t main = text.rfind("void main");
    ASSERT_NE(main, std::string::npos);
    text.insert(main, "this is not glsl;\n");
    WriteText(fx, text);
    Touch(fx, 1);
    reload.Update(0.5);
    // The same address shows that the working effect itself was kept, not compiled again.
    EXPECT_EQ(effect.GetCompiledEffect(), working);
    // rfind with position 0 can match at the start alone, so this checks that the message begins
    // with the file's path.
    EXPECT_EQ(reload.GetProblem().rfind(fx + ": ", 0), 0u) << reload.GetProblem();
    EXPECT_NE(reload.GetProblem().find("does not compile"), std::string::npos)
        << reload.GetProblem();
    EXPECT_EQ(reload.GetProblem().find('\n'), std::string::npos);

    // Mended: compiled anew and the problem is gone.
    std::filesystem::copy_file(sample, fx, std::filesystem::copy_options::overwrite_existing);
    Touch(fx, 2);
    reload.Update(1.0);
    // The new address is not compared with the old one, since a new object may be given the same
    // memory.
    EXPECT_NE(effect.GetCompiledEffect(), nullptr);
    EXPECT_TRUE(reload.GetProblem().empty());
}

TEST_F(LiveReload, AShaderThatFailsItsFirstLoadIsNamedUntilItLoads)
{
    const std::string art = (dir / "art.glsl").string();
    WriteText(art, "// one\n\nvoid mainImage(out vec4 c, in vec2 p)\n{\n    c = oops;\n}\n");
    // Set up before the restore, so that it is there to catch the load's error.
    PyreTest::CLoadErrorCapture errors;
    shader.reset(new Lumo::CEffectShaderArt);
    shader->SetValue<std::string>("source", art);
    shader->OnRestoreDevice();
    document.FindGroup("main")->AddEffect(shader.get());
    ASSERT_FALSE(errors.Lines().empty());

    // Made after the load has already failed; the problem must be found although no file changes
    // before the first update.
    Lumo::CLiveReload reload(document);
    reload.Update(0.0);
    EXPECT_EQ(reload.GetProblem().rfind(art + ":5: ", 0), 0u) << reload.GetProblem();
    EXPECT_EQ(reload.GetProblem().find('\n'), std::string::npos);

    WriteText(art, "void mainImage(out vec4 c, in vec2 p) { c = vec4(1.0); }\n");
    Touch(art, 1);
    reload.Update(0.5);
    EXPECT_TRUE(reload.GetProblem().empty()) << reload.GetProblem();
    document.FindGroup("main")->RemoveEffect(shader.get());
}

TEST_F(LiveReload, AnEffectFileThatFailsItsFirstLoadIsNamedUntilItLoads)
{
    const std::filesystem::path sample =
        PyreTest::CGlTestContext::SourceDir() + "/samples/demo/BasicShaders.fx";
    const std::string fx = (dir / "shaders.fx").string();
    std::ifstream in(sample, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t main = text.rfind("void main");
    ASSERT_NE(main, std::string::npos);
    // Inserts into a copy, so that text still holds the working source for the mending below.
    WriteText(fx, std::string(text).insert(main, "this is not glsl;\n"));
    PyreTest::CLoadErrorCapture errors;
    Lumo::CEffectShader& effect = MakeShader(fx);
    ASSERT_EQ(effect.GetCompiledEffect(), nullptr);

    Lumo::CLiveReload reload(document);
    reload.Update(0.0);
    EXPECT_EQ(reload.GetProblem().rfind(fx + ": ", 0), 0u) << reload.GetProblem();
    EXPECT_EQ(reload.GetProblem().find('\n'), std::string::npos);

    WriteText(fx, text);
    Touch(fx, 1);
    reload.Update(0.5);
    EXPECT_NE(effect.GetCompiledEffect(), nullptr);
    EXPECT_TRUE(reload.GetProblem().empty()) << reload.GetProblem();
}

// An effect that reads one text file, and fails to reload one that says "bad".
class CTextEffect : public Lumo::CEffect<CTextEffect>
{
public:
    ORKA_REGISTERED_NAME("PyreTest::CTextEffect");
    std::vector<std::string> GetFiles() const override { return {m_File}; }
    bool ReloadFile(const std::string& path, std::string& error) override
    {
        // Another file's change is no failure for this effect, so it reports success and leaves
        // the text alone.
        if (path != m_File)
            return true;
        std::ifstream in(path);
        std::string text;
        std::getline(in, text);
        if (text == "bad")
        {
            // The line break is deliberate: the test expects it as a space in the problem shown.
            error = "bad\ntext";
            return false;
        }
        // Reached on success alone, so a failed reload keeps the previous text.
        m_Text = text;
        return true;
    }
    std::string m_File;
    std::string m_Text;
};

// Needs no GL context, as this effect holds nothing on a device.
TEST(LiveReloadEffect, AnEffectTypeIsWatchedThroughTheFilesItNames)
{
    PyreTest::CTempDir dir("pyre-reload-effect");
    const std::string file = (dir / "words.txt").string();
    WriteText(file, "one");
    Lumo::CDocument document;
    std::unique_ptr<Lumo::IEffect, Lumo::SEffectDeleter> owner(new CTextEffect);
    auto& effect = static_cast<CTextEffect&>(*owner);
    effect.m_File = file;
    document.FindGroup("main")->AddEffect(&effect);

    Lumo::CLiveReload reload(document);
    EXPECT_EQ(reload.UsedFiles(), std::vector<std::string>{file});
    reload.Update(0.0);
    WriteText(file, "two");
    Touch(file, 1);
    reload.Update(0.5);
    EXPECT_EQ(effect.m_Text, "two");
    EXPECT_TRUE(reload.GetProblem().empty());

    WriteText(file, "bad");
    Touch(file, 2);
    reload.Update(1.0);
    EXPECT_EQ(effect.m_Text, "two");
    EXPECT_EQ(reload.GetProblem(), file + ": bad text");
    // The owner is destroyed before the document, so the group must let go of its pointer first.
    document.FindGroup("main")->RemoveEffect(&effect);
}

} // namespace

TEST_F(LiveReload, AModelsMeshesFollowTheModelFileAndItsBuffer)
{
    // One triangle whose second corner is at x; `triangles` copies of it.
    auto write = [&](float x, int triangles)
    {
        Orka::Models::CGltfBuilder b;
        Orka::Models::CGltfBuilder::TPrimitive p;
        // The corners are (0,0,0), (x,0,0) and (0,1,0). A new x changes the buffer's floats, while
        // more triangles repeat the indices 0, 1, 2 and so also change the counts in the model
        // file.
        p.position = b.AddFloats({0, 0, 0, x, 0, 0, 0, 1, 0}, 3);
        std::vector<std::uint32_t> indices;
        for (int i = 0; i < triangles; ++i)
            indices.insert(indices.end(), {0, 1, 2});
        p.indices = b.AddIndices(indices);
        b.SetScene({b.AddNode({.name = "tri", .mesh = b.AddMesh("", {p})})});
        ASSERT_TRUE(b.WriteGltf(dir / "m.gltf", "m.bin"));
    };
    write(1.0f, 1);
    const std::string model = (dir / "m.gltf").string(), buffer = (dir / "m.bin").string();
    Lumo::CLumoMesh* mesh = document.CreateMesh("tri");
    ASSERT_NE(mesh, nullptr);
    auto* source = static_cast<Lumo::CMeshModifierModel*>(
        mesh->AddModifier(std::make_unique<Lumo::CMeshModifierModel>()));
    source->SetValue<std::string>("filename", model);
    source->SetValue<std::string>("object", "tri");
    auto secondX = [&]
    {
        // Reset first, so that the mesh is evaluated from its modifiers again after a reload.
        document.ResetMeshModifiers();
        Orka::Pyre::CMeshBuffer* out = mesh->Evaluate();
        // Stays -1 if the vertices cannot be read, which matches neither 1 nor 5.
        float x = -1.0f;
        if (out->GetVertexCount() >= 3 && out->LockForRead())
        {
            x = out->GetVertex(1)[0];
            out->Unlock();
        }
        return std::pair{out->GetTriangleCount(), x};
    };
    EXPECT_EQ(secondX(), (std::pair{1u, 1.0f}));

    Lumo::CLiveReload reload(document);
    // The modifier was given the model's path alone; the buffer is found through the model.
    EXPECT_EQ(reload.UsedFiles(), (std::vector<std::string>{buffer, model}));
    reload.Update(0.0);
    // The buffer alone changes: the same layout with another x.
    std::ifstream in(model, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    // Taken before write() replaces both files. The text and then the stamp are put back, in that
    // order because writing moves the stamp, and the buffer alone looks changed.
    const auto stamp = std::filesystem::last_write_time(model);
    write(5.0f, 1);
    WriteText(model, text);
    std::filesystem::last_write_time(model, stamp);
    Touch(buffer, 1);
    reload.Update(0.5);
    EXPECT_EQ(secondX(), (std::pair{1u, 5.0f}));
    // The model file changes: two triangles now.
    write(5.0f, 2);
    Touch(model, 2);
    // The indices grow from 3 to 6, so the buffer is new as well and both files are moved on.
    Touch(buffer, 2);
    reload.Update(1.0);
    EXPECT_EQ(secondX().first, 2u);
    EXPECT_TRUE(reload.GetProblem().empty());
}
