// The editor's command table, driven through the router with presses at the
// layout's real places: pages and tabs, the File panel, the lists and the
// document changes each control makes, with the failures' messages.

#include "lumo/document/Curve.h"
#include "lumo/document/LumoMesh.h"
#include "lumo/document/Texture.h"
#include "lumo/editor/curves/CurveEditor.h"
#include "lumo/editor/timeline/GroupEditor.h"
#include "lumo/effects/ShaderKeys.h"
#include "lumo/modifiers/LumoModifier.h"
#include "orka/models/GltfBuilder.h"
#include "tests/editor/EditorTestSupport.h"
#include "tests/support/TempDir.h"

#include <cmath>
#include <filesystem>
#include <fstream>

using namespace Lumo;
using Orka::Gui::CControl;
using PyreTest::EditorFixture;

namespace
{

// The control whose caption or text is `text`, searched depth first.
CControl* FindIn(const std::vector<CControl*>& controls, const std::string& text)
{
    for (CControl* control : controls)
    {
        if (control->GetText() == text)
            return control;
        if (CControl* found = FindIn(control->GetChildren(), text))
            return found;
    }
    return nullptr;
}

// Pages by one control each: Effects, Textures, Groups, Modifiers, Meshes.
const char* const kPageMarkers[] = {"Create", "New Texture", "Create Group", "New Modifier",
                                    "New Mesh"};

// File panel rows.
float Row(int i)
{
    return 0.0316667f + 0.03f * static_cast<float>(i) + 0.015f;
}

} // namespace

class EditorCommands : public EditorFixture
{
protected:
    CControl* Find(const std::string& text) { return FindIn(window->GetControls(), text); }
    // Which pages are visible, as a string of five 0/1 in page order.
    std::string Pages()
    {
        std::string shown;
        for (const char* marker : kPageMarkers)
            shown += Find(marker)->IsVisible() ? '1' : '0';
        return shown;
    }
    CDocument& Document() { return lumo.m_Document; }
    // The window title without the unsaved-changes mark.
    std::string Unmarked()
    {
        const std::string title = lumo.GetWindowTitle();
        return title.rfind('*', 0) == 0 ? title.substr(1) : title;
    }
    // The File panel's text box in row `row` (2 load, 3 save, 4 scene, 5 image).
    Lumo::CEditorWindow::CTextBox* BoxOfRow(int row)
    {
        for (CControl* child : window->GetFilePanel()->GetChildren())
            if (auto* box = dynamic_cast<Lumo::CEditorWindow::CTextBox*>(child);
                box != nullptr && std::abs(box->m_Placement.top - (Row(row) - 0.015f)) < 1e-4f)
                return box;
        return nullptr;
    }
};

TEST_F(EditorCommands, TabsShowOnePageAndTheFileTabTogglesThePanel)
{
    EXPECT_EQ(Pages(), "10000") << "the Effects page first";
    EXPECT_FALSE(window->GetFilePanel()->IsVisible());
    const struct
    {
        float l, r, t, b;
        const char* pages;
    } tabs[] = {{0.0f, 0.1f, 0.025f, 0.05f, "01000"},
                {0.1f, 0.2f, 0.025f, 0.05f, "00100"},
                {0.2f, 0.3f, 0.0f, 0.025f, "00010"},
                {0.1f, 0.2f, 0.0f, 0.025f, "00001"},
                {0.2f, 0.3f, 0.025f, 0.05f, "10000"}};
    for (const auto& tab : tabs)
    {
        ClickIn(tab.l, tab.r, tab.t, tab.b);
        EXPECT_EQ(Pages(), tab.pages);
    }
    ClickIn(0.1f, 0.2f, 0.0f, 0.025f); // Meshes
    ClickIn(0.0f, 0.1f, 0.0f, 0.025f);
    EXPECT_TRUE(window->GetFilePanel()->IsVisible());
    EXPECT_TRUE(Find("Save Demo")->IsVisible());
    EXPECT_EQ(Pages(), "00000");
    ClickIn(0.0f, 0.1f, 0.0f, 0.025f);
    EXPECT_FALSE(window->GetFilePanel()->IsVisible());
    EXPECT_FALSE(Find("Save Demo")->IsVisible());
    EXPECT_EQ(Pages(), "00001") << "closed by its tab, the page shown before it is back";

    // A page chosen while the panel is open stays when the tab closes it.
    ClickIn(0.0f, 0.1f, 0.0f, 0.025f);
    ClickIn(0.2f, 0.3f, 0.0f, 0.025f); // Modifiers
    ClickIn(0.0f, 0.1f, 0.0f, 0.025f);
    EXPECT_FALSE(window->GetFilePanel()->IsVisible());
    EXPECT_EQ(Pages(), "00010");
}

