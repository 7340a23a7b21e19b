// A trade the agent stages in the trading tests: a margin-sized BTC limit buy on the Hyperliquid
// test network with a stop loss and a take profit, so that confirming it sets leverage first.
export const bracketProposal = Object.freeze({
  method: 'prepare_trade',
  expected_network: 'testnet',
  expected_venue: 'hyperliquid',
  market: 'BTC',
  side: 'buy',
  kind: 'limit',
  price: '99000',
  amount: '100',
  amount_kind: 'margin',
  leverage: 5,
  margin_mode: 'isolated',
  rationale: 'Holding above the range high',
  evidence: 'BTC book and tape',
  stop_loss: '95000',
  take_profit: '105000',
  exit_slippage_bps: 50,
});
