// Document operations: creating and finding named objects, the messages with
// which they refuse, and the editor hooks they call.

#include "lumo/document/Document.h"

#include "lumo/document/LumoMesh.h"
#include "lumo/modifiers/LumoModifier.h"
#include "lumo/modifiers/MeshModifier.h"
#include "lumo/modifiers/TextureModifier.h"
#include "orka/patterns/Builder.h"
#include "orka/patterns/NamedObjects.h"
#include "tests/document/DocumentTestTypes.h"
#include "tests/support/Capture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace Lumo;

namespace
{

// Each hook appends a short label to one list, so a test can check which hooks ran, how often and
// in what order with a single vector comparison.
class CRecordingEditor : public IDocumentEditor
{
public:
    void RefreshGroupList() override { m_Calls.push_back("groups"); }
    void RefreshMeshList() override { m_Calls.push_back("meshes"); }
    void RefreshMeshModifierList() override { m_Calls.push_back("mesh modifiers"); }
    void RefreshOperateModifierList() override { m_Calls.push_back("operate modifiers"); }
    void RefreshCurveList() override { m_Calls.push_back("curves"); }
    void RefreshTextureModifierList() override { m_Calls.push_back("texture modifiers"); }
    void AddTextureThumbnail(CTexture& t) override { m_Calls.push_back("thumbnail " + t.m_Name); }
    void RefreshImageBrowser() override { m_Calls.push_back("image browser"); }
    void ShowLoadedDemo(CGroup* main) override
    {
        // A null group is recorded as "show none" instead of being dereferenced.
        m_Calls.push_back(main ? "show " + main->m_Name : "show none");
    }
    std::vector<std::string> m_Calls;
};

using Messages = std::vector<std::pair<std::string, std::string>>;

// Reduces the captured messages to caption and text pairs, so one comparison covers their wording,
// number and order.
Messages Of(const PyreTest::CMessageCapture& capture)
{
    Messages m;
    for (const auto& message : capture.Messages())
        m.emplace_back(message.caption, message.text);
    return m;
}

} // namespace

TEST(Document, NewDocumentHasOnlyMain)
{
    CDocument doc;
    // This has to be an ASSERT, since the next lines index the first group.
    ASSERT_EQ(doc.GetDemo().GetGroups().size(), 1u);
    EXPECT_EQ(doc.GetDemo().GetGroups()[0]->m_Name, "main");
    EXPECT_EQ(doc.GetDemo().GetGroups()[0]->m_Length, 60.0);
    EXPECT_TRUE(doc.GetMeshes().empty());
    EXPECT_TRUE(doc.GetTextures().empty());
    EXPECT_TRUE(doc.GetOperateModifiers().empty());
    EXPECT_TRUE(doc.GetCurves().empty());
    // Constructing a document makes it the one GetDocument returns. The last test in this file
    // checks that destroying it sets that back to null.
    EXPECT_EQ(GetDocument(), &doc);
    EXPECT_EQ(CGroup().m_Name, "Unknown");
}

// Each kind of object is created twice under one name. The repeat must return null, show one
// message and call no editor hook.
TEST(Document, RefusalsShowTheirMessages)
{
    PyreTest::CMessageCapture messages;
    CDocument doc;
    CRecordingEditor editor;
    doc.SetEditor(&editor);

    EXPECT_NE(doc.CreateGroup("g"), nullptr);
    EXPECT_EQ(doc.CreateGroup("g"), nullptr);
    // "main" and the first "g"; the refused group is not added.
    EXPECT_EQ(doc.GetDemo().GetGroups().size(), 2u);

    CLumoMesh* mesh = doc.CreateMesh("MyMesh");
    EXPECT_EQ(doc.GetSelectedMesh(), mesh);
    EXPECT_EQ(doc.CreateMesh("MyMesh"), nullptr);
    // A refused CreateMesh also clears the selection, although the mesh selected before it still
    // exists.
    EXPECT_EQ(doc.GetSelectedMesh(), nullptr);
    EXPECT_EQ(doc.GetMeshes().size(), 1u);

    EXPECT_NE(doc.CreateTexture("t"), nullptr);
    EXPECT_EQ(doc.CreateTexture("t"), nullptr);

    EXPECT_NE(doc.CreateOperateModifier("Lumo::CModifierOperate", "op"), nullptr);
    EXPECT_EQ(doc.CreateOperateModifier("Lumo::CModifierOperate", "op"), nullptr);
    // "op2" is a free name, so this refusal comes from the unregistered type. It shows the same
    // text as a duplicate name.
    EXPECT_EQ(doc.CreateOperateModifier("Lumo::CNoSuchModifier", "op2"), nullptr);

    // One message for each refusal, in call order: group, mesh, texture, then the two modifiers.
    // The captions and the final full stop differ between kinds, and the comparison is exact.
    EXPECT_EQ(Of(messages), (Messages{{"", "Already exists"},
                                      {"Error", "Already exists."},
                                      {"Error", "Already exists."},
                                      {"", "Already exists or no type selected"},
                                      {"", "Already exists or no type selected"}}));
    // Four of the nine creations succeeded, and each made one hook call. A texture reports itself
    // through its thumbnail, not through a list refresh.
    EXPECT_EQ(editor.m_Calls,
              (std::vector<std::string>{"groups", "meshes", "thumbnail t", "operate modifiers"}));
}

