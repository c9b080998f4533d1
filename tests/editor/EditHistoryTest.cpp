// Undo and redo in the editor driven through the router: every kind of
// change goes back to the exact bytes it started from, a run of typed keys
// is one step, loads are undoable, the unsaved-changes mark and the question
// before Exit and New Demo.

#include "lumo/document/Curve.h"
#include "lumo/document/Effect.h"
#include "lumo/document/Group.h"
#include "lumo/document/LumoMesh.h"
#include "lumo/document/TimedCurve.h"
#include "lumo/editor/curves/CurveEditor.h"
#include "lumo/editor/curves/CurveEditorModel.h"
#include "lumo/editor/history/DocumentCommands.h"
#include "lumo/editor/timeline/EffectBoxDrag.h"
#include "lumo/editor/timeline/EffectControl.h"
#include "lumo/editor/timeline/GroupEditor.h"
#include "lumo/modifiers/LumoModifier.h"
#include "tests/editor/EditorTestSupport.h"
#include "tests/support/TempDir.h"

#include <algorithm>
#include <fstream>
#include <iterator>

using namespace Lumo;
using PyreTest::EditorFixture;
using PyreTest::kPanel;
using PyreTest::kRow;
using PyreTest::TrackMiddle;

namespace
{

namespace Key = Orka::Gui::Key;

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened reads as an empty
// string, so two missing files would compare equal; callers assert that the saves succeeded first.
std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Answers every question with one button and counts the questions.
class CAnswer
{
public:
    // Installing the handler hands back the one before it, which is kept for the destructor.
    // m_Asked is declared before m_Previous and so is already zero when the handler goes in. The
    // handler captures this, so the object must stay where it was made.
    explicit CAnswer(int button)
        : m_Previous(Orka::SetQuestionHandler(
              [this, button](std::string_view, std::string_view, const std::vector<std::string>&)
              {
                  ++m_Asked;
                  return button;
              }))
    {
    }
    // The installed handler points at this object and must be gone before the object is. Scopes in
    // a test therefore decide which answer is in force.
    ~CAnswer() { Orka::SetQuestionHandler(std::move(m_Previous)); }
    int Asked() const { return m_Asked; }

private:
    int m_Asked = 0;
    Orka::QuestionHandler m_Previous;
};

} // namespace

class EditHistory : public EditorFixture
{
public:
    // Public: the table of changes below reaches them through a reference.
    using EditorFixture::BoxOf;
    using EditorFixture::TypeParameter;
    // Public: the table of changes below reaches them through a reference.
    void SetUp() override
    {
        EditorFixture::SetUp();
        std::filesystem::current_path(dir.Path());
    }
    // Runs before the members are destroyed, so the process has left the temporary directory by
    // the time dir goes away.
    void TearDown() override { std::filesystem::current_path(previous); }

    using EditorFixture::CreateAt;
    using EditorFixture::Main;
    using EditorFixture::Panel;
    CDocument& Document() { return lumo.m_Document; }
    CDocumentCommands& Edit() { return *lumo.GetEditCommands(); }
    // Whether the unsaved-changes question lets a command go on.
    bool GoesOn()
    {
        bool on = false;
        Edit().ConfirmDiscard([&] { on = true; });
        return on;
    }
    std::string Bytes() { return SnapshotDocument(Document()); }
    void Press(int key) { Key(key); }
    void Ctrl(int key, bool shift = false)
    {
        if (shift)
            Key(Key::Shift);
        Key(Key::Control);
        Key(key);
        Key(key, false);
        Key(Key::Control, false);
        if (shift)
            Key(Key::Shift, false);
    }
    void ClickBox(const IEffect* effect, bool control = false)
    {
        const auto& p = BoxOf(effect)->m_Placement;
        if (control)
            Key(Key::Control);
        Click((p.left + p.right) / 2, (p.top + p.bottom) / 2);
        if (control)
            Key(Key::Control, false);
    }
    // Hovers the box at the start (which picks what the drag moves), presses,
    // moves the box to the end and releases there.
    void DragBox(CEffectControl* box, float x0, float y0, float x1, float y1)
    {
        box->OnMouseMove(x0, y0);
        lumo.m_MouseX = x0;
        lumo.m_MouseY = y0;
        Orka::Gui::RouteMessage(lumo, Orka::Gui::kWmLButtonDown, 0, 0);
        box->OnMouseMove(x1, y1);
        lumo.m_MouseX = x1;
        lumo.m_MouseY = y1;
        Orka::Gui::RouteMessage(lumo, Orka::Gui::kWmLButtonUp, 0, 0);
    }
    // Types into the parameter box after choosing the named row.

