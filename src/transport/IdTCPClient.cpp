/*
 * Opens the connection, creating a plain socket handler if none was set; a handler made here
 * survives a failed attempt and serves the next.
 */
#include "transport/IdTCPClient.h"

#include <memory>

#include "transport/IdException.h"
#include "transport/IdIOHandlerSocket.h"

TIdTCPClient::TIdTCPClient(TIdBaseComponent* owner) : TIdTCPConnection(owner) {}

void TIdTCPClient::DoOnConnected() {
    if (OnConnected) OnConnected(this);
}

void TIdTCPClient::ConnectToHost(int timeout) {
    if (IOHandler() == nullptr) {
        auto handler = std::make_unique<TIdIOHandlerSocket>(this);
        handler->OnStatus = OnStatus;
        AdoptIOHandler(std::move(handler));
    } else if (IOHandler()->Connected()) {
        throw EIdAlreadyConnected();
    }
    try {
        IOHandler()->Open();
        // DropSocket leaves the closed flag set; uncleared, it would make the first read drop the
        // new socket.
        ResetInputState();
        IOHandler()->ConnectSocket(Host(), Port(), timeout, BoundIP, BoundPort);
        ReportStatus(TIdStatus::hsConnected, Host());
        DoOnConnected();
    } catch (...) {
        // An exception from OnConnected also ends here and costs the connection.
        DropSocket();
        throw;
    }
}