TEST(Document, MeshModifierChain)
{
    PyreTest::CDebugCapture debug;
    CDocument doc;
    doc.CreateMesh("m");
    // An unknown type and an unknown mesh both give null and leave the chain as it was, which is
    // why the next modifier is found at index 0.
    EXPECT_EQ(doc.AddMeshModifier("m", "Lumo::CNoSuchModifier"), nullptr);
    EXPECT_EQ(doc.AddMeshModifier("nomesh", "Lumo::CTestMeshModifier"), nullptr);
    IMeshModifier* first = doc.AddMeshModifier("m", "Lumo::CTestMeshModifier");
    IMeshModifier* second = doc.AddMeshModifier("m", "Lumo::CTestMeshModifier");
    EXPECT_EQ(doc.GetMeshModifier("m", 0), first);
    EXPECT_EQ(doc.GetMeshModifier("m", 1), second);
    EXPECT_EQ(doc.GetMeshModifier("m", 2), nullptr);

    // Each modifier computes at most once between two resets.
    CLumoMesh* mesh = doc.FindMesh("m");
    mesh->Evaluate();
    mesh->Evaluate();
    // The cast holds because this registered name builds exactly this type. The count stays at 1
    // after two evaluations and becomes 2 only after the reset below.
    EXPECT_EQ(static_cast<DocumentTest::CTestMeshModifier*>(first)->m_Computations, 1);
    doc.ResetMeshModifiers();
    mesh->Evaluate();
    EXPECT_EQ(static_cast<DocumentTest::CTestMeshModifier*>(first)->m_Computations, 2);

    // Removal closes the gap: the second modifier moves from index 1 to index 0.
    EXPECT_TRUE(doc.RemoveMeshModifier("m", 0));
    EXPECT_EQ(doc.GetMeshModifier("m", 0), second);
    EXPECT_FALSE(doc.RemoveMeshModifier("m", 5));
    EXPECT_FALSE(doc.RemoveMeshModifier("nomesh", 0));
    // The removed modifier stays alive for whoever still holds it.
    EXPECT_FLOAT_EQ(first->GetValue<float>("noise"), 1.0f);

    // Drops the output of the earlier steps, so the comparison below sees only what the two
    // SetMesh calls write.
    debug.Clear();
    EXPECT_EQ(doc.SetMesh("m"), mesh);
    EXPECT_EQ(doc.SetMesh("nothing"), nullptr);
    // A failed SetMesh does not keep the earlier selection.
    EXPECT_EQ(doc.GetSelectedMesh(), nullptr);
    EXPECT_EQ(debug.Text(), "Error: indalid mesh id at setmesh\n");
}

TEST(Document, TexturesAreNamedAndFound)
{
    CDocument doc;
    CTexture* t = doc.CreateTexture("wall");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(&doc.FindTexture("wall"), t);
    // Every texture is made "tex" and a number first.
    CTexture fresh;
    // Skips the three letters of "tex" to read the number, so "tex7" gives 7 and the next texture
    // must be "tex8". The number is read and not assumed, because textures made earlier, such as
    // "wall", have used some up.
    const std::size_t n = std::stoul(fresh.m_Name.substr(3));
    EXPECT_EQ(fresh.m_Name, "tex" + std::to_string(n));
    CTexture next;
    EXPECT_EQ(next.m_Name, "tex" + std::to_string(n + 1));
    // The document finds this texture by name although it was made on the stack and not by the
    // document.
    EXPECT_EQ(&doc.FindTexture("tex" + std::to_string(n)), &fresh);

    // FindTexture returns a reference, so a miss cannot be null. Missing names share one texture
    // with no modifiers and no image.
    CTexture& missing = doc.FindTexture("no such texture");
    EXPECT_TRUE(missing.GetModifiers().empty());
    EXPECT_EQ(missing.GetTexture(), nullptr);
    EXPECT_EQ(&doc.FindTexture("another missing one"), &missing);

    // A missing name is refused here, although FindTexture would return the shared empty texture
    // for it.
    EXPECT_EQ(doc.AddTextureModifier("nothing", "Lumo::CTestTextureModifier"), nullptr);
    ITextureModifier* m = doc.AddTextureModifier("wall", "Lumo::CTestTextureModifier");
    ASSERT_NE(m, nullptr);
    // The type's display name may differ from its registered name, which m_TypeName keeps.
    EXPECT_EQ(m->GetTypeName(), "Test Texture");
    EXPECT_EQ(m->m_TypeName, "Lumo::CTestTextureModifier");
    EXPECT_EQ(doc.GetTextureModifier("wall", 0), m);
    EXPECT_EQ(t->GetTexture(), nullptr); // passes its (null) input on
}