    PyreTest::CTempDir dir{"pyre-undo"};
    // Read when the fixture is constructed, before SetUp changes the directory.
    std::filesystem::path previous = std::filesystem::current_path();
};

TEST_F(EditHistory, EveryKindOfChangeUndoesToTheExactBytesAndRedoes)
{
    const struct
    {
        const char* what;
        std::function<void(EditHistory&)> change;
    } changes[] = {
        {"create an effect", [](EditHistory& t) { t.CreateAt(0.5f, 2); }},
        {"move a box",
         [](EditHistory& t)
         {
             CEffectControl* box = t.BoxOf(t.Main().m_Effects[0]);
             const auto p = box->m_Placement;
             const float x = (p.left + p.right) / 2, y = (p.top + p.bottom) / 2;
             t.DragBox(box, x, y, x + 0.1f, y + kRow);
         }},
        {"resize a box",
         [](EditHistory& t)
         {
             CEffectControl* box = t.BoxOf(t.Main().m_Effects[0]);
             const auto p = box->m_Placement;
             const float y = (p.top + p.bottom) / 2;
             t.DragBox(box, p.right - 0.001f, y, p.right + 0.05f, y);
         }},
        {"type a parameter",
         [](EditHistory& t) { t.TypeParameter(t.Main().m_Effects[0], "R", "123"); }},
        {"create a group", [](EditHistory& t) { t.Document().CreateGroup("G2"); }},
        {"create a curve", [](EditHistory& t) { t.Document().CreateCurve("C1"); }},
        {"create a mesh", [](EditHistory& t) { t.Document().CreateMesh("M1"); }},
        {"bind a parameter to the curve",
         [](EditHistory& t) { t.TypeParameter(t.Main().m_Effects[0], "G", ".C1.x"); }},
        {"delete a box",
         [](EditHistory& t)
         {
             t.ClickBox(t.Main().m_Effects[0]);
             t.Press(Key::Delete);
         }},
    };
    std::vector<std::string> states{Bytes()};
    for (const auto& c : changes)
    {
        c.change(*this);
        // A change made outside the router is ended here.
        Edit().GetHistory().Checkpoint();
        EXPECT_NE(Bytes(), states.back()) << c.what;
        states.push_back(Bytes());
    }
    EXPECT_EQ(Edit().GetHistory().GetSteps().GetUndoCount(), std::size(changes));
    for (std::size_t i = states.size() - 1; i > 0; --i)
    {
        Ctrl('Z');
        EXPECT_EQ(Bytes(), states[i - 1]) << "undo of " << changes[i - 1].what;
    }
    for (std::size_t i = 1; i < states.size(); ++i)
    {
        i % 2 ? Ctrl('Y') : Ctrl('Z', true);
        EXPECT_EQ(Bytes(), states[i]) << "redo of " << changes[i - 1].what;
    }
}

TEST_F(EditHistory, SavingAfterAChangeAndItsUndoWritesTheBytesSavedBefore)
{
    IEffect* effect = CreateAt(0.4f, 1);
    ASSERT_NE(effect, nullptr);
    ASSERT_TRUE(Document().SaveDemo(dir / "before.dem"));
    TypeParameter(effect, "G", "77");
    // Ends the run of typed keys, so that the undo takes back a finished step.
    Edit().GetHistory().Checkpoint();
    Ctrl('Z');
    ASSERT_TRUE(Document().SaveDemo(dir / "after.dem"));
    EXPECT_EQ(ReadFile(dir / "after.dem"), ReadFile(dir / "before.dem"));
}

TEST_F(EditHistory, ARunOfKeysInTheParameterBoxIsOneStep)
{
    IEffect* effect = CreateAt(0.4f, 1);
    ASSERT_NE(effect, nullptr);
    // Taken after the effect is created, so the single undo below must remove the typing but keep
    // the effect.
    const std::string before = Bytes();
    const std::size_t steps = Edit().GetHistory().GetSteps().GetUndoCount();
    TypeParameter(effect, "R", "250");
    EXPECT_EQ(effect->GetValue<int>("R"), 250);
    // Ctrl+Z ends the run and undoes all of it.
    Ctrl('Z');
    // If each key were its own step, one Ctrl+Z would leave a partly typed number and the bytes
    // would differ.
    EXPECT_EQ(Bytes(), before);
    EXPECT_EQ(Edit().GetHistory().GetSteps().GetUndoCount(), steps);
}

