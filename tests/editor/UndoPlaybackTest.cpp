// Undo and redo while the sample demo plays in the editor: what playback
// changes (the flash's random colours) makes no step, and steps restored
// mid-play read back the whole sample, its device objects included, to the
// exact bytes.

#include "lumo/editor/app/Lumo.h"
#include "lumo/editor/history/DocumentCommands.h"
#include "orka/gui/MessageRouter.h"
#include "program/Builders.h"
#include "tests/support/Capture.h"
#include "tests/support/ScriptedEditor.h"
#include "tests/support/WorkingDirectory.h"

#include <gtest/gtest.h>

using PyreTest::CScriptedEditor;

TEST(UndoPlayback, PlayingChangesNothingAndStepsRestoreTheSampleMidPlay)
{
    [[maybe_unused]] const PyreApp::CStartupBuilders builders = PyreApp::RegisterBuilders();
    PyreTest::CMessageCapture messages;
    PyreTest::CDebugCapture quiet;
    PyreTest::CInDirectory in(PyreTest::SampleDemoDirectory());

    CScriptedEditor editor(1.0); // frame k at k s: the first 24 s of the sample
    std::string beforeAdd, changed, afterUndo, afterRedo;
    std::size_t stepsAfterPlay = 99;
    editor.m_Script = {
        {12,
         [&](CScriptedEditor& e)
         {
             // A press and release that change nothing, while the sample's
             // random-colour flash plays: no step.
             e.m_MouseX = 0.99f;
             e.m_MouseY = 0.3f;
             Orka::Gui::RouteMessage(e, Orka::Gui::kWmLButtonDown, 0, 0);
             Orka::Gui::RouteMessage(e, Orka::Gui::kWmLButtonUp, 0, 0);
             auto& history = e.GetEditCommands()->GetHistory();
             stepsAfterPlay = history.GetSteps().GetUndoCount();
             beforeAdd = Lumo::SnapshotDocument(e.m_Document);
             e.m_Document.CreateGroup("Added");
             history.Checkpoint();
             changed = Lumo::SnapshotDocument(e.m_Document);
         }},
        {15,
         [&](CScriptedEditor& e)
         {
             e.GetEditCommands()->Undo();
             afterUndo = Lumo::SnapshotDocument(e.m_Document);
         }},
        {18,
         [&](CScriptedEditor& e)
         {
             e.GetEditCommands()->Redo();
             afterRedo = Lumo::SnapshotDocument(e.m_Document);
         }},
    };
    editor.m_Length = 24;
    ASSERT_EQ(editor.Run(false), 0);
    EXPECT_EQ(stepsAfterPlay, 0u);
    ASSERT_FALSE(beforeAdd.empty());
    EXPECT_NE(changed, beforeAdd);
    EXPECT_EQ(afterUndo, beforeAdd);
    EXPECT_EQ(afterRedo, changed);
    EXPECT_TRUE(messages.Messages().empty()) << messages.Messages().front().text;
}
