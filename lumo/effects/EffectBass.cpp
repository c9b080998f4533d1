#include "lumo/effects/EffectBass.h"

#include "orka/audio/AudioOutput.h"
#include "orka/system/FileAccess.h"

namespace Lumo
{

CEffectBass::CEffectBass()
{
    Add<std::string>("FileName", DefaultFileName);
    for (const char* name : {"v1", "v2", "v3", "v4", "c1", "c2", "c3", "c4"})
        Add(name, 0.0f);
}

void CEffectBass::OnCreate()
{
    // The sound system is started when music first plays (OnStart): a demo
    // that loads music it does not play yet, or never, does not wait for it.
}

bool CEffectBass::OpenStream(const std::string& file, std::string& error)
{
    if (m_Stream.Open(file, error))
        return true;
    Orka::ReportLoadError(file, error);
    return false;
}

void CEffectBass::OnStart()
{
    if (!Orka::Audio::InitialiseOutput())
        Orka::DebugOutput("Can't initialize device\n");
    // The file is opened here rather than at creation, when "FileName" still
    // holds its default: a name set in the editor or read from a demo file
    // is the one that plays. Demos that relied on the default keep it as the
    // fallback.
    const std::string wanted = GetValue<std::string>("FileName");
    if (!m_Stream.IsOpen() || wanted != m_OpenedFor)
    {
        m_OpenedFor = wanted;
        std::string error;
        m_LoadProblem.clear();
        if (!OpenStream(wanted, error))
        {
            // The editor's title names the file given, whatever plays.
            m_LoadProblem = wanted + ": " + error;
            std::string fallbackError;
            if (wanted != DefaultFileName && OpenStream(DefaultFileName, fallbackError))
                m_LoadProblem += std::string(" (playing ") + DefaultFileName + " instead)";
        }
    }
    m_Stream.Play();
}

void CEffectBass::Run(double t)
{
    if (s_Positioned)
        return;
    s_Positioned = true;
    m_Stream.SetPosition(Orka::Audio::CMusicStream::SecondsToBytes(t));
}

} // namespace Lumo
