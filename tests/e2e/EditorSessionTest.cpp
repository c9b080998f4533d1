// A whole authoring session in the real program, driven with real X events
// under Xvfb: pick an effect type, click the timeline to create an effect,
// drag it, bind a parameter through the parameter box to a curve made of
// three points, pause, seek on the ruler, save; then the saved file is read
// back and compared with what was built, the editor is started again on it,
// and the player renders it.
//
// Besides: Alt+Enter twice leaves the controls laid out for the window, and
// the cursor shapes the editor asks for become SDL's system cursors.
//
// Each test starts its own Xvfb on a display number Xvfb picks itself
// (-displayfd), so parallel runs never share one, and starts nothing on it
// before a client could connect; skipped without Xvfb or xdotool.

#include "lumo/document/Curve.h"
#include "lumo/document/Document.h"
#include "lumo/document/Group.h"
#include "lumo/document/TimedCurve.h"
#include "lumo/editor/panels/ParameterEditor.h"
#include "lumo/effects/EffectClearScreen.h"
#include "orka/gui/Controls.h"
#include "orka/gui/ModifierKeys.h"
#include "orka/gui/QuestionDialog.h"
#include "orka/gui/SystemCursors.h"
#include "orka/patterns/Builder.h"
#include "orka/patterns/VariableDescription.h"
#include "program/Builders.h"
#include "tests/e2e/XClient.h"
#include "tests/support/Capture.h"
#include "tests/support/NewDemo.h"
#include "tests/support/OutputReadBack.h"
#include "tests/support/TempDir.h"

#include <SDL2/SDL.h>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fmt/format.h>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <poll.h>
#include <spawn.h>
#include <sstream>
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

