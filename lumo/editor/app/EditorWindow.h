#pragma once
// The editor's main window: every control of the layout (a left column of
// pages for textures, meshes, modifiers, effects and groups with the
// parameter editor below, tab buttons above, a timeline row and the group or
// curve editor in the bottom strip, and the File panel), the pages that show
// and hide them, the lists filled from the registries and the document, and
// the window's own commands (pages, the File panel, new objects, selections
// and typed values).
//
// The application is registered as the handler of the controls, each with
// its id (EditorId below): presses and keys go through the command table
// (CommandTable.h), selections and typed text to this window. The panels
// are handed a context (PanelContext.h) with this window, the editing
// commands and the application's modifier keys.
// The window owns its top-level controls; the document is not owned. The
// current parameter owner, parameter, effect and mesh belong to the
// document: loading another demo clears them, and a new parameter owner
// clears the current parameter. Messages for the user (a refused file, a
// taken name, impossible times) go to the notice shown in the window title
// and to a message box; the next command clears the notice.

#include "lumo/document/DemoPackage.h"
#include "lumo/document/DocumentEditor.h"
#include "lumo/editor/history/EditedWindow.h"
#include "lumo/editor/panels/ImageBrowser.h"
#include "lumo/editor/panels/PanelContext.h"
#include "orka/gui/Controls.h"
#include "orka/patterns/Builder.h"

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Orka::Shell
{
class CApplication;
}
namespace Orka::Patterns
{
class CParametrizable;
class IVariableDescription;
} // namespace Orka::Patterns

namespace Lumo
{

class CCurveEditor;
class CDocument;
class CGroupEditor;
class CTempoRow;
class CLumoMesh;
class IEffect;

// The control ids: the tag with which the application listens to a control.
namespace EditorId
{
inline constexpr int EffectTypes = 0;
inline constexpr int ParameterList = 2;
inline constexpr int GroupEditor = 3;
inline constexpr int ParameterText = 4;
inline constexpr int CurvesTimeline = 5;
inline constexpr int ModifiersTab = 6;
inline constexpr int TexturesTab = 11;
inline constexpr int EffectsTab = 12;
inline constexpr int MeshesTab = 13;
inline constexpr int FilePanel = 14;
inline constexpr int FileTab = 15;
inline constexpr int NewDemo = 16;
inline constexpr int BuildDemo = 17;
inline constexpr int LoadDemo = 18; // also every text box of the File panel
inline constexpr int SaveDemo = 19;
inline constexpr int ImportScene = 20;
inline constexpr int ImportTexture = 21;
inline constexpr int Exit = 22;
inline constexpr int CreateEffect = 23;
inline constexpr int OperateModifierTypes = 24;
inline constexpr int NewOperateModifier = 25;
inline constexpr int OperateModifiers = 26;
inline constexpr int DeleteOperateModifier = 27;
inline constexpr int Play = 28;
inline constexpr int GroupsTab = 29;
inline constexpr int Groups = 30;
inline constexpr int CreateGroup = 31;
inline constexpr int GroupName = 32;
inline constexpr int Length = 33;
inline constexpr int Start = 34;
inline constexpr int End = 35;
inline constexpr int NewMesh = 36;
inline constexpr int MeshUp = 37;
inline constexpr int MeshDown = 38;
inline constexpr int MeshDelete = 39;
inline constexpr int Meshes = 40;
inline constexpr int MeshModifiers = 41;
inline constexpr int MeshModifierTypes = 42;
inline constexpr int ScrollUp = 43;
inline constexpr int ScrollDown = 44;
inline constexpr int NewTexture = 45;
inline constexpr int TextureUp = 46;
inline constexpr int TextureDown = 47;
inline constexpr int TextureDelete = 48;
inline constexpr int TextureModifiers = 50;
inline constexpr int TextureModifierTypes = 51;
} // namespace EditorId

enum class EPage
{
    Effects,
    Textures,
    Groups,
    Modifiers,
    Meshes,
};

class CEditorWindow : public IDocumentEditor, public IEditedWindow
{
public:
    using CList = Orka::Gui::Controls::CList;
    using CButton = Orka::Gui::Controls::CButton;
    using CTextBox = Orka::Gui::Controls::CTextBox;

    // Builds the whole layout with app as the controls' handler and shows
    // the Effects page. The window becomes the document's editor.
    CEditorWindow(Orka::Shell::CApplication& app, CDocument& document);
    ~CEditorWindow() override;
    CEditorWindow(const CEditorWindow&) = delete;
    CEditorWindow& operator=(const CEditorWindow&) = delete;

