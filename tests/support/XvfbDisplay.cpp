#include "tests/support/XvfbDisplay.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace test_support {

XvfbDisplay::XvfbDisplay(int width, int height) {
    int ready[2];
    if (::pipe(ready) != 0) {
        m_WhyNot = std::string("pipe: ") + std::strerror(errno);
        return;
    }
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    const std::string fd = std::to_string(ready[1]);
    const pid_t pid = ::fork();
    if (pid < 0) {
        m_WhyNot = std::string("fork: ") + std::strerror(errno);
        ::close(ready[0]);
        ::close(ready[1]);
        return;
    }
    if (pid == 0) {
        ::close(ready[0]);
        const int null = ::open("/dev/null", O_RDWR);
        if (null >= 0) {
            ::dup2(null, STDIN_FILENO);
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
        }
        // The server writes its display number to `fd` once it takes connections.
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
                 static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(ready[1]);
    // Until the server says it is ready or ends: a loaded machine only makes that later, and a
    // bound on the wall clock would quietly skip the window's tests there.
    std::string number;
    for (;;) {
        char c = 0;
        const ssize_t n = ::read(ready[0], &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            m_WhyNot = "Xvfb ended before it was ready (is it installed?)";
            break;
        }
        if (c == '\n') break;
        number += c;
    }
    ::close(ready[0]);
    if (!m_WhyNot.empty() || number.empty()) {
        if (m_WhyNot.empty()) m_WhyNot = "Xvfb gave no display number";
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
        return;
    }
    m_Pid = pid;
    m_Display = ":" + number;
    if (const char* previous = std::getenv("DISPLAY")) {
        m_HadDisplay = true;
        m_PreviousDisplay = previous;
    }
    ::setenv("DISPLAY", m_Display.c_str(), 1);
    // Mesa's software renderer draws on the calling thread: its worker threads, still alive at
    // exit, once crashed the leak checker's stop-the-world on a loaded machine. A caller that
    // set its own count keeps it.
    ::setenv("LP_NUM_THREADS", "0", 0);
}

XvfbDisplay::~XvfbDisplay() {
    if (m_Pid <= 0) return;
    ::kill(m_Pid, SIGTERM);
    ::waitpid(m_Pid, nullptr, 0);
    if (m_HadDisplay)
        ::setenv("DISPLAY", m_PreviousDisplay.c_str(), 1);
    else
        ::unsetenv("DISPLAY");
}

}  // namespace test_support
