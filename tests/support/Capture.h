/*
 * Collects what the program reports, so that a test can check it or keep it quiet. Each
 * constructor installs a callback that writes into the object itself, which is why copying is
 * deleted. The debug and message captures keep the handler they replaced and put it back at the
 * end, so nested ones must end in reverse order, as local variables do.
 */
#pragma once
// Test helpers that capture the debug output, the message boxes and the load
// errors for the lifetime of one object and restore the previous sink afterwards.

#include "orka/system/DebugOutput.h"
#include "orka/system/FileAccess.h"
#include "orka/system/MessageBox.h"

#include <string>
#include <utility>
#include <vector>

namespace PyreTest
{

class CDebugCapture
{
public:
    CDebugCapture()
        : m_Previous(Orka::SetDebugSink([this](std::string_view t) { m_Text.append(t); }))
    {
    }
    ~CDebugCapture() { Orka::SetDebugSink(std::move(m_Previous)); }
    CDebugCapture(const CDebugCapture&) = delete;
    CDebugCapture& operator=(const CDebugCapture&) = delete;

    const std::string& Text() const { return m_Text; }
    void Clear() { m_Text.clear(); }

private:
    // Declared before m_Previous because members are initialised in this order: the sink is
    // installed while m_Previous is initialised, and the text must exist by then.
    std::string m_Text;
    Orka::DebugSink m_Previous;
};

struct SMessage
{
    std::string caption;
    std::string text;
};

class CMessageCapture
{
public:
    CMessageCapture()
        : m_Previous(Orka::SetMessageBoxHandler(
              [this](std::string_view c, std::string_view t) {
                  // Copied into strings, since the views need not stay valid after the call.
                  m_Messages.push_back({std::string(c), std::string(t)});
              }))
    {
    }
    ~CMessageCapture() { Orka::SetMessageBoxHandler(std::move(m_Previous)); }
    CMessageCapture(const CMessageCapture&) = delete;
    CMessageCapture& operator=(const CMessageCapture&) = delete;

    const std::vector<SMessage>& Messages() const { return m_Messages; }

private:
    std::vector<SMessage> m_Messages;
    Orka::MessageBoxHandler m_Previous;
};

// Load errors ("<file>: <reason>\n" each) instead of standard error.
class CLoadErrorCapture
{
public:
    CLoadErrorCapture()
    {
        Orka::SetLoadErrorSink(
            [](std::string_view line, void* self)
            { static_cast<CLoadErrorCapture*>(self)->m_Lines.emplace_back(line); },
            this);
    }
    ~CLoadErrorCapture() { Orka::SetLoadErrorSink(nullptr, nullptr); }
    CLoadErrorCapture(const CLoadErrorCapture&) = delete;
    CLoadErrorCapture& operator=(const CLoadErrorCapture&) = delete;

    const std::vector<std::string>& Lines() const { return m_Lines; }

private:
    std::vector<std::string> m_Lines;
};

} // namespace PyreTest
