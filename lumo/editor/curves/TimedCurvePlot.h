#pragma once
// The plotting area of a timed-key curve in the curve editor: the keys at
// their times, the interpolation drawn between them, the beat grid behind
// and the play head, with the pointer and keys of CTimedKeyEditor.

#include "lumo/editor/curves/TimedKeyEditor.h"
#include "orka/gui/Control.h"

namespace Lumo
{

class CDocument;
class CTimedCurve;

class CTimedCurvePlot : public Orka::Gui::CControl
{
public:
    // The modifier keys are those the window's messages leave (Ctrl for the
    // copy and paste keys, Alt to place keys off the grid).
    CTimedCurvePlot(const Orka::Gui::TRect& placement, CDocument& document,
                    const Orka::Gui::CModifierKeys& keys)
        : CControl(placement), m_Document(document), m_Editor(keys)
    {
    }

    void Draw() override;
    void OnLButtonDown(float x, float y) override;
    void OnLButtonUp(float x, float y) override;
    void OnMouseMove(float x, float y) override;
    void OnKeyDown(int key) override;

    // Shows a curve (not owned), or none.
    void SetCurve(CTimedCurve* curve);
    CTimedCurve* GetCurve() const { return m_Curve; }
    const CTimedKeyEditor& GetEditor() const { return m_Editor; }
    STimedPlotView CurrentView() const;

    // The demo time of the play head (where a key goes in), set every frame
    // by the editor.
    double m_PlayHeadTime = 0.0;

private:
    CDocument& m_Document;
    CTimedCurve* m_Curve = nullptr;
    CTimedKeyEditor m_Editor;
};

} // namespace Lumo
