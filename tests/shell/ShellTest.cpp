// The shell's order of device and frame events, the editor's frame (clears,
// demo clock, end of the demo) and whole headless runs, on the software
// rasteriser.

#include "orka/shell/Shell.h"

#include "lumo/editor/app/Lumo.h"
#include "orka/pyre/PyreResource.h"
#include "orka/shell/Clock.h"
#include "tests/support/Capture.h"
#include "tests/support/GlTestContext.h"
#include "tests/support/NewDemo.h"
#include "tests/support/OutputReadBack.h"
#include "tests/support/TempDir.h"
#include "tests/support/WorkingDirectory.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace Orka::Shell;
using namespace Orka::Pyre::Device;
namespace fs = std::filesystem;

namespace
{

// Resources and application write to this one list, so it holds their calls in the order they
// happened across objects. A test clears it before use.
std::vector<std::string> g_Log;

// Nothing in the test passes these objects to the application: being constructed is enough for the
// device events to reach them.
class CLoggedResource : public Orka::Pyre::CPyreResource
{
public:
    explicit CLoggedResource(std::string name) : m_Name(std::move(name)) {}
    void OnRestoreDevice() override { g_Log.push_back("restore " + m_Name); }
    void OnLostDevice() override { g_Log.push_back("lost " + m_Name); }
    void OnDestroyDevice() override { g_Log.push_back("destroy " + m_Name); }

private:
    std::string m_Name;
};

class CLoggedApp : public CApplication
{
public:
    void OnCreateDevice() override { g_Log.push_back("app create"); }
    void OnResetDevice() override
    {
        // Logs what is already in place when the hook runs: the fitted viewport and the back
        // buffer must both be ready before the application is told of the reset.
        g_Log.push_back("app reset, viewport " + std::to_string(GetFittedViewport().Width) +
                        (HasBackBuffer() ? ", back buffer" : ""));
    }
    void OnLostDevice() override
    {
        // The back buffer must still exist inside this hook, though it is gone once
        // ShellDeviceLost has returned.
        g_Log.push_back(std::string("app lost") + (HasBackBuffer() ? ", back buffer" : ""));
    }
    int OnFrameUpdate(double time) override
    {
        g_Log.push_back("update " + std::to_string(static_cast<int>(time)));
        return 0;
    }
    int OnFrameRender(double time) override
    {
        g_Log.push_back("render " + std::to_string(static_cast<int>(time)));
        return 0;
    }
};

// Both are opaque, with alpha in the top byte; the tests mask it off and compare the lower 24
// bits.
constexpr Color kBlack = 0xFF000000;
constexpr Color kGrey = 0xFF969696;

} // namespace

TEST(Shell, DeviceEventsReachResourcesEngineAndApplicationInOrder)
{
    PyreTest::CGlTestContext gl(64, 48);
    ASSERT_TRUE(gl.Ok()) << gl.Error();
    g_Log.clear();
    // One resource is made before the application and one after it, to show that both are served,
    // in the order they were made.
    CLoggedResource first("first");
    CLoggedApp app;
    CLoggedResource second("second");
    EXPECT_EQ(GetApplication(), &app);
    EXPECT_EQ(Orka::Pyre::GetPyre(), &app);
    app.SetDevice(gl.Device());

    ShellDeviceCreated(app);
    ShellDeviceReset(app);
    ASSERT_EQ(ShellFrameRender(app, *gl.Device(), 7.0), 0);
    // The shell's own clear before the application draws: blue.
    EXPECT_EQ(gl.Device()->ReadPixels().At(5, 5) & 0xFFFFFF, 0x0000FFu);
    ShellDeviceLost(app);
    EXPECT_FALSE(app.HasBackBuffer());
    ShellDeviceDestroyed(app);
    // Resources go first both ways: they are restored before the application's reset hook and lost
    // before its lost hook, so the application never sees a reset with resources still to be
    // restored. Update comes before render within the one frame.
    const std::vector<std::string> expected = {"app create",
                                               "restore first",
                                               "restore second",
                                               "app reset, viewport 64, back buffer",
                                               "update 7",
                                               "render 7",
                                               "lost first",
                                               "lost second",
                                               "app lost, back buffer",
                                               "destroy first",
                                               "destroy second"};
    EXPECT_EQ(g_Log, expected);
    app.SetDevice(nullptr);
}

