// The music effect: its parameters, the one seek per process that ties the
// music to the demo's timeline, the file it opens when it starts (with the
// default file as fallback), and a run without an audio device.

#include "lumo/document/Document.h"
#include "lumo/document/Group.h"
#include "lumo/effects/EffectBass.h"
#include "lumo/effects/EffectDrawGroup.h"
#include "orka/audio/AudioOutput.h"
#include "orka/media/MediaWriter.h"
#include "orka/patterns/Builder.h"
#include "tests/support/Capture.h"
#include "tests/support/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace Lumo;
using Orka::Audio::CMusicStream;

namespace
{

using Starts = std::vector<std::pair<std::string, double>>;

// Builders of the two types the tests create by name (the first builder of a
// name wins, so the program's own table elsewhere in the binary is no trouble).
const Orka::Patterns::CBuilder<IEffect, CEffectBass> g_BassBuilder;
const Orka::Patterns::CBuilder<IEffect, CEffectDrawGroup> g_DrawGroupBuilder;

// Runs in a directory of its own holding a.wav, b.wav and the default
// "mp3.mp3", with the audio output silent and the music starts recorded.
class MusicEffect : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Previous = std::filesystem::current_path();
        std::filesystem::current_path(m_Dir.Path());
        const std::vector<std::int16_t> second(2 * 44100, 1000);
        std::string error;
        for (const char* name : {"a.wav", "b.wav", "mp3.mp3"})
            ASSERT_TRUE(Orka::Media::WriteAudioFile(name, second.data(), 44100, error)) << error;
        Orka::Audio::SetOutputMode(Orka::Audio::EOutputMode::Silent);
        CEffectBass::ClearPositioned();
        m_PreviousListener = Orka::Audio::SetMusicStartListener(
            [this](const std::string& file, double at) { m_Starts.emplace_back(file, at); });
    }
    void TearDown() override
    {
        m_Doc.reset();
        Orka::Audio::SetMusicStartListener(std::move(m_PreviousListener));
        Orka::Audio::ShutdownOutput();
        Orka::Audio::SetOutputMode(Orka::Audio::EOutputMode::Auto);
        std::filesystem::current_path(m_Previous);
    }

    CEffectBass* Music(const std::string& name, const std::string& group, double start, double end,
                       const std::string& file)
    {
        auto* effect = dynamic_cast<CEffectBass*>(
            m_Doc->CreateEffect("Lumo::CEffectBass", name, group, start, end, 0));
        if (effect)
            effect->SetValue("FileName", file); // after OnCreate, as the editor does
        return effect;
    }

    PyreTest::CTempDir m_Dir{"pyre-bass"};
    std::filesystem::path m_Previous;
    PyreTest::CDebugCapture m_Debug;
    PyreTest::CLoadErrorCapture m_LoadErrors;
    std::unique_ptr<CDocument> m_Doc = std::make_unique<CDocument>();
    Starts m_Starts;
    Orka::Audio::MusicStartListener m_PreviousListener;
};

} // namespace

TEST(MusicEffectParameters, NineParametersInTheirOrder)
{
    PyreTest::CDebugCapture debug;
    CEffectBass effect;
    EXPECT_EQ(effect.m_TypeName, "Lumo::CEffectBass");
    const auto& strings = effect.GetVariables<std::string>();
    ASSERT_EQ(strings.size(), 1u);
    EXPECT_EQ(strings[0].m_Name, "FileName");
    EXPECT_EQ(effect.GetValue<std::string>("FileName"), "mp3.mp3");
    const auto& floats = effect.GetVariables<float>();
    const std::vector<std::string> names = {"v1", "v2", "v3", "v4", "c1", "c2", "c3", "c4"};
    ASSERT_EQ(floats.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i)
    {
        EXPECT_EQ(floats[i].m_Name, names[i]);
        EXPECT_EQ(effect.GetValue<float>(names[i]), 0.0f);
    }
}

