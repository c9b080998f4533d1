/*
 * Builds the editor's window as a fixed set of controls and keeps them in step with the document.
 * Controls report to the application by id, and the code acting on those ids changes the document
 * and then calls the Refresh methods here to rebuild the lists. List rows, the current effect, the
 * current mesh and the parameter owner are raw pointers into the document, so
 * ForgetDocumentObjects has to drop them when those objects are replaced. m_ShownPage records the
 * left-hand page shown last and is empty once that page is hidden. A packaging run is followed in
 * Update, which puts its progress in the window title.
 */
#include "lumo/editor/app/EditorWindow.h"

#include "lumo/document/Curve.h"
#include "lumo/document/Document.h"
#include "lumo/document/LumoMesh.h"
#include "lumo/document/Texture.h"
#include "lumo/editor/curves/CurveEditor.h"
#include "lumo/editor/panels/ParameterEditor.h"
#include "lumo/editor/timeline/EffectBoxDrag.h"
#include "lumo/editor/timeline/GroupEditor.h"
#include "lumo/editor/timeline/TempoRow.h"
#include "lumo/modifiers/LumoModifier.h"
#include "lumo/modifiers/MeshModifier.h"
#include "lumo/modifiers/TextureModifier.h"
#include "orka/patterns/Builder.h"
#include "orka/patterns/VariableDescription.h"
#include "orka/pyre/Pyre.h"
#include "orka/pyre/ScreenBatch.h"
#include "orka/shell/Application.h"

#include <algorithm>

