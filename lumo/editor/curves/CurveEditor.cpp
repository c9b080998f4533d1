/*
 * Shows one curve at a time, plain or timed-key, and moves timed keys by an amount typed into a
 * box. Two plots share one area: switching empties and hides one of them, so the timed plot's
 * pointer alone tells whether a timed curve is shown. Clicks and list choices come back with the
 * tag given to AddHandler. The curves live in the document while plots and list rows keep bare
 * addresses, so both must be renewed when curves go away.
 */
#include "lumo/editor/curves/CurveEditor.h"

#include "lumo/document/Curve.h"
#include "lumo/document/Document.h"
#include "lumo/document/TimedCurve.h"
#include "lumo/document/TimedKeyShift.h"
#include "lumo/editor/curves/TimedCurvePlot.h"
#include "orka/pyre/Pyre.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <string_view>
#include <vector>

namespace Lumo
{

using namespace Orka::Gui::Controls;

// [SECTION] the plotting area

void CCurveControl::Draw()
{
    CControl::Draw();
    Orka::Pyre::CPyre* pyre = Orka::Pyre::GetPyre();
    if (pyre == nullptr || m_Curve == nullptr)
        return;
    pyre->SetSceneTexture(nullptr);
    const auto keyQuad = [&](std::size_t i)
    {
        const TPlotPoint p = KeyToScreen(m_Placement, m_Curve->m_Keys[i].x, m_Curve->m_Keys[i].y);
        return Orka::Gui::TRect{p.x - 0.0025f, p.x + 0.0025f, p.y - 0.0033333334f,
                                p.y + 0.0033333334f};
    };
    // Neighbouring keys are joined by straight lines; the curve is not sampled between them. The
    // first key has none before it, so four keys give three lines.
    TPlotPoint previous;
    for (std::size_t i = 0; i < m_Curve->m_Keys.size(); ++i)
    {
        const TPlotPoint p = KeyToScreen(m_Placement, m_Curve->m_Keys[i].x, m_Curve->m_Keys[i].y);
        pyre->DrawQuad(keyQuad(i), 0x000064FF);
        if (i > 0)
            pyre->DrawLine({p.x, previous.x, p.y, previous.y}, 0x64646464);
        previous = p;
    }
    // Drawn after the loop to cover the key's ordinary quad; a negative index means there is no
    // selected key to mark.
    const int selected = m_Points.GetSelectedKey(m_Curve);
    if (selected >= 0)
        pyre->DrawQuad(keyQuad(static_cast<std::size_t>(selected)), 0x00FF0000);
}

void CCurveControl::OnLButtonDown(float x, float y)
{
    m_Points.OnLButtonDown(m_Curve, m_Placement, x, y);
}

void CCurveControl::OnLButtonUp(float /*x*/, float /*y*/)
{
    m_Points.OnLButtonUp();
}

void CCurveControl::OnMouseMove(float x, float y)
{
    m_Points.OnMouseMove(m_Curve, m_Placement, x, y);
}

// [SECTION] the editor

CCurveEditor::CCurveEditor(const Orka::Gui::TRect& r, CDocument& document,
                           const Orka::Gui::CModifierKeys& keys)
    : CPanel(r), m_Document(document)
{
    const TCurveEditorParts parts = LayoutCurveEditor(r);
    m_List = new CList(parts.list);
    m_List->AddHandler(this, 1);
    m_NameBox = new CTextBox(parts.nameBox);
    m_NameBox->m_Text = "MyCurve";
    m_NewCurve = new CButton(parts.newCurve);
    m_NewCurve->m_Caption = "New Curve";
    m_NewCurve->AddHandler(this, 0);
    m_DeleteCurve = new CButton(parts.deleteCurve);
    m_DeleteCurve->m_Caption = "Delete Curve";
    m_ShiftBox = new CTextBox(parts.shiftBox);
    m_ShiftBox->m_Text = "1";
    m_ShiftCurve = new CButton(parts.shiftCurve);
    m_ShiftCurve->m_Caption = "Shift Curve";
    m_ShiftCurve->AddHandler(this, 2);
    m_ShiftModel = new CButton(parts.shiftModel);
    m_ShiftModel->m_Caption = "Shift Model";
    m_ShiftModel->AddHandler(this, 3);
    m_StretchModel = new CButton(parts.stretchModel);
    m_StretchModel->m_Caption = "Stretch Model";
    m_StretchModel->AddHandler(this, 4);
    m_Plot = new CCurveControl(parts.plot);
    // Takes the same rectangle as the plain plot, so it starts hidden and the two are shown in
    // turn.
    m_TimedPlot = new CTimedCurvePlot(parts.plot, document, keys);
    m_TimedPlot->SetVisible(false);
    // The casts give the braced list one element type; pointers to different control classes would
    // not deduce one.
    for (CControl* child :
         {static_cast<CControl*>(m_List), static_cast<CControl*>(m_NameBox),
          static_cast<CControl*>(m_NewCurve), static_cast<CControl*>(m_DeleteCurve),
          static_cast<CControl*>(m_ShiftBox), static_cast<CControl*>(m_ShiftCurve),
          static_cast<CControl*>(m_ShiftModel), static_cast<CControl*>(m_StretchModel),
          static_cast<CControl*>(m_Plot), static_cast<CControl*>(m_TimedPlot)})
        AddChild(child);
}

namespace
{
// Both written into the list's rows and read back by OnSelect to tell the timed curves from the
// plain ones, so the two uses must stay the same text.
constexpr std::string_view kTimedSuffix = " (timed)";
} // namespace

CTimedCurve* CCurveEditor::GetShownTimedCurve() const
{
    return m_TimedPlot->GetCurve();
}

// An unknown name returns false before anything is changed, which OnSelect relies on to fall back
// to a plain curve. A curve without a row yet is still shown; the list's selection then stays as
// it was.
bool CCurveEditor::ShowTimedCurve(const std::string& name)
{
    CTimedCurve* curve = m_Document.FindTimedCurve(name);
    if (curve == nullptr)
        return false;
    const std::string row = name + std::string(kTimedSuffix);
    const auto& items = m_List->GetItems();
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].text == row)
        {
            m_List->SelectItem(static_cast<int>(i));
            break;
        }
    m_Plot->m_Curve = nullptr;
    m_Plot->SetVisible(false);
    m_TimedPlot->SetCurve(curve);
    m_TimedPlot->SetVisible(true);
    return true;
}

