/*
 * Lays out, draws and answers a question box. Painting and hit testing both take their rectangles
 * from ButtonRect, so a click picks the button seen at that place. Draw gets its lines from
 * WrappedText, which calls Wrap only when the width or font differs from the last call. Keys and
 * clicks end in Answer, which lets one answer through and gives up the handler before calling it.
 */
#include "orka/gui/QuestionDialog.h"

#include "orka/gui/Keys.h"
#include "orka/gui/ModifierKeys.h"
#include "orka/pyre/Pyre.h"
#include "orka/pyre/device/Font.h"

#include <algorithm>
#include <sstream>
#include <utility>

namespace Orka::Gui
{
namespace
{

// Left, right, top, bottom as fractions of the viewport: 0.56 wide and 0.28 high.
constexpr TRect kPlacement{0.22f, 0.78f, 0.34f, 0.62f};
constexpr float kMargin = 0.02f;
constexpr float kButtonHeight = 0.05f;
constexpr float kButtonWidth = 0.14f;
constexpr float kButtonGap = 0.015f;
constexpr float kCaptionHeight = 0.045f;

} // namespace

CQuestionDialog::CQuestionDialog(const CModifierKeys& keys, std::string caption, std::string text,
                                 std::vector<std::string> buttons,
                                 std::function<void(int)> answered)
    : CControl(kPlacement), m_Caption(std::move(caption)), m_Text(std::move(text)),
      m_Buttons(std::move(buttons)), m_Answered(std::move(answered)), m_Keys(keys)
{
}

TRect CQuestionDialog::ButtonRect(std::size_t i) const
{
    // Right-aligned in a row at the bottom, the first on the left.
    const float count = static_cast<float>(m_Buttons.size());
    // One gap fewer than buttons. Two buttons take 2 * 0.14 + 0.015 = 0.295, so with the right
    // edge at 0.78 they start at 0.465 and 0.62, and the last ends at 0.76, one margin inside.
    const float row = count * kButtonWidth + (count - 1.0f) * kButtonGap;
    const float left =
        m_Placement.right - kMargin - row + static_cast<float>(i) * (kButtonWidth + kButtonGap);
    const float bottom = m_Placement.bottom - kMargin;
    return {left, left + kButtonWidth, bottom - kButtonHeight, bottom};
}

// Fills lines greedily. With a width of 10 and one unit per character, "open the file now" becomes
// "open the" and "file now", as "open the file" would measure 13. Runs of spaces collapse to one,
// and an empty text gives no lines.
std::vector<std::string> CQuestionDialog::Wrap(const std::string& text, float width,
                                               const Measure& measure)
{
    std::vector<std::string> lines;
    std::istringstream paragraphs(text);
    std::string paragraph;
    while (std::getline(paragraphs, paragraph))
    {
        std::istringstream words(paragraph);
        std::string word, line;
        while (words >> word)
        {
            const std::string joined = line.empty() ? word : line + " " + word;
            // The first word is taken even when too wide, so no empty line is pushed before it;
            // the loop below cuts it.
            if (measure(joined) <= width || line.empty())
                line = joined;
            else
            {
                lines.push_back(line);
                line = word;
            }
            // A single word too wide for the line is cut where it overflows.
            while (measure(line) > width && line.size() > 1)
            {
                // The whole line is known not to fit, so the search starts one byte shorter. The
                // cut stays at 1 or more, so each pass removes something and the loop ends.
                std::size_t cut = line.size() - 1;
                while (cut > 1 && measure(line.substr(0, cut)) > width)
                    --cut;
                // Steps back over UTF-8 continuation bytes (10xxxxxx) towards the start of the
                // character: in the bytes 61 C3 A9 a cut at 2 moves to 1, keeping C3 A9 together.
                while (cut > 1 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80)
                    --cut;
                lines.push_back(line.substr(0, cut));
                line = line.substr(cut);
            }
        }
        // Pushed even when empty, so a blank line in the text keeps its height.
        lines.push_back(line);
    }
    return lines;
}

const std::vector<std::string>& CQuestionDialog::WrappedText(float width, const void* font,
                                                             const Measure& measure)
{
    // The initial width of -1 makes the first call wrap. The font is compared by address, and
    // measure is not compared at all, so it must measure with that same font. The text is fixed at
    // construction and needs no check.
    if (width != m_LinesWidth || font != m_LinesFont)
    {
        m_Lines = Wrap(m_Text, width, measure);
        m_LinesWidth = width;
        m_LinesFont = font;
    }
    return m_Lines;
}

void CQuestionDialog::Draw()
{
    Orka::Pyre::CPyre* pyre = Orka::Pyre::GetPyre();
    if (pyre == nullptr)
        return;
    pyre->SetSceneTexture(nullptr);
    // A dark frame, a light face, a darker caption bar.
    pyre->DrawQuad(m_Placement, 0xFF202020);
    pyre->DrawQuad(Inset(m_Placement, 0.003f, 0.004f), 0xFFC8C8C8);
    const TRect bar{m_Placement.left + 0.003f, m_Placement.right - 0.003f, m_Placement.top + 0.004f,
                    m_Placement.top + kCaptionHeight};
    pyre->DrawQuad(bar, 0xFF505A78);
    pyre->DrawText(bar, m_Caption, 0xFFFFFFFF);

    // The text, line by line, wrapped to the face.
    const Orka::Pyre::TPixelBounds view = pyre->GetViewportRect();
    const float viewWidth = view.right - view.left;
    // At least 1, because the line height is divided by it.
    const float viewHeight = std::max(1.0f, view.bottom - view.top);
    const float textLeft = m_Placement.left + kMargin;
    const float textRight = m_Placement.right - kMargin;
    float lineHeight = 0.03f;
    // Without a font nothing can be measured, so the text is drawn as one piece. The pointer lets
    // either list be used without copying the cached one.
    const std::vector<std::string> unwrapped{m_Text};
    const std::vector<std::string>* lines = &unwrapped;
    if (Orka::Pyre::Device::IFont* font = pyre->GetFont())
    {
        // Pixels to a fraction of the viewport: a 24-pixel line in a height of 800 gives 0.03.
        lineHeight = static_cast<float>(font->GetLineHeight()) / viewHeight;
        lines = &WrappedText((textRight - textLeft) * viewWidth, font,
                             [font](const std::string& piece)
                             {
                                 const auto box = font->MeasureText(piece);
                                 return static_cast<float>(box.right - box.left);
                             });
    }
    float top = m_Placement.top + kCaptionHeight + kMargin;
    for (const std::string& line : *lines)
    {
        // Each line centred in a rectangle the width of the face.
        pyre->DrawText({textLeft, textRight, top, top + lineHeight}, line, 0xFF000000);
        top += lineHeight;
    }

    for (std::size_t i = 0; i < m_Buttons.size(); ++i)
    {
        const TRect r = ButtonRect(i);
        const bool lit = static_cast<int>(i) == m_Highlighted;
        pyre->SetSceneTexture(nullptr);
        pyre->DrawQuad(r, lit ? 0xFFFFFF00 : 0xFF000000);
        pyre->DrawQuad(Inset(r, 0.004f, 0.0053f), lit ? 0xFFE6E6E6 : 0xFF969696);
        pyre->DrawText(r, m_Buttons[i], 0xFF000000);
    }
}

void CQuestionDialog::OnKeyDown(int key)
{
    const int count = static_cast<int>(m_Buttons.size());
    switch (key)
    {
    case Key::Tab:
        // Adding count - 1 steps back without a negative remainder: with three buttons, Shift+Tab
        // from 0 gives (0 + 2) % 3 = 2. The count test avoids a remainder by zero.
        if (count > 0)
            m_Highlighted = (m_Highlighted + (m_Keys.IsShiftHeld() ? count - 1 : 1)) % count;
        break;
    case Key::Enter:
        Answer(m_Highlighted);
        break;
    case Key::Escape:
        // Without buttons this passes -1, which Answer ignores.
        Answer(count - 1);
        break;
    default:
        break;
    }
}

void CQuestionDialog::OnLButtonDown(float x, float y)
{
    for (std::size_t i = 0; i < m_Buttons.size(); ++i)
    {
        const TRect r = ButtonRect(i);
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom)
        {
            m_Highlighted = static_cast<int>(i);
            Answer(static_cast<int>(i));
            // Leaves at once, since the handler may have destroyed this dialog and its button
            // list.
            return;
        }
    }
}

void CQuestionDialog::Answer(int index)
{
    if (m_Answering || index < 0 || !m_Answered)
        return;
    // Set before the call, so a key or click handled while the handler runs cannot answer again.
    m_Answering = true;
    // Moved out first: the handler may destroy this dialog.
    std::function<void(int)> answered = std::move(m_Answered);
    // No member may be touched after this call.
    answered(index);
}

} // namespace Orka::Gui
