// A session manager of the smallest kind, for the end-to-end tests: it registers the programs
// that connect to it, and when its standard input gives it the line "end", it tells each of
// them to end, as a desktop's session manager does when the session ends. It prints where it
// listens, the value for SESSION_MANAGER, on its first line, and ends with its input.
//   segdraw_session_manager
#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<SmsConn> clients;

Status RegisterClient(SmsConn client, SmPointer, char* previousId)
{
    std::free(previousId);
    char* id = SmsGenerateClientID(client);
    const Status status = SmsRegisterClientReply(client, id);
    std::free(id);
    clients.push_back(client);
    std::printf("registered\n");
    std::fflush(stdout);
    return status;
}

// The connection itself closes once the client has gone.
void CloseConnection(SmsConn client, SmPointer, int count, char** reasons)
{
    SmFreeReasons(count, reasons);
    std::erase(clients, client);
    SmsCleanUp(client);
}

void SetProperties(SmsConn, SmPointer, int count, SmProp** properties)
{
    for (int i = 0; i < count; ++i)
        SmFreeProperty(properties[i]);
    std::free(properties);
}

void DeleteProperties(SmsConn, SmPointer, int count, char** names)
{
    for (int i = 0; i < count; ++i)
        std::free(names[i]);
    std::free(names);
}

void GetProperties(SmsConn client, SmPointer)
{
    SmsReturnProperties(client, 0, nullptr);
}

void Ignore(SmsConn, SmPointer) { }
void IgnoreInteractRequest(SmsConn, SmPointer, int) { }
void IgnoreInteractDone(SmsConn, SmPointer, Bool) { }
void IgnoreSaveRequest(SmsConn, SmPointer, int, Bool, int, Bool, Bool) { }
void IgnoreSaveDone(SmsConn, SmPointer, Bool) { }

Status NewClient(SmsConn, SmPointer, unsigned long* mask, SmsCallbacks* callbacks, char**)
{
    *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask
        | SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask
        | SmsSaveYourselfDoneProcMask | SmsCloseConnectionProcMask | SmsSetPropertiesProcMask
        | SmsDeletePropertiesProcMask | SmsGetPropertiesProcMask;
    callbacks->register_client.callback = RegisterClient;
    callbacks->interact_request.callback = IgnoreInteractRequest;
    callbacks->interact_done.callback = IgnoreInteractDone;
    callbacks->save_yourself_request.callback = IgnoreSaveRequest;
    callbacks->save_yourself_phase2_request.callback = Ignore;
    callbacks->save_yourself_done.callback = IgnoreSaveDone;
    callbacks->close_connection.callback = CloseConnection;
    callbacks->set_properties.callback = SetProperties;
    callbacks->delete_properties.callback = DeleteProperties;
    callbacks->get_properties.callback = GetProperties;
    return 1;
}

// The tests' own programs, on this machine.
Bool AnyHost(char*)
{
    return True;
}

} // namespace

// A client that goes closes its connection; the session manager goes on.
void IgnoreIOError(IceConn) { }

// The client on a connection that has gone, if it had not said goodbye.
void Forget(IceConn connection)
{
    for (SmsConn client : clients) {
        if (SmsGetIceConnection(client) == connection) {
            std::erase(clients, client);
            SmsCleanUp(client);
            return;
        }
    }
}

int main()
{
    IceSetIOErrorHandler(IgnoreIOError);
    signal(SIGPIPE, SIG_IGN); // writing to a client that has just gone

    char error[256] = "";
    if (!SmsInitialize("segdraw tests", "1.0", NewClient, nullptr, AnyHost, sizeof error, error)) {
        std::fprintf(stderr, "SmsInitialize: %s\n", error);
        return 1;
    }
    int listenerCount = 0;
    IceListenObj* listeners = nullptr;
    if (!IceListenForConnections(&listenerCount, &listeners, sizeof error, error)) {
        std::fprintf(stderr, "IceListenForConnections: %s\n", error);
        return 1;
    }
    for (int i = 0; i < listenerCount; ++i)
        IceSetHostBasedAuthProc(listeners[i], AnyHost);
    char* where = IceComposeNetworkIdList(listenerCount, listeners);
    std::printf("%s\n", where);
    std::fflush(stdout);
    std::free(where);

    std::vector<IceConn> connections;
    std::string input;
    for (;;) {
        std::vector<pollfd> ready { { STDIN_FILENO, POLLIN, 0 } };
        for (int i = 0; i < listenerCount; ++i)
            ready.push_back({ IceGetListenConnectionNumber(listeners[i]), POLLIN, 0 });
        for (IceConn connection : connections)
            ready.push_back({ IceConnectionNumber(connection), POLLIN, 0 });
        if (poll(ready.data(), ready.size(), -1) < 0) continue;

        if (ready[0].revents) {
            char bytes[256];
            const ssize_t count = read(STDIN_FILENO, bytes, sizeof bytes);
            if (count <= 0) return 0;
            input.append(bytes, std::size_t(count));
            for (std::size_t end; (end = input.find('\n')) != std::string::npos;) {
                if (input.compare(0, end, "end") == 0) {
                    for (SmsConn client : clients) {
                        SmsDie(client);
                        IceFlush(SmsGetIceConnection(client));
                    }
                }
                input.erase(0, end + 1);
            }
        }
        for (int i = 0; i < listenerCount; ++i) {
            if (!ready[1 + std::size_t(i)].revents) continue;
            IceAcceptStatus status;
            if (IceConn connection = IceAcceptConnection(listeners[i], &status))
                connections.push_back(connection);
        }
        std::vector<IceConn> open;
        for (std::size_t c = 0; c < connections.size(); ++c) {
            IceConn connection = connections[c];
            if (ready[1 + std::size_t(listenerCount) + c].revents
                && (IceProcessMessages(connection, nullptr, nullptr) == IceProcessMessagesIOError
                    || IceConnectionStatus(connection) == IceConnectRejected)) {
                Forget(connection);
                IceSetShutdownNegotiation(connection, False);
                IceCloseConnection(connection);
                continue;
            }
            open.push_back(connection);
        }
        connections = std::move(open);
    }
}
