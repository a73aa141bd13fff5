// The plain input and output floor of the solver: reads every integer of a
// solver input a number at a time with a simple fast reader and writes one
// short line per query. bench/floor does the same work as fast as one
// processor can; this one stays beside it, the yardstick of earlier figures.
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

std::vector<char> in(1 << 20);
volatile uint32_t checksum; // of the integers read
char* p = in.data();
char* end = in.data();

void refill()
{
    const size_t kept = static_cast<size_t>(end - p);
    std::memmove(in.data(), p, kept);
    p = in.data();
    end = p + kept + std::fread(p + kept, 1, in.size() - kept, stdin);
}

int32_t number()
{
    while (true) {
        if (end - p < 32)
            refill();
        if (p == end)
            return 0;
        if (*p > ' ')
            break;
        ++p;
    }
    int32_t v = 0;
    p += std::from_chars(p + (*p == '+'), end, v).ptr - p;
    return v;
}

} // namespace

int main()
{
    std::vector<char> out(1 << 20);
    size_t n = 0;
    uint32_t sum = 0;
    for (;;) {
        const int32_t M = number(), Q = number();
        if ((M == 0 && Q == 0) || p == end)
            break;
        for (int32_t i = 0; i < M; ++i)
            sum += static_cast<uint32_t>(number());
        for (int32_t i = 0; i <= Q; ++i) {
            if (out.size() - n < 4) {
                std::fwrite(out.data(), 1, n, stdout);
                n = 0;
            }
            if (i == Q) {
                out[n++] = '\n';
                break;
            }
            sum += static_cast<uint32_t>(number() ^ number());
            std::memcpy(out.data() + n, "OK\n", 3);
            n += 3;
        }
    }
    std::fwrite(out.data(), 1, n, stdout);
    checksum = sum; // keeps the reads from being optimized away
    return 0;
}
