// A fresh application over the recording native layer, on clocks the test sets.
#pragma once

#include "app/docking/pane_actions.hpp"
#include "app/shell/app.hpp"
#include "app/shell/exports.hpp"
#include "app/shell/lifecycle.hpp"
#include "support/recording_kesto.hpp"
#include "trading/order_journal.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace app_test {

inline std::int64_t unixNow = 0;
inline double mediaNow = 0;
// Added to unixNow × 1000 for the millisecond clock.
inline std::uint64_t unixMillisecond = 0;

class AppTest : public testing::Test {
protected:
    void SetUp() override {
        recording_kesto::reset();
        // As after an earlier run: a first run would open the portfolio pane beside the defaults.
        recording_kesto::cryptoState() = trading::order_journal::write({});
        unixNow = 1'700'000'000;
        mediaNow = 100;
        unixMillisecond = 0;
        fresh();
    }
    void TearDown() override { app::exports::install(nullptr); }

    // Drops the application (closing its data directory) and makes a new one.
    void fresh() {
        app = std::make_unique<app::App>();
        app->clock = {[] { return unixNow; }, [] { return mediaNow; },
                      [] { return static_cast<std::uint64_t>(unixNow) * 1000 + unixMillisecond; }};
    }

    base::Result<void> start(const app::Environment& environment = {}) {
        return app::lifecycle::startUp(*app, environment);
    }

    static std::filesystem::path dataFile(std::string_view name) {
        return recording_kesto::dataDirectory() / name;
    }
    static std::string contents(const std::filesystem::path& path) {
        std::ifstream in{path, std::ios::binary};
        return {std::istreambuf_iterator<char>{in}, {}};
    }
    static void writeFile(const std::filesystem::path& path, std::string_view bytes) {
        std::ofstream{path, std::ios::binary} << bytes;
    }

    std::unique_ptr<app::App> app;
};

// An application that has started and is reachable through the exported entry points, as after
// its first tick.
class RunningApp : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        ASSERT_TRUE(start(environment()));
        app::exports::install(app.get());
        app->session.nativeReady = true;
    }
    void TearDown() override { app::exports::install(nullptr); }
    // The environment the application starts in.
    virtual app::Environment environment() const { return {}; }

    workspace::Workspace& ws() { return *app::pane_actions::current(*app); }
};

} // namespace app_test
