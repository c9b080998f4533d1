/*
 * Builds the progress text of a render and writes it to a stdio stream. Frame drops calls that
 * come too soon after the last printed one, then has Line format the state with the time since
 * construction. Frame marks a terminal line as open, and Done uses that mark to end it before the
 * closing text.
 */
#include "orka/output/Progress.h"

#include "orka/system/PrintableText.h"

#include <cmath>
#include <fmt/format.h>
#include <unistd.h>

namespace Orka::Output
{

CProgress::CProgress(bool enabled, std::FILE* out)
    : m_Enabled(enabled), m_Terminal(::isatty(::fileno(out)) != 0), m_Out(out),
      m_Start(Clock::now()), m_Last(m_Start)
{
}

void CProgress::SetExpected(std::uint64_t frames, double seconds)
{
    m_ExpectedFrames = frames;
    m_ExpectedSeconds = seconds;
}

std::string CProgress::Line(std::uint64_t frames, double demoTime, double elapsed) const
{
    // Zero elapsed time gives rate 0, which also rules out the frame-based estimate below.
    const double rate = elapsed > 0.0 ? static_cast<double>(frames) / elapsed : 0.0;
    std::string line = m_ExpectedFrames != 0
                           ? fmt::format("pyre: frame {}/{}", frames, m_ExpectedFrames)
                           : fmt::format("pyre: frame {}", frames);
    line += fmt::format(", demo time {:.2f} s, {:.1f} frames/s", demoTime, rate);
    double left = -1.0;
    // With 100 frames expected and 25 done in 10 s, the rate is 2.5 and 75 / 2.5 gives 30 s. The
    // min keeps the unsigned subtraction from wrapping once frames passes the expected count.
    if (m_ExpectedFrames != 0 && rate > 0.0)
        left = static_cast<double>(m_ExpectedFrames - std::min(frames, m_ExpectedFrames)) / rate;
    else if (m_ExpectedSeconds > 0.0 && demoTime > 0.0)
        left = std::max(0.0, m_ExpectedSeconds - demoTime) * elapsed / demoTime;
    if (left >= 0.0)
        line += fmt::format(", about {:.0f} s left", std::ceil(left));
    return line;
}

void CProgress::Frame(std::uint64_t frames, double demoTime)
{
    if (!m_Enabled)
        return;
    const auto now = Clock::now();
    // m_Last starts equal to m_Start, so a render shorter than one interval prints no progress
    // line.
    if (now - m_Last < (m_Terminal ? std::chrono::milliseconds(250) : std::chrono::seconds(1)))
        return;
    m_Last = now;
    const std::string line =
        Line(frames, demoTime, std::chrono::duration<double>(now - m_Start).count());
    if (m_Terminal)
    {
        // Back to the start of the line, write, clear what the older one left.
        std::fprintf(m_Out, "\r%s\033[K", line.c_str());
        m_LineOpen = true;
    }
    else
        std::fprintf(m_Out, "%s\n", line.c_str());
    std::fflush(m_Out);
}

void CProgress::Done(const std::string& text)
{
    if (m_LineOpen)
        std::fputc('\n', m_Out);
    m_LineOpen = false;
    std::fprintf(m_Out, "%s\n", Orka::PrintableText(text).c_str());
    std::fflush(m_Out);
}

} // namespace Orka::Output
