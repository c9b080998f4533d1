#pragma once
// The shell's device and frame events: what happens, in order, when the
// device is created, reset, lost or destroyed and when a frame is rendered.
// The frame loop of CApplication::Run calls them; tests drive them directly.

#include <cstdint>

namespace Orka::Pyre::Device
{
class IDevice;
}

namespace Orka::Shell
{

class CApplication;

// The application builds what it needs for the new device.
void ShellDeviceCreated(CApplication& app);
// Every resource restores itself, then the engine fits its viewport and makes
// its font, then the application is told.
void ShellDeviceReset(CApplication& app);
// Every resource releases what cannot survive, then the application, then the
// engine (back buffer and font).
void ShellDeviceLost(CApplication& app);
// Every resource hears of the destruction; the application gets no call.
void ShellDeviceDestroyed(CApplication& app);

// Clears target and depth to 0x000000FF, calls OnFrameUpdate, then inside a
// scene OnFrameRender. A scene that cannot begin skips the render and returns
// non-zero; otherwise the result is 0 when the scene ended.
int ShellFrameRender(CApplication& app, Orka::Pyre::Device::IDevice& device, double time);

} // namespace Orka::Shell
