#include "market/registry_file.hpp"

#include "base/files.hpp"
#include "json/record.hpp"

#include <new>

namespace market::registry_file {
namespace {

using securities::Registry;
using securities::SecurityClass;
using securities::SecurityGroup;
using securities::Symbol;

constexpr std::int64_t formatVersion = 1;
constexpr std::string_view requiredMembers[] = {"key", "name", "short_name"};
constexpr int createAttempts = 100;

// An optional text member as a view into the document; `UnexpectedToken` for another kind.
Result<void> readText(const json::Object& object, std::string_view key, std::string_view& out) {
    const json::Value* value = object.find(key);
    if (!value) return {};
    const std::string* text = value->asString();
    if (!text) return base::fail(Error::UnexpectedToken);
    out = *text;
    return {};
}

Result<Symbol> readSymbol(const json::Value& element) {
    const json::Object* object = element.asObject();
    if (!object) return base::fail(Error::UnexpectedToken);
    if (object->hasDuplicateKeys()) return base::fail(Error::DuplicateField);
    for (const std::string_view name : requiredMembers)
        if (!object->find(name)) return base::fail(Error::MissingField);

    Symbol symbol;
    TRY(readText(*object, "key", symbol.key));
    TRY(readText(*object, "alias", symbol.alias));
    if (const json::Value* contract = object->find("contract"); contract && !contract->isNull()) {
        const std::string* text = contract->asString();
        if (!text) return base::fail(Error::UnexpectedToken);
        symbol.contract = *text;
    }
    TRY(readText(*object, "name", symbol.name));
    TRY(readText(*object, "short_name", symbol.shortName));
    if (const json::Value* value = object->find("class"))
        symbol.securityClass = TRY(json::readRecord<SecurityClass>(*value));
    if (const json::Value* value = object->find("group"))
        symbol.group = TRY(json::readRecord<SecurityGroup>(*value));
    if (const json::Value* value = object->find("sample_level")) {
        // A number, or a string holding one.
        const std::optional<double> level = json::number(*value);
        if (!level) return base::fail(Error::UnexpectedToken);
        symbol.sampleLevel = *level;
    }
    // Older files named the data-source symbol "yahoo".
    if (symbol.alias.empty()) {
        if (const json::Value* legacy = object->find("yahoo")) {
            const std::string* text = legacy->asString();
            if (!text) return base::fail(Error::InvalidRegistry);
            symbol.alias = *text;
        }
    }
    return symbol;
}

} // namespace

std::string text(const Registry& registry) {
    json::Writer writer;
    writer.beginObject();
    writer.key("version");
    writer.integer(formatVersion);
    writer.key("symbols");
    writer.beginArray();
    for (std::size_t i = securities::builtinCount; i < registry.count(); ++i) {
        const Symbol& symbol = registry.record(i);
        writer.beginObject();
        writer.member("key", symbol.key);
        writer.member("alias", symbol.alias);
        writer.key("contract");
        symbol.contract ? writer.string(*symbol.contract) : writer.null();
        writer.member("name", symbol.name);
        writer.member("short_name", symbol.shortName);
        writer.member("class", json::tagName(symbol.securityClass));
        writer.member("group", json::tagName(symbol.group));
        writer.key("sample_level");
        writer.plainDecimal(symbol.sampleLevel);
        writer.endObject();
    }
    writer.endArray();
    writer.endObject();
    return writer.take();
}

Result<Loaded> load(int directoryFd) {
    std::string bytes = TRY(base::files::readRegularAt(directoryFd, fileName, maxFileBytes));
    Registry registry = TRY(Registry::restore(bytes));
    return Loaded{std::move(registry), std::move(bytes)};
}

Result<std::optional<std::string>> changedText(const Registry& registry, std::string_view knownText) try {
    std::string next = text(registry);
    if (next == knownText) return std::optional<std::string>{};
    // Only a text that reads back is ever written.
    TRY(Registry::restore(next));
    return std::optional<std::string>{std::move(next)};
} catch (const std::bad_alloc&) {
    return base::fail(Error::OutOfMemory);
}

Result<void> write(int directoryFd, std::string_view text) try {
    const base::files::WriteOptions options{
        .tempPrefix = tempPrefix,
        .createAttempts = createAttempts,
        .errors = {.create = Error::FileCreate,
                   .write = Error::FileWrite,
                   .sync = Error::FileSync,
                   .rename = Error::FileRename,
                   .folderSync = Error::none},
    };
    return base::files::writeAtomicAt(directoryFd, fileName, text, options);
} catch (const std::bad_alloc&) {
    return base::fail(Error::OutOfMemory);
}

Result<void> save(int directoryFd, const Registry& registry, std::string& knownText) {
    if (directoryFd < 0) return {};
    std::optional<std::string> next = TRY(changedText(registry, knownText));
    if (!next) return {};
    TRY(write(directoryFd, *next));
    knownText = std::move(*next);
    return {};
}

} // namespace market::registry_file

namespace market::securities {

Result<Registry> Registry::restore(std::string_view text) try {
    const json::Value document = TRY(json::parse(text));
    const json::Object* object = document.asObject();
    if (!object) return base::fail(Error::InvalidRegistry);
    if (object->hasDuplicateKeys()) return base::fail(Error::DuplicateField);
    if (const json::Value* version = object->find("version")) {
        const std::int64_t* number = version->asInteger();
        if (!number || *number != registry_file::formatVersion) return base::fail(Error::InvalidRegistry);
    }
    const json::Value* symbols = object->find("symbols");
    const json::Array* elements = symbols ? symbols->asArray() : nullptr;
    if (!elements) return base::fail(Error::InvalidRegistry);

    Registry registry;
    for (std::size_t n = 0; n < elements->size(); ++n) {
        const Symbol symbol = TRY(registry_file::readSymbol((*elements)[n]));
        // Every element is a security of its own: one that merges into a built-in or into an
        // earlier element would shift every later index.
        if (TRY(registry.add(symbol)) != builtinCount + n) return base::fail(Error::InvalidRegistry);
    }
    return registry;
} catch (const std::bad_alloc&) {
    return base::fail(Error::OutOfMemory);
}

} // namespace market::securities
