// Importing a QSX scene into a document: the names, windows and layers of the
// objects made, shared shader effects and imported textures, and the cases
// where the import stops (missing or damaged file, a scene imported before).

#include "lumo/document/SceneImport.h"

#include "lumo/document/Document.h"
#include "lumo/document/Group.h"
#include "lumo/document/LumoMesh.h"
#include "lumo/effects/Effect3DShape.h"
#include "lumo/effects/EffectDrawMesh.h"
#include "lumo/effects/EffectShader.h"
#include "lumo/modifiers/MeshModifier.h"
#include "lumo/modifiers/MeshModifierQSX2Lumo.h"
#include "lumo/modifiers/TextureModifier.h"
#include "lumo/modifiers/TextureModifierFile.h"
#include "orka/objects/SceneBuilder.h"
#include "orka/objects/SceneFile.h"
#include "orka/patterns/Builder.h"
#include "orka/patterns/NamedObjects.h"
#include "tests/support/Capture.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace Lumo;
namespace fs = std::filesystem;

namespace
{

// Writes small scene files, imports them into a document and compares the group, effects, meshes
// and textures that result. Each test describes its models with SModel, WriteScene turns them into
// a file with a given number of camera frames, and Describe flattens the resulting group into
// lines that can be compared at once. The fixture gives each test a directory of its own and makes
// it the working directory, so relative paths, and the names derived from them, come out the same
// on any machine. It also holds the builders for the types the import is expected to create.
struct SModel
{
    // Ends up in the names of the effects and the mesh: "a" in scene.qsx becomes "QSX_scene_a".
    std::string name;
    // Empty for a model without a texture.
    std::string texture;
};

// SetUp and TearDown change the working directory of the whole process, so the tests of this
// fixture can't run side by side in threads of one process.
class SceneImportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Previous = fs::current_path();
        // The test's name is part of the path, so two tests don't meet in one directory.
        m_Dir = fs::temp_directory_path() /
                ("pyre-scene-import-" +
                 std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // A run that was cut short may have left files here; they must not leak into this one.
        fs::remove_all(m_Dir);
        fs::create_directories(m_Dir);
        // Names made by the import follow the path as given: work beside the files.
        fs::current_path(m_Dir);
    }
    void TearDown() override
    {
        // Leave the directory before deleting it: some platforms refuse to remove the current
        // directory of a running process.
        fs::current_path(m_Previous);
        fs::remove_all(m_Dir);
    }

    // Returns void because ASSERT_TRUE needs that. A failed write ends this helper and marks the
    // test as failed, but the calling test carries on.
    static void WriteScene(const std::string& path, const std::vector<SModel>& models, int frames)
    {
        Orka::Objects::CScene scene;
        // Each model gets a unit box, so it has real geometry; the tests look only at names,
        // textures and counts.
        for (const auto& model : models)
            Orka::Objects::AddBox(*Orka::Objects::AddModel(scene, model.name, model.texture).m_Mesh,
                                  1.0f, 1.0f, 1.0f);
        Orka::Objects::SCameraPath camera;
        // The eye moves along x with time while the target stays at the origin, so the frames
        // differ from one another.
        camera.eye = [](double t) { return Orka::Math::TVector3<float>{float(t), 0.0f, -5.0f}; };
        camera.at = [](double) { return Orka::Math::TVector3<float>{0.0f, 0.0f, 0.0f}; };
        // The frame count decides the length of the imported group: 90 frames give 3 seconds, 0
        // frames give a length of 0.
        Orka::Objects::SetCameraAnimation(scene, frames, camera);
        ASSERT_TRUE(Orka::Objects::WriteSceneFile(path, scene));
    }

    // The group's effects as "name type layer".
    static std::vector<std::string> Describe(const CGroup& group)
    {
        std::vector<std::string> lines;
        // Keeps the list order, so a comparison checks the order of the effects as well as their
        // names, types and layers.
        for (const IEffect* effect : group.m_Effects)
            lines.push_back(effect->m_Name + " " + effect->GetTypeName() + " " +
                            std::to_string(effect->m_Layer));
        return lines;
    }

