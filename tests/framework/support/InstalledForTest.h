#pragma once

#include "framework/core/Installed.h"

namespace Larkspan::testing {

// Puts a test's implementation in place of the installed one for the life of the object.
template <class Interface>
class InstalledForTest {
public:
    explicit InstalledForTest(Interface* replacement) : m_Previous(Installed<Interface>::Get()) {
        Installed<Interface>::Install(replacement);
    }
    ~InstalledForTest() { Installed<Interface>::Install(m_Previous); }
    InstalledForTest(const InstalledForTest&) = delete;
    InstalledForTest& operator=(const InstalledForTest&) = delete;

private:
    Interface* m_Previous;
};

}  // namespace Larkspan::testing