// Clears both plots' pointers, whichever is visible, so that neither draws a curve the document no
// longer has. The list keeps its rows until RefreshCurveList.
void CCurveEditor::ForgetCurve()
{
    m_Plot->m_Curve = nullptr;
    m_TimedPlot->SetCurve(nullptr);
}

void CCurveEditor::OnLButtonDown(int tag, float /*x*/, float /*y*/)
{
    if (tag >= 2 && tag <= 4)
    {
        const ERetime how = tag == 2   ? ERetime::ShiftCurve
                            : tag == 3 ? ERetime::ShiftModel
                                       : ERetime::StretchModel;
        const std::string report = RetimeShownKeys(m_ShiftBox->GetText(), how);
        if (m_OnReport)
            m_OnReport(report);
        return;
    }
    if (tag != 0)
        return;
    m_Document.CreateCurve(m_NameBox->GetText());
    RefreshCurveList();
}

std::string CCurveEditor::RetimeShownKeys(const std::string& amount, ERetime how)
{
    const CTimedCurve* shown = GetShownTimedCurve();
    std::string name;
    // The name is found by address, so a shown pointer that is no longer in the document leaves it
    // empty and is refused below.
    for (const auto& [key, curve] : m_Document.GetTimedCurves())
        if (curve == shown)
            name = key;
    if (shown == nullptr || name.empty())
        return "Nothing moved: show a timed-key curve first";
    double value = 0.0;
    // The whole text has to be a number: "1.5" passes, while "1.5s", "+1", " 1" and an empty box
    // are refused. "inf" and "nan" do parse, hence the check for a finite value.
    const auto parsed = std::from_chars(amount.data(), amount.data() + amount.size(), value);
    if (parsed.ec != std::errc() || parsed.ptr != amount.data() + amount.size() ||
        !std::isfinite(value))
        return "Nothing moved: \"" + amount + "\" is not a number";
    std::vector<std::string> names{name};
    // A curve without a group can still be shifted alone; only the two model commands need one.
    const std::string group = TimedCurveGroup(m_Document, name);
    if (how != ERetime::ShiftCurve)
    {
        if (group.empty())
            return "Nothing moved: " + name + " belongs to no group";
        names = GroupTimedCurves(m_Document, group);
    }
    const bool beats = m_Document.GetTempo().HasBpm();
    const auto units = [beats](double v)
    { return beats ? (std::abs(v) == 1.0 ? " beat" : " beats") : " s"; };
    const std::string what = how == ERetime::ShiftCurve
                                 ? name
                                 : group + "'s " + std::to_string(names.size()) + " timed curves";
    std::string reason;
    if (how == ERetime::StretchModel)
    {
        // Filled by the stretch with the time it reports as its start. With the amount "2", a
        // start of 8 and a tempo, a group G of three curves gives "Stretched G's 3 timed curves by
        // 2 from 8 beats".
        double from = 0.0;
        if (!StretchTimedCurves(m_Document, names, value, reason, &from))
            return "Nothing moved: " + reason;
        char start[32];
        const auto end = std::to_chars(start, start + sizeof start, from).ptr;
        return "Stretched " + what + " by " + amount + " from " + std::string(start, end) +
               units(from);
    }
    if (!ShiftTimedCurves(m_Document, names, value, reason))
        return "Nothing moved: " + reason;
    return "Shifted " + what + " by " + amount + units(value);
}

