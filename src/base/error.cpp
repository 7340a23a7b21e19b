#include "base/error.hpp"

#include <algorithm>
#include <array>
#include <iterator>
#include <string>

namespace base {
namespace {

// A plain array: deducing std::array's size from over 400 elements exceeds clang's fold limit.
constexpr std::string_view names[] = {
    std::string_view{},
#define QIV_ERROR(name) std::string_view{#name},
#include "base/error_names.def"
#undef QIV_ERROR
};

struct Message {
    Error error;
    std::string_view text;
};

// The failures of the machine beneath the program (files, folders, memory, the databases), whose
// names say which call failed rather than what went wrong for the user.
constexpr Message machineMessages[] = {
    {Error::DataDirectoryUnavailable, "The data folder is not available"},
    {Error::DatabaseError, "The database could not be read"},
    {Error::DirectoryCreate, "Could not create a folder"},
    {Error::DirectoryOpen, "Could not open a folder"},
    {Error::DirectoryPermissions, "A folder is open to other users"},
    {Error::FileChanged, "A file changed while it was read"},
    {Error::FileCreate, "Could not create a file"},
    {Error::FileOpen, "Could not open a file"},
    {Error::FileRead, "Could not read a file"},
    {Error::FileRename, "Could not replace a file"},
    {Error::FileSync, "Could not write a file to disk"},
    {Error::FileTooLarge, "A file is too large"},
    {Error::FileWrite, "Could not write a file"},
    {Error::IoFailure, "Could not read or write a file"},
    {Error::LayoutStoreUnavailable, "The layouts folder is not available"},
    {Error::NoSpaceLeft, "No space left"},
    {Error::NotRegularFile, "A file is a link or not a file"},
    {Error::OutOfMemory, "Out of memory"},
    {Error::ReadFailed, "Could not read a file"},
    {Error::Sqlite, "The database failed"},
    {Error::SqliteOpen, "Could not open the database"},
    {Error::StorageFailure, "Could not save"},
    {Error::WriteFailed, "Could not save"},
};

// Sentences for the other errors a person meets from the command line and the panes. Every
// other error reads as its name spelt out in words, which `spelt` builds.
constexpr Message messages[] = {
    {Error::AmountMustBePositive, "The amount must be above zero"},
    {Error::BelowMinimumSize, "The size is below the market's minimum"},
    {Error::BelowVenueMinimumNotional, "The order's value is below the venue's minimum"},
    {Error::BrokerageRetiredUseCrypto, "Stock trading is retired; trade on a crypto venue"},
    {Error::ChartNotVisible, "No chart is showing"},
    {Error::ClipboardUnavailable, "The clipboard is not available"},
    {Error::CommandTooLong, "Command too long"},
    {Error::CongressUnavailable, "The disclosure database is not available"},
    {Error::DatabaseOpenFailed, "The database could not be opened"},
    {Error::DisconnectWalletFirst, "Disconnect the wallet first"},
    {Error::DismissExistingReviewFirst, "Dismiss the open order review first"},
    {Error::DuplicatePaneId, "Two panes share one id"},
    {Error::DuplicateStudy, "That study is already on the chart"},
    {Error::EmptyCommand, "Type a command"},
    {Error::FontUnavailable, "That font is not installed; the system font is used"},
    {Error::KeychainSigningFailed, "The key store could not sign"},
    {Error::KeychainUnavailable, "No key store is available, so trading is off"},
    {Error::LiveTradingLocked, "Live trading is locked"},
    {Error::MissingArgument, "The command needs more words"},
    {Error::NoBars, "The chart has no bars yet"},
    {Error::NoCryptoContract, "That command needs a crypto market: type one first, such as BTC"},
    {Error::NoFocusedPane, "No pane has focus"},
    {Error::NoVenueContract, "This security has no venue market"},
    {Error::NotFound, "Not found"},
    {Error::Offline, "Not available offline"},
    {Error::OpenUrlFailed, "The link could not be opened"},
    {Error::OrderInFlight, "Wait for the order in flight to finish"},
    {Error::OrderNotReviewed, "Review the order before sending it"},
    {Error::OrderValueLimit, "The order's value is over the limit"},
    {Error::Overflow, "A number is too large"},
    {Error::PaneIdLimit, "No more panes can be opened"},
    {Error::ReservedShortcut, "That key is kept for the system"},
    {Error::ReviewExpired, "The review expired; review the order again"},
    {Error::SecureRandomUnavailable, "No secure random numbers are available"},
    {Error::SecurityListFull, "The list is full"},
    {Error::SelectLiveFirst, "Switch to the live network first"},
    {Error::SelectVenueMarket, "Choose a venue market first"},
    {Error::ShortcutCollision, "That key is already bound"},
    {Error::StudyLimit, "The chart has as many studies as it can hold"},
    {Error::TestnetOnly, "Only allowed on the test network"},
    {Error::UnknownFunction, "Unknown command word"},
    {Error::UnknownPanel, "No such pane kind"},
    {Error::UnknownSecurity, "Unknown security"},
    {Error::UnknownSecurityOrCommand, "Unrecognised command"},
    {Error::UnknownStudy, "No such study"},
    {Error::UnknownVenueMarket, "The venue has no such market"},
    {Error::UnsupportedLayout, "That layout cannot be shown"},
    {Error::WalletApprovalRequired, "Approve the request in the wallet"},
    {Error::WorkspaceUnavailable, "The workspace is not available"},
    {Error::WrongVenueForContract, "That market is not on the ticket's venue"},
};

// The parts of names that are written as one capitalised word.
constexpr std::string_view acronyms[] = {"dex", "id", "ioc", "json", "oi", "pdf", "ui", "url", "utf8", "v1"};

bool upper(char c) { return c >= 'A' && c <= 'Z'; }
bool lower(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }
char toLower(char c) { return upper(c) ? static_cast<char>(c - 'A' + 'a') : c; }
char toUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// "InvalidUIRevision" as "Invalid UI revision": words split where a small letter meets a
// capital, and before the last capital of a run that a small letter follows.
std::string spelt(std::string_view name) {
    std::string out;
    std::size_t begin = 0;
    const auto flush = [&](std::size_t end) {
        std::string word;
        for (const char c : name.substr(begin, end - begin)) word += toLower(c);
        if (std::ranges::find(acronyms, std::string_view{word}) != std::end(acronyms)) {
            if (word == "utf8") word = "utf-8";
            if (word != "id") std::ranges::transform(word, word.begin(), toUpper);
        }
        if (!out.empty()) out += ' ';
        out += word;
        begin = end;
    };
    for (std::size_t i = 1; i < name.size(); ++i) {
        const bool afterSmall = upper(name[i]) && lower(name[i - 1]);
        const bool runEnds =
            upper(name[i]) && upper(name[i - 1]) && i + 1 < name.size() && lower(name[i + 1]);
        if (afterSmall || runEnds) flush(i);
    }
    if (!name.empty()) flush(name.size());
    if (!out.empty()) out[0] = toUpper(out[0]);
    return out;
}

} // namespace

std::optional<std::string_view> machineMessage(Error error) {
    const auto found = std::ranges::find(machineMessages, error, &Message::error);
    if (found == std::end(machineMessages)) return std::nullopt;
    return found->text;
}

std::string_view errorMessage(Error error) {
    if (const std::optional<std::string_view> machine = machineMessage(error)) return *machine;
    const auto found = std::ranges::find(messages, error, &Message::error);
    if (found != std::end(messages)) return found->text;
    static const auto sentences = [] {
        std::array<std::string, std::size(names)> all;
        for (std::size_t i = 1; i < std::size(names); ++i) all[i] = spelt(names[i]);
        return all;
    }();
    const auto index = static_cast<std::size_t>(error);
    return index < sentences.size() ? std::string_view{sentences[index]} : std::string_view{};
}

std::string_view errorName(Error error) {
    const auto index = static_cast<std::size_t>(error);
    return index < std::size(names) ? names[index] : std::string_view{};
}

std::optional<Error> errorFromName(std::string_view name) {
    if (name.empty()) return std::nullopt;
    const auto found = std::ranges::find(names, name);
    if (found == std::end(names)) return std::nullopt;
    return static_cast<Error>(found - std::begin(names));
}

} // namespace base
