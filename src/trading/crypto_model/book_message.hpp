// Hyperliquid book stream messages read straight from their bytes, without building a value tree:
// the hot path of the public stream, where every book message would otherwise cost a full tree.
//
//   {"channel":"l2Book","data":{"coin":"BTC","time":1700000000000,"levels":[[bids],[asks]],"fast":true}}
//   {"channel":"bbo","data":{"coin":"BTC","time":1700000000000,"bbo":[bid or null, ask or null]}}
//
// What is read is exactly what `bookData` reads from the same message's tree (the first of
// duplicate keys wins, other members are skipped), so `Book::replace` and `Book::updateBbo` give the
// same results on either.
#pragma once

#include "base/result.hpp"
#include "trading/crypto_model/book.hpp"

#include <string>
#include <string_view>

namespace trading::crypto_model {

enum class BookChannel : std::uint8_t { other, l2Book, bbo };

struct BookMessage {
    BookChannel channel = BookChannel::other;
    std::string coin;  // "data" -> "coin" when it is a string
    bool fast = false; // "data" -> "fast" is true: a fast top-of-book snapshot
    BookData data;
};

// The message's channel and book members. A message of another channel is read only as far as
// its "channel" member and comes back as `BookChannel::other`, to be read as a tree. Bytes that are
// no JSON document fail as `json::parse` fails: `SyntaxError`, `UnexpectedEndOfInput`,
// `NestingTooDeep`.
Result<BookMessage> readBookMessage(std::string_view bytes);

} // namespace trading::crypto_model
