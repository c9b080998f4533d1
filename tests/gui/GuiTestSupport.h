#pragma once
// Shared pieces of the GUI tests: a handler that records what controls tell
// it, and an application whose pointer position a test sets directly before
// routing button messages.

#include "orka/gui/Focus.h"
#include "orka/gui/MessageRouter.h"
#include "orka/shell/Application.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace PyreTest
{

// Every notification as one line: "down 3", "select 2 1", "text 4 abc", ...
class CRecordingHandler : public Orka::Gui::CHandler
{
public:
    void OnLButtonDown(int tag, float, float) override { Log("down " + std::to_string(tag)); }
    void OnLButtonUp(int tag, float, float) override { Log("up " + std::to_string(tag)); }
    void OnRButtonDown(int tag, float, float) override { Log("rdown " + std::to_string(tag)); }
    void OnMouseMove(int tag, float, float) override { Log("move " + std::to_string(tag)); }
    void OnSelect(int tag, int index) override
    {
        Log("select " + std::to_string(tag) + " " + std::to_string(index));
    }
    void OnKeyDown(int key) override { Log("key " + std::to_string(key)); }
    void OnTextChanged(int tag, std::string text) override
    {
        Log("text " + std::to_string(tag) + " " + text);
    }
    void OnValueChanged(int tag, double* value) override
    {
        values.push_back(*value);
        Log("value " + std::to_string(tag));
    }

    std::vector<std::string> log;
    std::vector<double> values;

private:
    void Log(std::string line) { log.push_back(std::move(line)); }
};

// An application that also records its own mouse and key operations.
class CRecordingApp : public Orka::Shell::CApplication
{
public:
    void OnKeyDown(int key) override { log.push_back("app key " + std::to_string(key)); }
    void OnAppLButtonDown(float, float) override { log.push_back("app down"); }
    void OnAppMouseMove(float, float) override { log.push_back("app move"); }

    // Routes a message with the pointer already at (x, y).
    void Route(std::uint32_t message, float x, float y, std::uint64_t wParam = 0)
    {
        m_MouseX = x;
        m_MouseY = y;
        Orka::Gui::RouteMessage(*this, message, wParam, 0);
    }
    void Click(float x, float y) { Route(Orka::Gui::kWmLButtonDown, x, y); }
    void Type(const std::string& text)
    {
        for (unsigned char c : text)
            Orka::Gui::RouteMessage(*this, Orka::Gui::kWmChar, c, 0);
    }

    std::vector<std::string> log;
};

// No focus at the start; an application and a handler that record.
class GuiFixture : public ::testing::Test
{
protected:
    void SetUp() override { Orka::Gui::SetFocusControlGlobal(nullptr); }
    CRecordingApp app;
    CRecordingHandler handler;
};

} // namespace PyreTest
