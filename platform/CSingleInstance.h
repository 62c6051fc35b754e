// One running copy per user: the first copy listens on a local socket; a later copy tells it to come
// to the front and then ends quietly.
#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

class CSingleInstance : public QObject
{
    Q_OBJECT
public:
    // `name` identifies the program; the user's name is added so that users do not meet.
    explicit CSingleInstance(const QString& name, QObject* parent = nullptr);
    ~CSingleInstance() override;

    // True when this is the only copy (it now listens). False when another copy answered; that copy
    // has been asked to show itself.
    bool Acquire();
    void Release();
    const QString& ServerName() const { return m_serverName; }

    static QString PerUserName(const QString& name);

Q_SIGNALS:
    // Another copy was started and handed over to this one.
    void activationRequested();

private:
    void OnNewConnection();

    QString m_serverName;
    QLocalServer* m_server = nullptr;
};
