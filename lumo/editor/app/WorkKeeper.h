#pragma once
// What the editor does to never lose work, around the demo file in hand:
// at start the session marker (SessionMarker.h), with a question when
// another running editor holds the demo, and, when the last session did not
// end cleanly and left an autosave newer than the demo file, a question
// whether to restore it (restored, it is an unsaved change: Ctrl+Z gives
// the demo file back); every frame the autosave (Autosave.h), its snapshot
// taken here and written on its worker; at a clean end the marker goes.
// Trouble (a folder that cannot be written) is a title notice, shown once
// and cleared when an autosave succeeds again.

#include "lumo/editor/history/Autosave.h"

#include <filesystem>
#include <functional>
#include <string>

namespace Lumo
{

class CDocument;
class CDocumentCommands;

class CWorkKeeper
{
public:
    struct SHooks
    {
        // Shows a title notice (empty: none).
        std::function<void(const std::string&)> notice;
        // Ends the editor (the user chose not to share a demo).
        std::function<void()> exit;
        // After a restore changed the document.
        std::function<void()> restored;
    };

    CWorkKeeper(CDocument& document, CDocumentCommands& commands, SHooks hooks);
    // Waits for an autosave in flight and removes the marker.
    ~CWorkKeeper();
    CWorkKeeper(const CWorkKeeper&) = delete;
    CWorkKeeper& operator=(const CWorkKeeper&) = delete;

    // After the demo file was loaded at start (seconds: the autosave
    // interval, 0 for none).
    void Start(const std::filesystem::path& demoFile, double seconds);
    // Once a frame, after the demo ran.
    void Update();
    // The document now belongs to another file (a load, a save under another
    // name): the marker and the autosaves follow it. A loaded file whose last
    // session did not end cleanly is offered its newer autosave, as at start.
    enum class EChange
    {
        Loaded,
        SavedAs,
    };
    void DemoFileChanged(const std::filesystem::path& demoFile, EChange change);

    CAutosave& GetAutosave() { return m_Autosave; }
    const std::filesystem::path& GetDemoFile() const { return m_DemoFile; }

private:
    void TakeSession();
    void OfferRestore();
    void Restore(const std::filesystem::path& copy);
    void Notice(std::string text);

    CDocument& m_Document;
    CDocumentCommands& m_Commands;
    SHooks m_Hooks;
    CAutosave m_Autosave;
    std::filesystem::path m_DemoFile;
    double m_Interval = 0.0;
    bool m_HasSession = false;
    std::string m_Notice;
};

} // namespace Lumo
