/*
 * Tracks the current application in one global pointer: constructing an application replaces it,
 * and destroying one clears it only if it still names that object.
 */
#include "orka/shell/Application.h"

namespace Orka::Shell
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
    if (g_Application == this)
        g_Application = nullptr;
}

void CApplication::RequestExit(int code)
{
    m_ExitRequested = true;
    m_ExitCode = code;
}

} // namespace Orka::Shell
