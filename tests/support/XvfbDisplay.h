#pragma once

#include <string>
#include <sys/types.h>

namespace test_support {

// An X server of the test's own (Xvfb, on a free display it picks itself) for tests that open a
// window; DISPLAY names it while it lives. Starting waits until the server says it is ready or
// ends; where it cannot start, running() is false and whyNot() says why.
//   test_support::XvfbDisplay x;
//   if (!x.running()) GTEST_SKIP() << "no X server: " << x.whyNot();
class XvfbDisplay {
public:
    explicit XvfbDisplay(int width = 1280, int height = 1024);
    ~XvfbDisplay();
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

    bool running() const { return m_Pid > 0; }
    const std::string& whyNot() const { return m_WhyNot; }
    // ":N".
    const std::string& display() const { return m_Display; }

private:
    pid_t m_Pid = -1;
    std::string m_Display;
    std::string m_WhyNot;
    std::string m_PreviousDisplay;
    bool m_HadDisplay = false;
};

}  // namespace test_support