TEST_F(EditHistory, UndoAndRedoShowTheirTimesInTheStartAndEndBoxes)
{
    IEffect* effect = CreateAt(0.4f, 1);
    ASSERT_NE(effect, nullptr);
    ClickBox(effect);
    // Finds the end box by a point inside the rectangle that Retype is given below, and looks it
    // up afresh on each call. The "no box" text makes a missing box fail the comparison instead of
    // crashing.
    const auto endBox = [&]
    {
        for (Orka::Gui::CControl* control : window->GetControls())
            if (control->Contains(0.94f, 0.71f))
                if (auto* box = dynamic_cast<Orka::Gui::Controls::CTextBox*>(control))
                    return box->GetText();
        return std::string("no box");
    };
    const std::string end = endBox();
    ASSERT_EQ(end, FormatTimeText(effect->m_End));
    Retype(0.875f, 1.0f, 0.7f, 0.725f, end, "50");
    ASSERT_DOUBLE_EQ(effect->m_End, 50.0);
    Ctrl('Z');
    // Both the box and the effect are checked, because the document could be restored while the
    // box still showed "50".
    EXPECT_EQ(endBox(), end);
    EXPECT_EQ(FormatTimeText(effect->m_End), end);
    Ctrl('Y');
    EXPECT_EQ(endBox(), "50");
}

TEST_F(EditHistory, AfterUndoTheShownGroupAndTheSelectionStayByPlace)
{
    Document().CreateGroup("Other");
    window->GetGroupEditor()->GetPanel()->SetGroup(Document().FindGroup("Other"));
    Document().CreateEffect("Lumo::CEffectClearScreen", "A", "Other", 1, 2, 0);
    Document().CreateEffect("Lumo::CEffectClearScreen", "B", "Other", 3, 4, 1);
    // The effects were created directly in the document, so the panel needs a rebuild before B has
    // a box to click.
    Panel().Rebuild();
    Edit().GetHistory().Checkpoint();
    IEffect* b = Document().FindGroup("Other")->m_Effects[1];
    ClickBox(b);
    // An unrelated change made after the selection: undoing it should leave the shown group and
    // the selected effect as they were.
    lumo.m_Document.CreateCurve("Later");
    Edit().GetHistory().Checkpoint();
    Ctrl('Z');
    // The group is looked up again by name, and the selected effect is compared by name below,
    // because pointers taken before the undo may no longer be valid.
    ASSERT_EQ(Panel().GetGroup(), Document().FindGroup("Other"));
    ASSERT_EQ(Panel().m_Selection.GetEffects().size(), 1u);
    EXPECT_EQ(Panel().m_Selection.GetEffects()[0]->m_Name, "B");
    EXPECT_EQ(Panel().GetChildren().size(), 2u) << "the boxes of the restored effects";
}

TEST_F(EditHistory, LoadingIsUndoableAndTheTitleMarksUnsavedChanges)
{
    CreateAt(0.4f, 1);
    ASSERT_TRUE(Document().SaveDemo(dir / "one.dem"));
    Document().CreateGroup("Extra");
    Edit().GetHistory().Checkpoint();
    const std::string inHand = Bytes();
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // the title begins with the mark, and any other result means it does not.
    EXPECT_EQ(lumo.GetWindowTitle().rfind("*", 0), 0u) << lumo.GetWindowTitle();

    // Ctrl+O loads the load box's file ("demo.dem").
    std::filesystem::copy_file(dir / "one.dem", dir / "demo.dem");
    // The file was saved before "Extra" was created, so the group's absence shows that the load
    // replaced the document.
    Ctrl('O');
    EXPECT_EQ(Document().FindGroup("Extra"), nullptr);
    EXPECT_NE(lumo.GetWindowTitle().rfind("*", 0), 0u) << "just loaded: " << lumo.GetWindowTitle();
    // Undoing the load brings back the unsaved "Extra" and the mark with it. The redo returns to
    // the content of the file, and the mark goes again: it follows the state, not the number of
    // steps.
    Ctrl('Z');
    EXPECT_EQ(Bytes(), inHand);
    EXPECT_EQ(lumo.GetWindowTitle().rfind("*", 0), 0u);
    Ctrl('Y');
    EXPECT_NE(lumo.GetWindowTitle().rfind("*", 0), 0u);
    // Ctrl+S saves (to "demo.dem"): no mark after a save.
    CreateAt(0.7f, 4);
    EXPECT_EQ(lumo.GetWindowTitle().rfind("*", 0), 0u);
    Ctrl('S');
    EXPECT_NE(lumo.GetWindowTitle().rfind("*", 0), 0u);
}

