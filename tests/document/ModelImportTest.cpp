// Importing a model file into a document: the group, effects, meshes and
// textures made (in the shape of a scene import), names in use made unique,
// a model that cannot be read leaving the document unchanged with one
// message, and a demo with a model that saves and loads back the same.

#include "lumo/document/ModelImport.h"

#include "lumo/document/Document.h"
#include "lumo/document/Group.h"
#include "lumo/document/LumoMesh.h"
#include "lumo/effects/EffectDrawGroup.h"
#include "lumo/effects/EffectDrawMesh.h"
#include "lumo/effects/EffectMaterial.h"
#include "lumo/effects/EffectShader.h"
#include "lumo/modifiers/MeshModifierModel.h"
#include "lumo/modifiers/TextureModifierFile.h"
#include "lumo/modifiers/TextureModifierModelImage.h"
#include "orka/models/GltfBuilder.h"
#include "orka/objects/Archive.h"
#include "orka/patterns/Builder.h"
#include "tests/support/Capture.h"
#include "tests/support/TempDir.h"
#include "tests/support/WorkingDirectory.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

using namespace Lumo;
namespace fs = std::filesystem;
using Orka::Models::CGltfBuilder;

namespace
{

// Opened in binary so that no byte is translated and two saved demos can be compared exactly. A
// file that cannot be opened gives an empty string, so the saves are asserted before their files
// are read here.
std::string ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Three triangles "a", "b" and "c"; a and b show one image, c another.
CGltfBuilder ThreeObjects()
{
    CGltfBuilder b;
    CGltfBuilder::TPrimitive p;
    // Nine floats in groups of three make the three corners. No indices are set, so the corners
    // are taken in order as one triangle.
    p.position = b.AddFloats({0, 0, 0, 1, 0, 0, 0, 1, 0}, 3);
    p.material = b.AddTexturedMaterial("tex/one.png");
    // AddMesh is given the primitive as it stands, so p can take another material for the next
    // mesh while both keep the same position accessor.
    const int one = b.AddMesh("", {p});
    p.material = b.AddTexturedMaterial("two.png");
    const int two = b.AddMesh("", {p});
    // Nodes a and b use the same mesh and therefore one material. That is why the import is
    // expected to make two material effects for three draws.
    b.SetScene({b.AddNode({.name = "a", .mesh = one}), b.AddNode({.name = "b", .mesh = one}),
                b.AddNode({.name = "c", .mesh = two})});
    return b;
}

// Each test works in its own temporary folder, with relative paths. The order of the members
// matters: the folder is made before the working directory moves into it, and destruction runs the
// other way round, so the directory is left before the folder goes. The builders let the import
// and the loader create these effect and modifier types by registered name while a test runs.
class ModelImportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Makes "models" and "tex" in one call. This has to come first, because opening a file for
        // writing does not create its folder.
        fs::create_directories("models/tex");
        ASSERT_TRUE(ThreeObjects().WriteGltf("models/trio.gltf", "trio.bin"));
        // The images are only looked for here, never decoded.
        std::ofstream("models/tex/one.png") << "png";
        // The material names this image "two.png", which is looked up beside the model file and so
        // becomes models/two.png.
        std::ofstream("models/two.png") << "png";
    }

    // One line per effect, as "name type layer" in list order, so that a single comparison checks
    // names, types, tracks and order together.
    static std::vector<std::string> Describe(const CGroup& group)
    {
        std::vector<std::string> lines;
        for (const IEffect* effect : group.m_Effects)
            lines.push_back(effect->m_Name + " " + effect->GetTypeName() + " " +
                            std::to_string(effect->m_Layer));
        return lines;
    }

    // The demo as it would be saved, written to memory. Comparing the strings from before and
    // after a call shows whether it changed anything that a demo stores.
    static std::string Bytes(const CDocument& document)
    {
        std::string bytes;
        Orka::Objects::CArchiveWriter writer(bytes);
        document.WriteDemo(writer);
        return bytes;
    }

    PyreTest::CTempDir dir{"pyre-model-import"};
    PyreTest::CInDirectory in{dir.Path()};
    Orka::Patterns::CBuilder<IEffect, CEffectShader> m_Shader;
    Orka::Patterns::CBuilder<IEffect, CEffectMaterial> m_Material;
    Orka::Patterns::CBuilder<ITextureModifier, CTextureModifierModelImage> m_ModelImage;
    Orka::Patterns::CBuilder<IEffect, CEffectDrawMesh> m_DrawMesh;
    Orka::Patterns::CBuilder<IEffect, CEffectDrawGroup> m_DrawGroup;
    Orka::Patterns::CBuilder<ITextureModifier, CTextureModifierFile> m_File;
    Orka::Patterns::CBuilder<IMeshModifier, CMeshModifierModel> m_Model;
};

} // namespace

