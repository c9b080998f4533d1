// The music follows the editor's transport: it holds while the clock is
// paused and a seek puts it where the music effect's local time says; before
// the music effect starts there is none.

#include "lumo/editor/MusicFollow.h"

#include "lumo/document/Group.h"
#include "lumo/effects/EffectBass.h"
#include "orka/audio/AudioOutput.h"
#include "orka/media/MediaWriter.h"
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

TEST(MusicFollowTest, PauseHoldsTheMusicAndSeeksPutItAtTheEffectsLocalTime)
{
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    Orka::Audio::SetOutputMode(Orka::Audio::EOutputMode::Device);
    PyreTest::CDebugCapture debug;
    PyreTest::CTempDir dir("pyre-follow");
    const std::string file = (dir / "music.wav").string();
    const std::vector<std::int16_t> silence(10 * 44100 * 2, 0);
    std::string error;
    ASSERT_TRUE(Orka::Media::WriteAudioFile(file, silence.data(), silence.size() / 2, error))
        << error;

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
    Orka::Audio::ShutdownOutput();
    Orka::Audio::SetOutputMode(Orka::Audio::EOutputMode::Auto);
    ::unsetenv("SDL_AUDIODRIVER");
}

} // namespace
