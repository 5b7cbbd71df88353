/*
 * Passes the paths given to a later start over a local socket to the program already running. The
 * message is a run of absolute UTF-8 paths, each ended by a zero byte, with a newline closing the
 * list; the answer is "ok". handOver sends it and waits, while listen sets up the server whose
 * handlers gather the bytes and emit filesHandedOver.
 */
#include "app/ApplicationInstance.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

namespace {
constexpr qint64 kMaxMessage = 1 << 20; // a list of paths; anything longer is no start of ours
} // namespace

QString ApplicationInstance::defaultName() {
    QString user = qEnvironmentVariable("USER");
    if (user.isEmpty()) user = QDir::home().dirName();
    // One program per user and desktop session.
    QString display = qEnvironmentVariable("WAYLAND_DISPLAY") + qEnvironmentVariable("DISPLAY");
    // The display can be given as a path, and its slashes must not act as directories in the
    // socket's name.
    display.replace(QLatin1Char('/'), QLatin1Char('_'));
    return QStringLiteral("Alignarix-") + user + QLatin1Char('-') + display;
}

ApplicationInstance::ApplicationInstance(QString name, QObject* parent) : QObject(parent), m_name(std::move(name)) {}

ApplicationInstance::~ApplicationInstance() = default;

bool ApplicationInstance::handOver(const QStringList& paths, int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(m_name);
    // The timeout holds for each of the three waits, so a call can take up to three times as long.
    if (!socket.waitForConnected(timeoutMs)) return false;
    QByteArray message;
    for (const QString& p : paths)
        message += QFileInfo(p).absoluteFilePath().toUtf8() + '\0';
    message += '\n'; // the end of the list
    socket.write(message);
    if (!socket.waitForBytesWritten(timeoutMs)) return false;
    // The running program answers once it has the list.
    return socket.waitForReadyRead(timeoutMs) && socket.readAll() == "ok";
}

bool ApplicationInstance::listen() {
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_name)) {
        // A socket left by a program that ended without removing it: no one answered on it.
        QLocalServer::removeServer(m_name);
        if (!m_server->listen(m_name)) return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            // A list can arrive in several pieces, so each connection gathers its own until the
            // closing newline.
            auto buffer = std::make_shared<QByteArray>();
            connect(socket, &QLocalSocket::readyRead, this, [this, socket, buffer] {
                *buffer += socket->readAll();
                if (buffer->size() > kMaxMessage) {
                    socket->abort();
                    return;
                }
                if (!buffer->endsWith('\n')) return;
                buffer->chop(1);
                QStringList paths;
                // Two paths split into three parts, the last one empty; a bare newline gives an
                // empty list, which is still emitted.
                for (const QByteArray& p : buffer->split('\0'))
                    if (!p.isEmpty()) paths << QString::fromUtf8(p);
                buffer->clear();
                // Answered before the signal, so the waiting start is not held up while the files
                // open.
                socket->write("ok");
                socket->flush();
                Q_EMIT filesHandedOver(paths);
            });
        }
    });
    return true;
}