TEST(EditorFrame, BlackBackBufferAndGreyFittedArea)
{
    PyreTest::CTempDir dir("pyre-frame");
    ASSERT_TRUE(PyreTest::WriteNewDemo(dir.Path()));
    PyreTest::CInDirectory in(dir.Path());
    struct Case
    {
        std::uint32_t w, h;
        std::uint32_t x0, y0, x1, y1; // the grey area
    };
    // At 1280x720 the grey area is 1040 wide with a black bar of 120 on each side; at 640x640 it
    // is 480 high with bars of 80 above and below; 1024x768 has no bars. The upper bounds x1 and
    // y1 are exclusive.
    const Case cases[] = {
        {1280, 720, 120, 0, 1160, 720}, {640, 640, 0, 80, 640, 560}, {1024, 768, 0, 0, 1024, 768}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h);
        PyreTest::CGlTestContext gl(c.w, c.h);
        ASSERT_TRUE(gl.Ok()) << gl.Error();
        PyreTest::CMessageCapture messages;
        Lumo::CLumo lumo;
        lumo.SetDevice(gl.Device());
        ShellDeviceCreated(lumo);
        ShellDeviceReset(lumo);
        ASSERT_EQ(ShellFrameRender(lumo, *gl.Device(), 0.0), 0);
        const TImage img = gl.Device()->ReadPixels();
        int wrong = 0;
        // Every column is read but only each seventh row, so the left and right edges are checked
        // to the pixel. Mismatches are counted and asserted once, rather than reported for each
        // pixel.
        for (std::uint32_t y = 0; y < c.h; y += 7)
            for (std::uint32_t x = 0; x < c.w; ++x)
            {
                const bool in = x >= c.x0 && x < c.x1 && y >= c.y0 && y < c.y1;
                // The back buffer's alpha is not part of the picture.
                wrong += (img.At(x, y) & 0xFFFFFF) != ((in ? kGrey : kBlack) & 0xFFFFFF) ? 1 : 0;
            }
        EXPECT_EQ(wrong, 0);
        // The last row too (the sampling above may step over it).
        EXPECT_EQ(img.At(c.x0, c.y1 - 1) & 0xFFFFFF, kGrey & 0xFFFFFF);
        EXPECT_FALSE(lumo.IsExitRequested());
        ShellDeviceLost(lumo);
        ShellDeviceDestroyed(lumo);
        lumo.SetDevice(nullptr);
    }
}