TEST_F(ModelImportTest, MakesAGroupWithMaterialAndDrawEffectsMeshesAndTextures)
{
    CDocument document;
    CGroup* main = document.FindGroup("main");
    ASSERT_NE(main, nullptr);
    // Set before the import, which takes the length of a still model's group from "main". Setting
    // it afterwards would not test that.
    main->m_Length = 12.0;
    PyreTest::CMessageCapture messages;
    ASSERT_TRUE(ImportModel(document, "models/trio.gltf"));
    EXPECT_TRUE(messages.Messages().empty());

    // The group is named after the model's path without its extension, so models/trio.gltf gives
    // MODEL_models/trio. The names of its effects and meshes begin with the group's name.
    const CGroup* group = document.FindGroup("MODEL_models/trio");
    ASSERT_NE(group, nullptr);
    // A still model lasts as long as "main", and the empty "main" plays it.
    EXPECT_EQ(group->m_Length, 12.0);
    // Fatal if it fails, since the next line takes the first element.
    ASSERT_EQ(main->m_Effects.size(), 1u);
    const IEffect* play = main->m_Effects[0];
    EXPECT_EQ(play->m_Name, "MODEL_models/trio_play");
    EXPECT_EQ(play->GetTypeName(), "Lumo::CEffectDrawGroup");
    EXPECT_EQ(play->GetValue<std::string>("group_id"), "MODEL_models/trio");
    EXPECT_TRUE(play->m_Start == 0.0 && play->m_End == 12.0 && play->m_Layer == 0);
    // The six effects fit on the tracks one by one, so each gets its own, counting up from the
    // camera on 0. The draws of a and b follow material0 directly because they share it; c needs
    // material1 first.
    EXPECT_EQ(Describe(*group), (std::vector<std::string>{
                                    "MODEL_models/trio_camera Lumo::CEffectCamera 0",
                                    "MODEL_models/trio_material0 Lumo::CEffectMaterial 1",
                                    "MODEL_models/trio_a Lumo::CEffectDrawMesh 2",
                                    "MODEL_models/trio_b Lumo::CEffectDrawMesh 3",
                                    "MODEL_models/trio_material1 Lumo::CEffectMaterial 4",
                                    "MODEL_models/trio_c Lumo::CEffectDrawMesh 5",
                                }));
    for (const IEffect* effect : group->m_Effects)
        EXPECT_TRUE(effect->m_Start == 0.0 && effect->m_End == group->m_Length);
    // By the list above, 1 and 4 are the two materials and 5 is the draw of c. A texture's name is
    // "T" and the image's path without its extension.
    const auto& effects = group->m_Effects;
    EXPECT_EQ(effects[1]->GetValue<std::string>("texture"), "Tmodels/tex/one");
    EXPECT_EQ(effects[4]->GetValue<std::string>("texture"), "Tmodels/two");
    EXPECT_EQ(effects[5]->GetValue<std::string>("mesh_id"), "MODEL_models/trio_c");

    // Each mesh names the file and its object; the demo holds no geometry.
    ASSERT_EQ(document.GetMeshes().size(), 3u);
    // The file has two meshes but three nodes that draw. Each node gets a document mesh of its
    // own, even where a and b share the geometry.
    for (const char* object : {"a", "b", "c"})
    {
        const CLumoMesh* mesh = document.FindMesh(std::string("MODEL_models/trio_") + object);
        ASSERT_NE(mesh, nullptr) << object;
        ASSERT_EQ(mesh->GetModifiers().size(), 1u);
        const IMeshModifier& source = *mesh->GetModifiers()[0];
        EXPECT_EQ(source.GetTypeName(), "Lumo::CMeshModifierModel");
        EXPECT_EQ(source.GetValue<std::string>("filename"), "models/trio.gltf");
        EXPECT_EQ(source.GetValue<std::string>("object"), object);
    }
    // One file texture per image, found by its path beside the model.
    ASSERT_EQ(document.GetTextures().size(), 2u);
    const CTexture* one = document.FindRegisteredTexture("Tmodels/tex/one");
    ASSERT_NE(one, nullptr);
    ASSERT_EQ(one->GetModifiers().size(), 1u);
    EXPECT_EQ(one->GetModifiers()[0]->GetValue<std::string>("filename"), "models/tex/one.png");

    // A second import of the same file changes nothing and says nothing.
    const std::string before = Bytes(document);
    // Importing again still returns true: finding the model already there counts as success, not
    // as an error.
    EXPECT_TRUE(ImportModel(document, "models/trio.gltf"));
    EXPECT_EQ(Bytes(document), before);
    EXPECT_TRUE(messages.Messages().empty());

    // Once "main" has effects, the author places the next model there.
    ASSERT_TRUE(ThreeObjects().WriteGltf("models/duo.gltf", "duo.bin"));
    // The new model gets its group, but "main" already holds the play effect of the first, so its
    // count stays at one.
    ASSERT_TRUE(ImportModel(document, "models/duo.gltf"));
    ASSERT_NE(document.FindGroup("MODEL_models/duo"), nullptr);
    EXPECT_EQ(main->m_Effects.size(), 1u);
}

