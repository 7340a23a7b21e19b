// The agent socket listener: a unix stream socket of this user through which a local agent sends
// one JSON request line per connection and reads one reply line. Requests reach the core
// (qiv_rpc) on the main thread one at a time, between events; reading and writing happen on
// worker threads under 5 s deadlines, so a slow or silent client never stalls the window.
#pragma once

#include <cstddef>
#include <string>

namespace kesto {

// Set by the "app.quit" automation operation while a request is handled; the application quits
// once that request's reply went out.
extern bool rpcQuitRequested;

// The socket path for these environment values (each may be null): an absolute socket variable
// standardised, else "qiv-dral-kesto/rpc.sock" in the first absolute one of the runtime directory,
// the temporary directory and "/tmp".
std::string RpcSocketPath(const char* socketVariable, const char* runtimeDirectory,
                          const char* temporaryDirectory);

// Starts listening at kesto_rpc_path (launch sequence). A failure prints why on standard error
// and leaves the application without the socket.
void StartRPC();
// The same at a given path; true when listening. Stops a listener already running first.
bool StartRPCAt(const std::string& path);
// Stops listening, removes the socket file when this process created it and releases the lock;
// requests not answered yet are dropped and the workers, woken, are joined (terminate sequence).
void StopRPC();

// Requests read and waiting for the main thread.
std::size_t QueuedRpcRequests();

// Serves the requests waiting for the main thread, called when a frame has just been drawn. A
// request that arrived while the frame was drawn is answered from it; left to its turn in the
// event loop it would wait behind the stream messages read meanwhile, whose marks would then make
// its flush draw the whole frame again.
void ServeWaitingRpc();

} // namespace kesto