// Polls a condition every 100 ms for up to `seconds`; whether it came true.
template <typename Condition> bool WaitFor(Condition condition, int seconds)
{
    for (int i = 0; i < seconds * 10; ++i)
    {
        if (condition())
            return true;
        Sleep(100);
    }
    return condition();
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

    // The program is looked up on PATH; keepFd stays open in the child. With
    // a log, the child's standard output and error go to that file.
    bool Start(const std::vector<std::string>& arguments, const std::vector<std::string>& env,
               int keepFd = -1, const std::filesystem::path& log = {})
    {
        std::vector<char*> argv, envp;
        for (const std::string& a : arguments)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        for (const std::string& e : env)
            envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        (void)keepFd; // inherited: it is not close-on-exec
        posix_spawn_file_actions_t actions;
        ::posix_spawn_file_actions_init(&actions);
        const std::string logPath = log.string();
        if (!logPath.empty())
        {
            ::posix_spawn_file_actions_addopen(&actions, 1, logPath.c_str(),
                                               O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::posix_spawn_file_actions_adddup2(&actions, 1, 2);
        }
        const bool started =
            ::posix_spawnp(&m_Pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0;
        ::posix_spawn_file_actions_destroy(&actions);
        return started;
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
    // Ends it at once (SIGKILL), as a crash or a power cut would.
    void Kill()
    {
        if (m_Pid > 0)
        {
            ::kill(m_Pid, SIGKILL);
            ::waitpid(m_Pid, nullptr, 0);
            m_Pid = -1;
        }
    }
    // Asks the process to stop (SIGTERM).
    void Terminate()
    {
        if (m_Pid > 0)
            ::kill(m_Pid, SIGTERM);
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
//
// The test gives the editor's window the focus itself (there is no window
// manager). SDL drops a press it handles within 10 ms of handling the
// focus, as the click that focused the window; a loaded machine reads both
// in one batch, and the first click was lost. Clicks count here.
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
    env.push_back("SDL_MOUSE_FOCUS_CLICKTHROUGH=1");
    return env;
}

// What a log file holds (for failure messages).
std::string ReadLog(const std::filesystem::path& path)
{
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), {}};
}

// An Xvfb of our own; DISPLAY points at it while it lives.
//
// An X server whose last client leaves resets itself and refuses clients
// until it is done; on a loaded machine that takes long enough for a client
// coming a moment later to fail ("x11 not available"). The test's own
// clients (the readiness probe, xdotool) come and go, so its server does not
// reset, and nothing starts on it before a client really connected.
class CXServer
{
public:
    enum class EReset
    {
        Never,
        // As a server started bare: it resets when its last client leaves,
        // and is not probed (the probe's leaving would reset it). Its output
        // tells every client's coming and going.
        WhenTheLastClientLeaves,
    };

    bool Start(std::string& error, EReset reset = EReset::Never)
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return false;
        std::vector<std::string> arguments{"Xvfb",      "-displayfd", std::to_string(fds[1]),
                                           "-screen",   "0",          "1024x768x24",
                                           "-nolisten", "tcp"};
        if (reset == EReset::Never)
            arguments.push_back("-noreset");
        else
            arguments.insert(arguments.end(), {"-audit", "4"});
        const bool started =
            m_Process.Start(arguments, ChildEnvironment(), fds[1], m_Log.Path() / "xvfb.log");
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
        m_Display = ":" + number;
        ::setenv("DISPLAY", m_Display.c_str(), 1);
        ::unsetenv("XAUTHORITY");
        if (reset == EReset::WhenTheLastClientLeaves)
            return true; // the number comes once the server takes clients
        // A loaded machine may still be slow to take the first client.
        for (int attempt = 0; attempt < 200; ++attempt)
        {
            if (PyreTest::CanConnectToDisplay())
                return true;
            int code = 0;
            if (m_Process.Poll(code))
                break;
            Sleep(100);
        }
        error = "the X server on :" + number + " accepts no connection; " + Describe();
        return false;
    }

    // What the server wrote so far.
    std::string Output() const { return ReadLog(m_Log.Path() / "xvfb.log"); }

    // How the server is now, for failure messages.
    std::string Describe()
    {
        int code = 0;
        const bool ended = m_Process.Poll(code);
        return fmt::format("Xvfb on {} {}, a client {} connect now; its output: {}", m_Display,
                           ended ? "has ended" : "runs",
                           PyreTest::CanConnectToDisplay() ? "can" : "cannot",
                           ReadLog(m_Log.Path() / "xvfb.log"));
    }

private:
    PyreTest::CTempDir m_Log{"pyre-xvfb"};
    std::string m_Display;
    CProcess m_Process;
};

class CEditorSession
{
public:
    // Starts the editor with these options besides --editor --windowed and
    // waits for its window; its output goes to editor.log in the directory.
    bool Start(const std::filesystem::path& directory, std::string& error,
               const std::vector<std::string>& options = {})
    {
        std::vector<std::string> arguments{PYRE_BINARY, "--editor", "--windowed"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        arguments.insert(arguments.end(), {"-C", directory.string()});
        m_Log = directory / "editor.log";
        if (!m_Process.Start(arguments, ChildEnvironment(), -1, m_Log))
        {
            error = "cannot start " PYRE_BINARY;
            return false;
        }
        for (int i = 0; i < 100 && m_Window.empty(); ++i)
        {
            Sleep(200);
            int code = 0;
            if (m_Process.Poll(code))
            {
                error = fmt::format("the editor ended with {} before its window appeared: {}", code,
                                    ReadLog(m_Log));
                return false;
            }
            std::string found = XDo("search --onlyvisible --name \"Pyre 2005 Window\"");
            m_Window = found.substr(0, found.find('\n'));
        }
        if (m_Window.empty())
        {
            error = "the editor's window did not appear: " + ReadLog(m_Log);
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
    std::string Title() const { return XDo("getwindowname " + m_Window); }
    // Waits until the title holds the text (or, with holds false, no longer
    // does); false when that did not come within the time.
    bool WaitForTitle(const std::string& text, bool holds = true, int seconds = 60)
    {
        for (int i = 0; i < seconds * 10; ++i)
        {
            if ((Title().find(text) != std::string::npos) == holds)
                return true;
            Sleep(100);
        }
        return false;
    }
    bool IsRunning()
    {
        int code = 0;
        return !m_Process.Poll(code);
    }
    // Stops it as Ctrl+C would; its exit code, or -1.
    int Stop(int seconds)
    {
        m_Process.Terminate();
        return m_Process.Wait(seconds);
    }
    std::string Log() const { return ReadLog(m_Log); }
    void Kill() { m_Process.Kill(); }

private:
    CProcess m_Process;
    std::string m_Window;
    std::filesystem::path m_Log;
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
        ASSERT_TRUE(editor.Start(dir.Path(), error)) << error << display.Describe();

        // Effects page: pick the clear-screen type, click track 1 at 1 s.
        const int type = RowOf<Lumo::IEffect>("Lumo::CEffectClearScreen");
        editor.Click(0.15f, RowY(0.05f, type));
        editor.Click(XOfTime(1.0), TrackY(1));
        // Over the box's edges the cursor is a horizontal resize arrow, over
        // its body a four-way arrow, elsewhere the arrow: three cursors.
        // Each is read once the title shows that the editor heard the move
        // (over the box, its hover text; elsewhere, none): the cursor is
        // chosen with the move. Between two places of the box the pointer
        // goes elsewhere first, so that the title changes each time.
        const float boxLeft = XOfTime(1.0);
        const float boxRight = boxLeft + 0.1f;
        const std::string hover = "(Lumo::CEffectClearScreen)";
        const auto cursorAt = [&](float x, float y, bool overTheBox)
        {
            editor.Move(overTheBox ? XOfTime(30.0) : boxLeft + 0.05f,
                        overTheBox ? TrackY(5) : TrackY(1));
            EXPECT_TRUE(editor.WaitForTitle(hover, !overTheBox)) << editor.Title();
            editor.Move(x, y);
            EXPECT_TRUE(editor.WaitForTitle(hover, overTheBox)) << editor.Title();
            return PyreTest::CursorSerialAtPointer();
        };
        const unsigned long leftEdge = cursorAt(boxLeft + 0.002f, TrackY(1), true);
        const unsigned long body = cursorAt(boxLeft + 0.05f, TrackY(1), true);
        const unsigned long rightEdge = cursorAt(boxRight - 0.003f, TrackY(1), true);
        const unsigned long elsewhere = cursorAt(XOfTime(30.0), TrackY(5), false);
        EXPECT_NE(leftEdge, 0u);
        EXPECT_EQ(leftEdge, rightEdge);
        EXPECT_NE(leftEdge, body);
        EXPECT_NE(body, elsewhere);
        EXPECT_NE(leftEdge, elsewhere);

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
        EXPECT_EQ(editor.WaitForExit(60), 0);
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

// The frames of a run, in order.
std::vector<std::filesystem::path> Frames(const std::filesystem::path& directory)
{
    std::vector<std::filesystem::path> frames;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        frames.push_back(entry.path());
    std::sort(frames.begin(), frames.end());
    return frames;
}

TEST(EditorSession, AfterFullScreenAndBackTheControlsFitTheWindow)
{
    if (!ToolsPresent())
        GTEST_SKIP() << "needs Xvfb and xdotool";
    PyreTest::CTempDir dir("pyre-fullscreen");
    std::string error;
    CXServer display;
    ASSERT_TRUE(display.Start(error)) << error;
    const std::filesystem::path frames = dir / "frames";
    CEditorSession editor;
    ASSERT_TRUE(editor.Start(dir.Path(), error, {"--png", frames.string()}))
        << error << display.Describe();
    // Whether one of the last frames written has these sides (the newest
    // may still be being written).
    const auto lately = [&](int width, int height)
    {
        std::error_code ec;
        if (!std::filesystem::is_directory(frames, ec))
            return false;
        const auto written = Frames(frames);
        PyreTest::TPngImage image;
        for (std::size_t i = written.size(); i > 0 && i + 3 > written.size(); --i)
            if (PyreTest::ReadPng(written[i - 1], image, 3) && image.width == width &&
                image.height == height)
                return true;
        return false;
    };
    ASSERT_TRUE(WaitFor([&] { return lately(kWidth, kHeight); }, 60)) << editor.Log();
    editor.Key("alt+Return"); // full screen: the whole 1024x768 screen
    ASSERT_TRUE(WaitFor([&] { return lately(1024, 768); }, 60)) << editor.Log();
    editor.Key("alt+Return"); // and back into the 640x480 window
    ASSERT_TRUE(WaitFor([&] { return lately(kWidth, kHeight); }, 60)) << editor.Log();
    ASSERT_EQ(editor.Stop(60), 143) << editor.Log();

    const auto written = Frames(frames);
    ASSERT_GE(written.size(), 3u);
    PyreTest::TPngImage first, full, last;
    ASSERT_TRUE(PyreTest::ReadPng(written.front(), first, 3));
    ASSERT_TRUE(PyreTest::ReadPng(written.back(), last, 3));
    bool wasFullScreen = false;
    for (const auto& path : written)
        if (PyreTest::ReadPng(path, full, 3) && full.width == 1024 && full.height == 768)
            wasFullScreen = true;
    EXPECT_TRUE(wasFullScreen) << "no frame was rendered full screen";
    EXPECT_EQ(last.width, static_cast<std::uint32_t>(kWidth));
    EXPECT_EQ(last.height, static_cast<std::uint32_t>(kHeight));
    ASSERT_EQ(last.width, first.width);
    ASSERT_EQ(last.height, first.height);
    // The controls are where they were before the switches: the tabs, the
    // parameter list, the timeline's text boxes (opaque, over the demo).
    for (const auto& [x, y] :
         {std::pair{0.02f, 0.0125f}, {0.28f, 0.04f}, {0.02f, 0.9f}, {0.29f, 0.6f}, {0.99f, 0.71f}})
    {
        const std::size_t at = (static_cast<std::size_t>(y * static_cast<float>(kHeight)) *
                                    static_cast<std::size_t>(kWidth) +
                                static_cast<std::size_t>(x * static_cast<float>(kWidth))) *
                               3;
        for (std::size_t c = 0; c < 3; ++c)
            EXPECT_NEAR(last.pixels[at + c], first.pixels[at + c], 8) << x << "," << y;
    }
}

TEST(SystemCursors, TheShapeAskedForBecomesSdlsSystemCursor)
{
    if (!ToolsPresent())
        GTEST_SKIP() << "needs Xvfb and xdotool";
    std::string error;
    CXServer display;
    ASSERT_TRUE(display.Start(error)) << error;
    ASSERT_EQ(SDL_VideoInit("x11"), 0) << SDL_GetError();
    SDL_Window* window = SDL_CreateWindow("cursors", 0, 0, 64, 64, 0);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    {
        using Orka::Gui::ECursor;
        Orka::Gui::CSystemCursors cursors;
        SDL_Cursor* before = SDL_GetCursor();
        for (ECursor shape : {ECursor::SizeWE, ECursor::SizeAll, ECursor::Arrow, ECursor::SizeWE})
        {
            cursors.Show(shape);
            ASSERT_NE(cursors.Get(shape), nullptr);
            EXPECT_EQ(SDL_GetCursor(), cursors.Get(shape));
        }
        EXPECT_NE(cursors.Get(ECursor::SizeWE), before);
        EXPECT_NE(cursors.Get(ECursor::SizeWE), cursors.Get(ECursor::SizeAll));
        SDL_SetCursor(SDL_GetDefaultCursor());
    }
    SDL_DestroyWindow(window);
    SDL_VideoQuit();
}

// How many times the clients an audited server saw all left while more were
// still to come: each is a reset of the server under a client's feet.
int TimesLeftWithoutClients(const std::string& audit)
{
    int clients = 0, emptied = 0;
    std::size_t pending = 0;
    std::istringstream lines(audit);
    for (std::string line; std::getline(lines, line);)
    {
        if (line.find(" connected from ") != std::string::npos)
        {
            emptied += pending != 0 ? 1 : 0;
            pending = 0;
            ++clients;
        }
        else if (line.find(" disconnected") != std::string::npos && --clients == 0)
            pending = 1;
    }
    return emptied;
}

TEST(Player, KeepsItsDisplayFromTheCheckToTheWindow)
{
    if (!ToolsPresent())
        GTEST_SKIP() << "needs Xvfb and xdotool";
    // Started alone on a fresh server, the player must keep the display it
    // checked: had it closed its connection before opening the window, the
    // server would reset in between and, on a loaded machine, refuse the
    // window ("x11 not available").
    PyreTest::CTempDir dir("pyre-bare");
    ASSERT_TRUE(PyreTest::WriteNewDemo(dir.Path()));
    std::string error;
    CXServer display;
    ASSERT_TRUE(display.Start(error, CXServer::EReset::WhenTheLastClientLeaves)) << error;
    CProcess player;
    ASSERT_TRUE(
        player.Start({PYRE_BINARY, "--windowed", "--frames", "2", "-C", dir.Path().string()},
                     ChildEnvironment(), -1, dir / "player.log"));
    ASSERT_EQ(player.Wait(60), 0) << ReadLog(dir / "player.log") << display.Describe();
    const std::string audit = display.Output();
    ASSERT_NE(audit.find(" connected from "), std::string::npos) << audit;
    EXPECT_EQ(TimesLeftWithoutClients(audit), 0) << audit;
}

// Whether the file is there and loads completely (messages and debug lines
// of the attempts are kept out of the test's output).
bool LoadsCompletely(const std::filesystem::path& path)
{
    if (!std::filesystem::exists(path))
        return false;
    PyreTest::CDebugCapture quiet;
    PyreTest::CMessageCapture messages;
    Lumo::CDocument document;
    return document.LoadDemo(path) == Lumo::ELoadResult::Complete;
}

std::string ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(EditorSession, ABeatGridSnapsABoxAndTimedKeysAreSavedAndFoundAgain)
{
    if (!ToolsPresent())
        GTEST_SKIP() << "needs Xvfb and xdotool";
    const PyreApp::CStartupBuilders builders = PyreApp::RegisterBuilders();
    PyreTest::CTempDir dir("pyre-beats");
    std::string error;
    CXServer display;
    ASSERT_TRUE(display.Start(error)) << error;
    const std::filesystem::path saved = dir / "demo.dem";
    {
        CEditorSession editor;
        ASSERT_TRUE(editor.Start(dir.Path(), error)) << error << display.Describe();

        // 120 BPM into the tempo row's BPM box: beats every 0.5 s.
        editor.Click(0.375f, 0.6875f);
        editor.Type("120");

        // A clear-screen box on track 1 at 1.1 s, its body dragged 3 s later:
        // its start lands on the beat at 4 s.
        const int type = RowOf<Lumo::IEffect>("Lumo::CEffectClearScreen");
        editor.Click(0.15f, RowY(0.05f, type));
        editor.Click(XOfTime(1.1), TrackY(1));
        const float grab = XOfTime(1.1) + 0.05f;
        editor.Drag(grab, TrackY(1), grab + XOfTime(3.0) - XOfTime(0.0), TrackY(1));

        // "New Timed" makes "Timed0" and shows it; two keys near beats 8 and
        // 16 of the 120 beats across the plot snap onto them.
        editor.Click(0.745f, 0.6875f);
        const float plotLeft = 0.443f, plotWidth = 0.552f;
        editor.Click(plotLeft + plotWidth * 8.2f / 120.0f, 0.8f);
        editor.Click(plotLeft + plotWidth * 15.8f / 120.0f, 0.9f);
        editor.Click(0.65f, 0.7125f); // back to the timeline

        // The box's "G" bound to the timed curve by typing.
        editor.Click(XOfTime(4.5), TrackY(1), 3);
        editor.Click(0.15f, RowY(0.5f, ParameterRow("G")));
        editor.Click(0.15f, 0.945f);
        for (int i = 0; i < 4; ++i)
            editor.Key("BackSpace");
        editor.Type(".Timed0.x");

        editor.Click(0.05f, 0.0125f);    // "File"
        editor.Click(0.06f, 0.1366667f); // "Save Demo" to "demo.dem"
        ASSERT_TRUE(WaitFor([&] { return LoadsCompletely(saved); }, 60)) << editor.Log();
        editor.Click(0.05f, 0.0125f);    // "File"
        editor.Click(0.06f, 0.2266667f); // "Exit"
        EXPECT_EQ(editor.WaitForExit(60), 0);
    }
    {
        PyreTest::CDebugCapture quiet;
        Lumo::CDocument document;
        ASSERT_EQ(document.LoadDemo(saved), Lumo::ELoadResult::Complete);
        EXPECT_EQ(document.GetTempo().bpm, 120.0f);
        Lumo::CGroup* main = document.FindGroup("main");
        ASSERT_NE(main, nullptr);
        ASSERT_EQ(main->m_Effects.size(), 1u);
        Lumo::IEffect& effect = *main->m_Effects[0];
        EXPECT_EQ(effect.m_Start, 4.0); // on the beat, not near it
        EXPECT_EQ(effect.m_Layer, 1);
        EXPECT_EQ(effect.FindVariable("G")->GetText().rfind(".Timed0.x", 0), 0u);
        const Lumo::CTimedCurve* curve = document.FindTimedCurve("Timed0");
        ASSERT_NE(curve, nullptr);
        ASSERT_EQ(curve->GetKeys().size(), 2u);
        EXPECT_EQ(curve->GetKeys()[0].time, 8.0);
        EXPECT_EQ(curve->GetKeys()[1].time, 16.0);
        EXPECT_GT(curve->GetKeys()[0].value.x, curve->GetKeys()[1].value.x); // higher up
        // At beat 12 (6 s) the curve is halfway between the keys.
        EXPECT_NEAR(curve->Evaluate(document.GetTempo(), 6.0).x,
                    (curve->GetKeys()[0].value.x + curve->GetKeys()[1].value.x) / 2, 1e-5);
    }

    // Started again, the editor finds the tempo and the keys: saving under
    // another name writes the same bytes.
    {
        CEditorSession editor;
        ASSERT_TRUE(editor.Start(dir.Path(), error)) << error << display.Describe();
        editor.Click(0.05f, 0.0125f);      // "File"
        editor.Click(0.1825f, 0.1366667f); // the save-name box
        for (int i = 0; i < 8; ++i)        // "demo.dem"
            editor.Key("BackSpace");
        editor.Type("again.dem");
        editor.Click(0.06f, 0.1366667f); // "Save Demo"
        const std::filesystem::path again = dir / "again.dem";
        ASSERT_TRUE(WaitFor([&] { return LoadsCompletely(again); }, 60)) << editor.Log();
        EXPECT_TRUE(ReadBytes(again) == ReadBytes(saved));
        editor.Click(0.05f, 0.0125f);    // "File"
        editor.Click(0.06f, 0.2266667f); // "Exit"
        EXPECT_EQ(editor.WaitForExit(60), 0);
    }
}

} // namespace

// Ctrl+S into the save box's file ("demo.dem"), removed first: the bytes
// once the new file is there (saving renames a complete file into place).
std::string SaveAndRead(CEditorSession& editor, const std::filesystem::path& file)
{
    std::filesystem::remove(file);
    editor.Key("ctrl+s");
    for (int i = 0; i < 600 && !std::filesystem::exists(file); ++i)
        Sleep(100);
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(EditorSession, UndoRedoCopyAndPasteWithRealInputGiveTheExpectedFiles)
{
    if (!ToolsPresent())
        GTEST_SKIP() << "needs Xvfb and xdotool";
    const PyreApp::CStartupBuilders builders = PyreApp::RegisterBuilders();
    PyreTest::CTempDir dir("pyre-undo-session");
    const std::filesystem::path saved = dir / "demo.dem";
    std::string error;
    CXServer display;
    ASSERT_TRUE(display.Start(error)) << error;
    CEditorSession editor;
    ASSERT_TRUE(editor.Start(dir.Path(), error)) << error << display.Describe();
    // Paused at 0 s, before every effect: a clear-screen effect that runs
    // stores the random colours it draws, which would change the files.
    editor.Click(0.4875f, 0.7125f); // "Pause"
    editor.Key("Home");

    // Every kind of change, each saved: states[i] after change i.
    const int type = RowOf<Lumo::IEffect>("Lumo::CEffectClearScreen");
    const float grab = XOfTime(1.0) + 0.05f;
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"create an effect",
         [&]
         {
             editor.Click(0.15f, RowY(0.05f, type));
             editor.Click(XOfTime(1.0), TrackY(1));
         }},
        {"move it", [&]
         { editor.Drag(grab, TrackY(1), grab + XOfTime(3.0) - XOfTime(0.0), TrackY(2) + 0.005f); }},
        {"type a parameter",
         [&]
         {
             editor.Click(XOfTime(4.0) + 0.02f, TrackY(2), 3);
             editor.Click(0.15f, RowY(0.5f, ParameterRow("R")));
             editor.Click(0.15f, 0.945f);
             editor.Key("BackSpace");
             editor.Type("200");
         }},
        {"create a group",
         [&]
         {
             editor.Click(0.15f, 0.0375f); // Groups tab
             editor.Click(0.05f, 0.4625f); // "Create Group"
             editor.Click(0.25f, 0.0375f); // Effects tab
         }},
        {"create a curve",
         [&]
         {
             editor.Click(0.65f, 0.7125f); // "Curves/Timeline"
             editor.Click(0.34f, 0.956f);  // "New Curve"
         }},
        {"add a curve point",
         [&]
         {
             editor.Click(0.37f, RowY(0.7316667f, 0));
             editor.Click(0.6f, 0.8f);
             editor.Click(0.65f, 0.7125f); // back to the timeline
         }},
        {"create another effect", [&] { editor.Click(XOfTime(20.0), TrackY(5)); }},
    };
    std::vector<std::string> states{SaveAndRead(editor, saved)};
    for (const auto& [what, change] : changes)
    {
        change();
        states.push_back(SaveAndRead(editor, saved));
        ASSERT_NE(states.back(), states[states.size() - 2]) << what << ": " << editor.Log();
    }
    for (std::size_t i = changes.size(); i > 0; --i)
    {
        editor.Key("ctrl+z");
        EXPECT_EQ(SaveAndRead(editor, saved), states[i - 1]) << "undo of " << changes[i - 1].first;
    }
    for (std::size_t i = 1; i <= changes.size(); ++i)
    {
        editor.Key(i % 2 ? "ctrl+y" : "ctrl+shift+z");
        EXPECT_EQ(SaveAndRead(editor, saved), states[i]) << "redo of " << changes[i - 1].first;
    }

    // Select both boxes, copy, seek to 30 s, paste: two more effects there.
    editor.Click(XOfTime(4.0) + 0.02f, TrackY(2));
    XDo("keydown ctrl"); // Ctrl+click adds the second box
    Sleep(80);
    editor.Click(XOfTime(20.0) + 0.02f, TrackY(5));
    XDo("keyup ctrl");
    Sleep(80);
    // Pressing a box shows (and so rounds) its times: the state to come back to.
    const std::string selected = SaveAndRead(editor, saved);
    editor.Key("ctrl+c");
    editor.Click(XOfTime(30.0), 0.745f); // the ruler
    editor.Key("ctrl+v");
    const std::string pasted = SaveAndRead(editor, saved);
    {
        PyreTest::CDebugCapture quiet;
        PyreTest::CMessageCapture messages;
        Lumo::CDocument document;
        ASSERT_EQ(document.LoadDemo(pasted.data(), pasted.size()), Lumo::ELoadResult::Complete);
        const auto& effects = document.FindGroup("main")->m_Effects;
        ASSERT_EQ(effects.size(), 4u) << editor.Log();
        EXPECT_NEAR(effects[2]->m_Start, 30.0, 0.3);
        EXPECT_NEAR(effects[3]->m_Start - effects[2]->m_Start,
                    effects[1]->m_Start - effects[0]->m_Start, 1e-3);
        EXPECT_EQ(effects[2]->m_Layer, effects[0]->m_Layer);
        EXPECT_EQ(effects[3]->m_Layer, effects[1]->m_Layer);
        EXPECT_NE(effects[2]->m_Name, effects[0]->m_Name);
        EXPECT_NE(effects[3]->m_Name, effects[1]->m_Name);
    }
    editor.Key("ctrl+z");
    EXPECT_EQ(SaveAndRead(editor, saved), selected) << "undo of the paste";

    // With unsaved changes Exit asks, in the window (Escape cancels): it stays.
    editor.Click(XOfTime(45.0), TrackY(7)); // one more effect
    editor.Click(0.05f, 0.0125f);           // "File"
    editor.Click(0.06f, 0.2266667f);        // "Exit"
    ASSERT_TRUE(editor.WaitForTitle("asking: Unsaved changes", true))
        << "Exit with unsaved changes asked nothing: " << editor.Title() << editor.Log();
    editor.Key("Escape");
    EXPECT_TRUE(editor.WaitForTitle("asking:", false)) << editor.Title();
    EXPECT_TRUE(editor.IsRunning()) << "exited with unsaved changes: " << editor.Log();

    // Saved: Exit (the File panel is still open) asks nothing and ends.
    SaveAndRead(editor, saved);
    editor.Click(0.06f, 0.2266667f); // "Exit"
    EXPECT_EQ(editor.WaitForExit(60), 0) << editor.Log();
}

namespace
{

std::string ReadFileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The centre of answer `index` of a question with these buttons, as the
// editor draws it (fractions of the window, which is 4:3 like the controls).
std::pair<float, float> AnswerButton(const std::vector<std::string>& buttons, std::size_t index)
{
    const Orka::Gui::CModifierKeys keys;
    const Orka::Gui::CQuestionDialog dialog(keys, "", "", buttons, nullptr);
    const Orka::Pyre::TRect r = dialog.ButtonRect(index);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

void CreateGroup(CEditorSession& editor)
{
    editor.Click(0.15f, 0.0375f); // Groups tab
    editor.Click(0.05f, 0.4625f); // "Create Group"
}

bool IsMarked(CEditorSession& editor)
{
    return editor.Title().rfind("*", 0) == 0;
}

} // namespace

TEST(EditorSession, AnAutosaveOutlivesAKillAndIsRestoredAsAnUnsavedChange)
{
    if (!ToolsPresent())
        GTEST_SKIP() << "needs Xvfb and xdotool";
    PyreTest::CTempDir dir("pyre-recovery");
    const std::filesystem::path demo = dir / "demo.dem";
    const std::filesystem::path autosaves = dir / ".pyre" / "autosave";
    std::string error;
    CXServer display;
    ASSERT_TRUE(display.Start(error)) << error;

    std::string original, autosaved;
    {
        CEditorSession editor;
        ASSERT_TRUE(editor.Start(dir.Path(), error, {"--autosave", "1"}))
            << error << display.Describe();
        original = SaveAndRead(editor, demo);
        ASSERT_FALSE(original.empty()) << editor.Log();
        CreateGroup(editor);
        ASSERT_TRUE(WaitFor([&] { return IsMarked(editor); }, 60)) << editor.Title();
        // An autosave with the group (the newest, once written whole).
        ASSERT_TRUE(WaitFor(
            [&]
            {
                std::vector<std::filesystem::path> copies;
                for (const auto& entry : std::filesystem::directory_iterator(autosaves))
                    if (entry.path().extension() == ".dem")
                        copies.push_back(entry.path());
                std::sort(copies.begin(), copies.end());
                if (copies.empty())
                    return false;
                autosaved = ReadFileBytes(copies.back());
                Lumo::CDocument document;
                return document.LoadDemo(copies.back()) == Lumo::ELoadResult::Complete &&
                       document.FindGroup("MyGroup") != nullptr;
            },
            60))
            << editor.Log();
        editor.Kill();
        EXPECT_TRUE(std::filesystem::exists(autosaves / "demo.session"))
            << "a killed editor leaves its marker";
        EXPECT_EQ(ReadFileBytes(demo), original) << "the demo file is as saved";
    }

    CEditorSession editor;
    ASSERT_TRUE(editor.Start(dir.Path(), error, {"--autosave", "1"})) << error;
    ASSERT_TRUE(editor.WaitForTitle("asking: Restore autosave")) << editor.Title() << editor.Log();
    editor.Key("Return");
    ASSERT_TRUE(editor.WaitForTitle("asking:", false)) << editor.Title();
    EXPECT_TRUE(WaitFor([&] { return IsMarked(editor); }, 60))
        << "restored as an unsaved change: " << editor.Title();
    // Undo gives the demo file back; redo the autosave again.
    editor.Key("ctrl+z");
    EXPECT_TRUE(WaitFor([&] { return !IsMarked(editor); }, 60)) << editor.Title();
    editor.Key("ctrl+y");
    EXPECT_TRUE(WaitFor([&] { return IsMarked(editor); }, 60)) << editor.Title();
    EXPECT_EQ(SaveAndRead(editor, demo), autosaved) << editor.Log();

    // Saving over the file keeps the one replaced among the earlier versions.
    editor.Key("ctrl+z");
    editor.Key("ctrl+s");
    EXPECT_TRUE(WaitFor([&] { return ReadFileBytes(demo) == original; }, 60)) << editor.Log();
    std::vector<std::string> versions;
    for (const auto& entry : std::filesystem::directory_iterator(dir / ".pyre" / "versions"))
        versions.push_back(ReadFileBytes(entry.path()));
    EXPECT_EQ(versions, std::vector<std::string>{autosaved}) << "the file the save replaced";
    editor.Click(0.05f, 0.0125f);    // "File"
    editor.Click(0.06f, 0.2266667f); // "Exit": saved, nothing asked
    EXPECT_EQ(editor.WaitForExit(60), 0) << editor.Log();
    EXPECT_FALSE(std::filesystem::exists(autosaves / "demo.session")) << "a clean end removes it";
}

TEST(EditorSession, TheUnsavedChangesQuestionIsAnsweredInTheWindow)
{
    if (!ToolsPresent())
        GTEST_SKIP() << "needs Xvfb and xdotool";
    PyreTest::CTempDir dir("pyre-question");
    const std::filesystem::path demo = dir / "demo.dem";
    std::string error;
    CXServer display;
    ASSERT_TRUE(display.Start(error)) << error;
    CEditorSession editor;
    ASSERT_TRUE(editor.Start(dir.Path(), error)) << error << display.Describe();
    CreateGroup(editor);
    ASSERT_TRUE(WaitFor([&] { return IsMarked(editor); }, 60)) << editor.Title();

    // Escape cancels: the editor stays.
    editor.Click(0.05f, 0.0125f);    // "File"
    editor.Click(0.06f, 0.2266667f); // "Exit"
    ASSERT_TRUE(editor.WaitForTitle("asking: Unsaved changes")) << editor.Title() << editor.Log();
    editor.Key("Escape");
    ASSERT_TRUE(editor.WaitForTitle("asking:", false)) << editor.Title();
    EXPECT_TRUE(editor.IsRunning());

    // Asked again and answered with the mouse: "Save" saves and exits.
    editor.Click(0.06f, 0.2266667f); // "Exit"
    ASSERT_TRUE(editor.WaitForTitle("asking: Unsaved changes")) << editor.Title();
    const auto [x, y] = AnswerButton({"Save", "Discard", "Cancel"}, 0);
    editor.Click(x, y);
    EXPECT_EQ(editor.WaitForExit(60), 0) << editor.Log();
    Lumo::CDocument saved;
    ASSERT_EQ(saved.LoadDemo(demo), Lumo::ELoadResult::Complete);
    EXPECT_NE(saved.FindGroup("MyGroup"), nullptr);
}