TEST_F(EditorCommands, APressBetweenFilePanelButtonsClosesItAndShowsTextures)
{
    ClickIn(0.0f, 0.1f, 0.0f, 0.025f);
    Click(0.247f, Row(3)); // right of the save-name box, inside the panel
    EXPECT_FALSE(window->GetFilePanel()->IsVisible());
    EXPECT_EQ(Pages(), "01000");

    // A press on a text box of the panel keeps it open and focuses the box.
    ClickIn(0.0f, 0.1f, 0.0f, 0.025f);
    Click(0.2f, Row(2));
    EXPECT_TRUE(window->GetFilePanel()->IsVisible());
    EXPECT_EQ(Orka::Gui::GetFocusControl(), Find("demo.dem"));
}

TEST_F(EditorCommands, GroupsAreCreatedByNameAndTakenNamesRefused)
{
    ClickIn(0.1f, 0.2f, 0.025f, 0.05f); // Groups tab
    Retype(0.1f, 0.2f, 0.45f, 0.475f, "MyGroup", "Intro");
    ClickIn(0.0f, 0.1f, 0.45f, 0.475f);
    ASSERT_NE(Document().FindGroup("Intro"), nullptr);
    ClickIn(0.0f, 0.1f, 0.45f, 0.475f);
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].caption, "");
    EXPECT_EQ(messages.Messages()[0].text, "Already exists");
    EXPECT_EQ(Document().GetDemo().GetGroups().size(), 2u);

    // Selecting the group's row shows it in the group editor.
    ClickRow(0.0f, 0.3f, 0.05f, 1);
    EXPECT_EQ(window->GetGroupEditor()->GetPanel()->GetGroup(), Document().FindGroup("Intro"));
}

TEST_F(EditorCommands, MeshesTheirModifierChainsAndParameters)
{
    ClickIn(0.1f, 0.2f, 0.0f, 0.025f);  // Meshes tab
    ClickIn(0.0f, 0.1f, 0.25f, 0.275f); // New Mesh
    CLumoMesh* mesh = Document().FindMesh("MyMesh");
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(window->GetCurrentMesh(), mesh);
    ClickIn(0.0f, 0.1f, 0.25f, 0.275f);
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].caption, "Error");
    EXPECT_EQ(messages.Messages()[0].text, "Already exists.");
    EXPECT_EQ(window->GetCurrentMesh(), nullptr) << "a failed creation leaves no current mesh";

    ClickRow(0.0f, 0.3f, 0.05f, 0);   // the mesh in the meshes list
    ClickRow(0.15f, 0.3f, 0.275f, 1); // the second mesh-modifier type
    ClickRow(0.15f, 0.3f, 0.275f, 2); // the third
    ASSERT_EQ(mesh->GetModifiers().size(), 2u);
    EXPECT_EQ(window->GetCurrentMesh(), mesh);

    ClickRow(0.0f, 0.15f, 0.275f, 1); // the chain's second modifier
    EXPECT_EQ(window->GetParameterOwner(),
              static_cast<Orka::Patterns::CParametrizable*>(mesh->GetModifiers()[1].get()));
    ClickIn(0.2f, 0.3f, 0.45f, 0.475f); // Delete
    ASSERT_EQ(mesh->GetModifiers().size(), 1u);
}

