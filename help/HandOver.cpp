/*
 * Keeps one running instance per name. The constructor takes a named mutex; a start that finds it
 * already existing becomes hrLater and sends one line with Send, while the start that owns it
 * becomes hrFirst and listens on a local socket in the mutex's folder. accept gathers each
 * connection's bytes into one line and stores it as lastLine_ with pending_ set, which Exists
 * reports until Delete clears it. Role stays hrFailed when the mutex is neither found existing nor
 * owned.
 */
#include "HandOver.h"

#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QVariant>

#include "NamedMutex.h"
#include "QtText.h"

THandOver* HandOver = nullptr;

THandOver::THandOver(const AnsiString& Name) : Role(hrFailed) {
    mutex_ = std::make_unique<winfs::NamedMutex>(Name.std());
    // An empty folder leaves the socket path empty.
    socketPath_ = mutex_->Folder().empty() ? std::string() : mutex_->Folder() + "/" + Name.std() + ".sock";
    if (mutex_->AlreadyExisted()) {
        Role = hrLater;
        return;
    }
    if (!mutex_->Owned()) {
        Error = AnsiString(mutex_->Error());
        return;
    }
    Role = hrFirst;
    // Holding the mutex, this start owns the socket's name: whatever a
    // start before it left there is stale.
    const QString path = QString::fromStdString(socketPath_);
    QLocalServer::removeServer(path);
    server_ = new QLocalServer;
    // Restricts the socket to the user who made it.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    QObject::connect(server_, &QLocalServer::newConnection, [this] { accept(); });
    if (!server_->listen(path)) Error = FromQString(server_->errorString());
}

THandOver::~THandOver() {
    if (server_) {
        server_->close();
        delete server_;
    }
}

void THandOver::accept() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        // Each read is appended to a property on the socket itself, so a line that arrives in
        // several pieces is gathered per connection with no extra state in THandOver.
        auto take = [socket] {
            QByteArray data = socket->readAll();
            socket->setProperty("line", socket->property("line").toByteArray() + data);
        };
        auto finish = [this, socket, take] {
            take();
            std::string line = socket->property("line").toByteArray().toStdString();
            while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
            // Only the latest line is kept: a second hand-over before Delete replaces the first.
            // The sender's trailing "\r\n" was stripped just above.
            lastLine_ = AnsiString(line);
            pending_ = true;
            socket->deleteLater();
        };
        QObject::connect(socket, &QLocalSocket::readyRead, socket, take);
        QObject::connect(socket, &QLocalSocket::disconnected, socket, finish);
        // Bytes or a disconnect that came before the signals were connected raise no signal, so
        // both are checked once here.
        if (socket->bytesAvailable() > 0) take();
        if (socket->state() != QLocalSocket::ConnectedState) finish();
    }
}

bool THandOver::Send(const AnsiString& Line, int TimeoutMs) {
    if (Role != hrLater) {
        Error = "no running instance to hand over to";
        return false;
    }
    const QString path = QString::fromStdString(socketPath_);
    QElapsedTimer clock;
    clock.start();
    QLocalSocket socket;
    // The first start may hold the mutex and not yet listen: try again
    // until it does, within the time given.
    for (;;) {
        socket.connectToServer(path);
        // Each try waits up to 500 ms, then pauses 100 ms. With the default 5000 ms, the loop
        // gives up at the first failed try after 5000 ms have passed.
        if (socket.waitForConnected(500)) break;
        if (clock.elapsed() >= TimeoutMs) {
            Error = FromQString(socket.errorString());
            return false;
        }
        socket.abort();
        QThread::msleep(100);
    }
    // The line is Shift_JIS bytes, sent as they are.
    const std::string bytes = Line.std() + "\r\n";
    socket.write(bytes.data(), static_cast<qint64>(bytes.size()));
    // A false wait counts as a failure only while bytes are still unwritten.
    if (!socket.waitForBytesWritten(TimeoutMs) && socket.bytesToWrite() > 0) {
        Error = FromQString(socket.errorString());
        return false;
    }
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(1000);
    return true;
}