TEST_F(ModelImportTest, NamesInUseGetANumberAndFileTexturesAreShared)
{
    CDocument document;
    // Takes the name the import would give the mesh of object a, so the imported one has to become
    // MODEL_models/trio_a_2.
    ASSERT_NE(document.CreateMesh("MODEL_models/trio_a"), nullptr);
    ASSERT_NE(document.CreateTexture("Tmodels/tex/one"), nullptr); // not a file texture
    ASSERT_NE(document.ImportTexture("models/two.png"), nullptr);  // the file texture of two.png
    PyreTest::CMessageCapture messages;
    ASSERT_TRUE(ImportModel(document, "models/trio.gltf"));
    EXPECT_TRUE(messages.Messages().empty());
    EXPECT_NE(document.FindMesh("MODEL_models/trio_a_2"), nullptr);
    EXPECT_NE(document.FindMesh("MODEL_models/trio_b"), nullptr);
    const CGroup* group = document.FindGroup("MODEL_models/trio");
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->m_Effects[1]->GetValue<std::string>("texture"), "Tmodels/tex/one_2");
    EXPECT_EQ(group->m_Effects[4]->GetValue<std::string>("texture"), "Tmodels/two");
    // The plain texture made above, the new file texture with _2 beside it, and the one for
    // two.png, which the import reuses instead of adding a second.
    EXPECT_EQ(document.GetTextures().size(), 3u);
}

