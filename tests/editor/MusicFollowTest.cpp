// The music follows the editor's transport: it holds while the clock is
// paused and a seek puts it where the music effect's local time says; before
// the music effect starts there is none. Music effects in groups that
// group-drawing effects play, nested and looped, follow it alike, each on
// its own clock from where playback first starts it.

#include "lumo/editor/transport/MusicFollow.h"

#include "lumo/document/Document.h"
#include "lumo/document/Group.h"
#include "lumo/effects/EffectBass.h"
#include "orka/audio/AudioOutput.h"
#include "orka/media/MediaWriter.h"
#include "program/Builders.h"
#include "tests/support/Capture.h"
#include "tests/support/TempDir.h"

#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <vector>

namespace
{

using namespace std::chrono_literals;

// Music through SDL's "dummy" audio device (its position moves as the
// device takes samples) and a silent 10 s file, for one test.
class CMusicFixture
{
public:
    CMusicFixture()
    {
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        Orka::Audio::SetOutputMode(Orka::Audio::EOutputMode::Device);
        const std::vector<std::int16_t> silence(10 * 44100 * 2, 0);
        std::string error;
        written = Orka::Media::WriteAudioFile(file, silence.data(), silence.size() / 2, error);
    }
    ~CMusicFixture()
    {
        Orka::Audio::ShutdownOutput();
        Orka::Audio::SetOutputMode(Orka::Audio::EOutputMode::Auto);
        ::unsetenv("SDL_AUDIODRIVER");
    }
    CMusicFixture(const CMusicFixture&) = delete;
    CMusicFixture& operator=(const CMusicFixture&) = delete;