    // Draws the visible top-level controls in creation order.
    void Draw();
    // Once a frame: follows a running demo build and takes a finished tempo
    // detection; true when that changed what the window shows.
    bool Update();

    // The editing commands the panels start (set once they exist).
    void SetPanelCommands(IPanelCommands* commands) { m_PanelContext.commands = commands; }

    // [SECTION] the window's own commands
    // A press the command table leaves to the window.
    void OnLButtonDown(int id, float x, float y);
    void OnSelect(int id, int index);
    void OnTextChanged(int id, const std::string& text);
    // A new command: the last one's message goes from the title.
    void ClearNotice() { SetNotice({}); }

    // [SECTION] pages
    void ShowPage(EPage page, bool visible);
    // Hides Effects, Textures, Groups, Modifiers and Meshes, in that order.
    void HideAllPages();

    // [SECTION] what the panels use
    // Writes the two times (six significant digits) into the start and end
    // boxes; each box tells the application.
    void ShowTimes(double start, double end) override;
    // The current effect's times in the Start and End boxes, not applied
    // back (after an undo, whose step holds the times exactly).
    void RefreshTimes() override;
    // Stores the owner (or none) and refills the parameter list; another
    // owner than the current one also clears the current parameter and the
    // parameter box, so that typing changes nothing until one of its rows is
    // chosen (the title says so when typed text goes nowhere).
    void SetParameterOwner(Orka::Patterns::CParametrizable* owner) override;
    Orka::Patterns::CParametrizable* GetParameterOwner() const override { return m_ParameterOwner; }
    Orka::Patterns::IVariableDescription* GetCurrentParameter() const override
    {
        return m_Parameter;
    }
    // Makes the effect current and shows its times in the Start and End
    // boxes without applying them (empty boxes for none).
    void SetCurrentEffect(IEffect* effect) override;
    IEffect* GetCurrentEffect() const override { return m_CurrentEffect; }
    CLumoMesh* GetCurrentMesh() const override { return m_CurrentMesh; }
    // Makes the mesh current and lists its modifiers.
    void SetCurrentMesh(CLumoMesh* mesh) override;
    // Chooses the current owner's parameter of that name, as a click on its
    // row does but leaving the text box alone; none when there is no such row.
    void ChooseParameter(const std::string& name) override;
    CDocument& GetDocument() const override { return m_Document; }
    // Makes an effect of that type in the group (see CDocument::CreateEffect).
    IEffect* CreateEffect(const std::string& type, const std::string& name,
                          const std::string& group, double start, double end, int track) override;

    // Saves to the file named in the File panel's save box; false (with the
    // message shown) when the save failed.
    bool SaveDemo() override;
    // Loads the file named in the File panel's load box (the document
    // refuses a damaged one and keeps what it has).
    void LoadDemo();
    // The names in the File panel's load and save boxes.
    std::string GetLoadName() const { return m_LoadName->GetText(); }
    std::string GetSaveName() const { return m_SaveName->GetText(); }

    // [SECTION] the controls
    CList* GetOperateModifiers() const override { return m_OperateModifiers; }
    CList* GetTextureModifiers() const override { return m_TextureModifiers; }
    CList* GetEffectTypes() const override { return m_EffectTypes; }
    CTextBox* GetEffectName() const override { return m_EffectName; }
    CList* GetParameterList() const { return m_ParameterList; }
    CTextBox* GetParameterText() const { return m_ParameterText; }
    void SetPlayCaption(const std::string& caption) { m_Play->m_Caption = caption; }
    CGroupEditor* GetGroupEditor() const override { return m_GroupEditor; }
    CCurveEditor* GetCurveEditor() const override { return m_CurveEditor; }
    CTempoRow* GetTempoRow() const { return m_TempoRow; }
    // The length box shows what it edits: the shown group's length, or
    // with the curve editor shown the shown curve's scale.
    void ShowLength();
    // Swaps the timeline for the curve editor, showing that timed-key curve.
    void ShowTimedCurveEditor(const std::string& name) override;
    CImageBrowser* GetImageBrowser() const override { return m_ImageBrowser; }
    Orka::Gui::CControl* GetFilePanel() const override { return m_FilePanel; }
    // Every top-level control in creation order.
    const std::vector<Orka::Gui::CControl*>& GetControls() const { return m_Controls; }
    const CDemoPackager& GetPackager() const { return m_Packager; }

