// Crowds the shared cache as other programs on the machine would: N threads,
// each walking a buffer of 64 MiB of its own a cache line at a time, until
// the process is killed or SECONDS have passed.
//
//   crowd N SECONDS
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fputs("usage: crowd N SECONDS\n", stderr);
        return 2;
    }
    const int n = std::atoi(argv[1]);
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(std::atof(argv[2]));
    constexpr size_t bytes = size_t{64} << 20, line = 64;
    std::vector<std::thread> walkers;
    for (int t = 0; t < n; ++t)
        walkers.emplace_back([until] {
            std::vector<uint8_t> buffer(bytes, 1);
            while (std::chrono::steady_clock::now() < until)
                for (size_t i = 0; i < bytes; i += line)
                    buffer[i] = static_cast<uint8_t>(buffer[i] + 1);
        });
    for (std::thread& w : walkers)
        w.join();
    return 0;
}