    PyreTest::CDebugCapture debug;
    PyreTest::CTempDir dir{"pyre-follow"};
    const std::string file = (dir / "music.wav").string();
    bool written = false;
};

TEST(MusicFollowTest, PauseHoldsTheMusicAndSeeksPutItAtTheEffectsLocalTime)
{
    CMusicFixture fixture;
    ASSERT_TRUE(fixture.written);
    const std::string& file = fixture.file;

    Lumo::CGroup main("main");
    std::unique_ptr<Lumo::IEffect, Lumo::SEffectDeleter> effect(new Lumo::CEffectBass);
    auto& bass = static_cast<Lumo::CEffectBass&>(*effect);
    bass.SetValue("FileName", file);
    bass.m_Start = 2.0;
    bass.m_End = 4.0;
    bass.OnCreate();
    main.AddEffect(&bass);
    Lumo::CEffectBass::ClearPositioned();
    main.Run(3.0); // starts playing at 1 s into the music
    Orka::Audio::CMusicStream& stream = bass.GetStream();
    ASSERT_TRUE(stream.IsOpen());
    EXPECT_TRUE(stream.IsPlaying());

    Lumo::FollowMusicPause(main, true, 3.0);
    EXPECT_FALSE(stream.IsPlaying());
    const double held = stream.GetPositionSeconds();
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(stream.GetPositionSeconds(), held);

    // Paused seek past the effect's window: the music runs on past it.
    Lumo::FollowMusicSeek(main, 6.5, true);
    EXPECT_NEAR(stream.GetPositionSeconds(), 4.5, 1e-3);
    EXPECT_FALSE(stream.IsPlaying());
    Lumo::FollowMusicPause(main, false, 6.5);
    EXPECT_TRUE(stream.IsPlaying());
    EXPECT_GE(stream.GetPositionSeconds(), 4.5 - 1e-3);

    // Before the music effect starts there is no music.
    Lumo::FollowMusicSeek(main, 1.0, false);
    EXPECT_FALSE(stream.IsPlaying());
    EXPECT_EQ(stream.GetPositionSeconds(), 0.0);

    effect.reset();
}

// "main" draws the group "inner" (a 3 s loop) from 2 s to 8 s; "inner" holds
// music from 0.5 s and draws "deep" from 1 s to 3 s, which holds music from
// 0 s. Playback first starts the inner music at 2.5 s and the deep music at
// 3 s; from then on each runs on its own clock through the loops.
TEST(MusicFollowTest, MusicInNestedLoopedGroupsPausesAndSeeksAtItsOwnTime)
{
    CMusicFixture fixture;
    ASSERT_TRUE(fixture.written);
    [[maybe_unused]] const PyreApp::CStartupBuilders builders = PyreApp::RegisterBuilders();
    PyreTest::CMessageCapture messages;
    Lumo::CDocument document;
    Lumo::CGroup& main = *document.FindGroup("main");
    Lumo::CGroup* inner = document.CreateGroup("inner");
    Lumo::CGroup* deep = document.CreateGroup("deep");
    ASSERT_TRUE(inner && deep);
    inner->m_Length = 3.0;
    deep->m_Length = 10.0;
    auto add = [&](const char* type, const char* name, const char* group, double start, double end)
    { return document.CreateEffect(type, name, group, start, end, 0); };
    Lumo::IEffect* drawInner = add("Lumo::CEffectDrawGroup", "drawInner", "main", 2.0, 8.0);
    Lumo::IEffect* drawDeep = add("Lumo::CEffectDrawGroup", "drawDeep", "inner", 1.0, 3.0);
    auto* innerMusic =
        dynamic_cast<Lumo::CEffectBass*>(add("Lumo::CEffectBass", "innerMusic", "inner", 0.5, 1.0));
    auto* deepMusic =
        dynamic_cast<Lumo::CEffectBass*>(add("Lumo::CEffectBass", "deepMusic", "deep", 0.0, 5.0));
    ASSERT_TRUE(drawInner && drawDeep && innerMusic && deepMusic);
    drawInner->SetValue<std::string>("group_id", "inner");
    drawDeep->SetValue<std::string>("group_id", "deep");
    innerMusic->SetValue("FileName", fixture.file);
    deepMusic->SetValue("FileName", fixture.file);

    // Playback starts both.
    Lumo::CEffectBass::ClearPositioned();
    document.RunDemo(2.6);
    document.RunDemo(3.1);
    Orka::Audio::CMusicStream& innerStream = innerMusic->GetStream();
    Orka::Audio::CMusicStream& deepStream = deepMusic->GetStream();
    ASSERT_TRUE(innerStream.IsPlaying());
    ASSERT_TRUE(deepStream.IsPlaying());

    Lumo::FollowMusicPause(main, true, 3.1);
    EXPECT_FALSE(innerStream.IsPlaying());
    EXPECT_FALSE(deepStream.IsPlaying());
    const double held = deepStream.GetPositionSeconds();
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(deepStream.GetPositionSeconds(), held);

    struct SStep
    {
        double demoTime;
        bool paused;
        double inner, deep; // stream positions; -1: silent at its beginning
    };
    const SStep steps[] = {
        {6.0, true, 3.5, 3.0},   // both looped since they started: own clocks
        {6.0, false, 3.5, 3.0},  // resumed
        {2.7, false, 0.2, -1.0}, // before the deep music starts
        {1.0, true, -1.0, -1.0}, // before the group is drawn
        {7.5, false, 5.0, 4.5},
    };
    for (const SStep& step : steps)
    {
        SCOPED_TRACE(::testing::Message() << step.demoTime << (step.paused ? " paused" : ""));
        Lumo::FollowMusicSeek(main, step.demoTime, step.paused);
        for (auto [stream, expected] :
             {std::pair{&innerStream, step.inner}, std::pair{&deepStream, step.deep}})
        {
            const bool silent = expected < 0.0;
            EXPECT_EQ(stream->IsPlaying(), !silent && !step.paused);
            const double position = stream->GetPositionSeconds();
            if (silent || step.paused)
            {
                EXPECT_NEAR(position, silent ? 0.0 : expected, 1e-3);
            }
            else
            {
                EXPECT_GE(position, expected - 1e-3);
            }
        }
    }
}

} // namespace
