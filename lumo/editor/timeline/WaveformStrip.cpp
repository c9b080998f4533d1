/*
 * Draws the music's waveform across the tracks from peaks that a worker thread computes. Each Draw
 * finds the group's music effect, passes its file to Request and draws what Get returns, which is
 * null until a result has been collected. Request first runs Collect, so a finished result reaches
 * the members on the drawing thread and needs no lock. One computation runs at a time, and m_Path
 * names the file it belongs to.
 */
#include "lumo/editor/timeline/WaveformStrip.h"

#include "lumo/document/Effect.h"
#include "lumo/document/Group.h"
#include "lumo/editor/timeline/GroupEditor.h"
#include "orka/pyre/Pyre.h"

#include <algorithm>
#include <chrono>

namespace Lumo
{
namespace
{
// Columns drawn across the panel.
constexpr int kColumns = 320;
} // namespace

CWaveformStrip::~CWaveformStrip()
{
    // The destructor blocks until a running computation ends.
    if (m_Pending.valid())
        m_Pending.wait();
}

void CWaveformStrip::Request(const std::string& path)
{
    // Collecting first frees m_Pending, so a different file can start in the same call.
    Collect();
    // A different path is not remembered while a computation runs; the Draw calls that follow ask
    // again until it can start. A file that failed is not tried again while it stays the last one
    // asked for.
    if (path == m_Path || m_Pending.valid())
        return;
    m_Path = path;
    m_Ready = false;
    m_Error.clear();
    // The worker captures a copy of the path and returns its own SResult, so it touches no member
    // of the strip.
    m_Pending = std::async(std::launch::async,
                           [path]
                           {
                               SResult result;
                               result.ok = Orka::Audio::ComputeWaveform(
                                   path, kWaveformSlicesPerSecond, result.waveform, result.error);
                               return result;
                           });
}

void CWaveformStrip::Collect()
{
    // The zero wait only polls, so drawing does not stall; valid() must come first because waiting
    // on an empty future is undefined.
    if (!m_Pending.valid() ||
        m_Pending.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return;
    // get() leaves m_Pending invalid, which ends IsComputing and lets Request start another file.
    SResult result = m_Pending.get();
    m_Ready = result.ok;
    m_Waveform = std::move(result.waveform);
    m_Error = std::move(result.error);
}

const Orka::Audio::SWaveform* CWaveformStrip::Get() const
{
    return m_Ready ? &m_Waveform : nullptr;
}

const IEffect* CWaveformStrip::FindMusic(const CGroup& group)
{
    // The cached answer may be null, so a group without music is not searched again each frame
    // either.
    if (&group == m_MusicGroup && group.GetListGeneration() == m_MusicGeneration)
        return m_Music;
    m_Music = nullptr;
    for (const IEffect* effect : group.m_Effects)
        if (effect != nullptr && effect->PlaysMusic())
        {
            m_Music = effect;
            break;
        }
    m_MusicGroup = &group;
    m_MusicGeneration = group.GetListGeneration();
    return m_Music;
}

void CWaveformStrip::Draw(Orka::Pyre::CPyre& pyre, const CGroupEditorPanel& panel)
{
    const CGroup* group = panel.GetGroup();
    if (group == nullptr)
        return;
    const IEffect* music = FindMusic(*group);
    if (music == nullptr)
        return;
    Request(music->GetMusicFile());
    const Orka::Audio::SWaveform* waveform = Get();
    if (waveform == nullptr || waveform->peaks.empty())
        return;
    const Orka::Pyre::TRect& p = panel.m_Placement;
    const float middle = (p.top + p.bottom) / 2;
    const float half = (p.bottom - p.top) / 2;
    const float step = (p.right - p.left) / kColumns;
    for (int c = 0; c < kColumns; ++c)
    {
        const float x0 = p.left + step * static_cast<float>(c);
        // The loudest slice under the column.
        const double from = (panel.TimeAt(x0) - music->m_Start) * waveform->slicesPerSecond;
        const double to = (panel.TimeAt(x0 + step) - music->m_Start) * waveform->slicesPerSecond;
        // Columns wholly before the music's start or past its last slice draw nothing.
        if (to < 0.0 || from >= static_cast<double>(waveform->peaks.size()))
            continue;
        // At 100 slices per second, a column from 1 s to 1.05 s into the music takes slices 100 to
        // 104. Zoomed in, from 100.2 and to 100.4 would round to no slice, so the end is at least
        // from + 1 and slice 100 is taken.
        const auto first = static_cast<std::size_t>(std::max(0.0, from));
        const auto last = static_cast<std::size_t>(
            std::min(static_cast<double>(waveform->peaks.size()), std::max(from + 1.0, to)));
        float peak = 0.0f;
        for (std::size_t i = first; i < last; ++i)
            peak = std::max(peak, waveform->peaks[i]);
        const float x = x0 + step / 2;
        pyre.DrawLine({x, x, middle - peak * half, middle + peak * half}, 0xFFB4C8FF);
    }
}

} // namespace Lumo
