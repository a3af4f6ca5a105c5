/*
 * Joins a device model to the in-memory port and the virtual clock. Writes on the port's name go
 * into the device, whose answers return through sendAfter() as clock calls that inject bytes. The
 * ids of the calls still to run are kept in m_pending, so that a close, a hang-up or destruction
 * can cancel them.
 */
#include "sim/fakeportcontroller.h"

#include "platform/clock.h"
#include "platform/fakeserialport.h"

#include <algorithm>
#include <memory>

namespace sim {

FakePortController::FakePortController(platform::FakeSerialPort &port, platform::VirtualClock &clock,
                                       QString portName, DeviceConfig config)
    : m_port(port), m_clock(clock), m_name(std::move(portName)), m_device(*this, config),
      m_prevOnWrite(port.onWrite), m_prevOnOpenChanged(port.onOpenChanged) {
    m_startCounter = m_clock.counter();
    // The earlier callback runs first and for every port name, so several controllers can share a
    // port. Since the destructor puts back what it found, they must be destroyed in reverse order.
    m_port.onWrite = [this](const QString &name, const QByteArray &bytes) {
        if (m_prevOnWrite)
            m_prevOnWrite(name, bytes);
        if (name == m_name && !m_vanished)
            m_device.receive(bytes);
    };
    m_port.onOpenChanged = [this](const QString &name, bool open) {
        if (m_prevOnOpenChanged)
            m_prevOnOpenChanged(name, open);
        // Bytes on their way when the port closes are lost, as on a real line.
        if (name == m_name)
            dropPending();
    };
}

FakePortController::~FakePortController() {
    dropPending();
    m_port.onWrite = m_prevOnWrite;
    m_port.onOpenChanged = m_prevOnOpenChanged;
    if (m_vanished)
        m_port.failOpen.remove(m_name);
}

void FakePortController::comeBack() {
    if (m_vanished)
        m_port.failOpen.remove(m_name);
    m_vanished = false;
}

bool FakePortController::servesOpenPort() const {
    return !m_vanished && m_port.Active() && m_port.portName() == m_name;
}

void FakePortController::sendAfter(qint64 delayMs, const QByteArray &bytes) {
    if (!servesOpenPort())
        return;
    // The id is known only after callAfter returns; the call itself runs later, so it can look
    // itself up through the shared slot.
    auto id = std::make_shared<quint64>(0);
    *id = m_clock.callAfter(std::max<qint64>(delayMs, 1), [this, id, bytes] {
        // The id leaves the set before the injection, so a dropPending() set off by it does not
        // cancel the call that is running.
        m_pending.erase(*id);
        if (servesOpenPort())
            m_port.inject(bytes);
    });
    m_pending.insert(*id);
}

void FakePortController::hangUp() {
    dropPending();
    m_vanished = true;
    // Opening is made to fail before the port goes, so code that reacts to the loss cannot reopen
    // it at once.
    m_port.failOpen.insert(m_name);
    if (m_port.Active() && m_port.portName() == m_name)
        m_port.vanish();
}

void FakePortController::dropPending() {
    for (quint64 id : m_pending)
        m_clock.cancel(id);
    m_pending.clear();
}

qint64 FakePortController::elapsedMs() const {
    // Multiplying before dividing keeps the fraction of a second: at 1,000 ticks a second, 1,500
    // ticks give 1,500 ms, not 1,000.
    return (m_clock.counter() - m_startCounter) * 1000 / m_clock.frequency();
}

} // namespace sim
