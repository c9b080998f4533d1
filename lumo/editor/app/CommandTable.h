#pragma once
// The command table: the one way from a control press or a key to what it
// does. A press goes to the document commands (File > New Demo, Exit and
// Load Demo with the question about unsaved changes, Effects > Create, the
// pages' Delete buttons), to the transport (Play) or to the window's own
// commands (pages, the File panel, new objects); a key to the transport
// (Space, Home, I, O, L, [ and ], not while typing), to the editing keys
// (Ctrl+Z, Ctrl+Y, Ctrl+Shift+Z, Ctrl+O, Ctrl+C, Ctrl+V, Ctrl+D, Delete)
// or to the window's save key (Ctrl+S), in that order.

namespace Lumo
{

class CDocumentCommands;
class CEditorWindow;
class CLumo;

class CCommandTable
{
public:
    CCommandTable(CLumo& app, CEditorWindow& window, CDocumentCommands& commands)
        : m_App(app), m_Window(window), m_Commands(commands)
    {
    }

    // A press on the control with that id, at (x, y).
    void OnButton(int id, float x, float y);
    // A key press, after the focused control heard it.
    void OnKey(int key);

private:
    // True when the key was the transport's.
    bool OnTransportKey(int key);
    // True when the key was an editing key.
    bool OnEditKey(int key);

    CLumo& m_App;
    CEditorWindow& m_Window;
    CDocumentCommands& m_Commands;
};

} // namespace Lumo
