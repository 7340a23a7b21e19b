// The wallet-connection page and its bundled script, embedded in the program at build time. The
// controller hands both to the wallet bridge, which serves them to the wallet window.
#pragma once

namespace app::crypto::wallet_page {

// The page's HTML, NUL-terminated UTF-8.
const char* page();
// The page's script: the sign client, the QR renderer and the page's wrapper. Empty when the
// build had no packages to bundle it from.
const char* script();

} // namespace app::crypto::wallet_page