TEST(Document, ImportTextureNamesTheTextureAfterTheFile)
{
    // A stand-in for the file modifier: same registered name, so the
    // document recognises it.
    class CFileModifier : public CTextureModifier<CFileModifier>
    {
    public:
        ORKA_REGISTERED_NAME("Lumo::CTextureModifierFile");
        // The default differs from the imported file name, so the check below proves that the
        // import wrote the parameter.
        CFileModifier() { Add<std::string>("filename", "Invierno.jpg"); }
        Orka::Pyre::CTexture* ApplyTexture(Orka::Pyre::CTexture*) override { return nullptr; }
    };
    // Makes the local class available under its registered name, so it must exist before the first
    // import.
    Orka::Patterns::CBuilder<ITextureModifier, CFileModifier> builder;
    PyreTest::CMessageCapture messages;
    CDocument doc;

    CTexture* t = doc.ImportTexture("image.jpg");
    ASSERT_NE(t, nullptr);
    // The name is "T" plus the file name without its last four characters: "image.jpg" becomes
    // "Timage", and "ab" at the end of this test leaves only "T".
    EXPECT_EQ(t->m_Name, "Timage");
    ASSERT_EQ(t->GetModifiers().size(), 1u);
    EXPECT_EQ(t->GetModifier(0)->GetValue<std::string>("filename"), "image.jpg");

    // Importing the same file again returns the texture already made and adds none.
    EXPECT_EQ(doc.ImportTexture("image.jpg"), t);
    EXPECT_EQ(doc.GetTextures().size(), 1u);

    // This texture has the name "other.png" would get but no file modifier, so the import can
    // neither reuse it nor create its own.
    doc.CreateTexture("Tother");
    EXPECT_EQ(doc.ImportTexture("other.png"), nullptr);
    EXPECT_EQ(Of(messages), (Messages{{"error", "already exists"},
                                      {"Error", "Already exists."},
                                      {"", "Already exists"}}));
    EXPECT_EQ(doc.ImportTexture("ab")->m_Name, "T"); // shorter than an extension
}

TEST(Document, FirstNameInNamedObjectsWins)
{
    PyreTest::CDebugCapture debug;
    CDocument doc;
    IEffect* first = doc.CreateEffect("Lumo::CRecordingEffect", "twin", "main", 0, 1, 0);
    IEffect* second = doc.CreateEffect("Lumo::CRecordingEffect", "twin", "main", 0, 1, 0);
    // Different values show which of the two effects answers for the shared name.
    first->SetValue("count", 1);
    second->SetValue("count", 2);
    EXPECT_EQ(Orka::Patterns::NamedObjects().at("twin"), first);
    // The second effect is still created and listed in the group; only the name lookup keeps to
    // the first.
    EXPECT_EQ(doc.FindGroup("main")->m_Effects.size(), 2u);
    EXPECT_EQ(Orka::Patterns::EvaluateReference<int>("twin", "count"), 1);
}

TEST(Document, LoadCallsTheEditorHooks)
{
    PyreTest::CDebugCapture debug;
    std::string bytes;
    {
        // The inner scope destroys the source before the load, so the curve "c" found at the end
        // can only be the loaded one.
        CDocument source;
        source.CreateCurve("c");
        Orka::Objects::CArchiveWriter out(bytes);
        ASSERT_TRUE(source.WriteDemo(out));
    }
    CDocument doc;
    CRecordingEditor editor;
    doc.SetEditor(&editor);
    EXPECT_EQ(doc.LoadDemo(bytes.data(), bytes.size()), ELoadResult::Complete);
    // The order is part of the check: the main group is shown first, then the lists are refreshed.
    EXPECT_EQ(editor.m_Calls, (std::vector<std::string>{"show main", "curves", "operate modifiers",
                                                        "groups", "meshes", "mesh modifiers",
                                                        "image browser", "texture modifiers"}));
    EXPECT_NE(Orka::Patterns::NamedObjects().find("c"), Orka::Patterns::NamedObjects().end());
}

TEST(Document, DestroyingTheDocumentLeavesNoNamesBehind)
{
    PyreTest::CDebugCapture debug;
    {
        CDocument doc;
        doc.CreateEffect("Lumo::CRecordingEffect", "e", "main", 0, 1, 0);
        doc.CreateCurve("c");
        doc.CreateOperateModifier("Lumo::CModifierOperate", "op");
        // The effect, the curve and the operate modifier; the group "main" is not counted. The
        // exact size also needs earlier tests in the same program to have left no names behind.
        EXPECT_EQ(Orka::Patterns::NamedObjects().size(), 3u);
    }
    EXPECT_TRUE(Orka::Patterns::NamedObjects().empty());
    EXPECT_EQ(GetDocument(), nullptr);
}
