/*
 * Checks three text channels: debug output and message boxes, observed through capture objects
 * that live for one scope, and trace, observed on standard output. Trace is switched by a global
 * flag, so its test turns it off again for whatever runs next.
 */
#include "orka/system/DebugOutput.h"
#include "orka/system/MessageBox.h"
#include "orka/system/Trace.h"
#include "tests/support/Capture.h"

#include <gtest/gtest.h>

TEST(DebugOutput, SilentByDefaultAndCapturedWhileASinkIsInstalled)
{
    Orka::DebugOutput("nobody hears this\n");
    {
        PyreTest::CDebugCapture capture;
        Orka::DebugOutput("Lumo::CEffectBass");
        Orka::DebugOutput("Instanced \n");
        EXPECT_EQ(capture.Text(), "Lumo::CEffectBassInstanced \n");
    }
    // The capture restored the silent default.
    PyreTest::CDebugCapture outer;
    {
        PyreTest::CDebugCapture inner;
        Orka::DebugOutput("x");
        EXPECT_EQ(inner.Text(), "x");
    }
    // With the inner capture gone, text reaches the outer one again; finding "y" alone there shows
    // that "x" went only to the inner.
    Orka::DebugOutput("y");
    EXPECT_EQ(outer.Text(), "y");
}

TEST(MessageBox, HandlerReceivesCaptionAndText)
{
    PyreTest::CMessageCapture capture;
    Orka::ShowMessageBox("Error", "File doesn't exist");
    ASSERT_EQ(capture.Messages().size(), 1u);
    EXPECT_EQ(capture.Messages()[0].caption, "Error");
    EXPECT_EQ(capture.Messages()[0].text, "File doesn't exist");
}

TEST(Trace, WritesOnlyWhenEnabled)
{
    testing::internal::CaptureStdout();
    Orka::Trace("RD hidden");
    Orka::SetTraceEnabled(true);
    // Trace adds the newline itself.
    Orka::Trace("RD attributed object ");
    Orka::SetTraceEnabled(false);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "RD attributed object \n");
}