TEST_F(ModelImportTest, AModelThatCannotBeReadChangesNothingAndSaysWhyOnce)
{
    CGltfBuilder damaged = ThreeObjects();
    // Accessor 0 holds the positions: three corners of 12 bytes, 36 in total. A count of 30 would
    // need 360 bytes, far past the end of the buffer.
    damaged.Json()["accessors"][0]["count"] = 30;
    ASSERT_TRUE(damaged.WriteGltf("models/damaged.gltf", "damaged.bin"));
    CGltfBuilder escaping = ThreeObjects();
    // The second argument is the buffer's path as the model names it, relative to the model's
    // folder, so this one leads out of models/.
    ASSERT_TRUE(escaping.WriteGltf("models/escaping.gltf", "../trio.bin"));
    // Forty bytes keep the container's header, which still states the full length, so the file is
    // found to be shorter than it claims.
    std::ofstream("models/cut.glb", std::ios::binary) << ThreeObjects().Glb().substr(0, 40);
    // Through the real file path: a folder with a model's name, and a sparse
    // file past the size limit that must be refused before it is read.
    fs::create_directory("models/folder.glb");
    // resize_file needs an existing file, so one byte is written first; the temporary stream
    // closes at the end of the statement. The new size is 600 MiB, above the limit of 512.
    std::ofstream("models/giant.glb", std::ios::binary).put('g');
    fs::resize_file("models/giant.glb", std::uintmax_t(600) << 20);

    const struct
    {
        const char* file;
        const char* reason;
    } cases[] = {
        {"models/missing.gltf", "file doesn't exist"},
        {"models/damaged.gltf", "damaged glTF file: position accessor 0 reaches past the end"},
        {"models/escaping.gltf", "buffer '../trio.bin': refers outside the model's folder"},
        {"models/cut.glb", "damaged glTF file: binary container longer than the file"},
        {"models/folder.glb", "not a file"},
        {"models/giant.glb", "larger than the limit of 512 MiB"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.file);
        // A new document for each case, so that nothing left by one failed import can hide or
        // cause a difference in the next.
        CDocument document;
        const std::string before = Bytes(document);
        {
            // This capture ends with the block, before the second one below is made, so the two
            // ways of reporting are counted separately.
            PyreTest::CMessageCapture messages;
            EXPECT_FALSE(ImportModel(document, c.file));
            ASSERT_EQ(messages.Messages().size(), 1u);
            EXPECT_EQ(messages.Messages()[0].caption, "Error");
            // rfind with position 0 can match only at the start, so this checks that the text
            // begins with the file's name and ": ".
            EXPECT_EQ(messages.Messages()[0].text.rfind(std::string(c.file) + ": ", 0), 0u);
            EXPECT_NE(messages.Messages()[0].text.find(c.reason), std::string::npos);
        }
        EXPECT_EQ(Bytes(document), before);
        // Asked for the reason instead, there is no message box.
        PyreTest::CMessageCapture messages;
        std::string error;
        EXPECT_FALSE(ImportFile(document, c.file, &error));
        EXPECT_EQ(error.rfind(std::string(c.file) + ": ", 0), 0u) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_TRUE(messages.Messages().empty());
        EXPECT_EQ(Bytes(document), before);
    }
    // Anything but a model extension goes to the scene import.
    CDocument document;
    std::string error;
    // Nothing creates this file, so the import fails, and its message has the same "file: reason"
    // form as those for models.
    EXPECT_FALSE(ImportFile(document, "models/trio.qsx", &error));
    EXPECT_EQ(error, "models/trio.qsx: file doesn't exist");
}

TEST_F(ModelImportTest, ADemoWithAModelSavesAndLoadsBackTheSame)
{
    {
        // The block destroys this document before the demo is loaded, so what the second document
        // shows can come only from the file.
        CDocument document;
        ASSERT_TRUE(ImportModel(document, "models/trio.gltf"));
        ASSERT_TRUE(document.SaveDemo("demo.dem"));
    }
    const std::string saved = ReadBytes("demo.dem");
    // The demo names the model; its vertices stay in the model's files.
    EXPECT_NE(saved.find("models/trio.gltf"), std::string::npos);
    CDocument loaded;
    ASSERT_EQ(loaded.LoadDemo("demo.dem"), ELoadResult::Complete);
    const CLumoMesh* mesh = loaded.FindMesh("MODEL_models/trio_c");
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->GetModifiers().size(), 1u);
    // The cast checks that loading rebuilt the modifier as its real class, not merely that some
    // modifier is present.
    EXPECT_NE(dynamic_cast<const CMeshModifierModel*>(mesh->GetModifiers()[0].get()), nullptr);
    ASSERT_TRUE(loaded.SaveDemo("again.dem"));
    EXPECT_EQ(ReadBytes("again.dem"), saved);
}

