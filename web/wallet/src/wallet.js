// The wallet page's script: the WalletConnect sign client and the QR renderer, and the wrapper
// window.qivWalletConnect(request, canvas, isCurrent) that pairs a phone wallet through the relay
// and answers with a provider whose requests are held to the approved account and methods.
import { SignClient } from "@walletconnect/sign-client";
import QRCode from "qrcode";

const EXPIRED = "This connection expired. Connect again in qiv.";
const ADDRESS = /^0x[0-9a-fA-F]{40}$/;
const FINISHED = { code: 6000, message: "qiv wallet authorization finished" };
const REQUEST_EXPIRY_SEC = 300;
const QR = { width: 280, margin: 4, errorCorrectionLevel: "M" };

// A storage held in memory only, so that no pairing key outlives the page.
function memoryStorage() {
  const items = new Map();
  return {
    items,
    async getKeys() { return [...items.keys()]; },
    async getEntries() { return [...items.entries()]; },
    async getItem(key) { return items.get(key); },
    async setItem(key, value) { items.set(key, value); },
    async removeItem(key) { items.delete(key); },
  };
}

function randomPrefix() {
  const bytes = crypto.getRandomValues(new Uint8Array(8));
  return "qiv-" + Array.from(bytes, (b) => b.toString(16).padStart(2, "0")).join("");
}

function same(a, b) {
  return typeof a === "string" && typeof b === "string" && a.toLowerCase() === b.toLowerCase();
}

async function qivWalletConnect(request, canvas, isCurrent) {
  const dynamic = Boolean(request.dynamic_signing_chain);
  const chainNumber = dynamic ? 1 : Number(request.typed_data.domain.chainId);
  const chain = "eip155:" + chainNumber;
  const methods = ["eth_signTypedData_v4"];
  if (request.mode === "derive_session") methods.push("personal_sign");
  const events = ["accountsChanged", "chainChanged"];
  const storage = memoryStorage();

  const client = await SignClient.init({
    projectId: request.project_id,
    logger: "silent",
    telemetryEnabled: false,
    customStoragePrefix: randomPrefix(),
    storage,
    metadata: {
      name: "qiv",
      description: `${request.venue} ${request.network} trading-key authorization`,
      url: window.location.origin,
      icons: [],
    },
  });

  let session = null;
  const disconnect = async () => {
    if (session) {
      try { await client.disconnect({ topic: session.topic, reason: FINISHED }); } catch (_) { /* gone already */ }
    }
    try { client.core.heartbeat.stop(); } catch (_) { /* not started */ }
    try { await client.core.relayer.transportClose(); } catch (_) { /* closed */ }
    storage.items.clear();
  };

  let account;
  try {
    const { uri, approval } = await client.connect({
      requiredNamespaces: { eip155: { methods, chains: [chain], events } },
    });
    if (typeof uri !== "string" || !uri.startsWith("wc:")) {
      throw new Error("The wallet relay did not return a pairing code. Try again.");
    }
    if (isCurrent()) {
      await QRCode.toCanvas(canvas, uri, QR);
      if (isCurrent()) canvas.hidden = false;
    }
    session = await approval();
    const granted = session.namespaces.eip155 || { accounts: [], methods: [] };
    const accounts = granted.accounts
      .filter((entry) => entry.startsWith(chain + ":"))
      .map((entry) => entry.slice(chain.length + 1));
    account = request.expected_owner ? accounts.find((a) => same(a, request.expected_owner)) : accounts[0];
    if (!account || !ADDRESS.test(account)) {
      throw new Error("Select the wallet address shown in qiv before approving.");
    }
    if (!methods.every((method) => granted.methods.includes(method))) {
      throw new Error("This wallet does not support the required authorization signatures.");
    }
    if (!isCurrent()) throw new Error(EXPIRED);
  } catch (error) {
    await disconnect();
    throw error;
  }

  const stillGranted = () => {
    const live = client.session.getAll().find((s) => s.topic === session.topic);
    const granted = live && live.namespaces.eip155;
    return Boolean(granted) &&
      granted.accounts.some((entry) => same(entry, chain + ":" + account)) &&
      methods.every((method) => granted.methods.includes(method));
  };

  return {
    async request({ method, params }) {
      if (!isCurrent()) throw new Error(EXPIRED);
      if (!stillGranted()) throw new Error("Wallet account or permissions changed. Connect again in qiv.");
      if (method === "eth_requestAccounts") return [account];
      if (method === "eth_chainId") return "0x" + chainNumber.toString(16);
      if (!methods.includes(method)) throw new Error("Unsupported wallet request.");
      const address = method === "personal_sign" ? params[1] : params[0];
      if (!same(address, account)) throw new Error("Wallet account changed. Connect again in qiv.");
      return client.request({
        topic: session.topic,
        chainId: chain,
        request: { method, params },
        expiry: REQUEST_EXPIRY_SEC,
      });
    },
    disconnect,
  };
}

window.qivWalletConnect = qivWalletConnect;