TEST(EditorFrame, DemoClockStartsAtTheFirstFrameAndEndsAfterMain)
{
    PyreTest::CTempDir dir("pyre-frame");
    ASSERT_TRUE(PyreTest::WriteNewDemo(dir.Path()));
    PyreTest::CInDirectory in(dir.Path());
    PyreTest::CGlTestContext gl(32, 24);
    ASSERT_TRUE(gl.Ok()) << gl.Error();
    PyreTest::CMessageCapture messages;
    Lumo::CLumo lumo;
    EXPECT_EQ(Lumo::GetLumo(), &lumo);
    lumo.SetDevice(gl.Device());
    ShellDeviceCreated(lumo);
    ShellDeviceReset(lumo);

    // A clock that has been running for a while before the first frame.
    CFixedStepClock clock(30.0);
    // 45 steps of 1/30 s put the clock 1.5 s ahead, so a demo time taken straight from the clock
    // would not be 0 at the first frame.
    for (int k = 0; k < 45; ++k)
        clock.Advance();
    const double origin = clock.Now();
    ShellFrameRender(lumo, *gl.Device(), clock.Now());
    EXPECT_EQ(lumo.m_DemoTime, 0.0);

    // 60 seconds later (1800 frames at 30 per second) the frame still renders.
    std::uint64_t rendered = 1;
    // The cap of 5000 ends the loop if the demo never asks to exit; the check after it then fails
    // instead of the test hanging.
    while (!lumo.IsExitRequested() && rendered < 5000)
    {
        clock.Advance();
        ShellFrameRender(lumo, *gl.Device(), clock.Now());
        ++rendered;
        // The end is not reached at 60 s itself, only past it.
        if (lumo.m_DemoTime == 60.0)
        {
            EXPECT_FALSE(lumo.IsExitRequested());
        }
    }
    EXPECT_TRUE(lumo.IsExitRequested());
    EXPECT_EQ(lumo.GetExitCode(), 0);
    // The frame that ended it is the first past 60 s: frame 1801 after the first.
    EXPECT_EQ(rendered, 1802u);
    EXPECT_GT(lumo.m_DemoTime, 60.0);
    EXPECT_NEAR(lumo.m_DemoTime, clock.Now() - origin, 1e-9);
    ShellDeviceLost(lumo);
    ShellDeviceDestroyed(lumo);
    lumo.SetDevice(nullptr);
}

// Gives each test a folder with a new demo in it as the current directory, and a Run that plays
// it. If the demo can't be written, the failed assertion in SetUp keeps the test body from
// running.
class HeadlessRun : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(PyreTest::WriteNewDemo(m_Dir.Path())); }

    PyreTest::CMessageCapture m_Messages;

    static int Run(const SRunOptions& options)
    {
        // A new application for each call, so a test that runs twice doesn't carry the first run's
        // exit state or demo clock into the second.
        Lumo::CLumo lumo;
        lumo.SetRunOptions(options);
        return lumo.Run(!options.windowed);
    }

    PyreTest::CTempDir m_Dir{"pyre-run"};
    // Takes its path from m_Dir, so it must be declared after it.
    PyreTest::CInDirectory m_In{m_Dir.Path()};
};

TEST_F(HeadlessRun, WritesEveryFrameOfTheWholeBackBuffer)
{
    SRunOptions options;
    options.headless = true;
    options.fps = 30;
    // A count, not a last index: 3 frames are numbered 0 to 2.
    options.frames = 3;
    options.width = 1280;
    options.height = 720;
    options.pngDirectory = (m_Dir / "out").string();
    ASSERT_EQ(Run(options), 0);
    for (const char* name : {"frame-00000.png", "frame-00001.png", "frame-00002.png"})
        EXPECT_TRUE(fs::exists(m_Dir / "out" / name)) << name;
    EXPECT_FALSE(fs::exists(m_Dir / "out/frame-00003.png"));

    PyreTest::TPngImage image;
    // The 4 asks for four bytes per pixel in image.pixels, which the offsets below rely on;
    // image.channels still tells what the file itself holds, 3.
    const bool read = PyreTest::ReadPng(m_Dir / "out/frame-00002.png", image, 4);
    EXPECT_EQ(image.channels, 3); // the back buffer's colour, without its alpha
    ASSERT_TRUE(read);
    EXPECT_EQ(image.width, 1280);
    EXPECT_EQ(image.height, 720);
    const int w = image.width;
    const std::vector<std::uint8_t>& rgba = image.pixels;
    // Only the red byte is compared, which is enough to tell 0x96 grey from black.
    auto grey = [&](int x, int y) { return rgba[(y * w + x) * 4] == 0x96; };
    auto black = [&](int x, int y) { return rgba[(y * w + x) * 4] == 0; };
    EXPECT_TRUE(black(0, 0));
    // Pixels on both sides of each edge: 119 is black and 120 grey, 1159 is grey and 1160 black,
    // the same area as in the 1280x720 case of BlackBackBufferAndGreyFittedArea.
    EXPECT_TRUE(black(119, 700));
    EXPECT_TRUE(grey(120, 0));
    EXPECT_TRUE(grey(1159, 719));
    EXPECT_TRUE(black(1160, 360));
    EXPECT_TRUE(black(1279, 719));
}

