// Work that only reads the values it is given (a report painted from a copy of the run, a move
// file read from disk), run on a thread of its own so that the window's thread goes on meanwhile.
// Tasks run one at a time in the order given; each one's result is handed back on the thread that
// owns the worker (the window's), in that order, from its event loop or from wait(). A task given
// while another with the same key still waits to start (whatever was given between them) takes
// that one's place in the order: it is the newer.
//
// The tasks and their results cross between the threads under one std::mutex, so that the thread
// checker sees every hand-over; the event that wakes the owner carries nothing.
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace platform {

class Worker : public QObject {
    Q_OBJECT
public:
    explicit Worker(QObject *parent = nullptr);
    // Waits for the task being run, whose result is then dropped; the others never start.
    ~Worker() override;

    // Runs work on the worker's thread, then done with its result on this object's thread. key:
    // empty for a task that never takes another's place.
    template <typename T>
    void run(const QString &key, std::function<T()> work, std::function<void(const T &)> done) {
        enqueue(key, [work = std::move(work), done = std::move(done)]() -> Delivery {
            return [done, result = work()] { done(result); };
        });
    }

    // Tasks given and not yet handed back (the one being run included).
    int pending() const;
    // Waits at most ms (forever when negative) until every task given is done and handed back;
    // false when some are left.
    bool wait(int ms = -1);
    // Gives up on every task left: the one being run goes on to its end on its own thread with
    // nobody to hear of it, the others never start. The worker takes new tasks afterwards.
    void letGo();

private:
    Q_INVOKABLE void deliver();

    using Delivery = std::function<void()>;
    using Work = std::function<Delivery()>;
    struct Shared;
    void enqueue(const QString &key, Work work);
    static void loop(std::shared_ptr<Shared> s);

    std::shared_ptr<Shared> m_shared;
};

} // namespace platform
