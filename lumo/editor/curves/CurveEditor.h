#pragma once
// The curve editor: in place of the group editor, a list of the document's
// curves, a name box, "New Curve" and "Delete Curve" buttons, an amount
// box with "Stretch Model", "Shift Curve" and "Shift Model" buttons and the
// plotting area
// (CCurveControl) that shows one curve's points.

#include "lumo/editor/curves/CurveEditorModel.h"
#include "orka/gui/Controls.h"
#include "orka/gui/ModifierKeys.h"

#include <functional>
#include <string>

namespace Lumo
{

class CCurve;
class CDocument;
class CTimedCurve;
class CTimedCurvePlot;

// The plotting area: shows one curve (not owned; none at first) as its keys
// joined by a line strip. Hovering selects a key, a press on it drags it,
// a press elsewhere appends a key.
class CCurveControl : public Orka::Gui::CControl
{
public:
    explicit CCurveControl(const Orka::Gui::TRect& placement) : CControl(placement) {}

    void Draw() override;
    void OnLButtonDown(float x, float y) override;
    void OnLButtonUp(float x, float y) override;
    void OnMouseMove(float x, float y) override;

    CCurve* m_Curve = nullptr;
    CCurvePointEditor m_Points;
};

// A control that listens to its own children, as a panel does.
class CCurveEditor : public Orka::Gui::Controls::CPanel
{
public:
    CCurveEditor(const Orka::Gui::TRect& placement, CDocument& document,
                 const Orka::Gui::CModifierKeys& keys);
    // Tag 0 ("New Curve"): a curve named by the name box, then the list anew.
    void OnLButtonDown(int tag, float x, float y) override;
    using CPanel::OnLButtonDown;
    // Tag 2 ("Shift Curve"): every key of the shown timed-key curve moves by
    // the shift box's amount on the curve's axis (beats with a BPM, seconds
    // without); tag 3 ("Shift Model"): every timed-key curve of the shown
    // curve's group (an imported model's animation and camera) moves so.
    // Tag 4 ("Stretch Model"): those curves' timing is stretched by the
    // box's factor about their first key (2: twice as long). Each time
    // m_OnReport is told what moved, or why nothing did.
    // Tag 1 (the list): the curve of the row is shown.
    void OnSelect(int tag, int index) override;

    // The buttons' work, as if pressed with the box holding `amount`; what
    // m_OnReport is told.
    enum class ERetime
    {
        ShiftCurve,
        ShiftModel,
        StretchModel,
    };
    std::string RetimeShownKeys(const std::string& amount, ERetime how);
    Orka::Gui::Controls::CTextBox* GetShiftBox() const { return m_ShiftBox; }
    std::function<void(const std::string&)> m_OnReport;

    // One row per curve of the document, then one per timed-key curve
    // ("name (timed)").
    void RefreshCurveList();
    // The curve shown in the plotting area, or null.
    CCurve* GetShownCurve() const { return m_Plot->m_Curve; }
    // The timed-key curve shown instead, or null.
    CTimedCurve* GetShownTimedCurve() const;
    // Shows the timed-key curve of that name (selecting its row); false if
    // there is none.
    bool ShowTimedCurve(const std::string& name);
    CTimedCurvePlot* GetTimedPlot() const { return m_TimedPlot; }
    // Shows no curve (its document is being replaced).
    void ForgetCurve();
    // Shows this curve (or none) with its row chosen in the list.
    void ShowCurve(CCurve* curve);

private:
    CDocument& m_Document;
    Orka::Gui::Controls::CList* m_List;
    CCurveControl* m_Plot;
    CTimedCurvePlot* m_TimedPlot;
    Orka::Gui::Controls::CTextBox* m_NameBox;
    Orka::Gui::Controls::CButton* m_NewCurve;
    Orka::Gui::Controls::CButton* m_DeleteCurve;
    Orka::Gui::Controls::CTextBox* m_ShiftBox;
    Orka::Gui::Controls::CButton* m_ShiftCurve;
    Orka::Gui::Controls::CButton* m_ShiftModel;
    Orka::Gui::Controls::CButton* m_StretchModel;
};

} // namespace Lumo