TEST_F(EditorCommands, OperateModifiersNeedATypeAndTheirParametersAreEditedAsText)
{
    ClickIn(0.2f, 0.3f, 0.0f, 0.025f);  // Modifiers tab
    ClickIn(0.0f, 0.1f, 0.25f, 0.275f); // New Modifier, no type selected
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].text, "Already exists or no type selected");

    ClickRow(0.0f, 0.3f, 0.05f, 0); // the operate type
    ClickIn(0.0f, 0.1f, 0.25f, 0.275f);
    ILumoModifier* modifier = Document().FindOperateModifier("MyModifier");
    ASSERT_NE(modifier, nullptr);

    ClickRow(0.0f, 0.3f, 0.275f, 0); // the modifier in the modifiers list
    EXPECT_EQ(window->GetParameterOwner(), modifier);
    const auto& rows = window->GetParameterList()->GetItems();
    ASSERT_FALSE(rows.empty());

    // Pick the first float parameter's row and type a new value.
    int row = -1;
    std::string name;
    for (std::size_t i = 0; i < rows.size() && row < 0; ++i)
    {
        const auto* parameter =
            reinterpret_cast<Orka::Patterns::IVariableDescription*>(rows[i].data);
        if (modifier->FindVariable(parameter->GetName()) == parameter &&
            dynamic_cast<const Orka::Patterns::CVariableDescription<float>*>(parameter) != nullptr)
        {
            row = static_cast<int>(i);
            name = parameter->GetName();
        }
    }
    ASSERT_GE(row, 0);
    ClickRow(0.0f, 0.3f, 0.5f, row);
    EXPECT_EQ(window->GetParameterText()->GetText(), modifier->FindVariable(name)->GetText());
    Retype(0.0f, 0.3f, 0.93f, 0.96f, window->GetParameterText()->GetText(), "2.5");
    EXPECT_FLOAT_EQ(modifier->GetValue<float>(name), 2.5f);
    EXPECT_EQ(window->GetParameterList()->GetItems()[static_cast<std::size_t>(row)].text,
              name + " = " + modifier->FindVariable(name)->GetText());
}

TEST_F(EditorCommands, TexturesGetThumbnailsAndModifiers)
{
    ClickIn(0.0f, 0.1f, 0.025f, 0.05f); // Textures tab
    ClickIn(0.0f, 0.1f, 0.25f, 0.275f); // New Texture
    CTexture* texture = Document().FindRegisteredTexture("MyTexture");
    ASSERT_NE(texture, nullptr);
    ASSERT_EQ(window->GetImageBrowser()->GetChildren().size(), 1u);
    Click(0.035f, 0.078f); // the first thumbnail
    EXPECT_EQ(window->GetImageBrowser()->GetSelectedTexture(), texture);
    ClickRow(0.15f, 0.3f, 0.275f, 0); // the first texture-modifier type
    ASSERT_EQ(texture->GetModifiers().size(), 1u);
    ClickRow(0.0f, 0.15f, 0.275f, 0);
    EXPECT_EQ(window->GetParameterOwner(),
              static_cast<Orka::Patterns::CParametrizable*>(texture->GetModifiers()[0].get()));

    ClickIn(0.0f, 0.1f, 0.25f, 0.275f);
    EXPECT_EQ(messages.Messages().size(), 1u) << "the same name again";
    ClickIn(0.28f, 0.3f, 0.05f, 0.07f); // "U"
    EXPECT_FLOAT_EQ(window->GetImageBrowser()->GetChildren()[0]->m_Placement.top, 0.058f - 0.044f);
}

TEST_F(EditorCommands, TheLengthBoxTypedDigitByDigitSetsTheShownGroupsLength)
{
    CGroup* main = Document().FindGroup("main");
    ASSERT_EQ(window->GetGroupEditor()->GetPanel()->GetGroup(), main);
    Retype(0.3f, 0.425f, 0.7f, 0.725f, "60", "1");
    EXPECT_DOUBLE_EQ(main->m_Length, 1.0);
    Type("2");
    EXPECT_DOUBLE_EQ(main->m_Length, 12.0);
    Type("\b\bx");
    EXPECT_DOUBLE_EQ(main->m_Length, 1.0)
        << "an empty text or one that is not a number changes nothing";

    // With the curve editor shown, the boxes edit the shown curve instead.
    ClickIn(0.588f, 0.713f, 0.7f, 0.725f);
    EXPECT_TRUE(window->GetCurveEditor()->IsVisible());
    EXPECT_FALSE(window->GetGroupEditor()->IsVisible());
    CCurve* curve = Document().CreateCurve("Fade");
    window->GetCurveEditor()->OnSelect(1, 0);
    ASSERT_EQ(window->GetCurveEditor()->GetShownCurve(), curve);
    Retype(0.3f, 0.425f, 0.7f, 0.725f, "x", "3");
    Retype(0.75f, 0.875f, 0.7f, 0.725f, "0", "4");
    EXPECT_FLOAT_EQ(curve->m_Scale, 3.0f);
    EXPECT_DOUBLE_EQ(curve->m_Start, 4.0);
    EXPECT_DOUBLE_EQ(main->m_Length, 1.0);
}

