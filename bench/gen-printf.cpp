// unique-gen's output written the plain way, one formatted print per line,
// from the same draws: the yardstick for the generator's own output path.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <random>

int main()
{
    using MersenneTwister = std::mersenne_twister_engine<uint32_t, 32, 624, 397, 31, 0x9908b0df, 11, 0xffffffff, 7,
                                                         0x9d2c5680, 15, 0xefc60000, 18, 1812433253>;
    std::independent_bits_engine<MersenneTwister, 31, uint32_t> draw(static_cast<uint32_t>(std::time(nullptr)));
    int valueCount = 0, queryCount = 0;
    if (std::scanf("%d %d", &valueCount, &queryCount) != 2 || (valueCount <= 0 && queryCount > 0))
        return 1;
    std::getchar();
    std::printf("%d %d\n", valueCount, queryCount);
    for (int i = 0; i < valueCount; ++i)
        std::printf("%d\n", static_cast<int>(draw() % 1073741825u));
    for (int q = 0; q < queryCount; ++q) {
        const int a = static_cast<int>(draw() % static_cast<uint32_t>(valueCount)) + 1;
        const int b = static_cast<int>(draw() % static_cast<uint32_t>(valueCount)) + 1;
        std::printf("%d %d\n", std::min(a, b), std::max(a, b));
    }
    std::puts("\n0 0");
    return 0;
}
