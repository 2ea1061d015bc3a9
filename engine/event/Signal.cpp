#include "engine/event/Signal.h"

namespace engine {

void Connection::disconnect() {
    // The token lets go first: a handler destroyed by this call may hold a copy of it.
    std::weak_ptr<detail::SignalCore> core = std::exchange(m_Core, {});
    if (auto locked = core.lock()) locked->disconnect(m_Id);
}

bool Connection::connected() const {
    auto core = m_Core.lock();
    return core && core->connected(m_Id);
}

ScopedConnection& ScopedConnection::operator=(ScopedConnection&& other) noexcept {
    if (this != &other) {
        m_Connection.disconnect();
        m_Connection = other.release();
    }
    return *this;
}

ScopedConnection& ScopedConnection::operator=(Connection connection) {
    m_Connection.disconnect();
    m_Connection = std::move(connection);
    return *this;
}

}  // namespace engine