TEST_F(EditorCommands, ALengthThatWouldLeaveBoxesPastTheGroupsEndIsRefused)
{
    // Undo reads the demo back as a load does: the group is found anew.
    const auto length = [this] { return Document().FindGroup("main")->m_Length; };
    ASSERT_NE(window->CreateEffect("Lumo::CEffectClearScreen", "Late", "main", 40.0, 45.7, 0),
              nullptr);
    window->GetGroupEditor()->GetPanel()->Rebuild();
    const std::string title = Unmarked();
    const auto refused = [&](const std::string& length)
    {
        return title + " - length " + length +
               " would leave boxes past the group's end (the last ends at 45.7 s): "
               "length unchanged";
    };

    // Every keystroke counts: "3" and "30" both cut the box off.
    Retype(0.3f, 0.425f, 0.7f, 0.725f, "60", "30");
    EXPECT_DOUBLE_EQ(length(), 60.0);
    EXPECT_EQ(Unmarked(), refused("30"));
    // A length that keeps every box is taken, and the title is clear.
    Type("\b\b50");
    EXPECT_DOUBLE_EQ(length(), 50.0);
    EXPECT_EQ(Unmarked(), title);
    Type("\b\b-1");
    EXPECT_DOUBLE_EQ(length(), 50.0);
    EXPECT_EQ(Unmarked(), title + " - length -1 is before 0: length unchanged");
    // The accepted length is one undo step.
    Key(Orka::Gui::Key::Control);
    Key('Z');
    Key('Z', false);
    Key(Orka::Gui::Key::Control, false);
    EXPECT_DOUBLE_EQ(length(), 60.0);

    // A group already shorter than its boxes (a file saved so) may grow
    // towards them, and not shrink further.
    Document().FindGroup("main")->m_Length = 30.0;
    window->ShowLength();
    Retype(0.3f, 0.425f, 0.7f, 0.725f, "30", "40");
    EXPECT_DOUBLE_EQ(length(), 40.0);
    Type("\b\b20");
    EXPECT_DOUBLE_EQ(length(), 40.0);
    EXPECT_EQ(Unmarked(), refused("20"));
}

TEST_F(EditorCommands, TheLengthBoxShowsTheShownGroupsLength)
{
    // The timeline row's first box.
    const auto shown = [this]
    {
        for (CControl* control : window->GetControls())
            if (control->m_Placement.left == 0.3f && control->m_Placement.top == 0.7f)
                return control->GetText();
        return std::string("no length box");
    };
    PyreTest::CTempDir dir("pyre-length");
    Document().FindGroup("main")->m_Length = 30.0;
    ASSERT_TRUE(Document().SaveDemo(dir / "short.dem"));
    ASSERT_TRUE(Document().LoadDemo(dir / "short.dem") == ELoadResult::Complete);
    EXPECT_EQ(shown(), "30") << "after a load";

    Document().CreateGroup("Intro")->m_Length = 12.5;
    ClickIn(0.1f, 0.2f, 0.025f, 0.05f); // Groups tab
    ClickRow(0.0f, 0.3f, 0.05f, 1);     // "Intro"
    ASSERT_EQ(window->GetGroupEditor()->GetPanel()->GetGroup(), Document().FindGroup("Intro"));
    EXPECT_EQ(shown(), "12.5") << "after choosing a group";

    // The curve editor's box is the shown curve's scale; back on the
    // timeline it is the group's length again.
    ClickIn(0.588f, 0.713f, 0.7f, 0.725f);
    ClickIn(0.588f, 0.713f, 0.7f, 0.725f);
    EXPECT_EQ(shown(), "12.5");

    Document().NewDemo();
    EXPECT_EQ(shown(), "60") << "a new demo";
    Retype(0.3f, 0.425f, 0.7f, 0.725f, "60", "7");
    Key(Orka::Gui::Key::Control);
    Key('Z');
    Key('Z', false);
    Key(Orka::Gui::Key::Control, false);
    EXPECT_DOUBLE_EQ(Document().FindGroup("main")->m_Length, 60.0);
    EXPECT_EQ(shown(), "60") << "after an undo";
}