namespace Lumo
{

using Orka::Gui::CControl;
using Orka::Gui::TRect;

namespace
{

// One row per registered name of the family, in registry order, data 0.
template <typename T> void FillTypeList(Orka::Gui::Controls::CList& list)
{
    // The row text is later passed to the document as the type to create, so it has to be the
    // registered name itself.
    for (const std::string& name : Orka::Patterns::IBuilder<T>::GetRegisteredNames())
        list.AddItem(name, 0);
}

// One row per modifier of a chain: its type name, the modifier as data.
template <typename Chain> void FillChainList(Orka::Gui::Controls::CList& list, const Chain& chain)
{
    // The row data is a bare address that keeps nothing alive, so a chain that changes needs its
    // list filled again.
    list.Clear();
    for (const auto& modifier : chain)
        list.AddItem(modifier->GetTypeName(), reinterpret_cast<std::uintptr_t>(modifier.get()));
}

} // namespace

// [SECTION] building the layout

CEditorWindow::CEditorWindow(Orka::Shell::CApplication& app, CDocument& document)
    : m_App(app), m_Document(document), m_PanelContext(app.m_ModifierKeys)
{
    // BuildLayout hands this context to the tempo row and the group editor, so the window pointer
    // is set first.
    m_PanelContext.window = this;
    BuildLayout();
    // The document gets to know the window last, when the controls it may ask to refresh exist.
    m_Document.SetEditor(this);
}

CEditorWindow::~CEditorWindow()
{
    // A running build is waited for, and its closing title shown, before the packager goes away
    // with the window.
    if (m_Packager.IsRunning())
        m_App.SetWindowTitle(m_Packager.Wait());
    // Detached before the controls are deleted, since a refresh asked for by the document would
    // use them.
    m_Document.SetEditor(nullptr);
    for (CControl* control : m_Controls)
        control->Delete();
}

// Top-level controls go into m_Controls, which is both the drawing order and the list the
// destructor deletes. Events are sent to the application with the id; a negative id registers no
// handler.
template <typename T> T* CEditorWindow::Add(T* control, int id)
{
    if (id >= 0)
        control->AddHandler(&m_App, id);
    m_Controls.push_back(control);
    return control;
}

// A child stays out of m_Controls, so Draw and the destructor deal with its parent only.
template <typename T> T* CEditorWindow::AddTo(CControl* parent, T* control, int id)
{
    if (id >= 0)
        control->AddHandler(&m_App, id);
    parent->AddChild(control);
    return control;
}

CEditorWindow::CButton* CEditorWindow::MakeButton(const TRect& r, const char* caption)
{
    auto* button = new CButton(r);
    button->m_Caption = caption;
    return button;
}

CEditorWindow::CTextBox* CEditorWindow::MakeTextBox(const TRect& r, const char* text)
{
    auto* box = new CTextBox(r);
    box->m_Text = text;
    return box;
}

// Rectangles are left, right, top, bottom as fractions of the window: {0.0, 0.28, 0.05, 0.25}
// covers the left 28 percent, from 5 to 25 percent down. Controls added later are drawn over
// earlier ones.
void CEditorWindow::BuildLayout()
{
    namespace Id = EditorId;
    auto& textures = m_Pages[static_cast<std::size_t>(EPage::Textures)];
    auto& meshes = m_Pages[static_cast<std::size_t>(EPage::Meshes)];
    auto& modifiers = m_Pages[static_cast<std::size_t>(EPage::Modifiers)];
    auto& effects = m_Pages[static_cast<std::size_t>(EPage::Effects)];
    auto& groups = m_Pages[static_cast<std::size_t>(EPage::Groups)];

    m_CurveEditor =
        Add(new CCurveEditor({0.3f, 1.0f, 0.725f, 1.0f}, m_Document, m_PanelContext.keys));
    m_CurveEditor->SetVisible(false);
    m_CurveEditor->m_OnReport = [this](const std::string& text) { SetNotice(text); };

    // Textures page
    m_ImageBrowser = Add(new CImageBrowser({0.0f, 0.28f, 0.05f, 0.25f}, &m_ThumbnailBuilder));
    // Picking a texture changes whose chain the modifier list has to show.
    m_ImageBrowser->m_OnPick = [this] { RefreshTextureModifierList(); };
    auto* newTexture = Add(MakeButton({0.0f, 0.1f, 0.25f, 0.275f}, "New Texture"), Id::NewTexture);
    m_TextureName = Add(MakeTextBox({0.1f, 0.2f, 0.25f, 0.275f}, "MyTexture"));
    m_TextureModifiers = Add(new CList({0.0f, 0.15f, 0.275f, 0.45f}), Id::TextureModifiers);
    m_TextureModifierTypes = Add(new CList({0.15f, 0.3f, 0.275f, 0.45f}), Id::TextureModifierTypes);
    FillTypeList<ITextureModifier>(*m_TextureModifierTypes);
    auto* textureUp = Add(MakeButton({0.0f, 0.1f, 0.45f, 0.475f}, "Up"), Id::TextureUp);
    auto* textureDown = Add(MakeButton({0.1f, 0.2f, 0.45f, 0.475f}, "Down"), Id::TextureDown);
    auto* textureDelete = Add(MakeButton({0.2f, 0.3f, 0.45f, 0.475f}, "Delete"), Id::TextureDelete);
    // ShowPage switches just the controls in this set; one left out would stay visible when
    // another page is shown.
    textures = {m_ImageBrowser,         m_TextureName, newTexture,  m_TextureModifiers,
                m_TextureModifierTypes, textureUp,     textureDown, textureDelete};

    // The image browser's scroll buttons stay on every page.
    Add(MakeButton({0.28f, 0.3f, 0.05f, 0.07f}, "U"), Id::ScrollUp);
    Add(MakeButton({0.28f, 0.3f, 0.23f, 0.25f}, "D"), Id::ScrollDown);

    // Meshes page
    m_Meshes = Add(new CList({0.0f, 0.3f, 0.05f, 0.25f}), Id::Meshes);
    auto* newMesh = Add(MakeButton({0.0f, 0.1f, 0.25f, 0.275f}, "New Mesh"), Id::NewMesh);
    m_MeshName = Add(MakeTextBox({0.1f, 0.2f, 0.25f, 0.275f}, "MyMesh"));
    m_MeshModifiers = Add(new CList({0.0f, 0.15f, 0.275f, 0.45f}), Id::MeshModifiers);
    m_MeshModifierTypes = Add(new CList({0.15f, 0.3f, 0.275f, 0.45f}), Id::MeshModifierTypes);
    FillTypeList<IMeshModifier>(*m_MeshModifierTypes);
    auto* meshUp = Add(MakeButton({0.0f, 0.1f, 0.45f, 0.475f}, "Up"), Id::MeshUp);
    auto* meshDown = Add(MakeButton({0.1f, 0.2f, 0.45f, 0.475f}, "Down"), Id::MeshDown);
    auto* meshDelete = Add(MakeButton({0.2f, 0.3f, 0.45f, 0.475f}, "Delete"), Id::MeshDelete);
    meshes = {m_Meshes, newMesh,  m_MeshName, m_MeshModifiers, m_MeshModifierTypes,
              meshUp,   meshDown, meshDelete};

    // Modifiers page (operate modifiers)
    m_OperateModifierTypes = Add(new CList({0.0f, 0.3f, 0.05f, 0.25f}), Id::OperateModifierTypes);
    FillTypeList<ILumoModifier>(*m_OperateModifierTypes);
    auto* newModifier =
        Add(MakeButton({0.0f, 0.1f, 0.25f, 0.275f}, "New Modifier"), Id::NewOperateModifier);
    m_OperateModifierName = Add(MakeTextBox({0.1f, 0.2f, 0.25f, 0.275f}, "MyModifier"));
    m_OperateModifiers = Add(new CList({0.0f, 0.3f, 0.275f, 0.5f}), Id::OperateModifiers);
    auto* deleteModifier =
        Add(MakeButton({0.2f, 0.3f, 0.25f, 0.275f}, "Delete"), Id::DeleteOperateModifier);
    modifiers = {m_OperateModifierTypes, newModifier, m_OperateModifiers, deleteModifier,
                 m_OperateModifierName};

    // Effects page
    m_EffectTypes = Add(new CList({0.0f, 0.3f, 0.05f, 0.45f}), Id::EffectTypes);
    FillTypeList<IEffect>(*m_EffectTypes);
    auto* create = Add(MakeButton({0.0f, 0.1f, 0.45f, 0.475f}, "Create"), Id::CreateEffect);
    m_EffectName = Add(MakeTextBox({0.1f, 0.2f, 0.45f, 0.475f}, "MyEffect"));
    effects = {m_EffectTypes, create, m_EffectName};

    // Timeline row
    m_Length = Add(MakeTextBox({0.3f, 0.425f, 0.7f, 0.725f}, "60"), Id::Length);
    m_Play = Add(MakeButton({0.425f, 0.55f, 0.7f, 0.725f}, "Play"), Id::Play);
    Add(MakeButton({0.588f, 0.713f, 0.7f, 0.725f}, "Curves/Timeline"), Id::CurvesTimeline);
    m_Start = Add(MakeTextBox({0.75f, 0.875f, 0.7f, 0.725f}, "0"), Id::Start);
    m_End = Add(MakeTextBox({0.875f, 1.0f, 0.7f, 0.725f}, "0"), Id::End);
    m_TempoRow = Add(new CTempoRow({0.3f, 0.9f, 0.675f, 0.7f}, m_Document, m_PanelContext));

    // Groups page
    m_Groups = Add(new CList({0.0f, 0.3f, 0.05f, 0.45f}), Id::Groups);
    auto* createGroup =
        Add(MakeButton({0.0f, 0.1f, 0.45f, 0.475f}, "Create Group"), Id::CreateGroup);
    m_GroupName = Add(MakeTextBox({0.1f, 0.2f, 0.45f, 0.475f}, "MyGroup"), Id::GroupName);
    groups = {m_Groups, createGroup, m_GroupName};
    ShowPage(EPage::Groups, false);

    m_GroupEditor =
        Add(new CGroupEditor({0.3f, 1.0f, 0.725f, 1.0f}, m_PanelContext), Id::GroupEditor);
    // ShowLength reads the curve editor, the group editor and the length box, so all three have to
    // exist before a group is shown.
    m_GroupEditor->GetPanel()->m_OnGroupShown = [this] { ShowLength(); };
    if (CGroup* main = m_Document.FindGroup(kMainGroupName))
        m_GroupEditor->GetPanel()->SetGroup(main);
    RefreshGroupList();

    // Parameter editor
    m_ParameterList = Add(new CList({0.0f, 0.3f, 0.5f, 0.93f}), Id::ParameterList);
    m_ParameterText =
        Add(MakeTextBox({0.0f, 0.3f, 0.93f, 0.96f}, "Edit Parameters Here"), Id::ParameterText);

    // Tabs
    Add(MakeButton({0.0f, 0.1f, 0.0f, 0.025f}, "File"), Id::FileTab);
    Add(MakeButton({0.1f, 0.2f, 0.0f, 0.025f}, "Meshes"), Id::MeshesTab);
    Add(MakeButton({0.0f, 0.1f, 0.025f, 0.05f}, "Textures"), Id::TexturesTab);
    Add(MakeButton({0.1f, 0.2f, 0.025f, 0.05f}, "Groups"), Id::GroupsTab);
    Add(MakeButton({0.2f, 0.3f, 0.025f, 0.05f}, "Effects"), Id::EffectsTab);
    Add(MakeButton({0.2f, 0.3f, 0.0f, 0.025f}, "Modifiers"), Id::ModifiersTab);

    // Built after the pages and tabs, so that it is drawn over the controls it overlaps.
    BuildFilePanel();

    // The pages share the left column, so all are hidden before the first one is shown.
    HideAllPages();
    ShowPage(EPage::Effects, true);
}

void CEditorWindow::BuildFilePanel()
{
    namespace Id = EditorId;
    m_FilePanel = Add(new CControl({0.0f, 0.25f, 0.025f, 0.2516667f}), Id::FilePanel);
    // Rows 0.03 high from 0.0316667: buttons from 0.005 to 0.12, boxes to 0.245.
    const auto row = [](int i) { return 0.0316667f + 0.03f * static_cast<float>(i); };
    // Row 2 runs from 0.0316667 + 0.06 = 0.0916667 to 0.1216667. Row 6, the last one used, ends at
    // 0.2416667, still above the panel's bottom edge at 0.2516667.
    const auto button = [&](int i) { return TRect{0.005f, 0.12f, row(i), row(i + 1)}; };
    const auto box = [&](int i) { return TRect{0.12f, 0.245f, row(i), row(i + 1)}; };
    // The row number, not the order of these calls, sets the place; a button and a box with the
    // same number stand side by side.
    AddTo(m_FilePanel, MakeButton(button(0), "New Demo"), Id::NewDemo);
    AddTo(m_FilePanel, MakeButton(button(3), "Save Demo"), Id::SaveDemo);
    AddTo(m_FilePanel, MakeButton(button(2), "Load Demo"), Id::LoadDemo);
    AddTo(m_FilePanel, MakeButton(button(6), "Exit"), Id::Exit);
    AddTo(m_FilePanel, MakeButton(button(1), "Build Demo"), Id::BuildDemo);
    AddTo(m_FilePanel, MakeButton(button(4), "Import Scene"), Id::ImportScene);
    AddTo(m_FilePanel, MakeButton(button(5), "Import Texture"), Id::ImportTexture);
    m_ImageName = AddTo(m_FilePanel, MakeTextBox(box(5), "image.jpg"), Id::LoadDemo);
    m_SceneName = AddTo(m_FilePanel, MakeTextBox(box(4), "scene.qsx"), Id::LoadDemo);
    m_LoadName = AddTo(m_FilePanel, MakeTextBox(box(2), "demo.dem"), Id::LoadDemo);
    m_SaveName = AddTo(m_FilePanel, MakeTextBox(box(3), "demo.dem"), Id::LoadDemo);
    m_FilePanel->SetVisible(false);
}

void CEditorWindow::Draw()
{
    // Panels and lists (a fiftieth of the window or more) are kept as pixels
    // between frames by the screen batch, which redraws what changed.
    constexpr float kKeptArea = 0.02f;
    Orka::Pyre::CPyre* pyre = Orka::Pyre::GetPyre();
    Orka::Pyre::CScreenBatch* batch = pyre != nullptr ? pyre->GetScreenBatch() : nullptr;
    for (CControl* control : m_Controls)
    {
        if (!control->IsVisible())
            continue;
        const Orka::Gui::TRect& r = control->m_Placement;
        // A list of 0.3 by 0.2 covers 0.06 and is kept; the Play button, 0.125 by 0.025, covers
        // about 0.003 and is drawn directly.
        const bool kept = batch != nullptr && (r.right - r.left) * (r.bottom - r.top) >= kKeptArea;
        // The control's address identifies its region, and one flag decides both calls, so that
        // each begin gets its end.
        if (kept)
            batch->BeginRegion(control);
        control->Draw();
        if (kept)
            batch->EndRegion();
    }
}

bool CEditorWindow::Update()
{
    // Poll is asked only while a build runs, and its title is used only when it returns true. The
    // build does not affect the result, which is the tempo row's alone.
    std::string title;
    if (m_Packager.IsRunning() && m_Packager.Poll(title))
        m_App.SetWindowTitle(title);
    return m_TempoRow->Update();
}

void CEditorWindow::ShowTimedCurveEditor(const std::string& name)
{
    m_GroupEditor->SetVisible(false);
    m_CurveEditor->SetVisible(true);
    m_CurveEditor->ShowTimedCurve(name);
}

void CEditorWindow::ShowLength()
{
    // Set without telling anyone: the text is what it edits already.
    if (!m_CurveEditor->IsVisible())
    {
        // With no group or curve to show, the box keeps its earlier text.
        if (const CGroup* group = m_GroupEditor->GetPanel()->GetGroup())
            m_Length->m_Text = FormatTimeText(group->m_Length);
    }
    else if (const CCurve* curve = m_CurveEditor->GetShownCurve())
        m_Length->m_Text = FormatTimeText(curve->m_Scale);
}

// [SECTION] pages

void CEditorWindow::ShowPage(EPage page, bool visible)
{
    for (CControl* control : m_Pages[static_cast<std::size_t>(page)])
        control->SetVisible(visible);
    // Hiding a page other than the shown one leaves m_ShownPage alone, so hiding Textures while
    // Meshes is shown still records Meshes.
    if (visible)
        m_ShownPage = page;
    else if (m_ShownPage == page)
        m_ShownPage.reset();
}

void CEditorWindow::HideAllPages()
{
    // m_ShownPage is empty afterwards, which the File tab takes to mean that no page has been
    // chosen since.
    for (EPage page :
         {EPage::Effects, EPage::Textures, EPage::Groups, EPage::Modifiers, EPage::Meshes})
        ShowPage(page, false);
}

// [SECTION] lists

void CEditorWindow::RefreshGroupList()
{
    m_Groups->Clear();
    for (const auto& group : m_Document.GetDemo().GetGroups())
        m_Groups->AddItem(group->m_Name, reinterpret_cast<std::uintptr_t>(group.get()));
}

void CEditorWindow::RefreshMeshList()
{
    m_Meshes->Clear();
    // SetCurrentMesh finds a mesh's row by this address.
    for (const auto& [name, mesh] : m_Document.GetMeshes())
        m_Meshes->AddItem(name, reinterpret_cast<std::uintptr_t>(mesh));
}

void CEditorWindow::RefreshMeshModifierList()
{
    // Needed when there is no current mesh: FillChainList is then not called, and the old rows
    // would stay.
    m_MeshModifiers->Clear();
    if (const CLumoMesh* mesh = m_CurrentMesh)
        FillChainList(*m_MeshModifiers, mesh->GetModifiers());
}

void CEditorWindow::RefreshOperateModifierList()
{
    m_OperateModifiers->Clear();
    for (const auto& [name, modifier] : m_Document.GetOperateModifiers())
        m_OperateModifiers->AddItem(name, reinterpret_cast<std::uintptr_t>(modifier));
}

void CEditorWindow::RefreshCurveList()
{
    m_CurveEditor->RefreshCurveList();
}

void CEditorWindow::RefreshTextureModifierList()
{
    m_TextureModifiers->Clear();
    if (const CTexture* texture = m_ImageBrowser->GetSelectedTexture())
        FillChainList(*m_TextureModifiers, texture->GetModifiers());
}

void CEditorWindow::AddTextureThumbnail(CTexture& texture)
{
    m_ImageBrowser->AddThumbnail(&texture, "");
}

void CEditorWindow::RefreshImageBrowser()
{
    m_ImageBrowser->Clear();
    for (const auto& [name, texture] : m_Document.GetTextures())
        m_ImageBrowser->AddThumbnail(texture, "");
}

void CEditorWindow::ShowLoadedDemo(CGroup* main)
{
    m_FilePanel->SetVisible(false);
    m_GroupEditor->GetPanel()->SetGroup(main);
    m_TempoRow->ShowTempo();
}

void CEditorWindow::ForgetDocumentObjects()
{
    // Pointers into the document are let go here; a new one added to the window needs the same, or
    // it would outlive its object. SetParameterOwner drops the chosen parameter along with its
    // owner.
    SetParameterOwner(nullptr);
    SetCurrentEffect(nullptr);
    m_CurrentMesh = nullptr;
    m_CurveEditor->ForgetCurve();
    m_GroupEditor->GetPanel()->ForgetGroup();
    m_ImageBrowser->PickTexture(nullptr);
    m_ImageBrowser->Clear();
}

void CEditorWindow::ShowMessage(std::string_view caption, std::string_view text)
{
    // The text also goes out as a notice, so it can still be read when the message box is gone.
    SetNotice(std::string(text));
    Orka::ShowMessageBox(caption, text);
}

void CEditorWindow::SetNotice(const std::string& text)
{
    // Until a handler is set, notices are dropped. An empty text is passed on too, since that
    // takes a notice away.
    if (m_OnNotice)
        m_OnNotice(text);
}

// [SECTION] what the panels use

void CEditorWindow::SetParameterOwner(Orka::Patterns::CParametrizable* owner)
{
    // m_Parameter belongs to the old owner, so it must not survive a change, or typed text would
    // go to an object no longer shown. Setting the same owner again keeps the chosen parameter and
    // the text and only refills the list.
    if (owner != m_ParameterOwner)
    {
        m_Parameter = nullptr;
        m_ParameterText->m_Text.clear();
    }
    m_ParameterOwner = owner;
    FillParameterList(*m_ParameterList, owner);
}

void CEditorWindow::SetCurrentEffect(IEffect* effect)
{
    m_CurrentEffect = effect;
    if (effect != nullptr)
        RefreshTimes();
    else
    {
        // The text is cleared directly, not with SetText, so no change is reported.
        m_Start->m_Text.clear();
        m_End->m_Text.clear();
    }
}

void CEditorWindow::SetCurrentMesh(CLumoMesh* mesh)
{
    m_CurrentMesh = mesh;
    const auto& rows = m_Meshes->GetItems();
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].data == reinterpret_cast<std::uintptr_t>(mesh))
            m_Meshes->SelectItem(static_cast<int>(i));
    RefreshMeshModifierList();
}

void CEditorWindow::ChooseParameter(const std::string& name)
{
    // Cleared first, so a name that no row carries leaves no parameter chosen. Typed text is then
    // answered with a notice instead of changing the earlier parameter.
    m_Parameter = nullptr;
    const auto& rows = m_ParameterList->GetItems();
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (Orka::Patterns::IVariableDescription* parameter = ParameterOfRow(rows[i]);
            parameter != nullptr && parameter->GetName() == name)
        {
            m_Parameter = ParameterOfRow(m_ParameterList->SelectItem(static_cast<int>(i)));
            return;
        }
}

IEffect* CEditorWindow::CreateEffect(const std::string& type, const std::string& name,
                                     const std::string& group, double start, double end, int track)
{
    return m_Document.CreateEffect(type, name, group, start, end, track);
}

} // namespace Lumo
