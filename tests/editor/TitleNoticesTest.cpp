// What the title says while a question is shown.

#include "lumo/editor/app/TitleNotices.h"

#include <gtest/gtest.h>
#include <string>

// A caption wins over the text; without one, an empty first line gives a bare "asking" even when a
// second line has words.
TEST(TitleNotices, AQuestionIsNamedByItsCaptionOrElseItsTextsFirstLine)
{
    const std::string longLine(70, 'x');
    // The two-byte é fills bytes 59 and 60, counted from 0, so a cut after 60 bytes would split
    // it; the expected notice keeps 59.
    const std::string accented = std::string(59, 'a') + "\xc3\xa9tude";
    const struct
    {
        const char* caption;
        std::string text;
        std::string notice;
    } cases[] = {
        {"Unsaved changes", "Save them first?", "asking: Unsaved changes"},
        {"", "Already exists", "asking: Already exists"},
        {"", "first line\nsecond line", "asking: first line"},
        {"", longLine, "asking: " + longLine.substr(0, 60) + "..."},
        {"", accented, "asking: " + accented.substr(0, 59) + "..."}, // no half a character
        {"", "", "asking"},
        {"", "\nonly a second line", "asking"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Lumo::QuestionNotice(c.caption, c.text), c.notice) << c.text;
}
