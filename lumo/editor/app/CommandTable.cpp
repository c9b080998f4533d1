// The editor window's command table: what each control id does when its
// control is pressed, its row selected or its text changed.

#include "lumo/document/Curve.h"
#include "lumo/document/Document.h"
#include "lumo/document/LumoMesh.h"
#include "lumo/document/ModelImport.h"
#include "lumo/document/Texture.h"
#include "lumo/editor/app/EditorWindow.h"
#include "lumo/editor/curves/CurveEditor.h"
#include "lumo/editor/panels/ParameterEditor.h"
#include "lumo/editor/timeline/EffectBoxDrag.h"
#include "lumo/editor/timeline/GroupEditor.h"
#include "lumo/modifiers/LumoModifier.h"
#include "lumo/modifiers/MeshModifier.h"
#include "lumo/modifiers/TextureModifier.h"
#include "orka/patterns/VariableDescription.h"
#include "orka/shell/Application.h"
#include "orka/system/FileAccess.h"

#include <sstream>

namespace Lumo
{
void CEditorWindow::OnLButtonDown(int id, float x, float y)
{
    namespace Id = EditorId;
    // A new command: the last one's message goes from the title.
    SetNotice({});
    switch (id)
    {
    case Id::CurvesTimeline:
        m_GroupEditor->SetVisible(!m_GroupEditor->IsVisible());
        m_CurveEditor->SetVisible(!m_CurveEditor->IsVisible());
        ShowLength();
        break;
    case Id::ModifiersTab:
    case Id::TexturesTab:
    case Id::EffectsTab:
    case Id::MeshesTab:
    case Id::GroupsTab:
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
    case Id::Exit:
        m_App.RequestExit(0);
        break;
    case Id::NewOperateModifier:
        // The document reports a taken name or a missing type itself.
        m_Document.CreateOperateModifier(m_OperateModifierTypes->GetSelectedItem().text,
                                         m_OperateModifierName->GetText());
        break;
    case Id::Play:
        m_Play->m_Caption = m_Play->m_Caption == "Play" ? "Pause" : "Play";
        break;
    case Id::CreateGroup:
        m_Document.CreateGroup(m_GroupName->GetText());
        break;
    case Id::NewMesh:
        m_CurrentMesh = m_Document.CreateMesh(m_MeshName->GetText());
        RefreshMeshModifierList();
        break;
    case Id::MeshDelete:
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
    default: // New Demo, Create, Delete, Up and Down do nothing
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
        const auto& items = list->GetItems();
        return index >= 0 && static_cast<std::size_t>(index) < items.size()
                   ? &items[static_cast<std::size_t>(index)]
                   : nullptr;
    };
    switch (id)
    {
    case Id::ParameterList:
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
        if (index >= 0)
            SetParameterOwner(m_Document.GetMeshModifier(m_Meshes->GetSelectedItem().text,
                                                         static_cast<std::size_t>(index)));
        break;
    case Id::MeshModifierTypes:
        if (const CList::SItem* item = row(m_MeshModifierTypes))
        {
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
        if (m_CurveEditor->IsVisible())
        {
            if (curve != nullptr)
                curve->m_Scale = static_cast<float>(number);
        }
        else if (CGroup* group = m_GroupEditor->GetPanel()->GetGroup())
            group->m_Length = number;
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

void CEditorWindow::ApplyEffectTimes()
{
    if (m_CurrentEffect == nullptr || m_ShowingTimes)
        return;
    TEffectTimes times{m_CurrentEffect->m_Start, m_CurrentEffect->m_End};
    ReadNumber(m_Start->GetText(), times.start);
    ReadNumber(m_End->GetText(), times.end);
    // Impossible times are refused as a whole, and the title says why until
    // the times are possible again.
    const std::string problem = ProblemWithTimes(times);
    if (!problem.empty() || m_TimesRefused)
        SetNotice(problem);
    m_TimesRefused = !problem.empty();
    if (m_TimesRefused)
        return;
    m_CurrentEffect->m_Start = times.start;
    m_CurrentEffect->m_End = times.end;
    m_GroupEditor->GetPanel()->Layout();
}

void CEditorWindow::ShowTimes(double start, double end)
{
    // Both boxes first: applied one by one, the start would meet the end
    // box's old text.
    m_ShowingTimes = true;
    m_Start->SetText(FormatTimeText(start));
    m_End->SetText(FormatTimeText(end));
    m_ShowingTimes = false;
    ApplyEffectTimes();
}

void CEditorWindow::RefreshTimes()
{
    if (m_CurrentEffect == nullptr)
        return;
    m_ShowingTimes = true;
    m_Start->SetText(FormatTimeText(m_CurrentEffect->m_Start));
    m_End->SetText(FormatTimeText(m_CurrentEffect->m_End));
    m_ShowingTimes = false;
}

void CEditorWindow::OnKeyDown(int key)
{
    if (m_App.m_ModifierKeys.IsControlHeld() && (key == 'S' || key == 'O'))
    {
        SetNotice({});
        if (key == 'S')
            SaveDemo();
        else
            LoadDemo();
    }
}

// [SECTION] files

void CEditorWindow::LoadDemo()
{
    // The document tells this window to forget its objects only when the
    // file replaces them.
    if (m_Document.LoadDemo(m_LoadName->GetText()) == ELoadResult::Complete && m_OnLoaded)
        m_OnLoaded();
}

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
    m_App.SetWindowTitle(m_Packager.Start());
}

} // namespace Lumo
