#include "app/shell/app.hpp"

#include "base/utf8.hpp"

namespace app {

void StatusNotice::set(std::string_view message, bool error) {
    text = base::utf8::cutCopy(message, maxStatusBytes);
    shown = text;
    isError = error;
}

void StatusNotice::show(base::Error error) {
    set(base::errorName(error), true);
    shown = base::utf8::cutCopy(base::errorMessage(error), maxStatusBytes);
}

} // namespace app
