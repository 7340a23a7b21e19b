// The trade statements: the filter clause, pages of trades (by offset or by key), their count and
// summary, and the politician directory.
//
// The clause holds only the conditions a filter sets, so SQLite can walk the index of the page's
// order (`trades_filed` for the feed, `trades_ticker` and `trades_politician` for one ticker or
// one politician) and stop after the page; a condition written as "?n IS NULL OR ..." would keep
// it from using any index.
#include "congress/calendar.hpp"
#include "congress/congress.hpp"
#include "congress/sql.hpp"

#include <algorithm>
#include <variant>

namespace congress {
namespace {

constexpr std::string_view tradeColumns =
    "SELECT "
    "t.id,t.filing_id,t.politician_id,p.name,p.party,p.chamber,p.state,t.ticker,t.asset_name,t.asset_type,"
    "t.owner,t.tx_type,t.amount_min,t.amount_max,t.tx_date,t.filed_date,f.url ";
constexpr std::string_view tradeJoins =
    "FROM trades t JOIN politicians p ON p.id=t.politician_id JOIN filings f ON f.id=t.filing_id";
// The same joins with the trades as the outer loop, so that a page walks the index of its order
// instead of gathering a chamber's or a party's politicians first and sorting all their trades.
constexpr std::string_view pageJoins =
    "FROM trades t CROSS JOIN politicians p ON p.id=t.politician_id CROSS JOIN filings f ON f.id=t.filing_id";
constexpr std::string_view purchaseTexts = "('p','purchase')";
constexpr std::string_view saleTexts = "('s','s (partial)','s (full)','sale','sale (full)','sale (partial)')";
constexpr std::string_view partialSaleTexts = "('s (partial)','sale (partial)')";

// SQL text with anonymous parameters and their values, in order of appearance.
class Query {
public:
    using Value = std::variant<std::int64_t, std::string_view>;

    explicit Query(std::string_view head) : text_(head) {}

    Query& append(std::string_view text) {
        text_ += text;
        return *this;
    }
    Query& append(std::string_view text, Value value) {
        values_.push_back(value);
        return append(text);
    }
    // Adds one condition of the WHERE clause.
    Query& where(std::string_view condition) {
        text_ += conditions_++ == 0 ? " WHERE " : " AND ";
        return append(condition);
    }
    Query& where(std::string_view condition, Value value) {
        values_.push_back(value);
        return where(condition);
    }

