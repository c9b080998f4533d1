// The editor keeping work around its demo file, headless: after a session
// that did not end cleanly its newer autosave is offered and restored as an
// unsaved change that undo takes back; another running editor's demo is
// opened only when the user says so; a folder that cannot be written turns
// autosave off and says so, and a failing autosave says so once.

#include "lumo/editor/app/WorkKeeper.h"

#include "lumo/editor/history/DocumentCommands.h"
#include "lumo/editor/history/SessionMarker.h"
#include "tests/editor/EditorTestSupport.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TempDir.h"

#include <csignal>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

using namespace Lumo;
namespace fs = std::filesystem;

namespace
{

// Answers every question with one button; what was asked.
class CAnswer
{
public:
    explicit CAnswer(int button)
        : m_Previous(Orka::SetQuestionHandler(
              [this, button](std::string_view caption, std::string_view,
                             const std::vector<std::string>&)
              {
                  m_Asked.emplace_back(caption);
                  return button;
              }))
    {
    }
    ~CAnswer() { Orka::SetQuestionHandler(std::move(m_Previous)); }
    const std::vector<std::string>& Asked() const { return m_Asked; }

private:
    std::vector<std::string> m_Asked;
    Orka::QuestionHandler m_Previous;
};

// A marker left by a process that ran and ended, or one still running
// (stopped with Stop()).
class COtherEditor
{
public:
    COtherEditor(const fs::path& demo, bool keepRunning)
    {
        int ready[2];
        if (pipe(ready) != 0)
            return;
        m_Pid = fork();
        if (m_Pid == 0)
        {
            std::string error;
            WriteSessionMarker(demo, error);
            [[maybe_unused]] const auto n = write(ready[1], "x", 1);
            if (keepRunning)
                pause();
            _exit(0);
        }
        char byte;
        [[maybe_unused]] const auto n = read(ready[0], &byte, 1);
        close(ready[0]);
        close(ready[1]);
        if (!keepRunning)
            Stop();
    }
    ~COtherEditor() { Stop(); }
    void Stop()
    {
        if (m_Pid <= 0)
            return;
        kill(m_Pid, SIGKILL);
        waitpid(m_Pid, nullptr, 0);
        m_Pid = -1;
    }

private:
    pid_t m_Pid = -1;
};

class WorkKeeper : public PyreTest::EditorFixture
{
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        fs::current_path(dir.Path());
        Orka::Shell::SRunOptions options;
        options.editor = true;
        options.keepWork = true;
        lumo.SetRunOptions(options);
    }
    void TearDown() override { fs::current_path(previous); }
    CDocument& Document() { return lumo.m_Document; }
    CDocumentCommands& Edit() { return *lumo.GetEditCommands(); }
    void Ctrl(int key)
    {
        Key(Orka::Gui::Key::Control);
        Key(key);
        Key(key, false);
        Key(Orka::Gui::Key::Control, false);
    }
    std::string Bytes() { return SnapshotDocument(Document()); }
    // Loads the demo file as the editor does at start, then keeps work.
    void StartEditor()
    {
        lumo.LoadDemoDocument();
        lumo.StartKeepingWork("demo.dem");
    }

    PyreTest::CTempDir dir{"pyre-keeper"};
    fs::path previous = fs::current_path();
    fs::path demo = dir / "demo.dem";
};

} // namespace

TEST_F(WorkKeeper, AnAutosaveLeftByAnEndedSessionIsRestoredAsAnUndoableChange)
{
    ASSERT_TRUE(Document().SaveDemo(demo));
    const std::string original = Bytes();
    Document().CreateGroup("Unsaved");
    const std::string work = Bytes();
    std::string error;
    ASSERT_FALSE(WriteKeptCopy(AutosaveFolder(demo), demo, work,
                               Clock::now() + std::chrono::seconds(5), error)
                     .empty());
    COtherEditor crashed(demo, false);

    {
        CAnswer restore(0);
        StartEditor();
        EXPECT_EQ(restore.Asked(), std::vector<std::string>{"Restore autosave"});
    }
    EXPECT_EQ(Bytes(), work);
    EXPECT_TRUE(Edit().IsModified());
    EXPECT_EQ(lumo.GetWindowTitle().rfind("*", 0), 0u) << lumo.GetWindowTitle();
    EXPECT_EQ(CheckSessionMarker(demo).state, EMarkerState::Ours);
    Ctrl('Z');
    EXPECT_EQ(Bytes(), original) << "undo gives the demo file back";
    EXPECT_FALSE(Edit().IsModified());

    // Declined, or asked by nobody (headless), the file stays as it is; an
    // autosave older than the file is not offered at all.
    for (const int answer : {1, Orka::kNoOneToAsk})
    {
        lumo.BuildControls();
        COtherEditor again(demo, false);
        CAnswer keep(answer);
        StartEditor();
        EXPECT_EQ(keep.Asked().size(), 1u);
        EXPECT_EQ(Bytes(), original);
    }
    lumo.BuildControls();
    // A demo file written after the autosave.
    fs::last_write_time(demo, fs::file_time_type::clock::now() + std::chrono::hours(1));
    COtherEditor older(demo, false);
    CAnswer none(0);
    StartEditor();
    EXPECT_TRUE(none.Asked().empty());
}

