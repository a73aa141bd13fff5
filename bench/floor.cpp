// The input and output floor of the solver on one processor: reads every
// integer of a solver input and writes one short line per query, as fast as
// one thread can, so that the solver's time can be set against the least
// that its reading and writing cost.
//
// Standard input is read in blocks of 64 KiB into the same memory, and the
// numbers of each block parsed as tokens.hpp parses them into one reused
// array, from which the cases' headers, values and ranges are counted off.
#include "tokens.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using namespace floors;

constexpr size_t blockBytes = size_t{1} << 16;
constexpr size_t pad = 128; // past the bytes read: white space, for the loads past the last token

volatile uint32_t checksum; // of the integers read

// The cases' structure over the numbers as they come: headers, values and
// ranges, one line written for each range and an empty one after each case.
class Cases {
public:
    // Takes the numbers in order; false once the closing header is read.
    bool take(const int32_t* v, size_t n)
    {
        for (size_t i = 0; i < n;) {
            if (valuesLeft > 0) {
                const size_t k = static_cast<size_t>(std::min<int64_t>(valuesLeft, static_cast<int64_t>(n - i)));
                for (size_t j = 0; j < k; ++j)
                    sum += static_cast<uint32_t>(v[i + j]);
                valuesLeft -= static_cast<int64_t>(k);
                i += k;
            } else if (endsLeft > 0) {
                const size_t k = static_cast<size_t>(std::min<int64_t>(endsLeft, static_cast<int64_t>(n - i)));
                for (size_t j = 0; j < k; ++j)
                    sum += static_cast<uint32_t>(v[i + j]);
                const int64_t lines = (endsLeft + 1) / 2 - (endsLeft - static_cast<int64_t>(k) + 1) / 2;
                for (int64_t l = 0; l < lines; ++l)
                    put("OK\n", 3);
                endsLeft -= static_cast<int64_t>(k);
                i += k;
                if (endsLeft == 0)
                    put("\n", 1);
            } else {
                header[headerHas++] = v[i++];
                if (headerHas == 2) {
                    headerHas = 0;
                    if (header[0] == 0 && header[1] == 0)
                        return false;
                    valuesLeft = header[0];
                    endsLeft = 2 * int64_t{header[1]};
                    if (endsLeft == 0)
                        put("\n", 1);
                }
            }
        }
        return true;
    }

    ~Cases()
    {
        flush();
        checksum = sum; // keeps the parse from being optimized away
    }

private:
    void put(const char* s, size_t n)
    {
        if (out.size() - used < n)
            flush();
        std::memcpy(out.data() + used, s, n);
        used += n;
    }

    void flush()
    {
        for (size_t done = 0; done < used;) {
            const ssize_t w = write(1, out.data() + done, used - done);
            if (w <= 0)
                break;
            done += static_cast<size_t>(w);
        }
        used = 0;
    }

    std::vector<char> out = std::vector<char>(blockBytes);
    size_t used = 0;
    int32_t header[2] = {0, 0};
    int headerHas = 0;
    int64_t valuesLeft = 0, endsLeft = 0;
    uint32_t sum = 0;
};

template <uint64_t (*tokenBytes)(const char*), int32_t (*number)(const char*)>
[[gnu::always_inline]] inline void run()
{
    std::vector<char> in(2 * blockBytes + pad);
    std::vector<int32_t> numbers(blockBytes / 2 + 1);
    Cases cases;
    size_t kept = 0; // bytes of a token cut by the block's end, moved to the front
    for (bool more = true; more;) {
        const ssize_t got = read(0, in.data() + kept, blockBytes);
        more = got > 0;
        const size_t end = kept + static_cast<size_t>(std::max<ssize_t>(got, 0));
        std::memset(in.data() + end, ' ', pad);
        // The block is taken up to its last white space, or whole at the end.
        size_t cut = end;
        if (more)
            while (cut > 0 && !isSpace(static_cast<unsigned char>(in[cut - 1])))
                --cut;
        const size_t n = numbersOf<tokenBytes, number>(in.data(), in.data() + cut, numbers.data());
        if (!cases.take(numbers.data(), n))
            return;
        kept = end - cut;
        std::memmove(in.data(), in.data() + cut, kept);
    }
}

void runPlain()
{
    run<tokenBytesPlain, numberPlain>();
}

#if defined(__x86_64__)
[[gnu::target("avx2,bmi,bmi2")]] void runAvx2()
{
    run<tokenBytesAvx2, numberAvx2>();
}
#endif

} // namespace

int main()
{
#if defined(__x86_64__)
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi2")) {
        runAvx2();
        return 0;
    }
#endif
    runPlain();
    return 0;
}
