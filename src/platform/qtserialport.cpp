#include "platform/qtserialport.h"

#include "platform/clock.h"

#include <QMetaObject>
#include <QSerialPort>

#include <deque>
#include <limits>
#include <mutex>

#if defined(Q_OS_UNIX)
#include <cerrno>
#include <unistd.h>
#endif
#if defined(Q_OS_LINUX)
#include <linux/serial.h>
#include <sys/ioctl.h>
#endif

namespace platform {

namespace {
// Received bytes the window has not taken yet are held up to this much. Beyond it the reader
// stops reading, so the system's own buffer fills and a flooding sender is held back, as it is
// by a window that reads on its own thread; the window's share of the queue stays bounded. At
// 19200 baud a controller needs over half a minute to send this much, so a working line never
// reaches it.
constexpr qsizetype kQueueLimit = 64 * 1024;
// What the QSerialPort itself may hold while the reader waits.
constexpr qint64 kPortBufferLimit = 16 * 1024;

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

#if defined(Q_OS_UNIX)
// Hands the bytes to the system without waiting (the port's descriptor does not block): how many
// it took, fewer when its buffer is full, or -1 when it refused them.
qint64 writeNow(int fd, const char *data, qint64 size) {
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size_t(size - done));
        if (n > 0)
            done += n;
        else if (n < 0 && errno == EINTR)
            continue;
        else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return -1;
        else
            break;
    }
    return done;
}
#endif
} // namespace

// Lives on the reader thread with its QSerialPort. The window's thread calls its slots by name,
// queued, and it calls back the same way with no arguments: every value that crosses between the
// threads goes through `shared` or `outgoing`, under their mutexes, so that the handover is plain
// to a thread checker too.
class SerialReader final : public QObject {
    Q_OBJECT
public:
    // The way out. Where the system allows it (Unix), the window's thread writes each frame to the
    // port's descriptor itself, under this mutex alone, and neither waits for this thread nor wakes
    // it: nothing then stands between the click and the system but the write itself. The reader
    // takes the mutex only to publish the descriptor after opening and to withdraw it before
    // closing, so a write never reaches a closed descriptor or one the system gave to another
    // file meanwhile; and to take over bytes the system could not take at once (its buffer full),
    // which it writes through the QSerialPort as the port becomes writable. While any wait, the
    // window's later frames queue behind them, so that the bytes go out in the order written.
    struct Outgoing {
        std::mutex mutex;
        int fd = -1;
        // Bytes handed to this thread and not yet written by its QSerialPort, or waiting for it.
        bool backlog = false;
        bool drainPosted = false;
        QByteArray waiting;
    } outgoing;

    struct Shared {
        std::mutex mutex;
        // The window's request and the reader's answer.
        QString name;
        QByteArray bytes;
        std::shared_ptr<const Clock> clock;
        bool ok = false;
        bool denied = false;
        QString error;
        qint64 writeCounter = -1;
        // What came in since the window last looked.
        std::deque<Received> chunks;
        qsizetype queuedBytes = 0;
        // The reader stopped reading because the queue was full; the window resumes it.
        bool held = false;
        bool notifyPending = false;
        bool lost = false;
        QString lostError;
    } shared;

    explicit SerialReader(QObject *port) : m_owner(port), m_port(new QSerialPort(this)) {
        connect(m_port, &QSerialPort::readyRead, this, [this] { take(); });
        connect(m_port, &QSerialPort::bytesWritten, this, [this] { settleBacklog(); });
        connect(m_port, &QSerialPort::errorOccurred, this,
                [this](QSerialPort::SerialPortError e) { onError(e); });
    }
    // Deleted on its own thread as that thread ends, after the window's thread last called it:
    // taking the mutexes orders the two for a thread checker too.
    ~SerialReader() override {
        std::lock_guard<std::mutex> lock(shared.mutex);
        std::lock_guard<std::mutex> writes(outgoing.mutex);
    }

public Q_SLOTS:
    void open() {
        QString name;
        {
            std::lock_guard<std::mutex> lock(shared.mutex);
            name = shared.name;
            m_clock = shared.clock;
        }
        if (m_port->isOpen())
            closePort();
        m_lostPending = false;
        m_port->setPortName(name);
        m_port->setBaudRate(QSerialPort::Baud19200);
        m_port->setDataBits(QSerialPort::Data8);
        m_port->setParity(QSerialPort::NoParity);
        m_port->setStopBits(QSerialPort::OneStop);
        m_port->setFlowControl(QSerialPort::NoFlowControl);
        m_port->setReadBufferSize(kPortBufferLimit);
        const bool ok = m_port->open(QIODevice::ReadWrite);
        bool denied = false;
        QString error;
        if (ok) {
            // DTR and RTS can only be set on an open port; pseudo-terminals refuse, which is
            // harmless.
            m_port->setDataTerminalReady(false);
            m_port->setRequestToSend(false);
            requestLowLatency(m_port);
#if defined(Q_OS_UNIX)
            std::lock_guard<std::mutex> lock(outgoing.mutex);
            outgoing.fd = int(m_port->handle());
#endif
        } else {
            denied = m_port->error() == QSerialPort::PermissionError;
            error = m_port->errorString();
        }
        m_port->clearError();
        std::lock_guard<std::mutex> lock(shared.mutex);
        clearQueue();
        shared.lost = false;
        shared.ok = ok;
        shared.denied = denied;
        shared.error = error;
    }