TEST_F(HeadlessRun, EndsWithZeroAfterTheLengthOfMain)
{
    SRunOptions options;
    options.headless = true;
    options.fps = 1; // frames at 0, 1, ..., 60 s render; the one at 61 s ends it
    options.width = 32;
    options.height = 24;
    options.pngDirectory = (m_Dir / "end").string();
    // No frame count is set here, so it is the demo's length that stops the run. The frame that
    // ends it leaves no file.
    ASSERT_EQ(Run(options), 0);
    EXPECT_TRUE(fs::exists(m_Dir / "end/frame-00060.png"));
    EXPECT_FALSE(fs::exists(m_Dir / "end/frame-00061.png"));
}

// A player without its demo has nothing to play: it stops before the first
// frame with the refusal and a non-zero code, so that a farm job fails. The
// editor starts empty instead, as a new demo is made.
TEST_F(HeadlessRun, APlayerWithoutItsDemoStopsTheEditorStartsEmpty)
{
    const struct
    {
        const char* name;
        const char* bytes; // null: no demo.dem
        // The length is given apart from the bytes because the damaged demo contains zero bytes,
        // where a string length would stop.
        std::size_t size;
        const char* refusal;
    } demos[] = {
        {"missing", nullptr, 0, "demo.dem: "},
        {"empty", "", 0, "demo.dem: "},
        {"damaged", "\x07\0\0\0CGro", 8, "demo.dem: "},
    };
    for (const auto& demo : demos)
    {
        SCOPED_TRACE(demo.name);
        // Clears the demo written by SetUp or by the case before; removing a file that isn't there
        // is not an error.
        fs::remove(m_Dir / "demo.dem");
        if (demo.bytes != nullptr)
        {
            std::FILE* f = std::fopen((m_Dir / "demo.dem").c_str(), "wb");
            ASSERT_NE(f, nullptr);
            std::fwrite(demo.bytes, 1, demo.size, f);
            std::fclose(f);
        }
        SRunOptions options;
        options.headless = true;
        options.fps = 30;
        options.frames = 2;
        options.width = 32;
        options.height = 24;
        options.pngDirectory = (m_Dir / demo.name).string();
        options.recordPath = (m_Dir / (std::string(demo.name) + ".mp4")).string();
        // The capture keeps the messages of earlier runs, so this index is where the first message
        // of the coming run will be.
        const std::size_t before = m_Messages.Messages().size();
        EXPECT_EQ(Run(options), Lumo::CLumo::kNoDemoExitCode);
        ASSERT_GT(m_Messages.Messages().size(), before);
        // rfind with position 0 matches at the start only, so this is a prefix test.
        EXPECT_EQ(m_Messages.Messages()[before].text.rfind(demo.refusal, 0), 0u)
            << m_Messages.Messages()[before].text;
        EXPECT_FALSE(fs::exists(m_Dir / demo.name / "frame-00000.png"));
        EXPECT_FALSE(fs::exists(options.recordPath)) << "no half-written recording";

        // The same folder and options again, now as the editor. The player run left no frames
        // there, so frame 1 can only come from this run.
        options.editor = true;
        options.recordPath.clear();
        EXPECT_EQ(Run(options), 0);
        EXPECT_TRUE(fs::exists(m_Dir / demo.name / "frame-00001.png"));
    }
}

TEST_F(HeadlessRun, AFrameFolderThatCannotBeMadeFailsTheRun)
{
    fs::create_directories(m_Dir.Path());
    {
        // A plain file stands where the parent folder would have to be, so making "file/frames"
        // fails whatever rights the user has.
        std::FILE* f = std::fopen((m_Dir / "file").c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
    }
    SRunOptions options;
    options.headless = true;
    options.frames = 1;
    options.pngDirectory = (m_Dir / "file" / "frames").string();
    EXPECT_NE(Run(options), 0);
}
