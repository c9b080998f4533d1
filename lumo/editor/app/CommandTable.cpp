// The command table (CommandTable.h), and the window's own commands: what
// each control id does when its control is pressed, its row selected or its
// text changed.

#include "lumo/editor/app/CommandTable.h"

#include "lumo/document/Curve.h"
#include "lumo/document/Document.h"
#include "lumo/document/LumoMesh.h"
#include "lumo/document/ModelImport.h"
#include "lumo/document/Texture.h"
#include "lumo/editor/app/EditorWindow.h"
#include "lumo/editor/app/Lumo.h"
#include "lumo/editor/curves/CurveEditor.h"
#include "lumo/editor/history/DocumentCommands.h"
#include "lumo/editor/panels/ParameterEditor.h"
#include "lumo/editor/timeline/EffectBoxDrag.h"
#include "lumo/editor/timeline/GroupEditor.h"
#include "lumo/modifiers/LumoModifier.h"
#include "lumo/modifiers/MeshModifier.h"
#include "lumo/modifiers/TextureModifier.h"
#include "orka/gui/Focus.h"
#include "orka/gui/Keys.h"
#include "orka/patterns/VariableDescription.h"
#include "orka/shell/Application.h"
#include "orka/system/FileAccess.h"

#include <algorithm>
#include <sstream>

