#include "app/app.hpp"

#include "base/utf8.hpp"

namespace app {

void StatusNotice::set(std::string_view message, bool error) {
    text = base::utf8::cutCopy(message, maxStatusBytes);
    isError = error;
}

} // namespace app