    Result<base::sqlite::Statement> prepare(base::sqlite::Database& db) const {
        auto statement = TRY(sql::prepare(db, text_));
        int index = 1;
        for (const Value& value : values_) {
            if (const auto* number = std::get_if<std::int64_t>(&value)) {
                statement.bind(index++, *number);
            } else {
                TRY(sql::bindText(statement, index++, std::get<std::string_view>(value)));
            }
        }
        return statement;
    }

private:
    std::string text_;
    std::vector<Value> values_;
    int conditions_ = 0;
};

// The condition of a side filter: its code as stored, or one of the filed texts of that side.
void whereSide(Query& query, TxType side) {
    const std::string_view code = txTypeCode(side);
    std::string_view texts;
    if (side == TxType::purchase) texts = purchaseTexts;
    if (side == TxType::sale) texts = saleTexts;
    if (side == TxType::salePartial) texts = partialSaleTexts;
    if (texts.empty()) {
        query.where("t.tx_type=? COLLATE NOCASE", code);
        return;
    }
    query.where("(t.tx_type=? COLLATE NOCASE OR lower(trim(t.tx_type)) IN ", code).append(texts).append(")");
}

void bindTradeFilter(Query& query, const TradeFilter& filter) {
    if (filter.ticker) query.where("t.ticker=? COLLATE NOCASE", *filter.ticker);
    if (filter.politicianId) query.where("t.politician_id=?", *filter.politicianId);
    if (filter.party) query.where("p.party=?", partyText(*filter.party));
    if (filter.chamber) query.where("p.chamber=?", chamberText(*filter.chamber));
    if (filter.side) whereSide(query, *filter.side);
    if (filter.trackedOnly) query.where("EXISTS(SELECT 1 FROM tracked k WHERE k.politician_id=p.id)");
    if (!filter.text.empty())
        query.where("instr(lower(p.name || ' ' || coalesce(t.ticker,'') || ' ' || t.asset_name),lower(?))>0",
                    filter.text);
    if (filter.tickersOnly) query.where("t.ticker IS NOT NULL");
}

Result<void> checkPage(const TradeFilter& filter) {
    if (filter.limit < 0 || filter.limit > maxTradeLimit || filter.offset < 0)
        return fail(Error::InvalidQuery);
    return {};
}

TradeRow readTrade(const base::sqlite::Statement& row) {
    TradeRow trade;
    trade.id = row.integer(0);
    trade.filingId = row.text(1);
    trade.politicianId = row.integer(2);
    trade.politicianName = row.text(3);
    trade.party = readParty(row.text(4));
    trade.chamber = readChamber(row.text(5));
    trade.state = sql::optionalText(row, 6);
    trade.ticker = sql::optionalText(row, 7);
    trade.assetName = row.text(8);
    trade.assetType = sql::optionalText(row, 9);
    trade.owner = sql::optionalText(row, 10);
    trade.txTypeText = row.text(11);
    trade.side = parseTxType(trade.txTypeText);
    if (!row.isNull(12) && row.integer(12) >= 0) {
        const std::int64_t min = row.integer(12);
        trade.amount = AmountRange{static_cast<std::uint64_t>(min), {}};
        if (!row.isNull(13) && row.integer(13) >= min)
            trade.amount->max = static_cast<std::uint64_t>(row.integer(13));
    }
    trade.txDate = row.text(14);
    trade.txTimestamp = calendar::parseDate(trade.txDate).value_or(0);
    trade.filedDate = row.text(15);
    trade.filedTimestamp = calendar::parseDate(trade.filedDate).value_or(0);
    trade.url = row.text(16);
    return trade;
}

} // namespace

Result<Rows<TradeRow>> Db::queryTrades(const TradeFilter& filter, Paging paging) {
    TRY(checkPage(filter));
    const std::string_view date =
        tradeOrder(filter) == TradeOrder::byTradeDate ? "t.tx_date" : "t.filed_date";
    const bool newer = filter.seek && filter.seek->direction == SeekDirection::newer;

    Query query{tradeColumns};
    query.append(pageJoins);
    bindTradeFilter(query, filter);
    if (filter.seek) {
        query.where("(").append(date).append(",t.id)").append(newer ? ">" : "<");
        query.append("(?", std::string_view{filter.seek->key.date}).append(",?)", filter.seek->key.id);
    }
    // Rows newer than a key are read upwards from it and turned round below.
    const std::string_view direction = newer ? " ASC" : " DESC";
    query.append(" ORDER BY ").append(date).append(direction).append(",t.id").append(direction);
    query.append(" LIMIT ?", paging == Paging::unlimited ? -1 : filter.limit)
        .append(" OFFSET ?", filter.offset);

    auto statement = TRY(query.prepare(connection_));
    Rows<TradeRow> rows;
    while (TRY(sql::step(statement))) rows.push_back(readTrade(statement));
    if (newer) std::reverse(rows.begin(), rows.end());
    return rows;
}

Result<std::int64_t> Db::tradeCount(const TradeFilter& filter) {
    Query query{"SELECT COUNT(*) "};
    query.append(tradeJoins);
    bindTradeFilter(query, filter);
    auto statement = TRY(query.prepare(connection_));
    TRY(sql::row(statement));
    if (statement.integer(0) < 0) return fail(Error::DatabaseError);
    return statement.integer(0);
}

Result<TradeSummary> Db::tradeSummary(const TradeFilter& filter) {
    const std::string purchase = std::string{"lower(trim(t.tx_type)) IN "} + std::string{purchaseTexts};
    const std::string sale = std::string{"lower(trim(t.tx_type)) IN "} + std::string{saleTexts};
    Query query{"SELECT COUNT(*),COUNT(DISTINCT p.name),"};
    query.append("coalesce(SUM(CASE WHEN ").append(purchase).append(" THEN 1 ELSE 0 END),0),");
    query.append("coalesce(SUM(CASE WHEN ").append(sale).append(" THEN 1 ELSE 0 END),0),");
    query.append("coalesce(SUM(CASE WHEN t.amount_min IS NOT NULL AND t.amount_min>=0 THEN (CASE WHEN ");
    query.append(purchase).append(" THEN 1 WHEN ").append(sale).append(" THEN -1 ELSE 0 END)*");
    query.append("(CASE WHEN t.amount_max IS NOT NULL AND t.amount_max>=t.amount_min ");
    query.append("THEN (t.amount_min*1.0+t.amount_max)/2 ELSE t.amount_min*1.5 END) END),0) ");
    query.append(tradeJoins);
    bindTradeFilter(query, filter);
    auto statement = TRY(query.prepare(connection_));
    TRY(sql::row(statement));
    return TradeSummary{statement.integer(0), statement.integer(1), statement.integer(2),
                        statement.integer(3), statement.real(4)};
}

Result<Rows<PoliticianSummary>> Db::politicianRows(std::string_view name, std::optional<std::int64_t> limit,
                                                   PoliticianScope scope,
                                                   std::optional<std::int64_t> politicianId) {
    const NameParts parts = TRY(politicianNameParts(name));
    auto statement = TRY(sql::prepare(
        connection_,
        "SELECT p.id,p.name,p.chamber,p.party,p.state,p.district,p.bioguide,COUNT(t.id),MAX(t.filed_date),"
        "EXISTS(SELECT 1 FROM tracked k WHERE k.politician_id=p.id) FROM politicians p "
        "LEFT JOIN trades t ON t.politician_id=p.id WHERE p.name LIKE '%' || ?1 || '%' "
        "AND (?3=0 OR EXISTS(SELECT 1 FROM tracked k WHERE k.politician_id=p.id)) AND (?4 IS NULL OR "
        "p.id=?4) "
        "GROUP BY p.id ORDER BY COUNT(t.id) DESC,p.name,p.id LIMIT ?2"));
    TRY(sql::bindText(statement, 1, parts.trimmed));
    statement.bind(2, limit.value_or(-1));
    statement.bind(3, std::int64_t{scope == PoliticianScope::trackedOnly});
    statement.bind(4, politicianId);

    Rows<PoliticianSummary> rows;
    while (TRY(sql::step(statement))) {
        rows.push_back({statement.integer(0), std::string{statement.text(1)}, readChamber(statement.text(2)),
                        readParty(statement.text(3)), sql::optionalText(statement, 4),
                        sql::optionalText(statement, 5), sql::optionalText(statement, 6),
                        statement.integer(7), sql::optionalText(statement, 8), statement.integer(9) != 0});
    }
    return rows;
}

} // namespace congress