// The first frame any music effect runs seeks its stream to its local time;
// a second music effect and a looping group do not seek again, and ending an
// effect leaves its music playing.
TEST_F(MusicEffect, OneSeekPerProcess)
{
    m_Doc->CreateGroup("piece")->m_Length = 4.0;
    CEffectBass* looped = Music("looped", "piece", 0.0, 4.0, "b.wav");
    IEffect* play = m_Doc->CreateEffect("Lumo::CEffectDrawGroup", "play", "main", 0.0, 100.0, 0);
    play->SetValue<std::string>("group_id", "piece");
    CEffectBass* later = Music("later", "main", 2.0, 50.0, "a.wav");
    ASSERT_TRUE(looped && later);
    EXPECT_FALSE(CEffectBass::IsPositioned());

    m_Doc->RunDemo(1.0);  // the looped one starts and seeks to 1.0
    m_Doc->RunDemo(2.5);  // the later one starts, no seek
    m_Doc->RunDemo(5.25); // the group starts over at 1.25, no seek
    m_Doc->RunDemo(9.0);
    const Starts expected = {{"b.wav", 0.0}, {"b.wav", 1.0}, {"a.wav", 0.0}};
    EXPECT_EQ(m_Starts, expected);
    EXPECT_TRUE(CEffectBass::IsPositioned());
    EXPECT_GE(looped->GetStream().GetPositionSeconds(), 1.0);
    EXPECT_LT(later->GetStream().GetPositionSeconds(), 0.5);

    later->Update(9.0, true);
    EXPECT_FALSE(later->m_Running);
    EXPECT_TRUE(later->GetStream().IsPlaying());
}

TEST_F(MusicEffect, AnEffectStartingAtZeroSeeksToTheStart)
{
    CEffectBass* music = Music("music", "main", 0.0, 60.0, "mp3.mp3");
    m_Doc->RunDemo(0.0);
    const Starts expected = {{"mp3.mp3", 0.0}, {"mp3.mp3", 0.0}};
    EXPECT_EQ(m_Starts, expected);
    EXPECT_TRUE(music->GetStream().IsPlaying());
}

// "FileName" as set after creation is the file that plays; a file that
// cannot be opened is reported once and the default file plays instead.
TEST_F(MusicEffect, PlaysItsFileNameOrFallsBackToTheDefault)
{
    std::ofstream("empty.mp3").close();
    std::ofstream("list.m3u") << "#EXTM3U\n#EXTINF:123,Song\nsong.mp3\n";
    struct SCase
    {
        const char* fileName;
        bool defaultExists;
        const char* plays; // "" for nothing
        std::vector<std::string> errors;
    };
    const SCase cases[] = {
        {"b.wav", true, "b.wav", {}},
        {"missing.ogg", true, "mp3.mp3", {"missing.ogg: file doesn't exist\n"}},
        {"empty.mp3", true, "mp3.mp3", {"empty.mp3: empty file\n"}},
        {"list.m3u",
         true,
         "mp3.mp3",
         {"list.m3u: a text file, not audio or video (a playlist: name one of the files it "
          "lists)\n"}},
        {"http://127.0.0.1:9/a.mp3",
         true,
         "mp3.mp3",
         {"http://127.0.0.1:9/a.mp3: file doesn't exist\n"}},
        {"missing.ogg",
         false,
         "",
         {"missing.ogg: file doesn't exist\n", "mp3.mp3: file doesn't exist\n"}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.fileName);
        if (!c.defaultExists)
            std::filesystem::rename("mp3.mp3", "kept.mp3");
        PyreTest::CLoadErrorCapture errors;
        CEffectBass::ClearPositioned();
        m_Starts.clear();
        CEffectBass* music = Music("music", "main", 0.0, 60.0, c.fileName);
        m_Doc->RunDemo(0.5);
        EXPECT_EQ(music->GetStream().FileName(), c.plays);
        EXPECT_EQ(music->GetStream().IsPlaying(), *c.plays != '\0');
        EXPECT_EQ(errors.Lines(), c.errors);
        m_Doc.reset(new CDocument);
        if (!c.defaultExists)
            std::filesystem::rename("kept.mp3", "mp3.mp3");
    }
}

// Without a sound device the effect says the Part's line and the music still
// keeps its position (a recording can mix it).
TEST_F(MusicEffect, NoSoundDeviceMeansSilentMusicWithItsPosition)
{
    Orka::Audio::SetOutputMode(Orka::Audio::EOutputMode::Device);
    ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    CEffectBass* music = Music("music", "main", 1.0, 60.0, "a.wav");
    // The sound system is not probed before music plays.
    EXPECT_EQ(m_Debug.Text().find("Audio: "), std::string::npos);
    m_Doc->RunDemo(1.5);
    ::unsetenv("SDL_AUDIODRIVER");
    EXPECT_NE(m_Debug.Text().find("Audio: no audio output ("), std::string::npos);
    EXPECT_NE(m_Debug.Text().find("Can't initialize device\n"), std::string::npos);
    EXPECT_FALSE(music->GetStream().IsAudible());
    EXPECT_GE(music->GetStream().GetPositionSeconds(), 0.5);
    const Starts expected = {{"a.wav", 0.0}, {"a.wav", 0.5}};
    EXPECT_EQ(m_Starts, expected);
}
