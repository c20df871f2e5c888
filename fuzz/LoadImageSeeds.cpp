// Writes small seed images for the decoder fuzzer into the folder given as argument.
#include <cstdio>

#include "SeedKorpus.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const int written = seed_korpus::schreiben(argv[1]);
    std::printf("%d seeds written\n", written);
    return 0;
}
