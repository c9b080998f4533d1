// The files a new effect names by default ("mp3.mp3", "fenna.qsx") may not
// exist in the demo's folder: a missing one is reported only when an effect
// that names it plays, once per file however many effects name it, and not
// at all for an effect whose file was typed in the parameter box before it
// played.

#include "orka/audio/AudioOutput.h"
#include "orka/media/MediaWriter.h"
#include "tests/editor/EditorTestSupport.h"
#include "tests/support/TempDir.h"
#include "tests/support/WorkingDirectory.h"

#include <filesystem>
#include <vector>

using namespace Lumo;
namespace fs = std::filesystem;

namespace
{

class DefaultFiles : public PyreTest::EditorFixture
{
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        const std::vector<std::int16_t> second(2 * 44100, 1000);
        std::string error;
        ASSERT_TRUE(Orka::Media::WriteAudioFile("b.wav", second.data(), 44100, error)) << error;
        fs::copy_file(PyreTest::SampleDemoDirectory() / "scene.qsx", dir / "scene.qsx");
        Orka::Audio::SetOutputMode(Orka::Audio::EOutputMode::Silent);
    }
    void TearDown() override
    {
        Orka::Audio::ShutdownOutput();
        Orka::Audio::SetOutputMode(Orka::Audio::EOutputMode::Auto);
    }
    // A box of that type made by a click at `time` on `track`.
    IEffect* Make(const std::string& type, double time, int track)
    {
        SelectEffectType(type);
        const std::size_t before = Main().m_Effects.size();
        Click(Panel().XOf(time), PyreTest::TrackMiddle(track));
        return Main().m_Effects.size() == before + 1 ? Main().m_Effects.back() : nullptr;
    }

    PyreTest::CTempDir dir{"pyre-defaults"};
    PyreTest::CInDirectory in{dir.Path()};
};

} // namespace

TEST_F(DefaultFiles, AMissingDefaultIsReportedOnlyWhenItPlaysAndOncePerFile)
{
    const struct
    {
        const char* type;
        const char* parameter;
        const char* existing; // typed before the effect plays
        const char* fallback; // the default, missing here
    } cases[] = {
        {"Lumo::CEffectBass", "FileName", "b.wav", "mp3.mp3"},
        {"Lumo::CEffect3DShape", "filename", "scene.qsx", "fenna.qsx"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.type);
        lumo.m_Document.NewDemo();
        lumo.BuildControls();
        window = lumo.GetEditorWindow();
        PyreTest::CLoadErrorCapture errors;
        IEffect* typed = Make(c.type, 2.0, 1);
        ASSERT_NE(typed, nullptr);
        // Every key counts: on the way the name is "s", "sc", ... none of
        // which is opened, since the effect does not play meanwhile.
        TypeParameter(typed, c.parameter, c.existing);
        ASSERT_EQ(typed->FindVariable(c.parameter)->GetText(), c.existing);
        IEffect* first = Make(c.type, 30.0, 2);
        IEffect* second = Make(c.type, 30.0, 3);
        ASSERT_TRUE(first && second);
        ASSERT_GT(typed->m_End, 2.0);

        for (double t = 0.0; t < 29.5; t += 0.5)
            lumo.m_Document.RunDemo(t);
        EXPECT_TRUE(typed->m_Running || typed->m_End < 29.5);
        EXPECT_EQ(errors.Lines(), std::vector<std::string>{})
            << "the typed file played; the defaults did not yet";
        for (double t = 30.0; t < 38.0; t += 0.5)
            lumo.m_Document.RunDemo(t);
        lumo.m_Document.RunDemo(0.0); // played again from the start
        for (double t = 30.0; t < 38.0; t += 0.5)
            lumo.m_Document.RunDemo(t);
        ASSERT_EQ(errors.Lines().size(), 1u) << "once for two effects played twice";
        EXPECT_EQ(errors.Lines()[0].rfind(std::string(c.fallback) + ": ", 0), 0u)
            << errors.Lines()[0];
    }
}