TEST_F(ModelImportTest, AnImageThatIsNotThereLeavesItsMaterialUntexturedWithOneWarning)
{
    fs::remove("models/two.png");
    CGltfBuilder b = ThreeObjects();
    // A skin on node 0 brings a second, unrelated warning, so the comparison below also fixes the
    // order of the two lines and that each appears once.
    b.Json()["skins"] = {{{"joints", {0}}}};
    ASSERT_TRUE(b.WriteGltf("models/trio.gltf", "trio.bin"));
    CDocument document;
    PyreTest::CLoadErrorCapture warnings;
    PyreTest::CMessageCapture messages;
    ASSERT_TRUE(ImportModel(document, "models/trio.gltf"));
    EXPECT_TRUE(messages.Messages().empty());
    EXPECT_EQ(warnings.Lines(),
              (std::vector<std::string>{
                  "models/trio.gltf: skins are ignored (the meshes are drawn in their rest pose)\n",
                  "models/trio.gltf: image 'models/two.png': file doesn't exist (drawn "
                  "untextured)\n"}));
    const CGroup* group = document.FindGroup("MODEL_models/trio");
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->m_Effects[1]->GetValue<std::string>("texture"), "Tmodels/tex/one");
    // The material effect is still made without its image, so it keeps index 4 and the draw of c
    // still has its own material before it.
    EXPECT_EQ(group->m_Effects[4]->GetValue<std::string>("texture"), "");
    EXPECT_EQ(document.FindRegisteredTexture("Tmodels/two"), nullptr);
}

TEST_F(ModelImportTest, EveryDrawOfAManyPartModelRunsAfterItsOwnMaterial)
{
    // 20 objects in runs of three materials: more effects than tracks. A
    // group runs track by track, each in list order, and a draw shows with
    // the material set last before it.
    CGltfBuilder b;
    CGltfBuilder::TPrimitive p;
    p.position = b.AddFloats({0, 0, 0, 1, 0, 0, 0, 1, 0}, 3);
    std::vector<int> nodes;
    for (int m = 0; m < 3; ++m)
    {
        // Exactly one of red, green and blue is 1 for each material, so the colour alone tells
        // later which material was set.
        p.material = b.AddMaterial(
            {.baseColorFactor = {m == 0 ? 1.0 : 0.0, m == 1 ? 1.0 : 0.0, m == 2 ? 1.0 : 0.0, 1.0}});
        const int mesh = b.AddMesh("", {p});
        // Seven, seven and six nodes make 20. The name takes the list's size before the node is
        // added, so n0 to n6 use the first material, n7 to n13 the second and n14 to n19 the
        // third.
        for (int i = 0; i < (m == 2 ? 6 : 7); ++i)
            nodes.push_back(b.AddNode({.name = "n" + std::to_string(nodes.size()), .mesh = mesh}));
    }
    b.SetScene(nodes);
    ASSERT_TRUE(b.WriteGltf("models/many.gltf", "many.bin"));
    CDocument document;
    ASSERT_TRUE(ImportModel(document, "models/many.gltf"));
    const CGroup* group = document.FindGroup("MODEL_models/many");
    ASSERT_NE(group, nullptr);

    // Rebuilds the order in which a group runs its effects: track by track, and in list order
    // within a track.
    std::vector<const IEffect*> order;
    for (int layer = 0; layer < kLayerCount; ++layer)
        for (const IEffect* effect : group->m_Effects)
            if (effect->m_Layer == layer)
                order.push_back(effect);
    const IEffect* material = nullptr;
    int draws = 0;
    for (const IEffect* effect : order)
    {
        if (effect->GetTypeName() == "Lumo::CEffectMaterial")
        {
            material = effect;
            continue;
        }
        if (effect->GetTypeName() == "Lumo::CEffectCamera")
            continue;
        ++draws;
        const std::string mesh = effect->GetValue<std::string>("mesh_id");
        // The number follows the last 'n', which skips the one in "many": MODEL_models/many_n13
        // gives 13, and so material 1.
        const int index = std::stoi(mesh.substr(mesh.rfind('n') + 1));
        const int expected = index < 7 ? 0 : index < 14 ? 1 : 2;
        // Fails if a draw runs before any material has been set, and must stop the test because
        // the next line reads from it.
        ASSERT_NE(material, nullptr) << mesh;
        const auto color = material->GetValue<Orka::Math::TVector3<float>>("color");
        EXPECT_EQ(color.x, expected == 0 ? 1.0f : 0.0f) << mesh;
        EXPECT_EQ(color.y, expected == 1 ? 1.0f : 0.0f) << mesh;
        EXPECT_EQ(color.z, expected == 2 ? 1.0f : 0.0f) << mesh;
    }
    // Without this count the loop would also pass if the import had made no draws.
    EXPECT_EQ(draws, 20);
    // Track 0 holds the camera alone; the other seven are used.
    for (const IEffect* effect : group->m_Effects)
        EXPECT_EQ(effect->m_Layer == 0, effect->GetTypeName() == "Lumo::CEffectCamera");
}

