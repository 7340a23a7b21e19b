// A second program for the key tests: draws nonces next to the test program, or shows what
// the crypto calls do where no Secret Service answers.
//   keychain_client nonce SLOT COUNT   prints COUNT nonces of SLOT (floor 1), one a line
//   keychain_client key SLOT ROLE      prints "key <1|0> <address>" and "reason <text>" of the
//                                      first look-up of that key, which start-up makes
//   keychain_client probe [LIBRARY]    prints "key <1|0>", "reason <text>", "state <written> <read>";
//                                      the key store loads LIBRARY in place of libsecret
#include "boundary/kesto.h"
#include "platform/kesto/crypto_keys_keychain.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    const bool probing = (argc == 2 || argc == 3) && std::strcmp(argv[1], "probe") == 0;
    if (probing && argc == 3) kesto::keychain::StartConnecting(argv[2]);
    // As in the program, the crypto layer starts first, and connects to the key store meanwhile.
    kesto_crypto_init(nullptr, nullptr, nullptr);
    if (argc == 4 && std::strcmp(argv[1], "nonce") == 0) {
        const int slot = std::atoi(argv[2]);
        const int count = std::atoi(argv[3]);
        for (int i = 0; i < count; ++i) {
            const uint64_t nonce = kesto_crypto_nonce(slot, 1);
            if (nonce == 0) {
                std::fprintf(stderr, "nonce failed: %s\n", kesto_crypto_keychain_reason());
                return 1;
            }
            std::printf("%llu\n", static_cast<unsigned long long>(nonce));
        }
        return 0;
    }
    if (argc == 4 && std::strcmp(argv[1], "key") == 0) {
        char address[43];
        const int found =
            kesto_crypto_key(std::atoi(argv[2]), std::atoi(argv[3]), 0, address, sizeof address);
        std::printf("key %d %s\nreason %s\n", found, address, kesto_crypto_keychain_reason());
        return 0;
    }
    if (probing) {
        char address[43];
        std::printf("key %d\n", kesto_crypto_key(0, 0, 1, address, sizeof address));
        std::printf("reason %s\n", kesto_crypto_keychain_reason());
        const int claimed = kesto_claim_files();
        const int written = claimed == 0 ? kesto_crypto_state_write("{\"version\":1}") : 0;
        char state[64];
        std::printf("state %d %llu\n", written,
                    static_cast<unsigned long long>(kesto_crypto_state_read(state, sizeof state)));
        return 0;
    }
    std::fprintf(stderr, "usage: keychain_client nonce SLOT COUNT | key SLOT ROLE | probe [LIBRARY]\n");
    return 2;
}
