// The plotting area's pointer rules: hover selects a key within the distance,
// a press appends or starts a drag, a drag moves the selected key.

#include "lumo/document/Curve.h"
#include "lumo/editor/curves/CurveEditorModel.h"

#include <gtest/gtest.h>

namespace
{

const Orka::Pyre::TRect kPlot{0.4f, 0.8f, 0.7f, 1.0f};

TEST(CurvePointEditorTest, PressOnEmptySpotAppendsEvenLeftOfExistingKeys)
{
    Lumo::CCurve curve;
    Lumo::CCurvePointEditor editor;
    editor.OnMouseMove(&curve, kPlot, 0.7f, 0.85f);
    editor.OnLButtonDown(&curve, kPlot, 0.7f, 0.85f);
    editor.OnMouseMove(&curve, kPlot, 0.5f, 0.73f);
    editor.OnLButtonDown(&curve, kPlot, 0.5f, 0.73f);
    ASSERT_EQ(curve.m_Keys.size(), 2u);
    EXPECT_NEAR(curve.m_Keys[0].x, 0.75f, 1e-5f);
    EXPECT_NEAR(curve.m_Keys[0].y, 0.5f, 1e-5f);
    EXPECT_NEAR(curve.m_Keys[1].x, 0.25f, 1e-5f);
    EXPECT_NEAR(curve.m_Keys[1].y, 0.1f, 1e-5f);
    EXPECT_EQ(curve.m_Keys[1].z, 0.0f);
}

TEST(CurvePointEditorTest, HoverSelectsOnlyStrictlyWithinTheDistance)
{
    Lumo::CCurve curve;
    curve.AddKey(0.5f, 0.5f); // on screen at (0.6, 0.85)
    Lumo::CCurvePointEditor editor;
    const struct
    {
        float x, y;
        int selected;
    } cases[] = {
        {0.6f, 0.85f, 0},    {0.604f, 0.855f, 0}, {0.6051f, 0.85f, -1},
        {0.6f, 0.8568f, -1}, {0.59f, 0.85f, -1},
    };
    for (const auto& c : cases)
    {
        editor.OnMouseMove(&curve, kPlot, c.x, c.y);
        EXPECT_EQ(editor.GetSelectedKey(&curve), c.selected) << c.x << ", " << c.y;
    }
    // Pressing next to the key but outside the distance appends a new key.
    editor.OnLButtonDown(&curve, kPlot, 0.59f, 0.85f);
    EXPECT_EQ(curve.m_Keys.size(), 2u);
}

TEST(CurvePointEditorTest, DragMovesTheHoveredKeyUnlimitedUntilRelease)
{
    Lumo::CCurve curve;
    curve.AddKey(0.5f, 0.5f);
    curve.AddKey(0.9f, 0.1f);
    Lumo::CCurvePointEditor editor;
    editor.OnMouseMove(&curve, kPlot, 0.6f, 0.85f);
    editor.OnLButtonDown(&curve, kPlot, 0.6f, 0.85f);
    EXPECT_TRUE(editor.IsDragging());
    editor.OnMouseMove(&curve, kPlot, 0.9f, 0.64f);
    ASSERT_EQ(curve.m_Keys.size(), 2u);
    EXPECT_NEAR(curve.m_Keys[0].x, 1.25f, 1e-5f);
    EXPECT_NEAR(curve.m_Keys[0].y, -0.2f, 1e-5f);
    editor.OnLButtonUp();
    editor.OnMouseMove(&curve, kPlot, 0.45f, 0.75f);
    EXPECT_NEAR(curve.m_Keys[0].x, 1.25f, 1e-5f);
    EXPECT_EQ(editor.GetSelectedKey(&curve), -1);
}

TEST(CurvePointEditorTest, NoCurveShownChangesNothingAndAStaleIndexIsNotUsed)
{
    Lumo::CCurvePointEditor editor;
    editor.OnMouseMove(nullptr, kPlot, 0.6f, 0.85f);
    editor.OnLButtonDown(nullptr, kPlot, 0.6f, 0.85f);
    EXPECT_FALSE(editor.IsDragging());

    Lumo::CCurve first, second;
    first.AddKey(0.5f, 0.5f);
    first.AddKey(0.6f, 0.5f);
    editor.OnMouseMove(&first, kPlot, 0.64f, 0.85f);
    EXPECT_EQ(editor.GetSelectedKey(&first), 1);
    // The other curve has one key: index 1 is not valid for it, so a press appends.
    second.AddKey(0.1f, 0.1f);
    EXPECT_EQ(editor.GetSelectedKey(&second), -1);
    editor.OnLButtonDown(&second, kPlot, 0.7f, 0.9f);
    EXPECT_EQ(second.m_Keys.size(), 2u);
    EXPECT_FALSE(editor.IsDragging());
}

} // namespace
