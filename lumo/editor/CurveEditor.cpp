/*
 * Lets the user create curves by name and pick one to show in the plot. The controls report back
 * through the tags given to AddHandler: 0 for the New Curve button, 1 for the list. The document
 * holds the curves; the list is a snapshot of their names that RefreshCurveList must renew after a
 * change.
 */
#include "lumo/editor/CurveEditor.h"

#include "lumo/document/Document.h"

namespace Lumo
{

using namespace Orka::App::Controls;

CCurveEditor::CCurveEditor(const Orka::App::TRect& r, CDocument& document)
    : CControl(r), m_Document(document)
{
    const float L = r.left + 0.005f, R = r.right - 0.005f;
    const float T = r.top + 0.006666667f, B = r.bottom - 0.006666667f;
    const float w = R - L;
    // The left fifth holds the list, the buttons and the name box, stacked downwards; the plot
    // takes the rest.
    m_List = new CList({L, L + 0.2f * w, T, B - 0.05f});
    m_List->AddHandler(this, 1);
    m_NameBox = new CTextBox({L, L + 0.2f * w, B - 0.025f, B});
    m_NameBox->m_Text = "MyCurve";
    m_NewCurve = new CButton({L, L + 0.1f * w, B - 0.05f, B - 0.025f});
    m_NewCurve->m_Caption = "New Curve";
    m_NewCurve->AddHandler(this, 0);
    m_DeleteCurve = new CButton({L + 0.1f * w, L + 0.2f * w, B - 0.05f, B - 0.025f});
    m_DeleteCurve->m_Caption = "Delete Curve";
    m_Plot = new CCurveControl({L + 0.2f * w, R, T, B});
    for (CControl* child : {static_cast<CControl*>(m_List), static_cast<CControl*>(m_NameBox),
                            static_cast<CControl*>(m_NewCurve),
                            static_cast<CControl*>(m_DeleteCurve), static_cast<CControl*>(m_Plot)})
        AddChild(child);
}

void CCurveEditor::OnLButtonDown(int tag, float /*x*/, float /*y*/)
{
    if (tag != 0)
        return;
    m_Document.CreateCurve(m_NameBox->GetText());
    RefreshCurveList();
}

void CCurveEditor::OnSelect(int tag, int index)
{
    if (tag != 1)
        return;
    // The item's text is the curve's name, as RefreshCurveList stored it, so the curve is looked
    // up afresh in the document.
    const CList::SItem& item = m_List->SelectItem(index);
    m_Plot->m_Curve = m_Document.FindCurve(item.text);
}

void CCurveEditor::RefreshCurveList()
{
    m_List->Clear();
    for (const auto& [name, curve] : m_Document.GetCurves())
        m_List->AddItem(name, reinterpret_cast<std::uintptr_t>(curve));
}

} // namespace Lumo
