// The loop region and playback speed: I, O and L set and turn on the loop,
// [ and ] step the speed, which the transport's clock follows; playback that
// reaches the loop's out point goes back to its in point.

#include "lumo/editor/transport/LoopAndSpeed.h"

#include "lumo/editor/transport/Transport.h"
#include "tests/editor/EditorTestSupport.h"

namespace
{

TEST(LoopAndSpeed, PlaybackReachingTheOutPointGoesBackToTheInPoint)
{
    Lumo::CLoopAndSpeed loop;
    EXPECT_EQ(loop.Follow(9.9, 10.1), 10.1); // no loop yet
    loop.SetIn(4.0);
    loop.SetOut(10.0);
    EXPECT_EQ(loop.Follow(9.9, 10.1), 10.1); // not looping
    loop.ToggleLooping();
    EXPECT_EQ(loop.Follow(9.9, 10.1), 4.0);
    EXPECT_EQ(loop.Follow(9.9, 10.0), 4.0);
    EXPECT_EQ(loop.Follow(5.0, 5.1), 5.1);
    // A play head already past the out point (a seek there) plays on.
    EXPECT_EQ(loop.Follow(12.0, 12.1), 12.1);
    // An out point before the in point loops nothing.
    loop.SetOut(3.0);
    EXPECT_FALSE(loop.IsActive());
    EXPECT_EQ(loop.Follow(2.9, 3.1), 3.1);
}

TEST(LoopAndSpeed, SpeedsStepAndTheClockFollows)
{
    Lumo::CLoopAndSpeed speed;
    EXPECT_EQ(speed.GetSpeed(), 1.0);
    speed.Faster();
    speed.Faster(); // held at 2
    EXPECT_EQ(speed.GetSpeed(), 2.0);
    EXPECT_STREQ(speed.SpeedLabel(), "x2");
    for (int i = 0; i < 5; ++i)
        speed.Slower();
    EXPECT_EQ(speed.GetSpeed(), 0.25);
    EXPECT_STREQ(speed.SpeedLabel(), "x1/4");

    // The clock: 1 s of frames at 1/4 is 0.25 s of demo, from where it was.
    Lumo::CTransport t;
    EXPECT_DOUBLE_EQ(t.Advance(10.0), 0.0);
    EXPECT_DOUBLE_EQ(t.Advance(12.0), 2.0);
    t.SetSpeed(0.25);
    EXPECT_DOUBLE_EQ(t.Advance(13.0), 2.0);
    EXPECT_DOUBLE_EQ(t.Advance(14.0), 2.25);
    t.Seek(30.0);
    EXPECT_DOUBLE_EQ(t.Advance(15.0), 30.0);
    EXPECT_DOUBLE_EQ(t.Advance(17.0), 30.5);
    t.SetSpeed(2.0);
    t.Pause();
    EXPECT_DOUBLE_EQ(t.Advance(18.0), 30.5);
    t.Resume();
    EXPECT_DOUBLE_EQ(t.Advance(19.0), 30.5);
    EXPECT_DOUBLE_EQ(t.Advance(20.0), 32.5);
    t.SetSpeed(1.0);
    EXPECT_DOUBLE_EQ(t.Advance(21.0), 32.5);
    EXPECT_DOUBLE_EQ(t.Advance(22.5), 34.0);
}

class LoopAndSpeedKeys : public PyreTest::EditorFixture
{
protected:
    void SetUp() override
    {
        Orka::Shell::SRunOptions options;
        options.editor = true;
        lumo.SetRunOptions(options);
        EditorFixture::SetUp();
    }
};

TEST_F(LoopAndSpeedKeys, KeysSetTheLoopAndTheSpeedUnlessTypedOrWithCtrl)
{
    const Lumo::CLoopAndSpeed& loop = lumo.GetLoopAndSpeed();
    lumo.SeekDemo(3.0);
    Key('I');
    lumo.SeekDemo(7.5);
    Key('O');
    Key('L');
    EXPECT_EQ(loop.GetIn(), 3.0);
    EXPECT_EQ(loop.GetOut(), 7.5);
    EXPECT_TRUE(loop.IsActive());
    Key(Orka::Gui::Key::LeftBracket);
    EXPECT_EQ(loop.GetSpeed(), 0.5);
    EXPECT_EQ(lumo.GetTransport().GetSpeed(), 0.5);
    Key(Orka::Gui::Key::RightBracket);
    Key(Orka::Gui::Key::RightBracket);
    EXPECT_EQ(lumo.GetTransport().GetSpeed(), 2.0);

    // Ctrl+O is the window's (load), not the loop's out point.
    lumo.SeekDemo(9.0);
    Key(Orka::Gui::Key::Control);
    Key('O');
    Key(Orka::Gui::Key::Control, false);
    EXPECT_EQ(loop.GetOut(), 7.5);
    // Typed into a text box: the length box gets the letters.
    ClickIn(0.3f, 0.425f, 0.7f, 0.725f);
    Key('L');
    EXPECT_TRUE(loop.IsActive());
}

} // namespace

TEST_F(LoopAndSpeedKeys, EachKeySaysWhatItDidInTheTitleForAMoment)
{
    lumo.OnFrameUpdate(100.0);
    lumo.SeekDemo(3.0);
    const struct
    {
        int key;
        const char* said;
    } keys[] = {
        {'I', "I: loop in at 3 s"},
        {'O', "O: loop out at 3 s"},
        {'L', "L: loop on"},
        {'L', "L: loop off"},
        {Orka::Gui::Key::LeftBracket, "[: speed x1/2"},
        {Orka::Gui::Key::RightBracket, "]: speed x1"},
    };
    for (const auto& k : keys)
    {
        Key(k.key);
        EXPECT_NE(lumo.GetWindowTitle().find(k.said), std::string::npos)
            << k.said << " in " << lumo.GetWindowTitle();
    }
    lumo.OnFrameUpdate(101.0);
    EXPECT_NE(lumo.GetWindowTitle().find("]: speed x1"), std::string::npos) << "still shown";
    lumo.OnFrameUpdate(103.0);
    EXPECT_EQ(lumo.GetWindowTitle().find("speed"), std::string::npos) << lumo.GetWindowTitle();
}