    void close() {
        m_lostPending = false;
        if (m_port->isOpen())
            closePort();
        m_port->clearError();
        std::lock_guard<std::mutex> lock(shared.mutex);
        clearQueue();
        shared.lost = false;
    }

    // The window took enough of the queue: read again what the system held meanwhile.
    void resume() {
        take();
    }

    // Where the window's thread cannot write itself: the frame it left in `shared`, written and
    // stamped here while it waits.
    void write() {
        QByteArray bytes;
        {
            std::lock_guard<std::mutex> lock(shared.mutex);
            bytes.swap(shared.bytes);
        }
        bool ok = m_port->isOpen() && m_port->write(bytes) == bytes.size();
        qint64 counter = -1;
        if (ok) {
            // Hand the frame to the driver now rather than when this thread's loop next turns,
            // and stamp the moment it was taken.
            m_port->flush();
            counter = receivedNow(m_clock.get()).counter;
        }
        std::lock_guard<std::mutex> lock(shared.mutex);
        shared.ok = ok;
        shared.writeCounter = counter;
    }

private Q_SLOTS:
    void closeLost() {
        if (!m_lostPending)
            return;
        m_lostPending = false;
        if (!m_port->isOpen())
            return;
        const QString error = m_port->errorString();
        // Whatever the system handed over before the loss is still read and queued first, however
        // full the queue.
        take(true);
        closePort();
        m_port->clearError();
        {
            std::lock_guard<std::mutex> lock(shared.mutex);
            shared.lost = true;
            shared.lostError = error;
        }
        QMetaObject::invokeMethod(m_owner, "lost", Qt::QueuedConnection);
    }

    // Bytes the system could not take at once: queued behind those already waiting here, and
    // written as the port becomes writable. Not flushed: the system's buffer was full a moment
    // ago, and QSerialPort reports a write that the system refuses for now as a resource error,
    // the error of a device that went away.
    void drain() {
        QByteArray bytes;
        {
            std::lock_guard<std::mutex> lock(outgoing.mutex);
            outgoing.drainPosted = false;
            bytes.swap(outgoing.waiting);
        }
        if (!bytes.isEmpty() && m_port->isOpen())
            m_port->write(bytes);
        settleBacklog();
    }

private:
    // The window's thread writes itself again once nothing waits here.
    void settleBacklog() {
        std::lock_guard<std::mutex> lock(outgoing.mutex);
        if (outgoing.waiting.isEmpty() && m_port->bytesToWrite() == 0)
            outgoing.backlog = false;
    }

    // The descriptor is withdrawn from the window's thread before the port closes it.
    void closePort() {
        {
            std::lock_guard<std::mutex> lock(outgoing.mutex);
            outgoing.fd = -1;
            outgoing.backlog = false;
            outgoing.waiting.clear();
        }
        m_port->close();
    }

    // Called with the mutex held.
    void clearQueue() {
        shared.chunks.clear();
        shared.queuedBytes = 0;
        shared.held = false;
    }

    void take(bool evenWhenFull = false) {
        if (!m_port->isOpen())
            return;
        {
            // While the queue is full the bytes stay with the port, which stops reading once its
            // own buffer is full.
            std::lock_guard<std::mutex> lock(shared.mutex);
            shared.held = !evenWhenFull && shared.queuedBytes >= kQueueLimit;
            if (shared.held)
                return;
        }
        Received r = receivedNow(m_clock.get());
        r.bytes = m_port->readAll();
        if (r.bytes.isEmpty())
            return;
        bool notify = false;
        {
            std::lock_guard<std::mutex> lock(shared.mutex);
            shared.queuedBytes += r.bytes.size();
            shared.chunks.push_back(std::move(r));
            notify = !shared.notifyPending;
            shared.notifyPending = true;
        }
        if (notify)
            QMetaObject::invokeMethod(m_owner, "deliver", Qt::QueuedConnection);
    }

    void onError(QSerialPort::SerialPortError e) {
        if (e != QSerialPort::ResourceError && e != QSerialPort::ReadError)
            return;
        // A vanished device raises this error over and over while the port stays open: close it
        // once, from the event loop rather than inside the error notification itself.
        if (m_lostPending || !m_port->isOpen())
            return;
        m_lostPending = true;
        QMetaObject::invokeMethod(this, "closeLost", Qt::QueuedConnection);
    }

    QObject *m_owner;
    QSerialPort *m_port;
    std::shared_ptr<const Clock> m_clock;
    bool m_lostPending = false;
};

