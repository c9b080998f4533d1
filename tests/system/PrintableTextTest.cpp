// Messages show what files hold without letting it act on the terminal:
// printable UTF-8 passes, control bytes and broken UTF-8 are escaped, also
// on the way to standard error and the message boxes.

#include "orka/system/PrintableText.h"

#include "orka/system/FileAccess.h"
#include "orka/system/MessageBox.h"
#include "tests/support/Capture.h"

#include <gtest/gtest.h>
#include <string>

using Orka::PrintableText;

TEST(PrintableText, ControlBytesAndBrokenUtf8AreEscapedPrintableTextPasses)
{
    const struct
    {
        std::string in, out;
    } cases[] = {
        {"mp3.mp3: file doesn't exist", "mp3.mp3: file doesn't exist"},
        {"Lumo::CEffect\x1b[2JBass", "Lumo::CEffect\\x1b[2JBass"},
        {"bell\a carriage\r delete\x7f", "bell\\x07 carriage\\x0d delete\\x7f"},
        {"two\nlines\tand a tab", "two\nlines\tand a tab"},
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb5", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb5"},
        {"C1 \xc2\x9b"
         "2J",
         "C1 \\xc2\\x9b2J"},                                     // the one-byte CSI, as UTF-8
        {"cut \xe2\x82", "cut \\xe2\\x82"},                      // a sequence cut short
        {"overlong \xc0\xaf", "overlong \\xc0\\xaf"},            // "/" spelled in two bytes
        {"surrogate \xed\xa0\x80", "surrogate \\xed\\xa0\\x80"}, // not a character
        {std::string("nul\0byte", 8), "nul\\x00byte"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PrintableText(c.in), c.out) << c.in;
}

TEST(PrintableText, MessagesAndLoadErrorsAreShownEscaped)
{
    PyreTest::CMessageCapture messages;
    Orka::ShowMessageBox("error", "demo.dem: unknown effect type \x1b[2J");
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].text, "demo.dem: unknown effect type \\x1b[2J");

    std::string lines;
    Orka::SetLoadErrorSink([](std::string_view line, void* context)
                           { static_cast<std::string*>(context)->append(line); },
                           &lines);
    Orka::ReportLoadError("img\x1b]0;owned\a.png", "file doesn't exist");
    Orka::SetLoadErrorSink(nullptr, nullptr);
    EXPECT_EQ(lines, "img\\x1b]0;owned\\x07.png: file doesn't exist\n");
}
