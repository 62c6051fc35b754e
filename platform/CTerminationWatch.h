// SIGTERM and SIGHUP (the session ending, a shutdown, a closed terminal) as a Qt signal on the
// event loop. The Unix handler only writes one byte into a socket pair; everything else runs on the
// user-interface thread, where the program saves and shuts down as on a normal close.
#pragma once

#include <QObject>

class QSocketNotifier;

class CTerminationWatch : public QObject
{
    Q_OBJECT
public:
    // One watch at a time; the previous handlers come back when it goes.
    explicit CTerminationWatch(QObject* parent = nullptr);
    ~CTerminationWatch() override;
    CTerminationWatch(const CTerminationWatch&) = delete;
    CTerminationWatch& operator=(const CTerminationWatch&) = delete;

    bool IsWatching() const { return m_notifier != nullptr; }

Q_SIGNALS:
    void terminationRequested(int signalNumber);

private:
    void OnReadable();

    QSocketNotifier* m_notifier = nullptr;
};
