#pragma once
// The editor built without a device, driven through the message router with
// presses at real places of its layout.

#include "lumo/document/Group.h"
#include "lumo/editor/app/EditorWindow.h"
#include "lumo/editor/app/Lumo.h"
#include "lumo/editor/timeline/EffectControl.h"
#include "lumo/editor/timeline/GroupEditor.h"
#include "orka/gui/Focus.h"
#include "orka/gui/Keys.h"
#include "orka/gui/MessageRouter.h"
#include "program/Builders.h"
#include "tests/support/Capture.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>

namespace PyreTest
{

// The bottom strip's track panel and the height of one track.
inline const Orka::Gui::TRect kPanel{0.315f, 0.985f, 0.765f, 0.93f};
inline constexpr float kRow = (0.93f - 0.765f) / 8;

inline float TrackMiddle(int track)
{
    return kPanel.top + kRow * (static_cast<float>(track) + 0.5f);
}

class EditorFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Orka::Gui::SetFocusControlGlobal(nullptr);
        lumo.BuildControls();
        window = lumo.GetEditorWindow();
        ASSERT_NE(window, nullptr);
    }

    // A press and release at (x, y).
    void Click(float x, float y)
    {
        lumo.m_MouseX = x;
        lumo.m_MouseY = y;
        Orka::Gui::RouteMessage(lumo, Orka::Gui::kWmLButtonDown, 0, 0);
        Orka::Gui::RouteMessage(lumo, Orka::Gui::kWmLButtonUp, 0, 0);
    }
    // The middle of a placement (left, right, top, bottom).
    void ClickIn(float left, float right, float top, float bottom)
    {
        Click((left + right) / 2, (top + bottom) / 2);
    }
    void Key(int key, bool down = true)
    {
        Orka::Gui::RouteMessage(lumo, down ? Orka::Gui::kWmKeyDown : Orka::Gui::kWmKeyUp,
                                static_cast<std::uint64_t>(key), 0);
    }
    void Type(const std::string& text)
    {
        for (unsigned char c : text)
            Orka::Gui::RouteMessage(lumo, Orka::Gui::kWmChar, c, 0);
    }
    // Clicks a text box and replaces its text by typing, one key at a time.
    void Retype(float left, float right, float top, float bottom, const std::string& current,
                const std::string& text)
    {
        ClickIn(left, right, top, bottom);
        for (std::size_t i = 0; i < current.size(); ++i)
            Type("\b");
        Type(text);
    }
    // The middle of row `row` of a list whose top is `top`.
    void ClickRow(float left, float right, float top, int row)
    {
        Click((left + right) / 2, top + 0.024f + 0.016f * static_cast<float>(row));
    }

    Lumo::CGroupEditorPanel& Panel() { return *window->GetGroupEditor()->GetPanel(); }
    Lumo::CGroup& Main() { return *lumo.m_Document.FindGroup("main"); }
    // Chooses the type in the Effects page's list.
    void SelectEffectType(const std::string& type)
    {
        const auto& items = window->GetEffectTypes()->GetItems();
        const auto it = std::find_if(items.begin(), items.end(),
                                     [&](const auto& item) { return item.text == type; });
        ASSERT_NE(it, items.end()) << type;
        window->GetEffectTypes()->SelectItem(static_cast<int>(it - items.begin()));
    }
    // A clear-screen effect made by a click on the track at x; null if none was made.
    Lumo::IEffect* CreateAt(float x, int track)
    {
        SelectEffectType("Lumo::CEffectClearScreen");
        const std::size_t before = Main().m_Effects.size();
        Click(x, TrackMiddle(track));
        return Main().m_Effects.size() == before + 1 ? Main().m_Effects.back() : nullptr;
    }

    // The box drawn for an effect of the shown group; null if none.
    Lumo::CEffectControl* BoxOf(const Lumo::IEffect* effect)
    {
        for (auto* child : Panel().GetChildren())
            if (auto* box = dynamic_cast<Lumo::CEffectControl*>(child);
                box && box->m_Effect == effect)
                return box;
        return nullptr;
    }
    // Right-clicks the effect's box, chooses its parameter's row and types
    // the text into the parameter box, one key at a time.
    void TypeParameter(const Lumo::IEffect* effect, const std::string& parameter,
                       const std::string& text)
    {
        const auto& p = BoxOf(effect)->m_Placement;
        lumo.m_MouseX = (p.left + p.right) / 2;
        lumo.m_MouseY = (p.top + p.bottom) / 2;
        Orka::Gui::RouteMessage(lumo, Orka::Gui::kWmRButtonDown, 0, 0);
        Orka::Gui::RouteMessage(lumo, Orka::Gui::kWmRButtonUp, 0, 0);
        const auto& rows = window->GetParameterList()->GetItems();
        const auto row =
            std::find_if(rows.begin(), rows.end(),
                         [&](const auto& r) { return r.text.rfind(parameter + " = ", 0) == 0; });
        ASSERT_NE(row, rows.end());
        ClickRow(0.0f, 0.3f, 0.5f, static_cast<int>(row - rows.begin()));
        Retype(0.0f, 0.3f, 0.93f, 0.96f, window->GetParameterText()->GetText(), text);
    }

    const PyreApp::CStartupBuilders builders = PyreApp::RegisterBuilders();
    CMessageCapture messages;
    CDebugCapture debug;
    Lumo::CLumo lumo;
    Lumo::CEditorWindow* window = nullptr;
};

} // namespace PyreTest