void CCurveEditor::OnSelect(int tag, int index)
{
    if (tag != 1)
        return;
    const CList::SItem& item = m_List->SelectItem(index);
    const std::string text = item.text;
    // A plain curve whose own name ends in the suffix gets past this test when no timed curve has
    // the shortened name, and is looked up below by its full text.
    if (text.ends_with(kTimedSuffix) &&
        ShowTimedCurve(text.substr(0, text.size() - kTimedSuffix.size())))
        return;
    m_TimedPlot->SetCurve(nullptr);
    m_TimedPlot->SetVisible(false);
    m_Plot->SetVisible(true);
    m_Plot->m_Curve = m_Document.FindCurve(text);
}

// Null empties the plain plot and leaves the list's selection alone. Otherwise the row is matched
// by the address stored in it, not by its text.
void CCurveEditor::ShowCurve(CCurve* curve)
{
    m_TimedPlot->SetCurve(nullptr);
    m_TimedPlot->SetVisible(false);
    m_Plot->SetVisible(true);
    m_Plot->m_Curve = curve;
    const auto& rows = m_List->GetItems();
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (curve != nullptr && rows[i].data == reinterpret_cast<std::uintptr_t>(curve))
            m_List->SelectItem(static_cast<int>(i));
}

void CCurveEditor::RefreshCurveList()
{
    m_List->Clear();
    for (const auto& [name, curve] : m_Document.GetCurves())
        m_List->AddItem(name, reinterpret_cast<std::uintptr_t>(curve));
    // The suffix keeps a plain "Fade" and a timed "Fade" apart as two different rows.
    for (const auto& [name, curve] : m_Document.GetTimedCurves())
        m_List->AddItem(name + std::string(kTimedSuffix), reinterpret_cast<std::uintptr_t>(curve));
}

} // namespace Lumo