    // The builders live as long as the fixture, so these effect and modifier types can be created
    // by name during an import.
    Orka::Patterns::CBuilder<IEffect, CEffect3DShape> m_3DShape;
    Orka::Patterns::CBuilder<IEffect, CEffectShader> m_Shader;
    Orka::Patterns::CBuilder<IEffect, CEffectDrawMesh> m_DrawMesh;
    Orka::Patterns::CBuilder<ITextureModifier, CTextureModifierFile> m_File;
    Orka::Patterns::CBuilder<IMeshModifier, CMeshModifierQSX2Lumo> m_QSX2Lumo;
    fs::path m_Previous;
    fs::path m_Dir;
};

TEST_F(SceneImportTest, ThreeModelsTwoTextures)
{
    // "a" and "b" share a texture and "c" has its own, which should give two shader effects for
    // three models.
    WriteScene("scene.qsx", {{"a", "wood.png"}, {"b", "wood.png"}, {"c", "stone.png"}}, 90);
    CDocument document;
    PyreTest::CMessageCapture messages;
    ImportScene(document, "scene.qsx");
    EXPECT_TRUE(messages.Messages().empty());

    const CGroup* group = document.FindGroup("QSX_scene");
    ASSERT_NE(group, nullptr);
    // 90 frames at 30 per second.
    EXPECT_DOUBLE_EQ(group->m_Length, 3.0);
    // The layer goes up by one for each effect made, not for each model: the camera takes 0, "a"
    // takes 1 and 2, "b" only 3 because it uses the shader of "a", and "c" takes 4 and 5.
    EXPECT_EQ(Describe(*group), (std::vector<std::string>{
                                    "QSX_scene_camera Lumo::CEffect3DShape 0",
                                    "QSX_scene_a Lumo::CEffectShader 1",
                                    "QSX_scene_a Lumo::CEffectDrawMesh 2",
                                    "QSX_scene_b Lumo::CEffectDrawMesh 3",
                                    "QSX_scene_c Lumo::CEffectShader 4",
                                    "QSX_scene_c Lumo::CEffectDrawMesh 5",
                                }));
    // Each effect spans the whole length of the group.
    for (const IEffect* effect : group->m_Effects)
    {
        EXPECT_EQ(effect->m_Start, 0.0);
        EXPECT_DOUBLE_EQ(effect->m_End, 3.0);
    }
    // The indices follow the list above: 0 is the camera, 1 and 4 are shaders, 2, 3 and 5 draw
    // meshes.
    const auto& effects = group->m_Effects;
    EXPECT_EQ(effects[0]->GetValue<std::string>("filename"), "scene.qsx");
    // The texture's name is "T" followed by the file name without its extension: wood.png becomes
    // Twood.
    EXPECT_EQ(effects[1]->GetValue<std::string>("texture"), "Twood");
    EXPECT_EQ(effects[4]->GetValue<std::string>("texture"), "Tstone");
    EXPECT_EQ(effects[2]->GetValue<std::string>("mesh_id"), "QSX_scene_a");
    EXPECT_EQ(effects[3]->GetValue<std::string>("mesh_id"), "QSX_scene_b");
    EXPECT_EQ(effects[5]->GetValue<std::string>("mesh_id"), "QSX_scene_c");
    // The shader was entered first under the shared name.
    EXPECT_EQ(Orka::Patterns::NamedObjects().at("QSX_scene_a"), effects[1]);

    // Meshes are not shared: there is one for each model, even where the texture is the same.
    ASSERT_EQ(document.GetMeshes().size(), 3u);
    for (const char* object : {"a", "b", "c"})
    {
        const CLumoMesh* mesh = document.FindMesh(std::string("QSX_scene_") + object);
        ASSERT_NE(mesh, nullptr) << object;
        // The mesh holds a single modifier that names the scene file and the object in it.
        ASSERT_EQ(mesh->GetModifiers().size(), 1u);
        const IMeshModifier& modifier = *mesh->GetModifiers()[0];
        EXPECT_EQ(modifier.GetModifierName(), "Lumo::CMeshModifierQSX2Lumo");
        EXPECT_EQ(modifier.GetValue<std::string>("filename"), "scene.qsx");
        EXPECT_EQ(modifier.GetValue<std::string>("object"), object);
    }

    // Three models but two different files, so wood.png is imported once.
    ASSERT_EQ(document.GetTextures().size(), 2u);
    const CTexture* wood = document.FindRegisteredTexture("Twood");
    ASSERT_NE(wood, nullptr);
    ASSERT_EQ(wood->GetModifiers().size(), 1u);
    EXPECT_EQ(wood->GetModifiers()[0]->GetValue<std::string>("filename"), "wood.png");
}

