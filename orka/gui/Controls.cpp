/*
 * Draws the standard controls and turns input into changes of their state. Each kind of input ends
 * in one notifying call: typed characters in SetText, clicks on a list row in SetSelection, scroll
 * bar moves in Report. The scroll bar is also the handler of its own two buttons, so their presses
 * come back to it by tag. Rows and the scroll marker are computed from m_Placement and the track,
 * in the same viewport fractions as the mouse positions.
 */
#include "orka/gui/Controls.h"

#include "orka/gui/Focus.h"
#include "orka/pyre/Pyre.h"

#include <algorithm>

namespace Orka::Gui::Controls
{
namespace
{

const CList::SItem kEmptyItem{};

// Rows of a list: 0.016 high, starting 0.016 below the top, inset 0.016 on
// the left and 0.02 on the right. 62.499996 is the float of 1 / 0.016.
constexpr float kRowHeight = 0.016f;
constexpr float kRowsPerUnit = 62.499996f;

// Length of the last UTF-8 sequence of text (1 for a stray byte).
std::size_t LastCharacterLength(const std::string& text)
{
    // The text must not be empty. For the bytes 41 C3 A9 the last one is a continuation byte, so n
    // grows to 2 and the lead byte C3 confirms a length of 2.
    std::size_t n = 1;
    while (n < text.size() && n < 4 &&
           (static_cast<unsigned char>(text[text.size() - n]) & 0xC0) == 0x80)
        ++n;
    const auto lead = static_cast<unsigned char>(text[text.size() - n]);
    return (n > 1 && (lead & 0xC0) == 0xC0) ? n : 1;
}

} // namespace

// Replaces the base drawing, so neither m_Texture nor the focus colour shows on a button.
void CButton::Draw()
{
    Orka::Pyre::CPyre* pyre = Orka::Pyre::GetPyre();
    if (pyre == nullptr)
        return;
    pyre->SetSceneTexture(nullptr);
    pyre->DrawQuad(Inset(m_Placement, kFrameInsetX, kFrameInsetY), 0x00000000);
    pyre->DrawQuad(Inset(m_Placement, kBackgroundInsetX, kBackgroundInsetY), 0x00646464);
    pyre->DrawText(m_Placement, m_Caption, 0xFF000000);
}

void CTextBox::Draw()
{
    CControl::Draw();
    if (Orka::Pyre::CPyre* pyre = Orka::Pyre::GetPyre())
        pyre->DrawText(m_Placement, m_Text, 0xFF000000);
}

// The base version is not called, so the handlers do not hear of the click.
void CTextBox::OnLButtonDown(float /*x*/, float /*y*/)
{
    SetFocusControlGlobal(this);
}

void CTextBox::OnChar(int c)
{
    std::string text = m_Text;
    if (c == 8)
    {
        // A character is a whole UTF-8 sequence: text is UTF-8 bytes.
        if (text.empty() || LastCharacterLength(text) == text.size())
            text.clear();
        else
            text.resize(text.size() - LastCharacterLength(text));
    }
    else
        text.push_back(static_cast<char>(c & 0xFF));
    // Also reached by a backspace on an empty text: the handlers are told even though nothing
    // changed.
    SetText(text);
}

void CTextBox::SetText(const std::string& text)
{
    m_Text = text;
    // The old text is not compared, so a handler that sets this box's text on every OnTextChanged
    // would recurse without end.
    for (const auto& [handler, tag] : m_Handlers)
        handler->OnTextChanged(tag, text);
    OnTextSet(text);
}

void CList::Draw()
{
    CControl::Draw();
    Orka::Pyre::CPyre* pyre = Orka::Pyre::GetPyre();
    if (pyre == nullptr)
        return;
    for (std::size_t i = 0; i < m_Items.size(); ++i)
    {
        const TRect row = RowRect(i);
        if (static_cast<int>(i) == m_Selection)
        {
            pyre->SetSceneTexture(nullptr);
            pyre->DrawQuad(row, 0xFF6464FF);
        }
        pyre->DrawText(row, m_Items[i].text, 0xFF000000);
    }
}

TRect CList::RowRect(std::size_t row) const
{
    const float top = m_Placement.top + kRowHeight + kRowHeight * static_cast<float>(row);
    return {m_Placement.left + 0.016f, m_Placement.right - 0.02f, top, top + kRowHeight};
}

// Inverse of RowRect: a click 0.05 below the top gives (0.05 - 0.016) * 62.5 = 2.125, so row 2,
// which spans 0.048 to 0.064.
int CList::RowAt(float y) const
{
    // Truncation toward zero: anything from the top to 0.032 below it is row 0.
    return static_cast<int>((y - m_Placement.top - kRowHeight) * kRowsPerUnit);
}

void CList::OnLButtonDown(float /*x*/, float y)
{
    const int row = RowAt(y);
    if (row < 0 || static_cast<std::size_t>(row) >= m_Items.size())
        return;
    // The handlers are told before the row is stored, so GetSelectedItem inside OnSelect still
    // gives the previous item; they must use the index passed to them.
    SetSelection(row);
}

void CList::Clear()
{
    m_Items.clear();
    m_Selection = -1;
}

std::size_t CList::AddItem(const std::string& text, std::uintptr_t data)
{
    m_Items.push_back({text, data});
    return m_Items.size();
}

const CList::SItem& CList::GetSelectedItem() const
{
    // The index can outlive its items: if a handler clears the list during OnSelect, the clicked
    // row is stored afterwards.
    if (m_Selection < 0 || static_cast<std::size_t>(m_Selection) >= m_Items.size())
        return kEmptyItem;
    return m_Items[static_cast<std::size_t>(m_Selection)];
}

const CList::SItem& CList::SelectItem(int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_Items.size())
        return kEmptyItem;
    m_Selection = index;
    // The reference points into m_Items and holds only until items are added or cleared.
    return m_Items[static_cast<std::size_t>(index)];
}