TEST_F(ModelImportTest, PartsOfANodeThatShareAMaterialAreOneDrawNamedForNodeAndMaterial)
{
    // "body": red, blue and red triangles; "wheel": two red ones; "gear": one.
    CGltfBuilder b;
    CGltfBuilder::TPrimitive p;
    p.position = b.AddFloats({0, 0, 0, 1, 0, 0, 0, 1, 0}, 3);
    p.indices = b.AddIndices({0, 1, 2});
    const int red = b.AddMaterial({.baseColorFactor = {1, 0, 0, 1}, .name = "red"});
    const int blue = b.AddMaterial({.baseColorFactor = {0, 0, 1, 1}, .name = "blue"});
    // The copies share the position and index accessors and differ only in their material, so the
    // grouping of parts can depend on nothing else.
    CGltfBuilder::TPrimitive r = p, bl = p;
    r.material = red;
    bl.material = blue;
    // The two red parts of "body" become one draw although a blue one stands between them. With
    // two materials its draws are named body_red and body_blue, while "wheel" and "gear" have one
    // each and keep the plain node name.
    b.SetScene({b.AddNode({.name = "body", .mesh = b.AddMesh("", {r, bl, r})}),
                b.AddNode({.name = "wheel", .mesh = b.AddMesh("", {r, r})}),
                b.AddNode({.name = "gear", .mesh = b.AddMesh("", {bl})})});
    ASSERT_TRUE(b.WriteGltf("models/parts.gltf", "parts.bin"));
    CDocument document;
    ASSERT_TRUE(ImportModel(document, "models/parts.gltf"));
    // Each of the four draws needs another material than the draw before it, so red and blue are
    // each set twice, under the same effect name. The four runs are spread over tracks 1 to 7: for
    // run i, 1 + i * 7 / 4 in whole numbers gives 1, 2, 4 and 6.
    const CGroup* group = document.FindGroup("MODEL_models/parts");
    ASSERT_NE(group, nullptr);
    // Eight effects, more than the seven tracks: runs of a track each, each
    // beginning with its material.
    EXPECT_EQ(Describe(*group), (std::vector<std::string>{
                                    "MODEL_models/parts_camera Lumo::CEffectCamera 0",
                                    "MODEL_models/parts_red Lumo::CEffectMaterial 1",
                                    "MODEL_models/parts_body_red Lumo::CEffectDrawMesh 1",
                                    "MODEL_models/parts_blue Lumo::CEffectMaterial 2",
                                    "MODEL_models/parts_body_blue Lumo::CEffectDrawMesh 2",
                                    "MODEL_models/parts_red Lumo::CEffectMaterial 4",
                                    "MODEL_models/parts_wheel Lumo::CEffectDrawMesh 4",
                                    "MODEL_models/parts_blue Lumo::CEffectMaterial 6",
                                    "MODEL_models/parts_gear Lumo::CEffectDrawMesh 6",
                                }));
    // Each draw's mesh names its draw; the objects' own names are not draws.
    for (const char* draw : {"body_red", "body_blue", "wheel", "gear"})
    {
        const CLumoMesh* mesh = document.FindMesh(std::string("MODEL_models/parts_") + draw);
        ASSERT_NE(mesh, nullptr) << draw;
        EXPECT_EQ(mesh->GetModifiers()[0]->GetValue<std::string>("object"), draw);
    }
    // Six primitives give four meshes, because parts of a node with the same material are joined.
    EXPECT_EQ(document.GetMeshes().size(), 4u);
}
