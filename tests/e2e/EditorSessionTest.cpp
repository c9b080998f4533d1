// A whole authoring session in the real program, driven with real X events
// under Xvfb: pick an effect type, click the timeline to create an effect,
// drag it, bind a parameter through the parameter box to a curve made of
// three points, pause, seek on the ruler, save; then the saved file is read
// back and compared with what was built, the editor is started again on it,
// and the player renders it.
//
// The test starts its own Xvfb on a display number Xvfb picks itself
// (-displayfd), so parallel runs never share one; skipped without Xvfb or
// xdotool.

#include "lumo/document/Curve.h"
#include "lumo/document/Document.h"
#include "lumo/document/Group.h"
#include "lumo/editor/ParameterEditor.h"
#include "lumo/effects/EffectClearScreen.h"
#include "orka/gui/Controls.h"
#include "orka/patterns/Builder.h"
#include "orka/patterns/VariableDescription.h"
#include "program/Builders.h"
#include "tests/shell/AppTestSupport.h"
#include "tests/support/Capture.h"
#include "tests/support/TempDir.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{

constexpr int kWidth = 640;
constexpr int kHeight = 480;

void Sleep(int milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// Runs xdotool with these arguments (our own text only); its output.
std::string XDo(const std::string& arguments)
{
    std::string output;
    FILE* pipe = ::popen(("timeout 10 xdotool " + arguments + " 2>/dev/null").c_str(), "r");
    if (pipe == nullptr)
        return output;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
        output += buffer;
    ::pclose(pipe);
    return output;
}

// A child process started directly; killed if still running at the end.
class CProcess
{
public:
    CProcess() = default;
    CProcess(const CProcess&) = delete;
    CProcess& operator=(const CProcess&) = delete;
    ~CProcess()
    {
        if (m_Pid > 0)
        {
            ::kill(m_Pid, SIGKILL);
            ::waitpid(m_Pid, nullptr, 0);
        }
    }

    // The program is looked up on PATH; keepFd stays open in the child.
    bool Start(const std::vector<std::string>& arguments, const std::vector<std::string>& env,
               int keepFd = -1)
    {
        std::vector<char*> argv, envp;
        for (const std::string& a : arguments)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        for (const std::string& e : env)
            envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        (void)keepFd; // inherited: it is not close-on-exec
        return ::posix_spawnp(&m_Pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) == 0;
    }
    // The exit code once ended (false while running); -1 when killed.
    bool Poll(int& code)
    {
        int status = 0;
        if (m_Pid <= 0 || ::waitpid(m_Pid, &status, WNOHANG) != m_Pid)
            return false;
        m_Pid = -1;
        code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return true;
    }
    // Waits up to `seconds` for the end; the exit code, or -1 (then killed).
    int Wait(int seconds)
    {
        int code = -1;
        for (int i = 0; i < seconds * 20; ++i)
        {
            if (Poll(code))
                return code;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return -1;
    }

private:
    pid_t m_Pid = -1;
};

// This process's environment with the X11 video driver (never a silent
// fallback to the offscreen one), without XAUTHORITY, and music through
// SDL's dummy audio driver.
std::vector<std::string> ChildEnvironment()
{
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e)
    {
        const std::string entry = *e;
        if (entry.rfind("SDL_VIDEODRIVER=", 0) != 0 && entry.rfind("XAUTHORITY=", 0) != 0 &&
            entry.rfind("SDL_AUDIODRIVER=", 0) != 0)
            env.push_back(entry);
    }
    env.push_back("SDL_AUDIODRIVER=dummy");
    env.push_back("SDL_VIDEODRIVER=x11");
    return env;
}

// An Xvfb of our own; DISPLAY points at it while it lives.
class CXServer
{
public:
    bool Start(std::string& error)
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return false;
        const bool started = m_Process.Start({"Xvfb", "-displayfd", std::to_string(fds[1]),
                                              "-screen", "0", "1024x768x24", "-nolisten", "tcp"},
                                             ChildEnvironment(), fds[1]);
        ::close(fds[1]);
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        while (started && ::poll(&p, 1, 20000) > 0)
        {
            char c = 0;
            if (::read(fds[0], &c, 1) != 1 || c == '\n')
                break;
            number += c;
        }
        ::close(fds[0]);
        if (number.empty())
        {
            error = "Xvfb did not start";
            return false;
        }
        ::setenv("DISPLAY", (":" + number).c_str(), 1);
        ::unsetenv("XAUTHORITY");
        return true;
    }

private:
    CProcess m_Process;
};

class CEditorSession
{
public:
    bool Start(const std::filesystem::path& directory, std::string& error)
    {
        if (!m_Process.Start({PYRE_BINARY, "--editor", "--windowed", "-C", directory.string()},
                             ChildEnvironment()))
        {
            error = "cannot start " PYRE_BINARY;
            return false;
        }
        for (int i = 0; i < 100 && m_Window.empty(); ++i)
        {
            Sleep(200);
            std::string found = XDo("search --onlyvisible --name \"Pyre 2005 Window\"");
            m_Window = found.substr(0, found.find('\n'));
        }
        if (m_Window.empty())
        {
            error = "the editor's window did not appear";
            return false;
        }
        XDo("windowfocus " + m_Window);
        // The pointer enters the window before the first press.
        Move(0.5f, 0.3f);
        Move(0.55f, 0.35f);
        Sleep(300);
        return true;
    }

