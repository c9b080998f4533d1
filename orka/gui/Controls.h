#pragma once
// The five standard controls: a panel, a push button, a one-line text box, a
// list of text rows and a horizontal scroll bar. Sizes and insets are in
// fractions of the fitted 4:3 viewport.

#include "orka/gui/Control.h"
#include "orka/gui/Handler.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Orka::Gui::Controls
{

// A container that can also listen to the controls placed on it.
class CPanel : public CControl, public CHandler
{
public:
    using CControl::CControl;
    // Both bases name the mouse operations (as control and as handler); the
    // key operations share one signature and are the control's.
    using CControl::OnKeyDown;
    using CControl::OnKeyUp;
    using CControl::OnLButtonDown;
    using CControl::OnLButtonUp;
    using CControl::OnMouseMove;
    using CControl::OnRButtonDown;
    using CHandler::OnLButtonDown;
    using CHandler::OnLButtonUp;
    using CHandler::OnMouseMove;
    using CHandler::OnRButtonDown;
};

// A grey button with a centred black caption; a click reaches its handlers
// through the base. Draws no children.
class CButton : public CControl
{
public:
    explicit CButton(const TRect& placement) : CControl(placement) {}
    void Draw() override;
    std::string GetText() const override { return m_Caption; }

    // Assigning it notifies nobody.
    std::string m_Caption = "NULL TEXT";
};

// One line of text. A click gives it the focus; characters edit it and every
// change notifies the handlers with OnTextChanged.
class CTextBox : public CControl
{
public:
    explicit CTextBox(const TRect& placement) : CControl(placement) {}
    void Draw() override;
    void OnLButtonDown(float x, float y) override;
    // Backspace (8) removes the last character (a one-character text becomes
    // empty); any other code appends its low byte.
    void OnChar(int c) override;
    std::string GetText() const override { return m_Text; }

    // Text := text; every handler gets OnTextChanged, then OnTextSet.
    void SetText(const std::string& text);
    // Called after every change of the text.
    virtual void OnTextSet(const std::string& /*text*/) {}

    std::string m_Text = "NULL TEXT";
};

// Rows of text, each with a pointer-sized value for the owner. A click on a
// row selects it and tells the handlers (OnSelect).
class CList : public CControl
{
public:
    struct SItem
    {
        std::string text;
        std::uintptr_t data = 0;
    };

    explicit CList(const TRect& placement) : CControl(placement) {}
    void Draw() override;
    void OnLButtonDown(float x, float y) override;
    // Removes every item; the selection becomes -1.
    void Clear() override;

    // Appends an item; returns the new count. The selection is unchanged.
    std::size_t AddItem(const std::string& text, std::uintptr_t data);
    // The selected item, or the shared empty item when nothing valid is selected.
    const SItem& GetSelectedItem() const;
    // Selects a valid index without telling the handlers and returns its
    // item; otherwise the empty item, the selection unchanged.
    const SItem& SelectItem(int index);
    const std::vector<SItem>& GetItems() const { return m_Items; }

    // The row a y position falls on (may be out of range): rows are 0.016
    // high from 0.016 below the top.
    int RowAt(float y) const;
    TRect RowRect(std::size_t row) const;

private:
    std::vector<SItem> m_Items;
};

// A track with "<" and ">" buttons. The buttons step the value, a press on
// the track sets it and starts a drag; the value is reported to the handlers
// as a fraction (current / (maximum - minimum)) through OnValueChanged.
class CHScrollBar : public CControl, public CHandler
{
public:
    CHScrollBar(const TRect& placement, double minimum, double maximum, double step);
    void Draw() override;
    void OnLButtonDown(float x, float y) override;
    void OnLButtonUp(float x, float y) override;
    void OnMouseMove(float x, float y) override;
    // From the buttons: tag 0 steps down, tag 1 steps up.
    void OnLButtonDown(int tag, float x, float y) override;
    using CControl::OnKeyDown;
    using CControl::OnKeyUp;
    using CControl::OnRButtonDown;
    using CHandler::OnLButtonUp;
    using CHandler::OnMouseMove;
    using CHandler::OnRButtonDown;

    double GetCurrent() const { return m_Current; }
    // Sets the value without telling anyone.
    void SetCurrent(double current) { m_Current = current; }
    double GetMinimum() const { return m_Minimum; }
    double GetMaximum() const { return m_Maximum; }
    bool IsDragging() const { return m_Dragging; }
    const TRect& GetTrack() const { return m_Track; }

private:
    void Report();
    void MoveTo(float x);

    double m_Minimum;
    double m_Maximum;
    double m_Step;
    double m_Current;
    bool m_Dragging = false;
    TRect m_Track;
};

} // namespace Orka::Gui::Controls