TEST_F(WorkKeeper, AnotherRunningEditorsDemoOpensOnlyWhenTheUserSaysSo)
{
    ASSERT_TRUE(Document().SaveDemo(demo));
    COtherEditor running(demo, true);
    {
        CAnswer exit(1);
        StartEditor();
        EXPECT_EQ(exit.Asked(), std::vector<std::string>{"Demo open elsewhere"});
        EXPECT_TRUE(lumo.IsExitRequested());
        EXPECT_EQ(CheckSessionMarker(demo).state, EMarkerState::Running) << "its marker stays";
    }
    lumo.BuildControls();
    CAnswer open(0);
    StartEditor();
    EXPECT_EQ(CheckSessionMarker(demo).state, EMarkerState::Ours);
    lumo.BuildControls(); // a clean end of this editor's session
    EXPECT_FALSE(fs::exists(SessionMarkerPath(demo)));
}

TEST_F(WorkKeeper, AFolderThatCannotBeWrittenSaysAutosaveIsOffAndFailuresAreSaidOnce)
{
    std::ofstream(dir / ".pyre") << "a file where the folder would be";
    StartEditor();
    EXPECT_NE(lumo.GetWindowTitle().find("autosave is off"), std::string::npos)
        << lumo.GetWindowTitle();
    EXPECT_EQ(lumo.GetWorkKeeper()->GetAutosave().GetInterval(), 0.0);
    lumo.BuildControls();
    fs::remove(dir / ".pyre");

    StartEditor();
    EXPECT_EQ(lumo.GetWindowTitle().find("autosave"), std::string::npos) << lumo.GetWindowTitle();
    CAutosave& autosave = lumo.GetWorkKeeper()->GetAutosave();
    autosave.SetInterval(1e-9);
    Document().CreateGroup("Change");
    Edit().GetHistory().Checkpoint();
    {
        // A full disk: said in the title, the editor goes on.
        PyreTest::CFileSizeLimit full(16);
        lumo.GetWorkKeeper()->Update();
        autosave.Wait();
        lumo.GetWorkKeeper()->Update();
    }
    const std::string title = lumo.GetWindowTitle();
    EXPECT_NE(title.find("autosave failed: " + AutosaveFolder(fs::absolute(demo)).string() +
                         ": File too large"),
              std::string::npos)
        << title;
    // Tried again and written: the notice goes.
    autosave.Wait();
    lumo.GetWorkKeeper()->Update();
    autosave.Wait();
    lumo.GetWorkKeeper()->Update();
    EXPECT_EQ(lumo.GetWindowTitle().find("autosave"), std::string::npos) << lumo.GetWindowTitle();
    EXPECT_EQ(ListKeptCopies(AutosaveFolder(demo), demo).size(), 1u);
}

TEST_F(WorkKeeper, LoadingADemoAnotherRunningEditorHoldsKeepsThatEditorsMarker)
{
    ASSERT_TRUE(Document().SaveDemo(demo));
    const fs::path other = dir / "other.dem";
    ASSERT_TRUE(Document().SaveDemo(other));
    StartEditor();
    ASSERT_EQ(CheckSessionMarker(demo).state, EMarkerState::Ours);
    COtherEditor running(other, true);
    lumo.GetWorkKeeper()->DemoFileChanged(other, CWorkKeeper::EChange::Loaded);
    EXPECT_EQ(CheckSessionMarker(demo).state, EMarkerState::None) << "ours left with our file";
    EXPECT_EQ(CheckSessionMarker(other).state, EMarkerState::Running) << "its marker is kept";
    lumo.BuildControls(); // a clean end of this editor's session
    EXPECT_EQ(CheckSessionMarker(other).state, EMarkerState::Running) << "and not removed";
}

TEST_F(WorkKeeper, LoadingADemoACrashedSessionLeftOffersItsAutosaveAsStartDoes)
{
    // The editor started on another demo; the load box names demo.dem, whose
    // last session was killed after autosaving work the file lacks.
    ASSERT_TRUE(Document().SaveDemo(dir / "start.dem"));
    ASSERT_TRUE(Document().SaveDemo(demo));
    const std::string original = Bytes();
    Document().CreateGroup("Unsaved");
    const std::string work = Bytes();
    std::string error;
    ASSERT_FALSE(WriteKeptCopy(AutosaveFolder(demo), demo, work,
                               Clock::now() + std::chrono::seconds(5), error)
                     .empty());
    lumo.BuildControls();
    lumo.StartKeepingWork("start.dem");
    COtherEditor crashed(demo, false);

    CAnswer restore(0);
    Ctrl('O');
    EXPECT_EQ(restore.Asked(), std::vector<std::string>{"Restore autosave"});
    EXPECT_EQ(Bytes(), work);
    EXPECT_TRUE(Edit().IsModified());
    EXPECT_EQ(CheckSessionMarker(demo).state, EMarkerState::Ours);
    Ctrl('Z');
    EXPECT_EQ(Bytes(), original) << "undo gives the loaded file back";

    // Loaded again by this editor (its own marker now): nothing is asked.
    lumo.StartKeepingWork("start.dem");
    Ctrl('O');
    EXPECT_EQ(restore.Asked().size(), 1u);
}
