#pragma once
// A question drawn with the toolkit's own controls: a caption, the text
// (wrapped to the box) and a button per answer, left to right. The keyboard:
// Enter picks the highlighted button (the first at the start), Escape the
// last one (the answer that changes nothing), Tab and Shift+Tab move the
// highlight; a click on a button picks it. While it is the modal control
// (MessageRouter.h) nothing else hears the input.

#include "orka/gui/Control.h"

#include <functional>
#include <string>
#include <vector>

namespace Orka::Gui
{

class CQuestionDialog : public CControl
{
public:
    // Centred in the fitted viewport.
    CQuestionDialog(std::string caption, std::string text, std::vector<std::string> buttons,
                    std::function<void(int)> answered);

    void Draw() override;
    void OnKeyDown(int key) override;
    void OnKeyUp(int key) override;
    void OnLButtonDown(float x, float y) override;

    // Where button i lies.
    TRect ButtonRect(std::size_t i) const;
    const std::string& GetCaption() const { return m_Caption; }
    const std::vector<std::string>& GetButtons() const { return m_Buttons; }

    // The line a text breaks into within width pixels, given how wide a
    // piece of text is (words stay whole; a word wider than the line is cut).
    static std::vector<std::string> Wrap(const std::string& text, float width,
                                         const std::function<float(const std::string&)>& measure);

private:
    // Calls the answer handler once; the handler may destroy this dialog.
    void Answer(int index);

    std::string m_Caption;
    std::string m_Text;
    std::vector<std::string> m_Buttons;
    std::function<void(int)> m_Answered;
    int m_Highlighted = 0;
    bool m_ShiftHeld = false;
    bool m_Answering = false;
};

} // namespace Orka::Gui
