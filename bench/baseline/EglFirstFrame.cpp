// The floor for the player's start-up: a bare program that creates the kind
// of GL context the headless player gets (EGL on a device display, an
// OpenGL 3.3 core context on a 1024x768 pbuffer with 8-bit colour and a
// 24-bit depth buffer), clears it, reads one pixel back and exits. It links
// only EGL; the two GL calls are looked up through EGL. bench/startup.sh
// times it side by side with the player.

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <cstdio>

namespace
{

constexpr EGLint kWidth = 1024;
constexpr EGLint kHeight = 768;

using ClearColorFn = void (*)(float, float, float, float);
using ClearFn = void (*)(unsigned);
using ReadPixelsFn = void (*)(int, int, int, int, unsigned, unsigned, void*);
constexpr unsigned kColorBufferBit = 0x4000;
constexpr unsigned kRgba = 0x1908;
constexpr unsigned kUnsignedByte = 0x1401;

// The first EGL device's display, as an offscreen window system opens it;
// the default display when the device extensions are missing.
EGLDisplay OpenDisplay()
{
    auto queryDevices =
        reinterpret_cast<PFNEGLQUERYDEVICESEXTPROC>(eglGetProcAddress("eglQueryDevicesEXT"));
    auto platformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    EGLDeviceEXT devices[8];
    EGLint count = 0;
    if (queryDevices && platformDisplay && queryDevices(8, devices, &count))
        for (EGLint i = 0; i < count; ++i)
        {
            EGLDisplay display = platformDisplay(EGL_PLATFORM_DEVICE_EXT, devices[i], nullptr);
            if (display != EGL_NO_DISPLAY && eglInitialize(display, nullptr, nullptr))
                return display;
        }
    EGLDisplay display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    if (display != EGL_NO_DISPLAY && eglInitialize(display, nullptr, nullptr))
        return display;
    return EGL_NO_DISPLAY;
}

int Fail(const char* what)
{
    std::fprintf(stderr, "egl-first-frame: %s (EGL error 0x%x)\n", what, eglGetError());
    return 1;
}

} // namespace

int main()
{
    EGLDisplay display = OpenDisplay();
    if (display == EGL_NO_DISPLAY)
        return Fail("no EGL display");
    const EGLint configAttributes[] = {EGL_SURFACE_TYPE,
                                       EGL_PBUFFER_BIT,
                                       EGL_RENDERABLE_TYPE,
                                       EGL_OPENGL_BIT,
                                       EGL_RED_SIZE,
                                       8,
                                       EGL_GREEN_SIZE,
                                       8,
                                       EGL_BLUE_SIZE,
                                       8,
                                       EGL_ALPHA_SIZE,
                                       8,
                                       EGL_DEPTH_SIZE,
                                       24,
                                       EGL_NONE};
    EGLConfig config = nullptr;
    EGLint configs = 0;
    if (!eglChooseConfig(display, configAttributes, &config, 1, &configs) || configs < 1)
        return Fail("no pbuffer configuration with 8-bit colour and 24-bit depth");
    const EGLint surfaceAttributes[] = {EGL_WIDTH, kWidth, EGL_HEIGHT, kHeight, EGL_NONE};
    EGLSurface surface = eglCreatePbufferSurface(display, config, surfaceAttributes);
    if (surface == EGL_NO_SURFACE)
        return Fail("cannot create the pbuffer");
    if (!eglBindAPI(EGL_OPENGL_API))
        return Fail("no desktop OpenGL");
    const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                                        3,
                                        EGL_CONTEXT_MINOR_VERSION,
                                        3,
                                        EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                        EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                        EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
    if (context == EGL_NO_CONTEXT)
        return Fail("cannot create an OpenGL 3.3 core context");
    if (!eglMakeCurrent(display, surface, surface, context))
        return Fail("cannot make the context current");

    auto clearColor = reinterpret_cast<ClearColorFn>(eglGetProcAddress("glClearColor"));
    auto clear = reinterpret_cast<ClearFn>(eglGetProcAddress("glClear"));
    auto readPixels = reinterpret_cast<ReadPixelsFn>(eglGetProcAddress("glReadPixels"));
    if (!clearColor || !clear || !readPixels)
        return Fail("no GL entry points");
    clearColor(0.0f, 0.0f, 1.0f, 1.0f);
    clear(kColorBufferBit);
    unsigned char pixel[4] = {};
    readPixels(0, 0, 1, 1, kRgba, kUnsignedByte, pixel);
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display, context);
    eglDestroySurface(display, surface);
    eglTerminate(display);
    if (pixel[2] != 255)
        return Fail("the cleared pixel did not read back blue");
    return 0;
}