TEST_F(SceneImportTest, SecondImportChangesNothingAndSaysNothing)
{
    WriteScene("scene.qsx", {{"a", "wood.png"}, {"b", ""}}, 30);
    CDocument document;
    ImportScene(document, "scene.qsx");
    // Counted after the first import, so that any growth can only come from the second.
    const std::size_t effects = document.FindGroup("QSX_scene")->m_Effects.size();
    const std::size_t groups = document.GetDemo().GetGroups().size();

    // Set up after the first import, so it hears the second one alone.
    PyreTest::CMessageCapture messages;
    ImportScene(document, "scene.qsx");
    EXPECT_TRUE(messages.Messages().empty());
    EXPECT_EQ(document.GetDemo().GetGroups().size(), groups);
    EXPECT_EQ(document.FindGroup("QSX_scene")->m_Effects.size(), effects);
    // Two models give two meshes, but only "a" brings a texture.
    EXPECT_EQ(document.GetMeshes().size(), 2u);
    EXPECT_EQ(document.GetTextures().size(), 1u);
}

TEST_F(SceneImportTest, MissingOrDamagedFileChangesNothing)
{
    WriteScene("good.qsx", {{"a", "wood.png"}}, 30);
    std::ifstream in("good.qsx", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    // The stream is a temporary, so the half file is flushed and closed at the end of this
    // statement, before the import opens it.
    std::ofstream("cut.qsx", std::ios::binary)
        .write(bytes.data(), std::streamsize(bytes.size() / 2));

    CDocument document;
    // A new document already has a group, so the count is compared with this one and not with
    // zero.
    const std::size_t groups = document.GetDemo().GetGroups().size();
    {
        // Each import has a capture in its own scope, so that each message count starts from
        // nothing.
        PyreTest::CMessageCapture messages;
        ImportScene(document, "missing.qsx");
        ASSERT_EQ(messages.Messages().size(), 1u);
        EXPECT_EQ(messages.Messages()[0].caption, "Error");
        EXPECT_EQ(messages.Messages()[0].text, "missing.qsx: file doesn't exist");
    }
    {
        PyreTest::CMessageCapture messages;
        ImportScene(document, "cut.qsx");
        ASSERT_EQ(messages.Messages().size(), 1u);
        EXPECT_EQ(messages.Messages()[0].caption, "Error");
        // Only the start is fixed: the path as given, then whatever reason the reader reports.
        EXPECT_EQ(messages.Messages()[0].text.rfind("cut.qsx: ", 0), 0u);
    }
    EXPECT_EQ(document.GetDemo().GetGroups().size(), groups);
    EXPECT_TRUE(document.GetMeshes().empty());
    EXPECT_TRUE(document.GetTextures().empty());
}

TEST_F(SceneImportTest, LayersWrapAfterSeven)
{
    // Every model has its own texture: two effects per model.
    std::vector<SModel> models;
    // One camera effect and two for each of five models make 11 effects, enough to pass layer 7.
    for (int i = 0; i < 5; ++i)
        models.push_back({"m" + std::to_string(i), "t" + std::to_string(i) + ".png"});
    WriteScene("wrap.qsx", models, 3);
    CDocument document;
    ImportScene(document, "wrap.qsx");
    const CGroup* group = document.FindGroup("QSX_wrap");
    ASSERT_NE(group, nullptr);
    std::vector<int> layers;
    for (const IEffect* effect : group->m_Effects)
        layers.push_back(effect->m_Layer);
    // The layer is the effect's index modulo 8, so index 8 is back on layer 0 and index 10 is on
    // layer 2.
    EXPECT_EQ(layers, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2}));
    // The camera is 0, m0 is 1 and 2, m1 is 3 and 4, m2 is 5 and 6, m3 is 7 and 8: the first
    // wrapped effect draws the mesh of m3.
    EXPECT_EQ(group->m_Effects[8]->m_Name, "QSX_wrap_m3");
}

