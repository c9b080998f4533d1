/*
 * Edits the document's tempo from text boxes, a grid button and a detector that listens to the
 * demo's music. An edit copies the document's tempo, changes one field and hands the whole back
 * through SetTempo, so the row keeps no tempo of its own. Controls report to the row by tag.
 * Detection runs on another thread that sees only a file path; Update has to be called repeatedly
 * to collect its result, and the document is changed from there, on the caller's thread.
 */
#include "lumo/editor/timeline/TempoRow.h"

#include "lumo/document/Document.h"
#include "lumo/document/Group.h"
#include "orka/audio/TempoDetector.h"
#include "orka/pyre/Pyre.h"

#include <charconv>
#include <cmath>
#include <fmt/format.h>

namespace Lumo
{
namespace
{
using Orka::Gui::TRect;
using namespace Orka::Gui::Controls;

// Text boxes and buttons share one numbering, because each handler tells its senders apart by tag
// alone.
constexpr int kTagBpm = 1;
constexpr int kTagBeatsPerBar = 2;
constexpr int kTagGrid = 3;
constexpr int kTagDetect = 4;
constexpr int kTagNewTimed = 5;
constexpr int kTagRowsPerBeat = 6;

// The row's parts, across: labels take the gaps before the boxes.
TRect Part(const TRect& row, float from, float to)
{
    // The bounds are distances from the row's left edge, not fractions of its width.
    return {row.left + from, row.left + to, row.top, row.bottom};
}

std::string GridCaption(int subdivision)
{
    return "grid 1/" + std::to_string(subdivision);
}

// No tempo shows as an empty box, matching OnTextChanged, which reads empty text as 0. Otherwise
// to_chars gives the shortest text that reads back as the same float, such as "127.5". It writes
// no terminator, so the string is built from the two ends.
std::string BpmText(float bpm)
{
    if (bpm <= 0.0f)
        return {};
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, bpm).ptr;
    return {buffer, end};
}

// The number must use up the whole text: "12a" is refused, and so are a leading space or plus sign
// and a value too large for T.
template <typename T> bool ParseWhole(const std::string& text, T& value)
{
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() && result.ptr == text.data() + text.size();
}
} // namespace

// Counts from 0 at each call, so a gap is filled: with Timed0 and Timed2 in use the result is
// Timed1.
std::string NextTimedCurveName(const CDocument& document)
{
    for (unsigned long long i = 0;; ++i)
        if (std::string name = "Timed" + std::to_string(i); !document.IsNameInUse(name))
            return name;
}

// The first music effect in the main group's own order decides. The result is empty when there is
// no main group or no such effect.
std::string DemoMusicFile(const CDocument& document)
{
    const CGroup* main = document.FindGroup(kMainGroupName);
    if (main == nullptr)
        return {};
    for (const IEffect* effect : main->m_Effects)
        if (effect != nullptr && effect->PlaysMusic())
            return effect->GetMusicFile();
    return {};
}

// [SECTION] detection

CTempoDetection::~CTempoDetection()
{
    // A running detection cannot be cancelled, so destruction blocks until it is done.
    if (m_Result.valid())
        m_Result.wait();
}

bool CTempoDetection::Start(const std::string& path)
{
    // The future stays valid until Poll takes the result, so a start is refused during a run and
    // also while a finished result waits.
    if (m_Result.valid())
        return false;
    // The path is captured by value because the caller's string may be gone before the thread
    // ends. The async policy matters: a deferred task would never report ready to Poll.
    m_Result = std::async(std::launch::async,
                          [path]
                          {
                              SOutcome outcome;
                              outcome.bpm = Orka::Audio::DetectTempo(path, outcome.error);
                              if (!outcome.bpm)
                                  outcome.error = path + ": " + outcome.error;
                              return outcome;
                          });
    return true;
}

