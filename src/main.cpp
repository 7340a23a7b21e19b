// The program's start: one application, run from the process environment; a start-up failure
// ends the process with status 1 after "error: " and the error name on standard error.
#include "app/shell/app.hpp"
#include "app/shell/exports.hpp"
#include "app/shell/lifecycle.hpp"

#include <cstdio>
#include <memory>

int main() {
    const auto application = std::make_unique<app::App>();
    app::exports::install(application.get());
    const int status = app::lifecycle::runProcess(*application, app::readEnvironment(), stderr);
    app::exports::install(nullptr);
    return status;
}
