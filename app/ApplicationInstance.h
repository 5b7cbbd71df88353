#pragma once

#include <QObject>
#include <QStringList>

class QLocalServer;

// One running program per user and display: a later start hands the files it was given to the running one, which opens
// them (a file already open brings its window forward), and ends.
class ApplicationInstance : public QObject {
    Q_OBJECT
public:
    // The name of the local socket that the program of this user and display listens on.
    static QString defaultName();
    explicit ApplicationInstance(QString name = defaultName(), QObject* parent = nullptr);
    ~ApplicationInstance() override;

    // Hands the files (made absolute) to the running program; false when none answered.
    bool handOver(const QStringList& paths, int timeoutMs = 1000);
    // Listens for later starts; false when the socket cannot be made.
    bool listen();

Q_SIGNALS:
    // A later start handed over these files (none: it was started without files).
    void filesHandedOver(const QStringList& paths);

private:
    QString m_name;
    QLocalServer* m_server = nullptr;
};
