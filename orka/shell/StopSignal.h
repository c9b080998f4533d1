#pragma once
// SIGINT and SIGTERM as a request to stop: while an object lives, the first
// of them is only noted, so that the frame loop can end after the current
// frame, finish what it is writing and exit with 128 + the signal's number
// (130, 143). A second signal ends the process at once, as usual.

namespace Orka::Shell
{

class CStopSignal
{
public:
    CStopSignal();
    // Puts the previous handlers back.
    ~CStopSignal();
    CStopSignal(const CStopSignal&) = delete;
    CStopSignal& operator=(const CStopSignal&) = delete;

    // The signal received (SIGINT, SIGTERM), 0 when none.
    static int Received();
    // "SIGINT", "SIGTERM".
    static const char* Name(int signal);
};

} // namespace Orka::Shell