    // The pointer to a place given in fractions of the window.
    void Move(float x, float y)
    {
        XDo(fmt::format("mousemove --window {} {} {}", m_Window, static_cast<int>(x * kWidth),
                        static_cast<int>(y * kHeight)));
        Sleep(60);
    }
    void Click(float x, float y, int button = 1)
    {
        Move(x, y);
        XDo(fmt::format("mousedown {}", button));
        Sleep(80);
        XDo(fmt::format("mouseup {}", button));
        Sleep(120);
    }
    void Drag(float x0, float y0, float x1, float y1)
    {
        Move(x0, y0);
        XDo("mousedown 1");
        Sleep(100);
        for (int step = 1; step <= 4; ++step)
            Move(x0 + (x1 - x0) * static_cast<float>(step) / 4,
                 y0 + (y1 - y0) * static_cast<float>(step) / 4);
        XDo("mouseup 1");
        Sleep(120);
    }
    void Key(const std::string& key)
    {
        XDo("key " + key);
        Sleep(80);
    }
    void Type(const std::string& text)
    {
        XDo("type --delay 60 '" + text + "'");
        Sleep(120);
    }
    // Waits for the program to end by itself; its exit code, or -1.
    int WaitForExit(int seconds) { return m_Process.Wait(seconds); }

private:
    CProcess m_Process;
    std::string m_Window;
};

// The row of a name in a list filled from a builder family.
template <typename T> int RowOf(const std::string& name)
{
    const auto names = Orka::Patterns::IBuilder<T>::GetRegisteredNames();
    return static_cast<int>(std::find(names.begin(), names.end(), name) - names.begin());
}

// The centre of row `row` of a list whose top is `top`.
float RowY(float top, int row)
{
    return top + 0.024f + 0.016f * static_cast<float>(row);
}

// The parameter list's row for a parameter of a clear-screen effect.
int ParameterRow(const std::string& name)
{
    Lumo::CEffectClearScreen effect;
    Orka::Gui::Controls::CList list({0.0f, 0.3f, 0.5f, 0.93f});
    Lumo::FillParameterList(list, &effect);
    const auto& rows = list.GetItems();
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].text.rfind(name + " = ", 0) == 0)
            return static_cast<int>(i);
    return -1;
}

// Track panel of the bottom strip: x of a time in a 60-second group, y of a track.
float XOfTime(double seconds)
{
    return static_cast<float>(0.315 + seconds / 60.0 * 0.67);
}
float TrackY(int track)
{
    return 0.765f + (0.93f - 0.765f) / 8 * (static_cast<float>(track) + 0.5f);
}

bool ToolsPresent()
{
    return std::system("command -v xdotool >/dev/null && command -v Xvfb >/dev/null") == 0;
}

