#pragma once
// The tempo row above the timeline: the BPM box (empty for none), the beats
// per bar box, the grid button that cycles the subdivision (1/1, 1/2, 1/3,
// 1/4, 1/8 of a beat) and "Detect BPM", which finds the tempo of the demo's
// music on a worker thread and fills it in when it is done, and "New Timed",
// which makes a timed-key curve ("Timed0", "Timed1", ...) and shows it in
// the curve editor, and the rows per beat box (the rows sync clients count
// in). Typed values that make no tempo (IsValidTempo) change nothing.

#include "lumo/editor/panels/PanelContext.h"
#include "orka/gui/Controls.h"

#include <future>
#include <optional>
#include <string>

namespace Lumo
{

class CDocument;

// "Timed" and a number, the first not in use.
std::string NextTimedCurveName(const CDocument& document);

// The music file of the first music effect in "main" (its "FileName"), or
// empty when it has none.
std::string DemoMusicFile(const CDocument& document);

// A tempo detection on a worker thread.
class CTempoDetection
{
public:
    ~CTempoDetection();
    // Starts detecting the file's tempo; false while one is running.
    bool Start(const std::string& path);
    bool IsRunning() const { return m_Result.valid(); }
    // Once the detection is done: true with the tempo or the reason
    // ("file: reason"); false while it runs or when none was started.
    bool Poll(std::optional<double>& bpm, std::string& error);

private:
    struct SOutcome
    {
        std::optional<double> bpm;
        std::string error;
    };
    std::future<SOutcome> m_Result;
};

class CTempoRow : public Orka::Gui::Controls::CPanel
{
public:
    // "New Timed" shows the new curve through the context's window.
    CTempoRow(const Orka::Gui::TRect& placement, CDocument& document, const SPanelContext& context);

    void Draw() override;
    // The boxes and the buttons (tags 1 to 6).
    void OnTextChanged(int tag, std::string text) override;
    void OnLButtonDown(int tag, float x, float y) override;
    using CPanel::OnLButtonDown;

    // Shows the document's tempo in the boxes (after a load).
    void ShowTempo();
    // Once a frame: takes a finished detection's tempo (true when one
    // finished). Its message, if it failed, goes to the document's user
    // message.
    bool Update();

    Orka::Gui::Controls::CTextBox* GetBpmBox() const { return m_Bpm; }
    Orka::Gui::Controls::CButton* GetDetectButton() const { return m_Detect; }
    Orka::Gui::Controls::CButton* GetGridButton() const { return m_Grid; }
    Orka::Gui::Controls::CButton* GetNewTimedButton() const { return m_NewTimed; }

private:
    CDocument& m_Document;
    const SPanelContext& m_Context;
    Orka::Gui::Controls::CTextBox* m_Bpm = nullptr;
    Orka::Gui::Controls::CTextBox* m_BeatsPerBar = nullptr;
    Orka::Gui::Controls::CButton* m_Grid = nullptr;
    Orka::Gui::Controls::CButton* m_Detect = nullptr;
    Orka::Gui::Controls::CButton* m_NewTimed = nullptr;
    Orka::Gui::Controls::CTextBox* m_RowsPerBeat = nullptr;
    CTempoDetection m_Detection;
    // Writing the boxes from the tempo does not apply them back.
    bool m_Showing = false;
};

} // namespace Lumo