bool CTempoDetection::Poll(std::optional<double>& bpm, std::string& error)
{
    // A wait of zero seconds only asks for the state, so the caller is never held up; both outputs
    // stay untouched when nothing is ready.
    if (!m_Result.valid() ||
        m_Result.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return false;
    // Taking the result makes the future invalid, so each result is delivered once and Start works
    // again.
    SOutcome outcome = m_Result.get();
    bpm = outcome.bpm;
    error = std::move(outcome.error);
    return true;
}

// [SECTION] the row

CTempoRow::CTempoRow(const TRect& r, CDocument& document, const SPanelContext& context)
    : CPanel(r), m_Document(document), m_Context(context)
{
    // The gaps between these parts hold the labels that Draw places with offsets of its own, so
    // both sets must move together.
    m_Bpm = new CTextBox(Part(r, 0.04f, 0.11f));
    m_Bpm->AddHandler(this, kTagBpm);
    m_BeatsPerBar = new CTextBox(Part(r, 0.17f, 0.2f));
    m_BeatsPerBar->AddHandler(this, kTagBeatsPerBar);
    m_Grid = new CButton(Part(r, 0.205f, 0.285f));
    m_Grid->AddHandler(this, kTagGrid);
    m_Detect = new CButton(Part(r, 0.29f, 0.39f));
    m_Detect->m_Caption = "Detect BPM";
    m_Detect->AddHandler(this, kTagDetect);
    m_NewTimed = new CButton(Part(r, 0.395f, 0.495f));
    m_NewTimed->m_Caption = "New Timed";
    m_NewTimed->AddHandler(this, kTagNewTimed);
    m_RowsPerBeat = new CTextBox(Part(r, 0.565f, 0.6f));
    m_RowsPerBeat->AddHandler(this, kTagRowsPerBeat);
    for (CControl* child :
         {static_cast<CControl*>(m_Bpm), static_cast<CControl*>(m_BeatsPerBar),
          static_cast<CControl*>(m_Grid), static_cast<CControl*>(m_Detect),
          static_cast<CControl*>(m_NewTimed), static_cast<CControl*>(m_RowsPerBeat)})
        AddChild(child);
    // Comes last because it writes to all the boxes and buttons created above.
    ShowTempo();
}

void CTempoRow::Draw()
{
    if (Orka::Pyre::CPyre* pyre = Orka::Pyre::GetPyre())
    {
        pyre->SetSceneTexture(nullptr);
        pyre->DrawQuad(m_Placement, 0xC0202020);
        pyre->DrawText(Part(m_Placement, 0.0f, 0.04f), "BPM", 0xFFFFFFFF);
        pyre->DrawText(Part(m_Placement, 0.11f, 0.17f), "beats/bar", 0xFFFFFFFF);
        pyre->DrawText(Part(m_Placement, 0.5f, 0.565f), "rows/beat", 0xFFFFFFFF);
    }
    for (CControl* child : m_Children)
        if (child->IsVisible())
            child->Draw();
}

void CTempoRow::ShowTempo()
{
    const STempo& tempo = m_Document.GetTempo();
    // While this is set, OnTextChanged ignores reports, so filling the boxes cannot come back as
    // an edit by the user.
    m_Showing = true;
    m_Bpm->SetText(BpmText(tempo.bpm));
    m_BeatsPerBar->SetText(std::to_string(tempo.beatsPerBar));
    m_RowsPerBeat->SetText(std::to_string(tempo.rowsPerBeat));
    m_Showing = false;
    m_Grid->m_Caption = GridCaption(tempo.subdivision);
    m_Detect->m_Caption = m_Detection.IsRunning() ? "Detecting..." : "Detect BPM";
}

void CTempoRow::OnTextChanged(int tag, std::string text)
{
    if (m_Showing)
        return;
    STempo tempo = m_Document.GetTempo();
    if (tag == kTagBpm)
    {
        // Empty text clears the tempo, while text that is no number leaves the document alone. The
        // finite check is needed because from_chars also accepts "inf" and "nan".
        float bpm = 0.0f;
        if (text.empty())
            tempo.bpm = 0.0f;
        else if (ParseWhole(text, bpm) && std::isfinite(bpm))
            tempo.bpm = bpm;
        else
            return;
    }
    else if (tag == kTagBeatsPerBar)
    {
        int beats = 0;
        // Unlike the BPM box, an emptied box is no number here, so the old value stays.
        if (!ParseWhole(text, beats))
            return;
        tempo.beatsPerBar = beats;
    }
    else if (tag == kTagRowsPerBeat)
    {
        int rows = 0;
        if (!ParseWhole(text, rows))
            return;
        tempo.rowsPerBeat = rows;
    }
    else
    {
        return;
    }
    m_Document.SetTempo(tempo);
}

void CTempoRow::OnLButtonDown(int tag, float /*x*/, float /*y*/)
{
    if (tag == kTagGrid)
    {
        STempo tempo = m_Document.GetTempo();
        tempo.subdivision = NextSubdivision(tempo.subdivision);
        m_Document.SetTempo(tempo);
        m_Grid->m_Caption = GridCaption(tempo.subdivision);
    }
    else if (tag == kTagNewTimed)
    {
        const std::string name = NextTimedCurveName(m_Document);
        // The editor opens only for a curve that was really made; without a window the curve is
        // still created.
        if (m_Document.CreateTimedCurve(name) == nullptr)
            return;
        if (m_Context.window != nullptr)
            m_Context.window->ShowTimedCurveEditor(name);
    }
    else if (tag == kTagDetect)
    {
        const std::string music = DemoMusicFile(m_Document);
        // Checked before starting, so a demo without music gets its message at once and no thread
        // runs.
        if (music.empty())
        {
            m_Document.ShowMessage("error", "Detect BPM: the demo has no music effect in main");
            return;
        }
        // A second press during a detection changes nothing, as Start then returns false.
        if (m_Detection.Start(music))
            m_Detect->m_Caption = "Detecting...";
    }
}

// True means a detection has ended, whether or not it found a tempo.
bool CTempoRow::Update()
{
    std::optional<double> bpm;
    std::string error;
    if (!m_Detection.Poll(bpm, error))
        return false;
    // Reset before the outcome is looked at, so the button also returns to normal after a failure.
    m_Detect->m_Caption = "Detect BPM";
    if (!bpm)
    {
        m_Document.ShowMessage("error", error);
        return true;
    }
    // Read now, not when the detection started, so beats, rows or grid changed in the meantime are
    // kept.
    STempo tempo = m_Document.GetTempo();
    // Two decimals, as the command line prints it.
    tempo.bpm = static_cast<float>(std::round(*bpm * 100.0) / 100.0);
    // The boxes are refilled only if the document took the tempo. A detected 127.964 arrives here
    // as 127.96.
    if (m_Document.SetTempo(tempo))
        ShowTempo();
    return true;
}

} // namespace Lumo