TEST_F(EditorCommands, StartAndEndBoxesMoveTheCurrentEffect)
{
    IEffect* effect =
        window->CreateEffect("Lumo::CEffectClearScreen", "Flash", "main", 1.0, 2.0, 0);
    ASSERT_NE(effect, nullptr);
    window->SetCurrentEffect(effect);
    window->ShowTimes(12.3456789, 20.0);
    EXPECT_DOUBLE_EQ(effect->m_Start, 12.3457);
    EXPECT_DOUBLE_EQ(effect->m_End, 20.0);
    Retype(0.875f, 1.0f, 0.7f, 0.725f, "20", "25");
    EXPECT_DOUBLE_EQ(effect->m_End, 25.0);
}

TEST_F(EditorCommands, CreateMakesAnEffectPlayTogglesAndExitEnds)
{
    const std::size_t effects = Document().FindGroup("main")->m_Effects.size();
    ClickRow(0.0f, 0.3f, 0.05f, 0);     // an effect type
    ClickIn(0.0f, 0.1f, 0.45f, 0.475f); // Create
    EXPECT_EQ(Document().FindGroup("main")->m_Effects.size(), effects + 1);
    EXPECT_TRUE(messages.Messages().empty());

    // The caption follows the editor's transport: "Play" while it is paused.
    Orka::Shell::SRunOptions editing;
    editing.editor = true;
    lumo.SetRunOptions(editing);
    ClickIn(0.425f, 0.55f, 0.7f, 0.725f);
    EXPECT_TRUE(lumo.GetTransport().IsPaused());
    EXPECT_NE(Find("Play"), nullptr);
    ClickIn(0.425f, 0.55f, 0.7f, 0.725f);
    EXPECT_FALSE(lumo.GetTransport().IsPaused());
    EXPECT_NE(Find("Pause"), nullptr);

    ClickIn(0.0f, 0.1f, 0.0f, 0.025f);
    EXPECT_FALSE(lumo.IsExitRequested());
    Click(0.05f, Row(6));
    EXPECT_TRUE(lumo.IsExitRequested());
    EXPECT_EQ(lumo.GetExitCode(), 0);
}

TEST_F(EditorCommands, KeysReachShaderArtsKeyboardUnlessATextBoxTakesThem)
{
    const auto down = [](int key) { return ShaderKeys().Rows()[std::size_t(key)] != 0; };
    Orka::Shell::SRunOptions editing;
    editing.editor = true;
    lumo.SetRunOptions(editing);
    Key('A');
    EXPECT_TRUE(down('A'));
    Key('A', false);
    EXPECT_FALSE(down('A'));

    // Typing a group's name: the letters are the box's, and a key let go
    // there is up all the same.
    Key('B');
    ClickIn(0.1f, 0.2f, 0.025f, 0.05f); // Groups tab
    Retype(0.1f, 0.2f, 0.45f, 0.475f, "MyGroup", "Intro");
    Key('C');
    EXPECT_FALSE(down('C'));
    Key('B', false);
    EXPECT_FALSE(down('B'));
    ShaderKeys().Clear();
}

