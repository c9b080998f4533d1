#pragma once
// A question drawn with the toolkit's own controls: a caption, the text
// (wrapped to the box) and a button per answer, left to right. The keyboard:
// Enter picks the highlighted button (the first at the start), Escape the
// last one (the answer that changes nothing), Tab and Shift+Tab move the
// highlight; a click on a button picks it. While it is the modal control
// (MessageRouter.h) nothing else hears the input. Shift is read from the
// window's modifier keys, so one held before the dialog opened counts.

#include "orka/gui/Control.h"

#include <functional>
#include <string>
#include <vector>

namespace Orka::Gui
{

class CModifierKeys;

class CQuestionDialog : public CControl
{
public:
    // Centred in the fitted viewport; keys: the window's modifier keys
    // (CInputTarget::m_ModifierKeys), which outlive the dialog.
    CQuestionDialog(const CModifierKeys& keys, std::string caption, std::string text,
                    std::vector<std::string> buttons, std::function<void(int)> answered);

    void Draw() override;
    void OnKeyDown(int key) override;
    void OnLButtonDown(float x, float y) override;

    // Where button i lies.
    TRect ButtonRect(std::size_t i) const;
    const std::string& GetCaption() const { return m_Caption; }
    const std::string& GetQuestionText() const { return m_Text; }
    const std::vector<std::string>& GetButtons() const { return m_Buttons; }

    // The line a text breaks into within width pixels, given how wide a
    // piece of text is (words stay whole; a word wider than the line is cut).
    using Measure = std::function<float(const std::string&)>;
    static std::vector<std::string> Wrap(const std::string& text, float width,
                                         const Measure& measure);
    // The text wrapped within width pixels of that font, wrapped again only
    // when the width or the font changed since the last call.
    const std::vector<std::string>& WrappedText(float width, const void* font,
                                                const Measure& measure);

private:
    // Calls the answer handler once; the handler may destroy this dialog.
    void Answer(int index);

    std::string m_Caption;
    std::string m_Text;
    std::vector<std::string> m_Buttons;
    std::function<void(int)> m_Answered;
    const CModifierKeys& m_Keys;
    int m_Highlighted = 0;
    bool m_Answering = false;
    std::vector<std::string> m_Lines;
    float m_LinesWidth = -1.0f;
    const void* m_LinesFont = nullptr;
};

} // namespace Orka::Gui
