// The controls' menus as the agent's state writes them. The native layer hands over every menu as
// text on each read; a text the last read asked for keeps what it was written as, so a menu that
// did not change is neither parsed nor written again.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace app::rpc {

class MenuReplies {
public:
    // Starts a read: forgets the texts the last read did not ask for.
    void beginRead();
    // The menu's text in reply notation, or null when the text is not JSON; valid until the next
    // read starts.
    const std::string* written(std::string_view text);

private:
    struct Entry {
        std::optional<std::string> reply;
        std::uint64_t read = 0;
    };
    std::map<std::string, Entry, std::less<>> entries_;
    std::uint64_t read_ = 0;
};

} // namespace app::rpc