namespace Lumo
{

// [SECTION] the command table

void CCommandTable::OnButton(int id, float x, float y)
{
    namespace Id = EditorId;
    // Commands named here return at once; a press on some other control leaves the switch and goes
    // to the window's own handler below.
    switch (id)
    {
    case Id::Exit:
        // ConfirmDiscard gets the action as a callback instead of returning an answer, so whatever
        // has to wait for the question belongs inside the lambda, not after the call.
        m_Commands.ConfirmDiscard([this] { m_App.RequestExit(0); });
        return;
    case Id::NewDemo:
        m_Commands.ConfirmDiscard([this] { m_Commands.NewDemo(); });
        return;
    case Id::LoadDemo:
        // Once allowed, the window's own command: load and close the panel.
        m_Commands.ConfirmDiscard([this]
                                  { m_Window.OnLButtonDown(EditorId::LoadDemo, 0.0f, 0.0f); });
        return;
    case Id::CreateEffect:
        m_Commands.CreateEffectAtPlayHead();
        return;
    case Id::TextureDelete:
        m_Commands.DeleteTextureModifier();
        return;
    case Id::DeleteOperateModifier:
        m_Commands.DeleteOperateModifier();
        return;
    case Id::Play:
        // Play does not pass through the window's OnLButtonDown, which takes the last message away
        // for the window's own commands, so it is cleared here.
        m_Window.ClearNotice();
        if (m_App.IsEditing())
            m_App.TogglePause();
        return;
    default:
        break;
    }
    m_Window.OnLButtonDown(id, x, y);
}

// Each handler returns true to stop the key here, so a key that an earlier one declines is still
// offered to the next: Ctrl+O is refused by the transport and then taken as an editing key.
void CCommandTable::OnKey(int key)
{
    if (m_App.IsEditing() && OnTransportKey(key))
        return;
    if (OnEditKey(key))
        return;
    if (m_App.m_ModifierKeys.IsControlHeld() && key == 'S')
    {
        m_Window.ClearNotice();
        m_Window.SaveDemo();
    }
}

bool CCommandTable::OnTransportKey(int key)
{
    namespace Key = Orka::Gui::Key;
    // These five keys are grouped because they give way when Ctrl is held, while Space and Home
    // act with or without it.
    const bool loopOrSpeed = key == 'I' || key == 'O' || key == 'L' || key == Key::LeftBracket ||
                             key == Key::RightBracket;
    if (key != Key::Space && key != Key::Home && !loopOrSpeed)
        return false;
    // Typing into a text box keeps its keys, and Ctrl+O still loads.
    if (dynamic_cast<Orka::Gui::Controls::CTextBox*>(Orka::Gui::GetFocusControl()) != nullptr)
        return false;
    if (loopOrSpeed && m_App.m_ModifierKeys.IsControlHeld())
        return false;
    switch (key)
    {
    case Key::Space:
        m_App.TogglePause();
        break;
    case Key::Home:
        m_App.SeekDemo(0.0);
        break;
    case 'I':
        m_App.MarkLoopIn();
        break;
    case 'O':
        m_App.MarkLoopOut();
        break;
    case 'L':
        m_App.ToggleLooping();
        break;
    default:
        // Only the two brackets reach this branch, since the test above has let no other key
        // through. The argument is true for the right one and false for the left.
        m_App.ChangeSpeed(key == Key::RightBracket);
        break;
    }
    return true;
}

bool CCommandTable::OnEditKey(int key)
{
    const Orka::Gui::CModifierKeys& keys = m_App.m_ModifierKeys;
    if (keys.IsControlHeld())
    {
        switch (key)
        {
        case 'Z':
            keys.IsShiftHeld() ? m_Commands.Redo() : m_Commands.Undo();
            return true;
        case 'Y':
            m_Commands.Redo();
            return true;
        case 'O':
            // The key calls LoadDemo directly, without the switch to the Textures page that the
            // File panel's button brings.
            m_Commands.ConfirmDiscard([this] { m_Window.LoadDemo(); });
            return true;
        case 'C':
            // If the focused control keeps the editing keys for itself, the key counts as
            // unhandled and the document is left alone. The same test guards paste, duplicate and
            // delete.
            if (m_Commands.FocusOwnsEditKeys())
                return false;
            m_Commands.Copy();
            return true;
        case 'V':
            if (m_Commands.FocusOwnsEditKeys())
                return false;
            m_Commands.Paste();
            return true;
        case 'D':
            if (m_Commands.FocusOwnsEditKeys())
                return false;
            m_Commands.Duplicate();
            return true;
        default:
            return false;
        }
    }
    if (key == Orka::Gui::Key::Delete && !m_Commands.FocusOwnsEditKeys())
        return m_Commands.DeleteSelection();
    return false;
}

// [SECTION] the window's own commands

void CEditorWindow::OnLButtonDown(int id, float x, float y)
{
    namespace Id = EditorId;
    // A new command: the last one's message goes from the title.
    SetNotice({});
    switch (id)
    {
    case Id::CurvesTimeline:
        // The two editors fill the same rectangle and the curve editor starts hidden, so flipping
        // both swaps them. ShowLength comes last because it asks which one is visible.
        m_GroupEditor->SetVisible(!m_GroupEditor->IsVisible());
        m_CurveEditor->SetVisible(!m_CurveEditor->IsVisible());
        ShowLength();
        break;
    case Id::ModifiersTab:
    case Id::TexturesTab:
    case Id::EffectsTab:
    case Id::MeshesTab:
    case Id::GroupsTab:
        // The pages overlap in the left column, so the old one has to be hidden before the new one
        // is shown; hiding also clears m_ShownPage.
        HideAllPages();
        ShowPage(id == Id::ModifiersTab  ? EPage::Modifiers
                 : id == Id::TexturesTab ? EPage::Textures
                 : id == Id::EffectsTab  ? EPage::Effects
                 : id == Id::MeshesTab   ? EPage::Meshes
                                         : EPage::Groups,
                 true);
        break;
    case Id::FilePanel:
        // A press between the panel's buttons closes it.
        if (!m_FilePanel->HitsDescendant(x, y))
        {
            m_FilePanel->SetVisible(false);
            ShowPage(EPage::Textures, true);
        }
        break;
    case Id::FileTab:
        if (!m_FilePanel->IsVisible())
        {
            // The page is noted before HideAllPages, which empties m_ShownPage. With Effects
            // shown, opening the panel stores Effects and closing it brings Effects back; if the
            // Meshes tab was pressed in between, m_ShownPage holds Meshes and that page stays.
            m_PageBeforeFilePanel = m_ShownPage;
            m_FilePanel->SetVisible(true);
            HideAllPages();
        }
        else
        {
            // Closed by its tab: the page shown before it comes back, unless
            // a tab chose one meanwhile.
            m_FilePanel->SetVisible(false);
            if (!m_ShownPage && m_PageBeforeFilePanel)
                ShowPage(*m_PageBeforeFilePanel, true);
        }
        break;
    case Id::BuildDemo:
        BuildDemo();
        m_FilePanel->SetVisible(false);
        ShowPage(EPage::Textures, true);
        break;
    case Id::LoadDemo:
        LoadDemo();
        ShowPage(EPage::Textures, true);
        m_FilePanel->SetVisible(false);
        break;
    case Id::SaveDemo:
        SaveDemo();
        m_FilePanel->SetVisible(false);
        ShowPage(EPage::Textures, true);
        break;
    case Id::ImportScene:
        // Scene and model files share the box: the extension decides.
        ImportFile(m_Document, m_SceneName->GetText());
        m_FilePanel->SetVisible(false);
        ShowPage(EPage::Textures, true);
        break;
    case Id::ImportTexture:
        ImportTexture();
        m_FilePanel->SetVisible(false);
        ShowPage(EPage::Textures, true);
        break;
    case Id::NewOperateModifier:
        // The document reports a taken name or a missing type itself.
        m_Document.CreateOperateModifier(m_OperateModifierTypes->GetSelectedItem().text,
                                         m_OperateModifierName->GetText());
        break;
    case Id::CreateGroup:
        m_Document.CreateGroup(m_GroupName->GetText());
        break;
    case Id::NewMesh:
        m_CurrentMesh = m_Document.CreateMesh(m_MeshName->GetText());
        RefreshMeshModifierList();
        break;
    case Id::MeshDelete:
        // The row number is the modifier's place in the chain, because the list is filled in chain
        // order. A selection below zero means no row and has to be caught before the cast, which
        // would turn -1 into a huge index.
        if (m_CurrentMesh != nullptr && m_MeshModifiers->GetSelection() >= 0)
            m_Document.RemoveMeshModifier(
                m_CurrentMesh->m_Name, static_cast<std::size_t>(m_MeshModifiers->GetSelection()));
        RefreshMeshModifierList();
        break;
    case Id::ScrollUp:
        m_ImageBrowser->ScrollUp();
        break;
    case Id::ScrollDown:
        m_ImageBrowser->ScrollDown();
        break;
    case Id::NewTexture:
        m_Document.CreateTexture(m_TextureName->GetText());
        break;
    default: // the Up and Down buttons do nothing
        break;
    }
}

void CEditorWindow::OnSelect(int id, int index)
{
    namespace Id = EditorId;
    SetNotice({});
    // The notifying list stores the new selection after its handlers ran: the
    // row is the index.
    const auto row = [index](const CList* list) -> const CList::SItem*
    {
        // With three rows, the indices 0 to 2 give a row; -1 and 3 give null, which the cases
        // below test before they use it.
        const auto& items = list->GetItems();
        return index >= 0 && static_cast<std::size_t>(index) < items.size()
                   ? &items[static_cast<std::size_t>(index)]
                   : nullptr;
    };
    switch (id)
    {
    case Id::ParameterList:
        // SelectItem returns the row it picks, so the parameter comes from the new row even though
        // the list has not stored the selection by itself yet.
        m_Parameter = ParameterOfRow(m_ParameterList->SelectItem(index));
        // Shown, not applied: only typing changes the parameter (a bound
        // parameter's text shows its value too, which would not bind back).
        if (m_Parameter != nullptr)
            m_ParameterText->m_Text = m_Parameter->GetText();
        break;
    case Id::OperateModifiers:
        if (const CList::SItem* item = row(m_OperateModifiers))
            SetParameterOwner(m_Document.FindOperateModifier(item->text));
        break;
    case Id::Groups:
        if (const CList::SItem* item = row(m_Groups))
            m_GroupEditor->GetPanel()->SetGroup(m_Document.FindGroup(item->text));
        break;
    case Id::Meshes:
        if (const CList::SItem* item = row(m_Meshes))
        {
            m_CurrentMesh = m_Document.SetMesh(item->text);
            RefreshMeshModifierList();
        }
        break;
    case Id::MeshModifiers:
        // Only the notifying list lags behind, so the mesh name can be read from the other list's
        // stored selection.
        if (index >= 0)
            SetParameterOwner(m_Document.GetMeshModifier(m_Meshes->GetSelectedItem().text,
                                                         static_cast<std::size_t>(index)));
        break;
    case Id::MeshModifierTypes:
        if (const CList::SItem* item = row(m_MeshModifierTypes))
        {
            // Choosing a type adds a modifier of that type straight away, and the refresh makes
            // its row appear.
            m_Document.AddMeshModifier(m_Meshes->GetSelectedItem().text, item->text);
            RefreshMeshModifierList();
        }
        break;
    case Id::TextureModifiers:
        if (const CTexture* texture = m_ImageBrowser->GetSelectedTexture(); texture && index >= 0)
            SetParameterOwner(texture->GetModifier(static_cast<std::size_t>(index)));
        break;
    case Id::TextureModifierTypes:
        if (const CTexture* texture = m_ImageBrowser->GetSelectedTexture())
            if (const CList::SItem* item = row(m_TextureModifierTypes))
                m_Document.AddTextureModifier(texture->m_Name, item->text);
        RefreshTextureModifierList();
        break;
    default: // the effect and operate-modifier type lists only select
        break;
    }
}

// Reads a leading number and ignores what follows it, so "2.5 s" gives 2.5. An empty text or a
// plain word returns false and leaves value untouched, which ApplyEffectTimes depends on.
bool CEditorWindow::ReadNumber(const std::string& text, double& value)
{
    std::istringstream in(text);
    double number = 0.0;
    if (!(in >> number))
        return false;
    value = number;
    return true;
}

void CEditorWindow::OnTextChanged(int id, const std::string& text)
{
    namespace Id = EditorId;
    // The Length, Start and End boxes edit the shown curve while the curve editor is visible, and
    // the group or the current effect otherwise. Null here means that the editor is hidden or
    // shows no curve.
    CCurve* curve = m_CurveEditor->IsVisible() ? m_CurveEditor->GetShownCurve() : nullptr;
    double number = 0.0;
    switch (id)
    {
    case Id::ParameterText:
        if (m_ParameterOwner != nullptr && m_Parameter != nullptr)
        {
            m_Parameter->SetFromText(text);
            FillParameterList(*m_ParameterList, m_ParameterOwner);
        }
        else
            SetNotice(m_ParameterOwner == nullptr
                          ? "typed text goes nowhere: right-click a box or choose a modifier, "
                            "then choose a parameter in the list"
                          : "typed text goes nowhere: choose a parameter in the list first");
        break;
    case Id::Length:
        // A text that is not (yet) a number changes nothing.
        if (!ReadNumber(text, number))
            break;
        // An open curve editor without a curve swallows the number, so that it does not reach the
        // hidden group.
        if (m_CurveEditor->IsVisible())
        {
            if (curve != nullptr)
                curve->m_Scale = static_cast<float>(number);
        }
        else if (CGroup* group = m_GroupEditor->GetPanel()->GetGroup())
        {
            // A refused length changes nothing, and the title says why until
            // a typed length is possible again.
            double lastEnd = 0.0;
            // Starting from 0, this finds the latest effect end: ends of 12, 40 and 25 give 40,
            // and a group without effects gives 0.
            for (const IEffect* effect : group->m_Effects)
                lastEnd = std::max(lastEnd, static_cast<double>(effect->m_End));
            const std::string problem = ProblemWithLength(number, group->m_Length, lastEnd);
            // An accepted length passes on its empty problem only if the one before was refused.
            // That takes the refusal from the title, while ordinary edits leave other messages
            // alone.
            if (!problem.empty() || m_LengthRefused)
                SetNotice(problem);
            m_LengthRefused = !problem.empty();
            if (!m_LengthRefused)
                group->m_Length = number;
        }
        break;
    case Id::Start:
    case Id::End:
        if (m_CurveEditor->IsVisible())
        {
            if (curve != nullptr && ReadNumber(text, number))
                (id == Id::Start ? curve->m_Start : curve->m_End) = number;
        }
        else
            ApplyEffectTimes();
        break;
    default:
        break;
    }
}

// Takes the times from both boxes, since start and end can only be judged as a pair, and writes
// both or neither.
void CEditorWindow::ApplyEffectTimes()
{
    // ShowTimes and RefreshTimes set m_ShowingTimes while they fill the boxes, so changes reported
    // from a half-filled pair stop here.
    if (m_CurrentEffect == nullptr || m_ShowingTimes)
        return;
    // The effect's own times stand in for a box that holds no number: for an effect from 2 to 5, a
    // start of 3 with an empty end box gives 3 to 5.
    TEffectTimes times{m_CurrentEffect->m_Start, m_CurrentEffect->m_End};
    ReadNumber(m_Start->GetText(), times.start);
    ReadNumber(m_End->GetText(), times.end);
    // Impossible times are refused as a whole, and the title says why until
    // the times are possible again.
    const std::string problem =
        ProblemWithTimes(times, {m_CurrentEffect->m_Start, m_CurrentEffect->m_End},
                         m_GroupEditor->GetPanel()->GetLength());
    if (!problem.empty() || m_TimesRefused)
        SetNotice(problem);
    m_TimesRefused = !problem.empty();
    if (m_TimesRefused)
        return;
    m_CurrentEffect->m_Start = times.start;
    m_CurrentEffect->m_End = times.end;
    m_GroupEditor->GetPanel()->Layout();
}

// Moves the current effect by way of the boxes, so that times set from elsewhere pass the same
// checks as typed ones.
void CEditorWindow::ShowTimes(double start, double end)
{
    // Both boxes first: applied one by one, the start would meet the end
    // box's old text.
    m_ShowingTimes = true;
    // Take an effect moved from 2 to 5 to 8 to 11: applied after the first box alone, the start of
    // 8 would meet the end of 5 and be judged against it.
    m_Start->SetText(FormatTimeText(start));
    m_End->SetText(FormatTimeText(end));
    m_ShowingTimes = false;
    ApplyEffectTimes();
}

// Works the other way round from ShowTimes: the boxes are filled from the effect and nothing is
// applied to it.
void CEditorWindow::RefreshTimes()
{
    if (m_CurrentEffect == nullptr)
        return;
    m_ShowingTimes = true;
    m_Start->SetText(FormatTimeText(m_CurrentEffect->m_Start));
    m_End->SetText(FormatTimeText(m_CurrentEffect->m_End));
    m_ShowingTimes = false;
}

// [SECTION] files

void CEditorWindow::LoadDemo()
{
    // The document tells this window to forget its objects only when the
    // file replaces them.
    if (m_Document.LoadDemo(m_LoadName->GetText()) == ELoadResult::Complete && m_OnLoaded)
        m_OnLoaded();
}

// Returns true, and calls m_OnSaved, only after the document reports success, so a failed save is
// not taken for a finished one.
bool CEditorWindow::SaveDemo()
{
    if (!m_Document.SaveDemo(m_SaveName->GetText()))
        return false;
    if (m_OnSaved)
        m_OnSaved();
    return true;
}

void CEditorWindow::ImportTexture()
{
    // An image that cannot be read is refused here, where the user typed its
    // name, rather than imported as a texture that stays empty.
    const std::string path = m_ImageName->GetText();
    if (const auto problem = Orka::CheckRegularFile(path))
    {
        ShowMessage("error", path + ": " + *problem);
        return;
    }
    m_Document.ImportTexture(path);
}

void CEditorWindow::BuildDemo()
{
    // Start returns the first title to show; later ones come from Update, which polls the packager
    // while it runs.
    m_App.SetWindowTitle(m_Packager.Start());
}

} // namespace Lumo