TEST_F(EditHistory, ExitAndNewDemoAskAboutUnsavedChanges)
{
    namespace Id = EditorId;
    {
        // Nothing unsaved: nothing asked.
        CAnswer cancel(2);
        EXPECT_TRUE(GoesOn());
        EXPECT_EQ(cancel.Asked(), 0);
    }
    CreateAt(0.4f, 1);
    {
        CAnswer cancel(2);
        lumo.OnLButtonDown(Id::Exit, 0, 0);
        EXPECT_FALSE(lumo.IsExitRequested());
        lumo.OnLButtonDown(Id::NewDemo, 0, 0);
        EXPECT_EQ(Main().m_Effects.size(), 1u);
        EXPECT_FALSE(Edit().OnCloseRequested());
        EXPECT_EQ(cancel.Asked(), 3);
    }
    {
        // Save writes the save box's file ("demo.dem") and goes on.
        CAnswer save(0);
        EXPECT_TRUE(Edit().OnCloseRequested());
        EXPECT_TRUE(std::filesystem::exists(dir / "demo.dem"));
        EXPECT_FALSE(Edit().IsModified());
    }
    Document().CreateGroup("More");
    Edit().GetHistory().Checkpoint(); // a change made outside the router
    {
        CAnswer discard(1);
        lumo.OnLButtonDown(Id::NewDemo, 0, 0);
        EXPECT_EQ(discard.Asked(), 1);
        EXPECT_TRUE(Main().m_Effects.empty()) << "a new demo";
        EXPECT_EQ(Document().GetDemo().GetGroups().size(), 1u);
        EXPECT_FALSE(Edit().IsModified());
    }
    Ctrl('Z');
    EXPECT_NE(Document().FindGroup("More"), nullptr) << "New Demo is undoable";
    // Without a window (tests) nothing is asked and nothing waits.
    EXPECT_TRUE(Edit().IsModified());
    EXPECT_TRUE(GoesOn());
    {
        // A window that cannot show the dialog asks in its title: the same
        // command again with nothing changed discards.
        CAnswer notShown(Orka::kQuestionNotShown);
        lumo.OnLButtonDown(Id::Exit, 0, 0);
        EXPECT_FALSE(lumo.IsExitRequested());
        EXPECT_NE(lumo.GetWindowTitle().find("do this again to discard"), std::string::npos);
        CreateAt(0.7f, 5);
        lumo.OnLButtonDown(Id::Exit, 0, 0);
        EXPECT_FALSE(lumo.IsExitRequested()) << "changed since: asked again";
        // What playback changes by itself in between is no change of the user's.
        Main().m_Effects.back()->SetValue<int>("R", 7);
        Edit().GetHistory().Absorb();
        lumo.OnLButtonDown(Id::Exit, 0, 0);
        EXPECT_TRUE(lumo.IsExitRequested());
    }
}

TEST_F(EditHistory, LoadAsksAboutUnsavedChangesAsExitDoes)
{
    // The load box's file ("demo.dem") holds an empty demo.
    ASSERT_TRUE(Document().SaveDemo(dir / "demo.dem"));
    CreateAt(0.4f, 1);
    const std::string unsaved = Bytes();
    const float loadRow = 0.0916667f + 0.015f;
    {
        CAnswer cancel(2);
        Ctrl('O');
        lumo.OnLButtonDown(EditorId::FileTab, 0, 0);
        Click(0.06f, loadRow); // Load Demo
        EXPECT_EQ(cancel.Asked(), 2);
        EXPECT_EQ(Bytes(), unsaved) << "cancelled: nothing loaded";
        EXPECT_TRUE(Edit().IsModified());
        EXPECT_EQ(lumo.GetWindowTitle().rfind("*", 0), 0u) << lumo.GetWindowTitle();
    }
    {
        CAnswer discard(1);
        Ctrl('O');
        EXPECT_EQ(discard.Asked(), 1);
        EXPECT_TRUE(Main().m_Effects.empty()) << "discarded: the file is loaded";
        EXPECT_FALSE(Edit().IsModified());
    }
}