CHScrollBar::CHScrollBar(const TRect& placement, double minimum, double maximum, double step)
    : CControl(placement), m_Minimum(minimum), m_Maximum(maximum), m_Step(step), m_Current(minimum)
{
    const float h = placement.bottom - placement.top;
    const float w = 0.75f * h; // a square on screen
    // The track fills the space between the two buttons: for a bar 0.04 high each button is 0.03
    // wide and the track 0.02 high.
    m_Track = {placement.left + w, placement.right - w, placement.top + 0.01f,
               placement.bottom - 0.01f};
    auto* down =
        new CButton({placement.left, placement.left + w, placement.top, placement.top + h});
    down->m_Caption = "<";
    down->AddHandler(this, 0);
    AddChild(down);
    auto* up =
        new CButton({placement.right - w, placement.right, placement.top, placement.top + h});
    up->m_Caption = ">";
    up->AddHandler(this, 1);
    AddChild(up);
}

void CHScrollBar::Report()
{
    // Handlers get a pointer to this local, so they must not keep it, and a change one makes is
    // seen by the next. The maximum must differ from the minimum.
    double value = m_Current / (m_Maximum - m_Minimum);
    NotifyValue(&value);
}

void CHScrollBar::MoveTo(float x)
{
    // With a range of 0 to 10, a press in the middle of the track gives 5, reported as 0.5.
    m_Current = (m_Maximum - m_Minimum) * (x - m_Track.left) / (m_Track.right - m_Track.left);
    Report();
}

// At 9.5 with a step of 1 and a maximum of 10 the value stops at 10. A press at the limit is still
// reported.
void CHScrollBar::OnLButtonDown(int tag, float /*x*/, float /*y*/)
{
    if (tag == 0)
        m_Current = std::max(m_Current - m_Step, m_Minimum);
    else if (tag == 1)
        m_Current = std::min(m_Current + m_Step, m_Maximum);
    else
        return;
    Report();
}

void CHScrollBar::OnLButtonDown(float x, float y)
{
    if (!(m_Track.left <= x && x < m_Track.right && m_Track.top <= y && y < m_Track.bottom))
        return;
    // Reports before m_Dragging is set, so IsDragging is still false while handlers learn of the
    // press.
    MoveTo(x);
    m_Dragging = true;
}

void CHScrollBar::OnMouseMove(float x, float /*y*/)
{
    if (m_Dragging)
        MoveTo(x); // not limited to the track: a drag past its end reports beyond 0..1
}

void CHScrollBar::OnLButtonUp(float /*x*/, float /*y*/)
{
    m_Dragging = false;
}

void CHScrollBar::Draw()
{
    CControl::Draw();
    Orka::Pyre::CPyre* pyre = Orka::Pyre::GetPyre();
    if (pyre == nullptr)
        return;
    // Uses the same fraction as Report, so a drag past the end also draws the marker outside the
    // track. p is the marker's centre.
    const auto p = static_cast<float>(m_Track.left + m_Current / (m_Maximum - m_Minimum) *
                                                         (m_Track.right - m_Track.left));
    pyre->SetSceneTexture(nullptr);
    pyre->DrawQuad({p - 0.01f, p + 0.01f, m_Track.top, m_Track.bottom}, 0xFF000000);
}

} // namespace Orka::Gui::Controls