TEST_F(SceneImportTest, NoCameraAndUntexturedModels)
{
    // No frames, and two models without a texture after one that has one.
    WriteScene("still.qsx", {{"a", "wood.png"}, {"b", ""}, {"c", ""}}, 0);
    CDocument document;
    ImportScene(document, "still.qsx");
    const CGroup* group = document.FindGroup("QSX_still");
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->m_Length, 0.0);
    // The camera effect is made even without frames. "b" gets a shader because its texture differs
    // from that of "a"; "c" is untextured like "b" and shares its shader.
    EXPECT_EQ(Describe(*group), (std::vector<std::string>{
                                    "QSX_still_camera Lumo::CEffect3DShape 0",
                                    "QSX_still_a Lumo::CEffectShader 1",
                                    "QSX_still_a Lumo::CEffectDrawMesh 2",
                                    "QSX_still_b Lumo::CEffectShader 3",
                                    "QSX_still_b Lumo::CEffectDrawMesh 4",
                                    "QSX_still_c Lumo::CEffectDrawMesh 5",
                                }));
    for (const IEffect* effect : group->m_Effects)
    {
        EXPECT_EQ(effect->m_Start, 0.0);
        EXPECT_EQ(effect->m_End, 0.0);
    }
    // The untextured model's shader keeps its default texture.
    EXPECT_EQ(group->m_Effects[3]->GetValue<std::string>("texture"),
              CEffectShader().GetValue<std::string>("texture"));
}

TEST_F(SceneImportTest, UsesExistingTexturesAndKeepsExistingMeshes)
{
    WriteScene("scene.qsx", {{"a", "wood.png"}, {"b", "stone.png"}}, 30);
    CDocument document;
    CTexture* wood = document.ImportTexture("wood.png");
    ASSERT_NE(wood, nullptr);
    // Takes the name the import will want for the mesh of model "b".
    ASSERT_NE(document.CreateMesh("QSX_scene_b"), nullptr);

    PyreTest::CMessageCapture messages;
    ImportScene(document, "scene.qsx");
    // Only CreateMesh speaks, about the name in use.
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].text, "Already exists.");

    const CGroup* group = document.FindGroup("QSX_scene");
    ASSERT_NE(group, nullptr);
    // The camera and two effects for each model: the clash over the mesh name doesn't cost "b" its
    // effects.
    EXPECT_EQ(group->m_Effects.size(), 5u);
    EXPECT_EQ(group->m_Effects[1]->GetValue<std::string>("texture"), "Twood");
    // Twood is reused and only stone.png is added.
    EXPECT_EQ(document.GetTextures().size(), 2u);
    // The mesh that existed keeps its empty chain.
    EXPECT_TRUE(document.FindMesh("QSX_scene_b")->GetModifiers().empty());
    EXPECT_EQ(document.FindMesh("QSX_scene_a")->GetModifiers().size(), 1u);
}

} // namespace
