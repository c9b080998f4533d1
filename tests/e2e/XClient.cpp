/*
 * Each question opens its own short-lived connection to the display that DISPLAY names and closes
 * it before returning, so no connection is shared between calls.
 */
#include "tests/e2e/XClient.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

namespace PyreTest
{

bool CanConnectToDisplay()
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    XCloseDisplay(display);
    return true;
}

unsigned long CursorSerialAtPointer()
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return 0;
    unsigned long serial = 0;
    int event = 0, error = 0;
    if (XFixesQueryExtension(display, &event, &error))
        if (XFixesCursorImage* image = XFixesGetCursorImage(display))
        {
            serial = image->cursor_serial;
            // Xlib allocated the image for the caller, so it is freed once the serial is copied.
            XFree(image);
        }
    XCloseDisplay(display);
    return serial;
}

} // namespace PyreTest