TEST_F(EditHistory, ChoosingABoundParameterRowKeepsItsBinding)
{
    IEffect* effect = CreateAt(0.4f, 1);
    ASSERT_NE(effect, nullptr);
    Document().CreateCurve("C1");
    TypeParameter(effect, "G", ".C1.x");
    // The snapshot with the binding in place, which both the undo and the later choice of the row
    // must match.
    const std::string bound = Bytes();
    // The row shows ".C1.x(0)"; choosing it again must not bind to "x(0)".
    TypeParameter(effect, "G", "");
    EXPECT_EQ(window->GetParameterText()->GetText(), "");
    const auto* g = effect->FindVariable("G");
    ASSERT_NE(g, nullptr);
    // The result npos means the text no longer starts with the binding, so clearing the box did
    // take it away and the undo has something to restore.
    EXPECT_EQ(g->GetText().rfind(".C1.x(", 0), std::string::npos) << "typing replaced it";
    Ctrl('Z');
    EXPECT_EQ(Bytes(), bound);
    const auto& rows = window->GetParameterList()->GetItems();
    const auto row = std::find_if(rows.begin(), rows.end(),
                                  [](const auto& r) { return r.text.rfind("G = ", 0) == 0; });
    ASSERT_NE(row, rows.end());
    // Only the row is chosen and nothing is typed, unlike in TypeParameter.
    ClickRow(0.0f, 0.3f, 0.5f, static_cast<int>(row - rows.begin()));
    EXPECT_EQ(Bytes(), bound) << "choosing the row changes nothing";
}

TEST_F(EditHistory, ThePlaybackScheduleFollowsEditsUndoAndRedo)
{
    // After each edit, the group's active effects at a sweep of times are
    // those a scan of its list finds; the index was built before the edit.
    const auto follows = [this](const char* what)
    {
        Edit().GetHistory().Checkpoint();
        // Steps of 1/8 are exact in binary, so the sweep adds up no rounding error. It begins
        // before time zero to cover times when nothing is active.
        for (double t = -0.5; t <= 61.0; t += 0.125)
        {
            std::vector<IEffect*> scan;
            for (IEffect* e : Main().m_Effects)
                if (e->m_Start <= t && t <= e->m_End)
                    scan.push_back(e);
            // Comparing the vectors checks the order too: active effects must come in the order of
            // the group's list.
            ASSERT_EQ(Main().ActiveAt(t), scan) << what << " at " << t;
        }
    };
    IEffect* a = CreateAt(0.4f, 1);
    IEffect* b = CreateAt(0.6f, 2);
    ASSERT_TRUE(a && b);
    follows("created");
    // Counted after both creations, as the base for the three edits that follow.
    const std::size_t steps = Edit().GetHistory().GetSteps().GetUndoCount();

    const auto& p = BoxOf(a)->m_Placement;
    const float x = (p.left + p.right) / 2, y = (p.top + p.bottom) / 2;
    const double start = a->m_Start;
    // The drag goes one row down as well as later in time; the start time checked next shows that
    // the move took place.
    DragBox(BoxOf(a), x, y, x + 0.2f, y + kRow);
    ASSERT_NE(a->m_Start, start);
    follows("moved");
    const auto& q = BoxOf(b)->m_Placement;
    const double end = b->m_End;
    DragBox(BoxOf(b), q.right - 0.001f, (q.top + q.bottom) / 2, q.right + 0.1f,
            (q.top + q.bottom) / 2);
    ASSERT_NE(b->m_End, end);
    follows("resized");
    ClickBox(b);
    Ctrl('C');
    Ctrl('V');
    follows("pasted");
    // Move, resize and paste made one step each, so the three undos below take them back one at a
    // time.
    ASSERT_EQ(Edit().GetHistory().GetSteps().GetUndoCount(), steps + 3);
    Ctrl('Z');
    follows("paste undone");
    // Undo may put new effect objects in place: found again by list position.
    Ctrl('Z');
    // Index 1 is the effect first held in b and index 0 the one in a. Those pointers are not used
    // after the undos.
    EXPECT_FLOAT_EQ(Main().m_Effects[1]->m_End, end);
    follows("resize undone");
    Ctrl('Z');
    EXPECT_FLOAT_EQ(Main().m_Effects[0]->m_Start, start);
    follows("move undone");
    Ctrl('Y');
    follows("move redone");
}

