// encode_file_bench FILE: base64 part encoding of FILE onto a discarding stream.
#include <cstdio>
#include <exception>

#include "NullStream.h"
#include "coding/IdMessageCoderMIME.h"

// Exits with 2 on a wrong argument count, 1 when encoding throws and 0 on success. The printed
// count is the encoded size, as NullStream adds up what it is given.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    try {
        NullStream destination;
        TIdMessageEncoderMIME encoder;
        encoder.EncodeFileToStream(argv[1], destination);
        std::printf("%lld bytes written\n", static_cast<long long>(destination.Written));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
