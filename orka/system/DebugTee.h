#pragma once
// Keeps a copy of what is written to the debug output while the object
// lives, and still passes it on to the sink that was installed before. Used
// to show a failure's reason (a compiler log, say) where the user sees it.

#include "orka/system/DebugOutput.h"

#include <string>
#include <utility>

namespace Orka
{

class CDebugTee
{
public:
    CDebugTee()
        : m_Previous(SetDebugSink(
              [this](std::string_view text)
              {
                  m_Text.append(text);
                  if (m_Previous)
                      m_Previous(text);
              }))
    {
    }
    ~CDebugTee() { SetDebugSink(std::move(m_Previous)); }
    CDebugTee(const CDebugTee&) = delete;
    CDebugTee& operator=(const CDebugTee&) = delete;

    const std::string& Text() const { return m_Text; }

private:
    std::string m_Text;
    DebugSink m_Previous;
};

} // namespace Orka
