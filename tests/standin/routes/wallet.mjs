// The Hyperliquid test network's side of a wallet connection: the exchange takes an agent approval
// only when ethers recovers the owner from its ApproveAgent typed-data signature, and the agent
// list then names that agent for that owner. Everything else goes on to the venue set, which is
// to be loaded after this one. A test may hold the approval's answer (`wallet.hold()`) and let it
// go (`wallet.release()`).
import { createRequire } from 'node:module';

import { sendJson } from '../routes.mjs';
import venueRoutes from './venues.mjs';

const requireFromE2e = createRequire(new URL('../../e2e/package.json', import.meta.url));
const { ethers } = requireFromE2e('ethers');

const host = 'api.hyperliquid-testnet.xyz';
const approveTypes = {
  'HyperliquidTransaction:ApproveAgent': [
    { name: 'hyperliquidChain', type: 'string' },
    { name: 'agentAddress', type: 'address' },
    { name: 'agentName', type: 'string' },
    { name: 'nonce', type: 'uint64' },
  ],
};
const dayMs = 86_400_000;

export const wallet = {
  // Every approval the exchange saw, with the owner ethers recovered (null when none).
  approvals: [],
  // Approved agents by lower-case owner address.
  agents: new Map(),
  gate: null,
  // Holds the approval's answer until release(), or at most `ms`: the program gives up on a
  // request that stays idle for 15 s.
  hold(ms = 8000) {
    let open;
    this.gate = new Promise((resolve) => (open = resolve));
    const timer = setTimeout(open, ms);
    this.gate.open = () => {
      clearTimeout(timer);
      open();
    };
  },
  release() {
    this.gate?.open();
    this.gate = null;
  },
  reset() {
    this.release();
    this.approvals = [];
    this.agents = new Map();
  },
};

// The owner whose wallet signed the approval, as ethers recovers it on the action's own chain.
function approver({ action, signature }) {
  const domain = {
    name: 'HyperliquidSignTransaction',
    version: '1',
    chainId: BigInt(action.signatureChainId),
    verifyingContract: ethers.ZeroAddress,
  };
  const message = {
    hyperliquidChain: action.hyperliquidChain,
    agentAddress: action.agentAddress,
    agentName: action.agentName,
    nonce: action.nonce,
  };
  return ethers.verifyTypedData(domain, approveTypes, message, ethers.Signature.from(signature)).toLowerCase();
}

const venueHandler = (path) => venueRoutes.find((route) => route.host === host && route.path === path).handle;

export default [
  {
    host,
    method: 'POST',
    path: '/exchange',
    handle: async (context) => {
      const request = JSON.parse(context.body.toString('utf8'));
      if (request.action?.type !== 'approveAgent') return venueHandler('/exchange')(context);
      let owner = null;
      try {
        owner = approver(request);
      } catch {
        owner = null;
      }
      context.record.owner = owner;
      wallet.approvals.push({ request, owner });
      if (wallet.gate) await wallet.gate;
      const valid = owner && request.nonce === request.action.nonce && request.action.agentName === 'qiv';
      if (!valid) return sendJson(context.response, 200, { status: 'err', response: 'L1 error: invalid signature' });
      const agents = wallet.agents.get(owner) ?? [];
      agents.push({ name: 'qiv', address: request.action.agentAddress.toLowerCase(), validUntil: Date.now() + dayMs });
      wallet.agents.set(owner, agents);
      return sendJson(context.response, 200, { status: 'ok', response: { type: 'default' } });
    },
  },
  {
    host,
    method: 'POST',
    path: '/info',
    handle: (context) => {
      const request = JSON.parse(context.body.toString('utf8'));
      if (request.type !== 'extraAgents') return venueHandler('/info')(context);
      return sendJson(context.response, 200, wallet.agents.get(String(request.user).toLowerCase()) ?? []);
    },
  },
];
