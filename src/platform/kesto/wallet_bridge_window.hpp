// The wallet window: a web view on the loopback page, built as a module of its own that the
// bridge loads when the window first opens, so that start-up never links the web engine.
// The interface is plain C so that the module is found by name with dlopen.
#pragma once

#include <cstdint>

extern "C" {

// What the window tells the bridge, always on the main thread. `context` is the bridge's own.
struct QivWalletWindowEvents {
    void* context;
    // The user is closing the window.
    void (*closing)(void* context);
    // A link the page may hand to the default browser (the dashboard page of the setup text).
    void (*openLink)(void* context, const char* url);
};

// Opens the window on `url` (the origin, "/#" and the secret), allowing navigation within the
// page at that port; null when it cannot be made.
using QivWalletWindowOpen = void* (*)(const char* url, int32_t port, const QivWalletWindowEvents* events);
// Stops loading, detaches the window's handlers and closes it; no event follows.
using QivWalletWindowClose = void (*)(void* window);

} // extern "C"

namespace kesto::wallet {

inline constexpr const char* windowModuleName = "libqiv_wallet_window.so";
inline constexpr const char* windowOpenSymbol = "qiv_wallet_window_open";
inline constexpr const char* windowCloseSymbol = "qiv_wallet_window_close";

} // namespace kesto::wallet