TEST(EditorSession, ADemoMadeByMouseAndKeyboardIsSavedLoadedAndPlayed)
{
    if (!ToolsPresent())
        GTEST_SKIP() << "needs Xvfb and xdotool";
    const PyreApp::CStartupBuilders builders = PyreApp::RegisterBuilders();
    PyreTest::CTempDir dir("pyre-session");
    std::string error;
    CXServer display;
    ASSERT_TRUE(display.Start(error)) << error;
    {
        CEditorSession editor;
        ASSERT_TRUE(editor.Start(dir.Path(), error)) << error;

        // Effects page: pick the clear-screen type, click track 1 at 1 s.
        const int type = RowOf<Lumo::IEffect>("Lumo::CEffectClearScreen");
        editor.Click(0.15f, RowY(0.05f, type));
        editor.Click(XOfTime(1.0), TrackY(1));
        // Drag its body 3 s later and down to track 2 (the box's top decides
        // the track: a little more than one row down).
        const float grab = XOfTime(1.0) + 0.05f;
        editor.Drag(grab, TrackY(1), grab + XOfTime(3.0) - XOfTime(0.0), TrackY(2) + 0.005f);

        // A curve of three points in the curve editor.
        editor.Click(0.65f, 0.7125f); // "Curves/Timeline"
        editor.Click(0.34f, 0.956f);  // "New Curve": "MyCurve"
        editor.Click(0.37f, RowY(0.7316667f, 0));
        for (const auto& [x, y] : {std::pair{0.5f, 0.9f}, {0.7f, 0.75f}, {0.9f, 0.85f}})
            editor.Click(x, y);
        editor.Click(0.65f, 0.7125f); // back to the timeline

        // Right-click the box, pick "G" and bind it to the curve by typing.
        const float boxX = XOfTime(4.0) + 0.02f;
        editor.Click(boxX, TrackY(2), 3);
        editor.Click(0.15f, RowY(0.5f, ParameterRow("G")));
        editor.Click(0.15f, 0.945f);
        for (int i = 0; i < 4; ++i)
            editor.Key("BackSpace");
        editor.Type(".MyCurve.x");

        // Pause, seek on the ruler to 5 s, then save with the File panel.
        editor.Click(0.4875f, 0.7125f); // "Pause"
        editor.Click(XOfTime(5.0), 0.745f);
        editor.Click(0.05f, 0.0125f);    // "File"
        editor.Click(0.06f, 0.1366667f); // "Save Demo" to "demo.dem"
        Sleep(300);
        editor.Click(0.05f, 0.0125f);    // "File"
        editor.Click(0.06f, 0.2266667f); // "Exit"
        EXPECT_EQ(editor.WaitForExit(10), 0);
    }

    // The document read back is what was built.
    const std::filesystem::path saved = dir / "demo.dem";
    ASSERT_TRUE(std::filesystem::exists(saved));
    {
        PyreTest::CDebugCapture quiet;
        PyreTest::CMessageCapture messages;
        Lumo::CDocument document;
        ASSERT_EQ(document.LoadDemo(saved), Lumo::ELoadResult::Complete);
        Lumo::CGroup* main = document.FindGroup("main");
        ASSERT_NE(main, nullptr);
        ASSERT_EQ(main->m_Effects.size(), 1u);
        Lumo::IEffect& effect = *main->m_Effects[0];
        EXPECT_EQ(effect.GetTypeName(), "Lumo::CEffectClearScreen");
        EXPECT_NEAR(effect.m_Start, 4.0, 0.3);
        EXPECT_NEAR(effect.m_End - effect.m_Start, 0.1 / 0.67 * 60.0, 0.3);
        EXPECT_EQ(effect.m_Layer, 2);
        const Orka::Patterns::IVariableDescription* g = effect.FindVariable("G");
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->GetText(), ".MyCurve.x(0)");
        Lumo::CCurve* curve = document.FindCurve("MyCurve");
        ASSERT_NE(curve, nullptr);
        ASSERT_EQ(curve->m_Keys.size(), 3u);
        EXPECT_NEAR(curve->m_Keys[1].x, (0.7 - 0.443) / 0.552, 0.01);
        EXPECT_NEAR(curve->m_Keys[1].y, (0.75 - 0.7317) / 0.2617, 0.02);
    }

    // The editor started again shows the saved effect's box on track 2.
    {
        const std::filesystem::path frames = dir / "editor-frames";
        CProcess again;
        ASSERT_TRUE(again.Start({PYRE_BINARY, "--editor", "--windowed", "--fps", "30", "--frames",
                                 "3", "--png", frames.string(), "-C", dir.Path().string()},
                                ChildEnvironment()));
        ASSERT_EQ(again.Wait(60), 0);
        PyreTest::TPngImage image;
        ASSERT_TRUE(PyreTest::ReadPng(frames / "frame-00002.png", image, 3));
        auto pixel = [&](float x, float y)
        {
            const std::size_t at = (static_cast<std::size_t>(y * image.height) * image.width +
                                    static_cast<std::size_t>(x * image.width)) *
                                   3;
            return std::tuple{image.pixels[at], image.pixels[at + 1], image.pixels[at + 2]};
        };
        const auto [r, g, b] = pixel(XOfTime(6.0), TrackY(2));
        EXPECT_TRUE(r > 240 && g > 240 && b > 240) << int(r) << "," << int(g) << "," << int(b);
        const auto [er, eg, eb] = pixel(XOfTime(30.0), TrackY(2)); // an empty track
        EXPECT_FALSE(er > 240 && eg > 240 && eb > 240);
    }

    // The player renders it: grey before the effect, its colour inside it.
    {
        const std::filesystem::path frames = dir / "player-frames";
        CProcess player;
        ASSERT_TRUE(
            player.Start({PYRE_BINARY, "--headless", "--fps", "1", "--frames", "6", "--size",
                          "64x48", "--png", frames.string(), "-C", dir.Path().string()},
                         ChildEnvironment()));
        ASSERT_EQ(player.Wait(60), 0);
        PyreTest::TPngImage before, inside;
        ASSERT_TRUE(PyreTest::ReadPng(frames / "frame-00000.png", before, 3));
        ASSERT_TRUE(PyreTest::ReadPng(frames / "frame-00005.png", inside, 3));
        const std::size_t centre = (24 * 64 + 32) * 3;
        EXPECT_EQ(before.pixels[centre], 150);
        EXPECT_EQ(before.pixels[centre + 1], 150);
        EXPECT_NE(
            std::tuple(inside.pixels[centre], inside.pixels[centre + 1], inside.pixels[centre + 2]),
            std::tuple(std::uint8_t{150}, std::uint8_t{150}, std::uint8_t{150}));
    }
}

} // namespace
