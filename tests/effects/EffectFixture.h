#pragma once
// A fixture for effect tests on the software rasteriser: a 64 x 48 device
// (4:3, so the fitted viewport is the whole frame), the engine over it, a
// document, every start-up type registered, and captured diagnostics.

#include "lumo/document/Document.h"
#include "orka/pyre/Pyre.h"
#include "program/Builders.h"
#include "tests/support/Capture.h"
#include "tests/support/ColorNear.h"
#include "tests/support/GlEngine.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace PyreTest
{

class CEffectFixture : public ::testing::Test
{
protected:
    static constexpr std::uint32_t kWidth = 64;
    static constexpr std::uint32_t kHeight = 48;

    void SetUp() override
    {
        ASSERT_TRUE(gl.Ok()) << gl.Error();
        pyre = PyreTest::StartEngine(gl);
    }
    void TearDown() override
    {
        doc.reset();
        pyre.reset();
    }

    Orka::Pyre::Device::IDevice& Dev() { return *gl.Device(); }

    // The whole frame cleared to one colour and depth 1.
    void Clear(Orka::Pyre::Device::Color color)
    {
        Dev().SetViewport(pyre->GetFittedViewport());
        Dev().Clear(Orka::Pyre::Device::kClearTarget | Orka::Pyre::Device::kClearZBuffer, color,
                    1.0f);
    }

    template <typename T>
    T* Effect(const std::string& type, const std::string& name, double start = 0.0,
              double end = 100.0, int layer = 0)
    {
        return dynamic_cast<T*>(doc->CreateEffect(type, name, "main", start, end, layer));
    }

    const PyreApp::CStartupBuilders builders{};
    CGlTestContext gl{kWidth, kHeight};
    std::unique_ptr<Orka::Pyre::CPyre> pyre;
    CDebugCapture debug;
    CMessageCapture messages;
    std::unique_ptr<Lumo::CDocument> doc = std::make_unique<Lumo::CDocument>();
};

} // namespace PyreTest
