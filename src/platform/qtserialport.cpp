#include "platform/qtserialport.h"

#include <QMetaObject>
#include <QSerialPort>

#if defined(Q_OS_LINUX)
#include <linux/serial.h>
#include <sys/ioctl.h>
#endif

namespace platform {

namespace {
#if defined(Q_OS_LINUX)
// USB adapters hold received bytes for their latency timer before passing them on, which adds
// to every measured travel time. Ask the driver to pass them at once; many drivers (and
// pseudo-terminals) refuse, which is harmless.
void requestLowLatency(QSerialPort *port) {
    const int fd = static_cast<int>(port->handle());
    if (fd < 0)
        return;
    serial_struct ss{};
    if (::ioctl(fd, TIOCGSERIAL, &ss) == 0) {
        ss.flags |= ASYNC_LOW_LATENCY;
        (void)::ioctl(fd, TIOCSSERIAL, &ss);
    }
}
#else
void requestLowLatency(QSerialPort *) {}
#endif
} // namespace

QtSerialPort::QtSerialPort(QObject *parent) : SerialPort(parent), m_port(new QSerialPort(this)) {
    connect(m_port, &QSerialPort::readyRead, this, [this] { Q_EMIT RxChar(int(m_port->bytesAvailable())); });
    connect(m_port, &QSerialPort::errorOccurred, this,
            [this](QSerialPort::SerialPortError e) { onError(int(e)); });
}

QtSerialPort::~QtSerialPort() {
    Close();
}

bool QtSerialPort::Active() const {
    return m_port->isOpen();
}

bool QtSerialPort::Open(const QString &name) {
    if (m_port->isOpen())
        m_port->close();
    m_error.clear();
    m_permissionDenied = false;
    m_lostPending = false;
    m_port->setPortName(name);
    m_port->setBaudRate(QSerialPort::Baud19200);
    m_port->setDataBits(QSerialPort::Data8);
    m_port->setParity(QSerialPort::NoParity);
    m_port->setStopBits(QSerialPort::OneStop);
    m_port->setFlowControl(QSerialPort::NoFlowControl);
    if (!m_port->open(QIODevice::ReadWrite)) {
        m_permissionDenied = m_port->error() == QSerialPort::PermissionError;
        m_error = m_port->errorString();
        m_port->clearError();
        return false;
    }
    // DTR and RTS can only be set on an open port; pseudo-terminals refuse, which is harmless.
    m_port->setDataTerminalReady(false);
    m_port->setRequestToSend(false);
    m_port->clearError();
    requestLowLatency(m_port);
    return true;
}

void QtSerialPort::Close() {
    if (m_port->isOpen())
        m_port->close();
}

bool QtSerialPort::WriteText(const QByteArray &bytes) {
    if (!m_port->isOpen())
        return false;
    if (m_port->write(bytes) != bytes.size())
        return false;
    // Hand the frame to the driver now rather than when the event loop next turns: the travel
    // time is measured from just before this write.
    m_port->flush();
    return true;
}

QByteArray QtSerialPort::ReadText() {
    return m_port->isOpen() ? m_port->readAll() : QByteArray();
}

QString QtSerialPort::portName() const {
    return m_port->portName();
}

void QtSerialPort::onError(int error) {
    const auto e = QSerialPort::SerialPortError(error);
    if (e != QSerialPort::ResourceError && e != QSerialPort::ReadError)
        return;
    // A vanished device raises this error over and over while the port stays open: close it
    // once, from the event loop rather than inside the error notification itself.
    if (m_lostPending || !m_port->isOpen())
        return;
    m_lostPending = true;
    m_error = m_port->errorString();
    QMetaObject::invokeMethod(this, &QtSerialPort::closeLost, Qt::QueuedConnection);
}

void QtSerialPort::closeLost() {
    if (!m_lostPending)
        return;
    m_lostPending = false;
    if (!m_port->isOpen())
        return;
    m_port->close();
    m_port->clearError();
    Q_EMIT Lost();
}

} // namespace platform
