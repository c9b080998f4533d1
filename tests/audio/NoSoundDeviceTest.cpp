// Without a sound device the audio output says so in one line on standard
// error, and the sound system's own complaints (ALSA prints a line for every
// step of a failed device lookup) stay off it.

#include "orka/audio/AudioOutput.h"
#include "tests/support/Capture.h"
#include "tests/support/TempDir.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <unistd.h>

namespace
{

// Standard error, at the descriptor level (C libraries write there too),
// into a file for one scope.
class CStandardErrorCapture
{
public:
    explicit CStandardErrorCapture(std::string file) : m_File(std::move(file))
    {
        std::fflush(stderr);
        m_Saved = ::dup(2);
        const int fd = ::open(m_File.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, 2);
        ::close(fd);
    }
    ~CStandardErrorCapture() { Restore(); }
    CStandardErrorCapture(const CStandardErrorCapture&) = delete;
    CStandardErrorCapture& operator=(const CStandardErrorCapture&) = delete;

    std::string Text()
    {
        Restore();
        std::ifstream in(m_File);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

private:
    void Restore()
    {
        if (m_Saved < 0)
            return;
        std::fflush(stderr);
        ::dup2(m_Saved, 2);
        ::close(m_Saved);
        m_Saved = -1;
    }
    std::string m_File;
    int m_Saved = -1;
};

} // namespace

TEST(NoSoundDevice, OneLineSaysTheDemoPlaysSilently)
{
    // ALSA asked for a device that exists on no machine.
    ::setenv("SDL_AUDIODRIVER", "alsa", 1);
    ::setenv("AUDIODEV", "pyre-test-no-such-device", 1);
    const Orka::Audio::EOutputMode previous =
        Orka::Audio::SetOutputMode(Orka::Audio::EOutputMode::Device);
    PyreTest::CDebugCapture debug;
    PyreTest::CTempDir dir("pyre-no-sound");
    bool opened = true;
    std::string text;
    {
        CStandardErrorCapture errors((dir / "stderr.txt").string());
        opened = Orka::Audio::InitialiseOutput();
        text = errors.Text();
    }
    Orka::Audio::ShutdownOutput();
    Orka::Audio::SetOutputMode(previous);
    ::unsetenv("AUDIODEV");
    ::unsetenv("SDL_AUDIODRIVER");

    EXPECT_FALSE(opened);
    EXPECT_EQ(text.find("ALSA lib"), std::string::npos) << text;
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.find('\n'), text.size() - 1) << text; // one line
    EXPECT_EQ(text.rfind("pyre: no sound device (", 0), 0u) << text;
    EXPECT_NE(text.find("the demo plays silently"), std::string::npos) << text;
}