TEST_F(EditorCommands, SaveAndLoadThroughTheFilePanelAndTheKeyboard)
{
    PyreTest::CTempDir dir("pyre-editor");
    const std::string file = (dir / "saved.dem").string();
    Document().CreateGroup("Kept");

    ClickIn(0.0f, 0.1f, 0.0f, 0.025f);
    Retype(0.12f, 0.245f, Row(3) - 0.015f, Row(3) + 0.015f, "demo.dem", file);
    Click(0.05f, Row(3)); // Save Demo
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_FALSE(window->GetFilePanel()->IsVisible());
    EXPECT_EQ(Pages(), "01000");

    // A group made after the save is gone after loading it again; the
    // parameter owner of the old document is forgotten.
    Document().CreateGroup("Later");
    ILumoModifier* modifier = Document().CreateOperateModifier(
        Orka::Patterns::IBuilder<ILumoModifier>::GetRegisteredNames().front(), "Op");
    window->SetParameterOwner(modifier);
    ClickIn(0.0f, 0.1f, 0.0f, 0.025f);
    Retype(0.12f, 0.245f, Row(2) - 0.015f, Row(2) + 0.015f, "demo.dem", file);
    Click(0.05f, Row(2)); // Load Demo
    EXPECT_NE(Document().FindGroup("Kept"), nullptr);
    EXPECT_EQ(Document().FindGroup("Later"), nullptr);
    EXPECT_EQ(window->GetParameterOwner(), nullptr);
    EXPECT_TRUE(window->GetParameterList()->GetItems().empty());
    EXPECT_EQ(window->GetGroupEditor()->GetPanel()->GetGroup(), Document().FindGroup("main"));

    // Ctrl+S and Ctrl+O do what the buttons do, with the same names.
    std::filesystem::remove(file);
    Key(Orka::Gui::Key::Control);
    Key('S');
    Key(Orka::Gui::Key::Control, false);
    EXPECT_TRUE(std::filesystem::exists(file));
    Document().CreateGroup("Later");
    Key('O');
    EXPECT_NE(Document().FindGroup("Later"), nullptr) << "O without Ctrl loads nothing";
    Key(Orka::Gui::Key::Control);
    Key('O');
    EXPECT_EQ(Document().FindGroup("Later"), nullptr);
    EXPECT_TRUE(messages.Messages().empty());
}

TEST_F(EditorCommands, TheImportBoxTakesModelFilesByTheirExtension)
{
    PyreTest::CTempDir dir("pyre-editor-import");
    Orka::Models::CGltfBuilder b;
    Orka::Models::CGltfBuilder::TPrimitive p;
    p.position = b.AddFloats({0, 0, 0, 1, 0, 0, 0, 1, 0}, 3);
    b.SetScene({b.AddNode({.name = "tri", .mesh = b.AddMesh("", {p})})});
    const std::string model = (dir / "m.glb").string();
    ASSERT_TRUE(b.WriteGlb(model));

    ClickIn(0.0f, 0.1f, 0.0f, 0.025f);
    Retype(0.12f, 0.245f, Row(4) - 0.015f, Row(4) + 0.015f, "scene.qsx", model);
    Click(0.05f, Row(4)); // Import Scene
    EXPECT_NE(Document().FindMesh("MODEL_" + (dir / "m").string() + "_tri"), nullptr);
    EXPECT_FALSE(window->GetFilePanel()->IsVisible());
    EXPECT_TRUE(messages.Messages().empty());
}

TEST_F(EditorCommands, ImpossibleTypedTimesChangeNothingAndTheTitleSaysWhy)
{
    IEffect* effect =
        window->CreateEffect("Lumo::CEffectClearScreen", "Flash", "main", 1.0, 2.0, 0);
    ASSERT_NE(effect, nullptr);
    window->SetCurrentEffect(effect);
    window->ShowTimes(1.0, 2.0);
    const std::string title = Unmarked();

    // Start 10 with end 2: refused as a whole, and said in the title.
    Retype(0.75f, 0.875f, 0.7f, 0.725f, "1", "10");
    EXPECT_DOUBLE_EQ(effect->m_Start, 1.0);
    EXPECT_DOUBLE_EQ(effect->m_End, 2.0);
    EXPECT_EQ(Unmarked(), title + " - end 2 is not after start 10: times unchanged");
    // An end after it makes both possible: taken, and the title is clear.
    Retype(0.875f, 1.0f, 0.7f, 0.725f, "2", "20");
    EXPECT_DOUBLE_EQ(effect->m_Start, 10.0);
    EXPECT_DOUBLE_EQ(effect->m_End, 20.0);
    EXPECT_EQ(Unmarked(), title);
    // A negative start is refused too (every keystroke counts: on the way
    // the box held "1", a possible start).
    Retype(0.75f, 0.875f, 0.7f, 0.725f, "10", "-3");
    EXPECT_DOUBLE_EQ(effect->m_Start, 1.0);
    EXPECT_EQ(Unmarked(), title + " - start -3 is before 0: times unchanged");
    // Pressing the box shows its own times again.
    window->ShowTimes(effect->m_Start, effect->m_End);
    EXPECT_EQ(Unmarked(), title);
    // An end past the group's end (60 s) would put the box where no scroll
    // reaches it.
    Retype(0.875f, 1.0f, 0.7f, 0.725f, "20", "75");
    EXPECT_DOUBLE_EQ(effect->m_End, 7.0) << "on the way the box held 7";
    EXPECT_EQ(Unmarked(), title + " - end 75 is past the group's end 60: times unchanged");
    // A box already past it (saved so, or its group shortened) is shown and
    // its start typed without a refusal, and its end can only come back.
    effect->m_End = 70.0;
    window->ShowTimes(effect->m_Start, effect->m_End);
    Retype(0.75f, 0.875f, 0.7f, 0.725f, "1", "2");
    EXPECT_DOUBLE_EQ(effect->m_Start, 2.0);
    EXPECT_DOUBLE_EQ(effect->m_End, 70.0);
    EXPECT_EQ(Unmarked(), title);
}