// The curve editor's shift buttons move every key of the shown timed-key
// curve, or of every curve of its model's group, and its stretch button
// stretches the group's timing, each as one undo step, and the title says
// what moved.
TEST_F(EditHistory, ShiftingAModelsKeysIsOneStepAndSaysWhatMoved)
{
    Document().CreateGroup("MODEL_m");
    const std::vector<STimedKey> keys{{.time = 0.0, .value = {0, 0, 0}},
                                      {.time = 2.0, .value = {4, 0, 0}}};
    for (const char* name : {"MODEL_m_a_position", "MODEL_m_b_rotation", "Other"})
        ASSERT_TRUE(Document().CreateTimedCurve(name)->SetKeys(keys));
    Edit().GetHistory().Checkpoint();
    const std::string before = Bytes();
    const std::size_t steps = Edit().GetHistory().GetSteps().GetUndoCount();
    window->ShowTimedCurveEditor("MODEL_m_a_position");
    const TCurveEditorParts parts = LayoutCurveEditor({0.3f, 1.0f, 0.725f, 1.0f});
    const auto& box = parts.shiftBox;
    Retype(box.left, box.right, box.top, box.bottom, "1", "2.5");
    const auto times = [this](const char* name)
    {
        std::vector<double> out;
        for (const STimedKey& key : Document().FindTimedCurve(name)->GetKeys())
            out.push_back(key.time);
        return out;
    };
    // The report follows the window's title, which keeps its unsaved mark.
    std::string base = lumo.GetWindowTitle();
    base.erase(0, base.rfind('*', 0) == 0 ? 1 : 0);
    const auto& model = parts.shiftModel;
    ClickIn(model.left, model.right, model.top, model.bottom);
    EXPECT_EQ(lumo.GetWindowTitle(), "*" + base + " - Shifted MODEL_m's 2 timed curves by 2.5 s");
    EXPECT_EQ(times("MODEL_m_a_position"), (std::vector<double>{2.5, 4.5}));
    EXPECT_EQ(times("MODEL_m_b_rotation"), (std::vector<double>{2.5, 4.5}));
    EXPECT_EQ(times("Other"), (std::vector<double>{0.0, 2.0}));
    const auto& curve = parts.shiftCurve;
    ClickIn(curve.left, curve.right, curve.top, curve.bottom);
    EXPECT_EQ(times("MODEL_m_a_position"), (std::vector<double>{5.0, 7.0}));
    EXPECT_EQ(times("MODEL_m_b_rotation"), (std::vector<double>{2.5, 4.5}));
    // Stretched to twice as long from the model's first key, at 2.5.
    Retype(box.left, box.right, box.top, box.bottom, "2.5", "2");
    const auto& stretch = parts.stretchModel;
    ClickIn(stretch.left, stretch.right, stretch.top, stretch.bottom);
    EXPECT_EQ(lumo.GetWindowTitle(),
              "*" + base + " - Stretched MODEL_m's 2 timed curves by 2 from 2.5 s");
    EXPECT_EQ(times("MODEL_m_a_position"), (std::vector<double>{7.5, 11.5}));
    EXPECT_EQ(times("MODEL_m_b_rotation"), (std::vector<double>{2.5, 6.5}));
    EXPECT_EQ(Edit().GetHistory().GetSteps().GetUndoCount(), steps + 3);
    Ctrl('Z');
    Ctrl('Z');
    Ctrl('Z');
    EXPECT_EQ(Bytes(), before);

    // A typed amount that is no number moves nothing and says so.
    window->ShowTimedCurveEditor("MODEL_m_a_position");
    Retype(box.left, box.right, box.top, box.bottom, "2", "4x");
    ClickIn(model.left, model.right, model.top, model.bottom);
    EXPECT_NE(lumo.GetWindowTitle().find("\"4x\" is not a number"), std::string::npos);
    EXPECT_EQ(Bytes(), before);
}