QtSerialPort::QtSerialPort(QObject *parent) : SerialPort(parent), m_reader(new SerialReader(this)) {
    m_thread.setObjectName(QStringLiteral("serial reader"));
    m_reader->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_reader, &QObject::deleteLater);
    m_thread.start(QThread::TimeCriticalPriority);
}

QtSerialPort::~QtSerialPort() {
    Close();
    m_thread.quit();
    m_thread.wait();
}

bool QtSerialPort::Open(const QString &name) {
    m_error.clear();
    m_permissionDenied = false;
    m_open = false;
    m_name = name;
    {
        std::lock_guard<std::mutex> lock(m_reader->shared.mutex);
        m_reader->shared.name = name;
        m_reader->shared.clock = m_clock;
    }
    QMetaObject::invokeMethod(m_reader, "open", Qt::BlockingQueuedConnection);
    std::lock_guard<std::mutex> lock(m_reader->shared.mutex);
    m_open = m_reader->shared.ok;
    m_permissionDenied = m_reader->shared.denied;
    m_error = m_reader->shared.error;
    return m_open;
}

void QtSerialPort::Close() {
    if (!m_open)
        return;
    m_open = false;
    QMetaObject::invokeMethod(m_reader, "close", Qt::BlockingQueuedConnection);
    std::lock_guard<std::mutex> lock(m_reader->shared.mutex);
}

bool QtSerialPort::WriteText(const QByteArray &bytes) {
    if (!m_open)
        return false;
#if defined(Q_OS_UNIX)
    bool post = false;
    {
        SerialReader::Outgoing &o = m_reader->outgoing;
        std::lock_guard<std::mutex> lock(o.mutex);
        if (o.fd < 0)
            return false;
        qint64 taken = 0;
        if (!o.backlog) {
            taken = writeNow(o.fd, bytes.constData(), bytes.size());
            if (taken < 0)
                return false;
        }
        if (taken < bytes.size()) {
            o.waiting += bytes.mid(taken);
            o.backlog = true;
            post = !o.drainPosted;
            o.drainPosted = true;
        }
    }
    if (post)
        QMetaObject::invokeMethod(m_reader, "drain", Qt::QueuedConnection);
    m_lastWriteCounter = receivedNow(m_clock.get()).counter;
    return true;
#else
    {
        std::lock_guard<std::mutex> lock(m_reader->shared.mutex);
        m_reader->shared.bytes = bytes;
    }
    QMetaObject::invokeMethod(m_reader, "write", Qt::BlockingQueuedConnection);
    std::lock_guard<std::mutex> lock(m_reader->shared.mutex);
    if (m_reader->shared.ok)
        m_lastWriteCounter = m_reader->shared.writeCounter;
    return m_reader->shared.ok;
#endif
}

bool QtSerialPort::ReadChunk(Received *out) {
    if (m_batchLeft == 0)
        return false;
    bool resume = false;
    {
        SerialReader::Shared &s = m_reader->shared;
        std::lock_guard<std::mutex> lock(s.mutex);
        if (s.chunks.empty())
            return false;
        *out = std::move(s.chunks.front());
        s.chunks.pop_front();
        s.queuedBytes -= out->bytes.size();
        resume = s.held && s.queuedBytes < kQueueLimit / 2;
        if (resume)
            s.held = false;
    }
    if (m_batchLeft > 0)
        --m_batchLeft;
    if (resume)
        QMetaObject::invokeMethod(m_reader, "resume", Qt::QueuedConnection);
    return true;
}

void QtSerialPort::deliver() {
    qsizetype waiting = 0;
    {
        std::lock_guard<std::mutex> lock(m_reader->shared.mutex);
        m_reader->shared.notifyPending = false;
        m_batchLeft = qsizetype(m_reader->shared.chunks.size());
        waiting = m_reader->shared.queuedBytes;
    }
    if (waiting > 0) {
        // The handler takes what waited when it was called, not what comes in while it works:
        // a sender faster than the window must not keep it in this one call for ever.
        Q_EMIT RxChar(int(qMin<qsizetype>(waiting, std::numeric_limits<int>::max())));
    }
    // Chunks that came meanwhile were announced by the reader as they came: notifyPending was
    // cleared above.
    m_batchLeft = -1;
}

void QtSerialPort::lost() {
    QString error;
    {
        std::lock_guard<std::mutex> lock(m_reader->shared.mutex);
        if (!m_reader->shared.lost)
            return;
        m_reader->shared.lost = false;
        error = m_reader->shared.lostError;
    }
    if (!m_open)
        return;
    // Bytes that came before the loss reach the window before it hears of the loss.
    deliver();
    m_open = false;
    m_error = error;
    {
        std::lock_guard<std::mutex> lock(m_reader->shared.mutex);
        m_reader->shared.chunks.clear();
        m_reader->shared.queuedBytes = 0;
    }
    Q_EMIT Lost();
}

} // namespace platform

#include "qtserialport.moc"
