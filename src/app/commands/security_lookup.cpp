#include "app/commands/security_lookup.hpp"

#include "app/shell/app.hpp"
#include "market/registry_file.hpp"

namespace app::security_lookup {

base::Result<void> saveSecurities(App& app) {
    const int directory = app.storage.directory.open() ? app.storage.directory.fd.get() : -1;
    return market::registry_file::save(directory, app.registry, app.storage.registryText);
}

base::Result<void> ensureSlots(App& app) { return app.securitySlots.ensure(app.registry.count()); }

base::Result<void> registerVenueMarkets(App& app, std::span<const trading::crypto_model::Market> markets) {
    using market::securities::SecurityClass;
    using market::securities::SecurityGroup;
    constexpr double venueSampleLevel = 100.0;
    const std::size_t before = app.registry.count();
    for (const trading::crypto_model::Market& venueMarket : markets) {
        const std::string_view name = venueMarket.name.view();
        if (!venueMarket.active || app.registry.findContract(name)) continue;
        const market::securities::Symbol record{
            name, name, name, name, name, venueSampleLevel, SecurityClass::crypto, SecurityGroup::crypto};
        TRY(market::securities::registerNativeSymbol(app.registry, record));
    }
    TRY(ensureSlots(app));
    if (app.registry.count() == before) return {};
    return saveSecurities(app);
}

} // namespace app::security_lookup
