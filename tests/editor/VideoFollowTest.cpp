// A video follows the editor's transport: it holds while the demo is paused,
// shows the frame due at the new time after a seek (back or ahead, paused or
// playing) and plays on from there when the demo resumes.

#include "lumo/editor/app/Lumo.h"
#include "orka/pyre/TextureMap.h"
#include "orka/pyre/VideoTexture.h"
#include "program/Builders.h"
#include "tests/support/Capture.h"
#include "tests/support/ScriptedEditor.h"
#include "tests/support/TempDir.h"
#include "tests/support/VideoDemo.h"
#include "tests/support/WorkingDirectory.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

// The editor, with transport presses before some of its frames; after every
// frame it notes the demo time and the time of the video frame shown.
class CVideoEditor : public PyreTest::CScriptedEditor
{
public:
    struct SFrame
    {
        double demoTime;
        double shown;
    };

    explicit CVideoEditor(double fps) : CScriptedEditor(fps) {}

    std::vector<SFrame> m_Frames;

protected:
    void AfterScriptedFrame() override
    {
        const auto* video =
            dynamic_cast<const Orka::Pyre::CVideoTexture*>(Orka::Pyre::FindTexture("clip.mkv"));
        const double shown =
            video && video->GetPlayer() ? video->GetPlayer()->GetShownTime() : -1.0;
        m_Frames.push_back({m_DemoTime, shown});
    }
};

} // namespace

TEST(VideoFollow, HoldsWhilePausedAndShowsTheFrameDueAfterASeek)
{
    [[maybe_unused]] const PyreApp::CStartupBuilders builders = PyreApp::RegisterBuilders();
    PyreTest::CMessageCapture messages;
    PyreTest::CTempDir dir("pyre-video-follow");
    std::string error;
    ASSERT_TRUE(PyreTest::WriteRedThenBlueClip(dir / "clip.mkv", 3.0, error)) << error;
    ASSERT_TRUE(PyreTest::WriteVideoDemo(dir.Path(), "clip.mkv", 10.0));
    PyreTest::CInDirectory in(dir.Path());

    CVideoEditor editor(10.0);
    // Frame k is at 0.1 k s on the framework's clock.
    editor.m_Script = {
        {4, [](Lumo::CLumo& e) { e.TogglePause(); }},  // held at 0.3 from frame 4 on
        {7, [](Lumo::CLumo& e) { e.SeekDemo(1.64); }}, // paused, ahead
        {9, [](Lumo::CLumo& e) { e.SeekDemo(0.52); }}, // paused, back
        {11, [](Lumo::CLumo& e) { e.TogglePause(); }}, // plays on from 0.52
        {14, [](Lumo::CLumo& e) { e.SeekDemo(2.9); }}, // playing, ahead past the end
        {16, [](Lumo::CLumo& e) { e.SeekDemo(0.0); }}, // playing, back to the start
    };
    editor.m_Length = 18;
    ASSERT_EQ(editor.Run(false), 0);
    ASSERT_EQ(editor.m_Frames.size(), 18u);

    const double expectedDemoTimes[] = {0.0,  0.1,  0.2,  0.3,  0.3,  0.3, 0.3, 1.64, 1.64,
                                        0.52, 0.52, 0.52, 0.62, 0.72, 2.9, 3.0, 0.0,  0.1};
    for (std::size_t k = 0; k < editor.m_Frames.size(); ++k)
    {
        SCOPED_TRACE(k);
        const auto& frame = editor.m_Frames[k];
        EXPECT_NEAR(frame.demoTime, expectedDemoTimes[k], 1e-9);
        // The last of the clip's 75 frames (1/25 s apart) due at the demo time.
        const double due =
            std::min(74.0, std::floor(frame.demoTime * PyreTest::kVideoDemoClipFps + 1e-6)) /
            PyreTest::kVideoDemoClipFps;
        EXPECT_NEAR(frame.shown, due, 1e-6) << "at demo time " << frame.demoTime;
    }
}
