#pragma once
// What the end-to-end tests ask the X server of DISPLAY directly. Kept apart
// from the tests: Xlib's macros (None, Bool) clash with GoogleTest.

namespace PyreTest
{

// Whether a client can connect now.
bool CanConnectToDisplay();

// The serial of the cursor image shown at the pointer (each distinct cursor
// has its own); 0 when it cannot be read.
unsigned long CursorSerialAtPointer();

} // namespace PyreTest
