/*
 * Tracks the current application in one process-wide pointer and forwards focus changes.
 */
#include "orka/app/Application.h"

#include "orka/app/Focus.h"

namespace Orka::App
{
namespace
{
CApplication* g_Application = nullptr;
}

CApplication* GetApplication()
{
    return g_Application;
}

CApplication::CApplication()
{
    g_Application = this;
}

CApplication::~CApplication()
{
    // Destroying an older application must not clear the pointer to a newer one.
    if (g_Application == this)
        g_Application = nullptr;
}

void CApplication::SetFocusControl(CControl* control)
{
    SetFocusControlGlobal(control);
}

void CApplication::RequestExit(int code)
{
    m_ExitRequested = true;
    m_ExitCode = code;
}

} // namespace Orka::App
