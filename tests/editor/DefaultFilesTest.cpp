// The files a new effect names by default ("mp3.mp3", "fenna.qsx") may not
// exist in the demo's folder: a missing one is reported only when an effect
// that names it plays, once per file however many effects name it, and not
// at all for an effect whose file was typed in the parameter box before it
// played. Music that cannot be opened is named in the editor's title too.

#include "lumo/editor/transport/Transport.h"
#include "orka/audio/AudioOutput.h"
#include "orka/media/MediaWriter.h"
#include "tests/editor/EditorTestSupport.h"
#include "tests/support/TempDir.h"
#include "tests/support/WorkingDirectory.h"

#include <filesystem>
#include <fstream>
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

TEST_F(DefaultFiles, MusicThatCannotBeOpenedIsNamedInTheTitleUntilAFileOpens)
{
    Orka::Shell::SRunOptions options;
    options.editor = true;
    lumo.SetRunOptions(options);
    std::ofstream("bad.wav", std::ios::binary) << std::string(4096, '\x01');
    PyreTest::CLoadErrorCapture errors;
    IEffect* music = Make("Lumo::CEffectBass", 2.0, 1);
    ASSERT_NE(music, nullptr);
    double now = 0.0;
    // A seek to 0, and the box played from its start as the frames run.
    const auto play = [&]
    {
        ASSERT_LT(music->m_End, 14.0);
        EndEffectsForSeek(Main(), 13.0, 0.0);
        for (double t = 0.0; t < 14.0; t += 0.25, now += 0.25)
        {
            lumo.m_Document.RunDemo(t);
            lumo.OnFrameUpdate(now);
        }
    };
    // Standard error's line i, without its line end.
    const auto line = [&](std::size_t i)
    {
        const std::string& text = errors.Lines()[i];
        return text.substr(0, text.find('\n'));
    };
    const auto notice = [](const std::string& title)
    {
        const std::size_t dash = title.find(" - ");
        return dash == std::string::npos ? std::string() : title.substr(dash + 3);
    };

    TypeParameter(music, "FileName", "gone.wav");
    play();
    std::string title = lumo.GetWindowTitle();
    ASSERT_EQ(errors.Lines().size(), 2u) << "the file given and the missing default";
    EXPECT_EQ(notice(title), line(0)) << "the file given, with its reason";
    EXPECT_EQ(notice(title).rfind("gone.wav: ", 0), 0u) << title;

    // With the default there, it plays instead, and the title says so.
    fs::copy_file("b.wav", "mp3.mp3");
    TypeParameter(music, "FileName", "bad.wav");
    play();
    title = lumo.GetWindowTitle();
    ASSERT_EQ(errors.Lines().size(), 3u);
    EXPECT_EQ(notice(title), line(2) + " (playing mp3.mp3 instead)");
    EXPECT_EQ(notice(title).rfind("bad.wav: ", 0), 0u) << title;
    play();
    title = lumo.GetWindowTitle();
    EXPECT_EQ(errors.Lines().size(), 3u) << "standard error has it once";
    EXPECT_EQ(notice(title).rfind("bad.wav: ", 0), 0u) << "the title as long as it lasts";

    TypeParameter(music, "FileName", "b.wav");
    play();
    EXPECT_EQ(notice(lumo.GetWindowTitle()), "");
}