    // [SECTION] the document's notifications
    void RefreshGroupList() override;
    void RefreshMeshList() override;
    void RefreshMeshModifierList() override;
    void RefreshOperateModifierList() override;
    void RefreshCurveList() override;
    void RefreshTextureModifierList() override;
    void AddTextureThumbnail(CTexture& texture) override;
    void RefreshImageBrowser() override;
    void ShowLoadedDemo(CGroup* main) override;
    void ForgetDocumentObjects() override;
    // Shows the message in the title notice and in a message box.
    void ShowMessage(std::string_view caption, std::string_view text) override;
    void ShowNotice(std::string_view text) override { SetNotice(std::string(text)); }

    // Where the notice goes (the application puts it in the window title);
    // an empty text clears it.
    std::function<void(const std::string&)> m_OnNotice;
    // After the File panel (or its keys) loaded or saved a demo file.
    std::function<void()> m_OnLoaded;
    std::function<void()> m_OnSaved;

private:
    template <typename T> T* Add(T* control, int id = -1);
    template <typename T> T* AddTo(Orka::Gui::CControl* parent, T* control, int id);
    CButton* MakeButton(const Orka::Gui::TRect& r, const char* caption);
    CTextBox* MakeTextBox(const Orka::Gui::TRect& r, const char* text);
    void BuildLayout();
    void BuildFilePanel();

    void BuildDemo();
    void ImportTexture();
    void SetNotice(const std::string& text);
    // The number in a timeline box; false when its text is not a number.
    static bool ReadNumber(const std::string& text, double& value);
    void ApplyEffectTimes();

    Orka::Shell::CApplication& m_App;
    CDocument& m_Document;
    // What the panels are handed; built before them.
    SPanelContext m_PanelContext;
    Orka::Patterns::CBuilder<CThumbnail, CMyThumbnail> m_ThumbnailBuilder;
    std::vector<Orka::Gui::CControl*> m_Controls;
    std::array<std::vector<Orka::Gui::CControl*>, 5> m_Pages;

    CCurveEditor* m_CurveEditor = nullptr;
    CTempoRow* m_TempoRow = nullptr;
    CImageBrowser* m_ImageBrowser = nullptr;
    CTextBox* m_TextureName = nullptr;
    CList* m_TextureModifiers = nullptr;
    CList* m_TextureModifierTypes = nullptr;
    CList* m_Meshes = nullptr;
    CTextBox* m_MeshName = nullptr;
    CList* m_MeshModifiers = nullptr;
    CList* m_MeshModifierTypes = nullptr;
    CList* m_OperateModifierTypes = nullptr;
    CTextBox* m_OperateModifierName = nullptr;
    CList* m_OperateModifiers = nullptr;
    CList* m_EffectTypes = nullptr;
    CTextBox* m_EffectName = nullptr;
    CTextBox* m_Length = nullptr;
    CButton* m_Play = nullptr;
    CTextBox* m_Start = nullptr;
    CTextBox* m_End = nullptr;
    CList* m_Groups = nullptr;
    CTextBox* m_GroupName = nullptr;
    CGroupEditor* m_GroupEditor = nullptr;
    CList* m_ParameterList = nullptr;
    CTextBox* m_ParameterText = nullptr;
    Orka::Gui::CControl* m_FilePanel = nullptr;
    CTextBox* m_LoadName = nullptr;
    CTextBox* m_SaveName = nullptr;
    CTextBox* m_SceneName = nullptr;
    CTextBox* m_ImageName = nullptr;

    Orka::Patterns::CParametrizable* m_ParameterOwner = nullptr;
    Orka::Patterns::IVariableDescription* m_Parameter = nullptr;
    IEffect* m_CurrentEffect = nullptr;
    CLumoMesh* m_CurrentMesh = nullptr;
    // The page shown last (none after all were hidden), and the one shown
    // when the File panel was opened.
    std::optional<EPage> m_ShownPage;
    std::optional<EPage> m_PageBeforeFilePanel;
    // ShowTimes writes both boxes before their times are applied once.
    bool m_ShowingTimes = false;
    // The notice says why typed times, or a typed length, were refused.
    bool m_TimesRefused = false;
    bool m_LengthRefused = false;
    CDemoPackager m_Packager;
};

} // namespace Lumo
