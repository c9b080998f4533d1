#pragma once
// The editor run headless at 320x240 on the fixed-step clock, with actions
// before some of its frames, ending by itself after a number of frames.
// Header-only.

#include "lumo/editor/app/Lumo.h"

#include <functional>
#include <map>

namespace PyreTest
{

class CScriptedEditor : public Lumo::CLumo
{
public:
    // Frame k runs at k / fps s.
    explicit CScriptedEditor(double fps)
    {
        Orka::Shell::SRunOptions options;
        options.editor = true;
        options.headless = true;
        options.width = 320;
        options.height = 240;
        options.fps = fps;
        SetRunOptions(options);
    }

    int OnFrameRender(double time) override
    {
        if (const auto action = m_Script.find(m_Frame); action != m_Script.end())
            action->second(*this);
        const int result = CLumo::OnFrameRender(time);
        AfterScriptedFrame();
        if (++m_Frame == m_Length)
            RequestExit(0);
        return result;
    }

    // Actions by the frame they come before.
    std::map<int, std::function<void(CScriptedEditor&)>> m_Script;
    // Frames to run.
    int m_Length = 0;

protected:
    // After every frame, for what a test notes.
    virtual void AfterScriptedFrame() {}

private:
    int m_Frame = 0;
};

} // namespace PyreTest
