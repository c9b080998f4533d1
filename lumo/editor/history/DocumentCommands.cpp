#include "lumo/editor/history/DocumentCommands.h"

#include "lumo/document/Document.h"
#include "lumo/document/Effect.h"
#include "lumo/editor/curves/TimedCurvePlot.h"
#include "lumo/editor/history/Clipboard.h"
#include "lumo/editor/history/EditedWindow.h"
#include "lumo/editor/history/EffectClip.h"
#include "lumo/editor/panels/ImageBrowser.h"
#include "lumo/editor/timeline/BeatSnap.h"
#include "lumo/editor/timeline/GroupEditor.h"
#include "lumo/modifiers/LumoModifier.h"
#include "lumo/modifiers/TextureModifier.h"
#include "orka/gui/Focus.h"
#include "orka/gui/Keys.h"
#include "orka/gui/MessageRouter.h"
#include "orka/gui/Question.h"
#include "orka/shell/Application.h"
#include "orka/system/MessageBox.h"

#include <algorithm>
#include <cctype>
#include <fmt/format.h>
#include <limits>
#include <memory>

namespace Lumo
{
namespace
{

// The wanted name when no object of the document uses it; otherwise its
// stem (the name without its trailing digits, "Effect" for none) followed by
// the first number that gives a free name.
std::string UniqueEffectName(const CDocument& document, const std::string& wanted)
{
    if (!wanted.empty() && !document.IsNameInUse(wanted))
        return wanted;
    std::string stem = wanted;
    while (!stem.empty() && std::isdigit(static_cast<unsigned char>(stem.back())))
        stem.pop_back();
    if (stem.empty())
        stem = "Effect";
    for (unsigned long long n = 1;; ++n)
        if (std::string name = stem + std::to_string(n); !document.IsNameInUse(name))
            return name;
}

// The selected effects in the group's order.
std::vector<const IEffect*> SelectedInOrder(const CGroupEditorPanel& panel)
{
    std::vector<const IEffect*> effects;
    if (const CGroup* group = panel.GetGroup())
        for (const IEffect* effect : group->m_Effects)
            if (panel.m_Selection.Contains(effect) &&
                std::find(effects.begin(), effects.end(), effect) == effects.end())
                effects.push_back(effect);
    return effects;
}

// Where a made effect goes.
struct SPlace
{
    double start;
    double end;
    int track;
};

// An effect per clip in the panel's group, placed where place(i) says, with
// a free name and the clip's parameters; the panel then shows the made
// effects, selected.
template <typename Place>
std::vector<IEffect*> MakeFromClips(CDocument& document, CGroupEditorPanel& panel,
                                    const std::vector<SClipEffect>& clips, Place place)
{
    const std::string group = panel.GetGroup()->m_Name;
    std::vector<IEffect*> made;
    for (std::size_t i = 0; i < clips.size(); ++i)
    {
        const SClipEffect& clip = clips[i];
        const SPlace at = place(i);
        IEffect* effect = document.CreateEffect(clip.type, UniqueEffectName(document, clip.name),
                                                group, at.start, at.end, at.track);
        if (effect == nullptr)
            continue;
        ReadClipParameters(clip, *effect);
        made.push_back(effect);
    }
    panel.Rebuild();
    panel.m_Selection.Clear();
    for (IEffect* effect : made)
        panel.m_Selection.Add(effect);
    return made;
}

} // namespace

CDocumentCommands::CDocumentCommands(Orka::Shell::CApplication& app, CDocument& document,
                                     IEditedWindow& window)
    : m_App(app), m_Document(document), m_Window(window), m_History(document, window)
{
}

// [SECTION] user actions

bool CDocumentCommands::IsTyping() const
{
    return dynamic_cast<Orka::Gui::Controls::CTextBox*>(Orka::Gui::GetFocusControl()) != nullptr;
}

bool CDocumentCommands::FocusOwnsEditKeys() const
{
    // A text box edits its text and the timed-key plot its keys with Ctrl+C,
    // Ctrl+V, Ctrl+D and Delete: those keys are theirs, not the boxes'.
    return IsTyping() || dynamic_cast<CTimedCurvePlot*>(Orka::Gui::GetFocusControl()) != nullptr;
}

bool CDocumentCommands::IsCommandKey(std::uint32_t message, std::uint64_t key) const
{
    namespace Key = Orka::Gui::Key;
    if (message != Orka::Gui::kWmKeyDown || key == Key::Shift || key == Key::Control ||
        key == Key::Alt)
        return false;
    // Keys typed into a text box are one run; a Ctrl key is a command.
    return m_App.m_ModifierKeys.IsControlHeld() || !IsTyping();
}

void CDocumentCommands::BeforeMessage(std::uint32_t message, std::uint64_t key)
{
    using namespace Orka::Gui;
    // A press starts an action and a release ends it: a press, the drag
    // after it and the release are one step. Before it, a run of typed keys
    // is a step; other changes since the last action are playback's.
    if (message == kWmChar && !m_Typed && !m_InAction)
        m_History.Absorb();
    if (message == kWmLButtonDown || message == kWmRButtonDown || IsCommandKey(message, key))
    {
        EndPending();
        m_InAction = true;
        m_ActionStep = false;
    }
    Notify();
}

void CDocumentCommands::AfterMessage(std::uint32_t message, std::uint64_t key)
{
    using namespace Orka::Gui;
    if (message == kWmLButtonUp || message == kWmRButtonUp || IsCommandKey(message, key))
    {
        // Right after an undo or redo the document is that step exactly.
        if (!m_Restored)
            m_History.CheckpointInAction(m_ActionStep);
        m_Typed = false;
        m_Restored = false;
        m_InAction = false;
    }
    else if (message == kWmChar)
    {
        m_Typed = true;
        ++m_TypedKeys;
        m_History.RefreshModified();
    }
    Notify();
}

void CDocumentCommands::BeforeFrame()
{
    if (m_InAction && !m_Restored)
        m_History.CheckpointInAction(m_ActionStep);
}

void CDocumentCommands::AfterFrame()
{
    // Outside an action the run's changes wait for the next message that
    // can change the document (a press, a command key, the first typed
    // character), which absorbs them first: frames between actions take no
    // snapshot of the document, whatever its size.
    if (m_InAction && !m_Typed)
        m_History.Absorb();
    Notify();
}

void CDocumentCommands::EndPending()
{
    if (m_Typed)
        m_History.Checkpoint();
    else
        m_History.Absorb();
    m_Typed = false;
}

void CDocumentCommands::Notify()
{
    if (m_History.IsModified() == m_WasModified)
        return;
    m_WasModified = m_History.IsModified();
    if (m_OnModifiedChanged)
        m_OnModifiedChanged();
}

// [SECTION] the pages' Delete buttons

void CDocumentCommands::DeleteTextureModifier()
{
    const CTexture* texture = m_Window.GetImageBrowser()->GetSelectedTexture();
    const int row = m_Window.GetTextureModifiers()->GetSelection();
    if (texture == nullptr || row < 0)
        return;
    for (const auto& [key, entry] : m_Document.GetTextures())
        if (entry == texture)
        {
            if (m_Window.GetParameterOwner() ==
                static_cast<Orka::Patterns::CParametrizable*>(
                    texture->GetModifier(static_cast<std::size_t>(row))))
                m_Window.SetParameterOwner(nullptr);
            m_Document.RemoveTextureModifier(key, static_cast<std::size_t>(row));
            break;
        }
    m_Window.RefreshTextureModifierList();
}

void CDocumentCommands::DeleteOperateModifier()
{
    const int row = m_Window.GetOperateModifiers()->GetSelection();
    if (row < 0)
        return;
    const std::string name = m_Window.GetOperateModifiers()->GetSelectedItem().text;
    if (m_Window.GetParameterOwner() ==
        static_cast<Orka::Patterns::CParametrizable*>(m_Document.FindOperateModifier(name)))
        m_Window.SetParameterOwner(nullptr);
    m_Document.RemoveOperateModifier(name);
}

bool CDocumentCommands::OnCloseRequested()
{
    // 0 while asking; 1 when the answer came at once and allows closing;
    // 2 once the question waits for an answer, which then ends the editor.
    auto state = std::make_shared<int>(0);
    ConfirmDiscard(
        [this, state]
        {
            if (*state == 0)
                *state = 1;
            else
                m_App.RequestExit(0);
        });
    if (*state == 1)
        return true;
    *state = 2;
    return false;
}

void CDocumentCommands::ConfirmDiscard(std::function<void()> goOn)
{
    if (!m_InAction)
        EndPending();
    if (!m_History.IsModified())
    {
        goOn();
        return;
    }
    Orka::Gui::Ask({"Unsaved changes",
                    "The demo has changes that are not saved. Save them first?",
                    {"Save", "Discard", "Cancel"},
                    [this, goOn = std::move(goOn)](int answer)
                    {
                        if (DiscardAnswerAllows(answer))
                            goOn();
                    }});
}

bool CDocumentCommands::DiscardAnswerAllows(int answer)
{
    switch (answer)
    {
    case 0: // Save: go on only once saved
        return m_Window.SaveDemo();
    case 1: // Discard
    case Orka::kNoOneToAsk:
        return true;
    case Orka::kQuestionNotShown:
        // The question could not be shown: the title asks instead, and the
        // same command again, with nothing changed, discards.
        if (m_DiscardAsked && m_History.GetSteps().GetChangeCount() == m_AskedChange)
            return true;
        m_DiscardAsked = true;
        m_AskedChange = m_History.GetSteps().GetChangeCount();
        m_Window.ShowMessage("Unsaved changes",
                             "unsaved changes: save them, or do this again to discard them");
        return false;
    default: // Cancel
        return false;
    }
}

std::string CDocumentCommands::AutosaveSnapshot() const
{
    return m_Typed ? SnapshotDocument(m_Document) : m_History.GetSteps().GetCurrent();
}

// [SECTION] history

bool CDocumentCommands::Undo()
{
    return Step(true);
}

bool CDocumentCommands::Redo()
{
    return Step(false);
}

bool CDocumentCommands::Step(bool back)
{
    // A key's action was ended before the key; otherwise end the one in
    // progress (typing) here.
    if (!m_InAction)
        EndPending();
    const bool done = back ? m_History.Undo() : m_History.Redo();
    m_Restored = done;
    Notify();
    return done;
}

void CDocumentCommands::NewDemo()
{
    m_Document.NewDemo();
    m_History.Loaded();
    Notify();
}

// [SECTION] selection and clipboard

bool CDocumentCommands::Copy()
{
    const std::vector<const IEffect*> effects =
        SelectedInOrder(*m_Window.GetGroupEditor()->GetPanel());
    if (effects.empty())
        return false;
    SetClipboardText(EncodeEffectClip(effects));
    return true;
}

bool CDocumentCommands::Paste()
{
    CGroupEditorPanel* panel = m_Window.GetGroupEditor()->GetPanel();
    CGroup* group = panel->GetGroup();
    if (group == nullptr)
        return false;
    std::string reason;
    const auto clips = DecodeEffectClip(GetClipboardText(), reason);
    if (!clips)
    {
        m_Window.ShowMessage("error", "paste refused: " + reason);
        return false;
    }
    if (clips->empty())
        return false;
    double earliest = std::numeric_limits<double>::max();
    double latest = 0.0;
    for (const SClipEffect& clip : *clips)
    {
        earliest = std::min(earliest, clip.start);
        latest = std::max(latest, clip.end);
    }
    // At the play head, or moved back as far as the group's end asks: a box
    // past it could be neither seen nor reached.
    const double length = panel->GetLength();
    if (latest - earliest > length)
    {
        m_Window.ShowNotice(fmt::format("paste refused: the boxes span {} s, more than the "
                                        "group's {} s",
                                        FormatTimeText(latest - earliest), FormatTimeText(length)));
        return false;
    }
    const double wanted = std::max(0.0, panel->m_PlayHeadTime) - earliest;
    const double offset = std::max(std::min(wanted, length - latest), -earliest);
    const std::vector<IEffect*> made = MakeFromClips(
        m_Document, *panel, *clips,
        [&](std::size_t i)
        {
            const SClipEffect& clip = (*clips)[i];
            return SPlace{std::max(0.0, clip.start + offset), std::max(0.0, clip.end + offset),
                          std::clamp(clip.track, 0, kLayerCount - 1)};
        });
    m_Window.ShowNotice(offset < wanted ? "pasted earlier than the play head, to end by the "
                                          "group's end"
                                        : "");
    return !made.empty();
}

bool CDocumentCommands::Duplicate()
{
    CGroupEditorPanel* panel = m_Window.GetGroupEditor()->GetPanel();
    CGroup* group = panel->GetGroup();
    const std::vector<const IEffect*> effects = SelectedInOrder(*panel);
    if (group == nullptr || effects.empty())
        return false;
    double start = std::numeric_limits<double>::max();
    double end = 0.0;
    for (const IEffect* effect : effects)
    {
        start = std::min<double>(start, effect->m_Start);
        end = std::max<double>(end, effect->m_End);
    }
    std::string reason;
    const auto clips = DecodeEffectClip(EncodeEffectClip(effects), reason);
    if (!clips)
        return false;
    // The originals' own times, not the clip's rounded ones, moved so that
    // the first starts where the selection ends (on the first grid line
    // there with a BPM).
    const double offset = SnapTimeAfter(m_Document.GetTempo(), end, m_App.m_ModifierKeys) - start;
    // Copies past the group's end could be neither seen nor reached.
    if (end + offset > panel->GetLength() + 1e-9)
    {
        m_Window.ShowNotice(fmt::format("no room for copies after the selection: they would end "
                                        "at {} s, past the group's end {} s",
                                        FormatTimeText(end + offset),
                                        FormatTimeText(panel->GetLength())));
        return false;
    }
    MakeFromClips(
        m_Document, *panel, *clips,
        [&](std::size_t i)
        {
            const IEffect& original = *effects[i];
            return SPlace{original.m_Start + offset, original.m_End + offset, original.m_Layer};
        });
    return true;
}

bool CDocumentCommands::DeleteSelection()
{
    CGroupEditorPanel* panel = m_Window.GetGroupEditor()->GetPanel();
    CGroup* group = panel->GetGroup();
    if (group == nullptr || panel->m_Selection.IsEmpty())
        return false;
    for (IEffect* effect : std::vector<IEffect*>(panel->m_Selection.GetEffects()))
    {
        while (group->RemoveEffect(effect))
        {
        }
        if (m_Window.GetCurrentEffect() == effect)
            m_Window.SetCurrentEffect(nullptr);
        if (m_Window.GetParameterOwner() == effect)
            m_Window.SetParameterOwner(nullptr);
    }
    panel->m_Selection.Clear();
    m_App.SetFocusControl(nullptr);
    panel->Rebuild();
    return true;
}

bool CDocumentCommands::CreateEffectAtPlayHead()
{
    CGroupEditorPanel* panel = m_Window.GetGroupEditor()->GetPanel();
    CGroup* group = panel->GetGroup();
    const auto* types = m_Window.GetEffectTypes();
    if (group == nullptr || types->GetSelection() < 0 || types->GetSelectedItem().text.empty())
    {
        m_Window.ShowMessage("", "Pick an effect type first");
        return false;
    }
    // As long as a box clicked onto the timeline: a tenth of the panel.
    const double start = std::max(0.0, panel->m_PlayHeadTime);
    const double length =
        panel->TimeAt(panel->m_Placement.left + 0.1f) - panel->TimeAt(panel->m_Placement.left);
    const double end = start + std::max(length, 0.01);
    int track = 0;
    for (; track < kLayerCount; ++track)
    {
        const bool busy =
            std::any_of(group->m_Effects.begin(), group->m_Effects.end(),
                        [&](const IEffect* e)
                        { return e->m_Layer == track && e->m_Start < end && start < e->m_End; });
        if (!busy)
            break;
    }
    if (track == kLayerCount)
        track = 0;
    const std::string name = UniqueEffectName(m_Document, m_Window.GetEffectName()->GetText());
    IEffect* effect = m_Document.CreateEffect(types->GetSelectedItem().text, name, group->m_Name,
                                              start, end, track);
    if (effect == nullptr)
        return false;
    panel->Rebuild();
    panel->m_Selection.SelectOnly(effect);
    m_Window.SetCurrentEffect(effect);
    m_Window.ShowTimes(effect->m_Start, effect->m_End);
    return true;
}

} // namespace Lumo