TEST_F(EditorCommands, ARefusedLoadKeepsTheDemoAndTheEditorAsTheyWere)
{
    PyreTest::CTempDir dir("pyre-editor");
    const std::string empty = (dir / "empty.dem").string();
    const std::string image = (dir / "picture.png").string();
    std::ofstream(empty).close();
    std::ofstream(image, std::ios::binary) << "\x89PNG\r\n\x1a\n" << std::string(200, '\x7f');

    Document().CreateGroup("Kept");
    IEffect* effect =
        window->CreateEffect("Lumo::CEffectClearScreen", "Flash", "main", 1.0, 2.0, 0);
    window->GetGroupEditor()->GetPanel()->Rebuild();
    window->SetParameterOwner(effect);
    const std::string title = Unmarked();

    for (const std::string& file : {empty, image})
    {
        SCOPED_TRACE(file);
        ClickIn(0.0f, 0.1f, 0.0f, 0.025f);
        Retype(0.12f, 0.245f, Row(2) - 0.015f, Row(2) + 0.015f, BoxOfRow(2)->GetText(), file);
        Click(0.05f, Row(2)); // Load Demo
        EXPECT_NE(Document().FindGroup("Kept"), nullptr);
        ASSERT_EQ(Document().FindGroup("main")->m_Effects.size(), 1u);
        EXPECT_EQ(Document().FindGroup("main")->m_Effects[0], effect);
        EXPECT_EQ(window->GetGroupEditor()->GetPanel()->GetChildren().size(), 1u);
        EXPECT_EQ(window->GetParameterOwner(), effect);
        ASSERT_FALSE(messages.Messages().empty());
        EXPECT_EQ(messages.Messages().back().text.rfind(file + ": damaged demo file: ", 0), 0u)
            << messages.Messages().back().text;
        EXPECT_EQ(Unmarked(), title + " - " + messages.Messages().back().text);
    }
    // The next command takes the message from the title.
    ClickIn(0.1f, 0.2f, 0.025f, 0.05f); // Groups tab
    EXPECT_EQ(Unmarked(), title);
}

TEST_F(EditorCommands, FailedFileCommandsShowFileAndReasonInTheTitle)
{
    PyreTest::CTempDir dir("pyre-editor");
    const std::string title = lumo.GetWindowTitle();
    const std::string nowhere = (dir / "missing" / "saved.dem").string();
    struct SCase
    {
        int row;    // the File panel's button
        int boxRow; // and the box naming its file
        std::string typed;
        std::string message;
    } cases[] = {
        {3, 3, nowhere, nowhere + ": No such file or directory"},
        {2, 2, "absent.dem", "absent.dem: file doesn't exist"},
        {4, 4, "absent.qsx", "absent.qsx: file doesn't exist"},
        {5, 5, "absent.png", "absent.png: file doesn't exist"},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.typed);
        ClickIn(0.0f, 0.1f, 0.0f, 0.025f); // File
        const auto* box = BoxOfRow(c.boxRow);
        ASSERT_NE(box, nullptr);
        Retype(0.12f, 0.245f, Row(c.boxRow) - 0.015f, Row(c.boxRow) + 0.015f, box->GetText(),
               c.typed);
        const std::size_t before = messages.Messages().size();
        Click(0.05f, Row(c.row));
        ASSERT_EQ(messages.Messages().size(), before + 1);
        EXPECT_EQ(messages.Messages().back().text, c.message);
        EXPECT_EQ(lumo.GetWindowTitle(), title + " - " + c.message);
    }
    EXPECT_TRUE(Document().GetTextures().empty()) << "a missing image is not imported";
}
