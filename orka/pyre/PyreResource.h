#pragma once
// Base of every object that owns device objects. Every live resource sits in
// one process-wide registry in construction order, so that the application
// shell can forward the device events to all of them without knowing their
// types.

#include <cstddef>
#include <list>

namespace Orka::Pyre
{

namespace Device
{
class IDevice;
}

class CPyreResource
{
public:
    CPyreResource();
    virtual ~CPyreResource();
    CPyreResource(const CPyreResource&) = delete;
    CPyreResource& operator=(const CPyreResource&) = delete;

    // The device was (re)created or reset: recreate or reload what this owns.
    virtual void OnRestoreDevice() {}
    // The device was lost: release what cannot survive a reset.
    virtual void OnLostDevice() {}
    // The device is being destroyed.
    virtual void OnDestroyDevice() {}

    // The engine's current device; null while there is none.
    static Device::IDevice* GetDevice();

private:
    // Its place in the registry: a destroyed resource leaves it at once,
    // however many there are.
    std::list<CPyreResource*>::iterator m_Entry;
};

// Registry walks, front to back; called by the application shell only. A
// resource destroyed during a walk is skipped; one created during a walk is
// appended and visited by that walk too.
void RestoreAllResources();
void LoseAllResources();
void DestroyAllResources();

// Number of live registered resources (diagnostics and tests).
std::size_t GetResourceCount();

} // namespace Orka::Pyre
