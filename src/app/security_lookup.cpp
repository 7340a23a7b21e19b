#include "app/security_lookup.hpp"

#include "app/app.hpp"
#include "market/registry_file.hpp"

namespace app::security_lookup {

base::Result<void> saveSecurities(App& app) {
    const int directory = app.globals.data_directory.open() ? app.globals.data_directory.fd.get() : -1;
    return market::registry_file::save(directory, app.registry, app.globals.registry_text);
}

base::Result<void> ensureSlots(App& app) { return app.securitySlots.ensure(app.registry.count()); }

} // namespace app::security_lookup
