// bench/run's checks of its arguments, made before it builds anything: each
// run takes a copy of the script alone in a scratch folder, where a check
// that let a bad argument through would find nothing to build. And the
// floors' output, one line per range, from the parallel floor with its
// helpers and alone as from the one-thread floor.
#include "run.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

// bench/run in a folder of its own, removed with the object.
struct Copy {
    Copy() : dir(detail::tempPath("bench"))
    {
        fs::remove(dir);
        fs::create_directories(dir / "bench");
        fs::copy_file(BENCH_RUN, dir / "bench" / "run");
    }
    Copy(const Copy&) = delete;
    Copy& operator=(const Copy&) = delete;
    ~Copy() { fs::remove_all(dir); }

    fs::path dir;
};

struct Refusal {
    const char* name;
    std::optional<std::string> runs; // RUNS in its environment; none: unset
    std::vector<std::string> args;
    std::string message; // the line before the usage line
};

const std::string usage = "usage: RUNS=N bench/run [largest]\n";

const std::vector<Refusal> refusals = {
    {"no runs", "0", {}, "bench: RUNS must be a whole number from 1 to 999999, not \"0\""},
    {"a word", "x", {}, "bench: RUNS must be a whole number from 1 to 999999, not \"x\""},
    {"negative", "-1", {}, "bench: RUNS must be a whole number from 1 to 999999, not \"-1\""},
    {"a fraction", "1.5", {}, "bench: RUNS must be a whole number from 1 to 999999, not \"1.5\""},
    {"a leading zero", "05", {}, "bench: RUNS must be a whole number from 1 to 999999, not \"05\""},
    {"empty", "", {}, "bench: RUNS must be a whole number from 1 to 999999, not \"\""},
    {"too many", "1000000", {}, "bench: RUNS must be a whole number from 1 to 999999, not \"1000000\""},
    {"no runs of the largest case", "0", {"largest"},
     "bench: RUNS must be a whole number from 1 to 999999, not \"0\""},
    {"an unknown argument", std::nullopt, {"fast"},
     "bench: unknown argument \"fast\": the one argument taken is \"largest\""},
    {"two arguments", "3", {"largest", "largest"}, "bench: one argument at most, not 2"},
};

// The run of the copy with RUNS as `runs` sets it and the arguments `args`.
Outcome runCopy(const Copy& copy, const std::optional<std::string>& runs, const std::vector<std::string>& args)
{
    std::vector<std::string> command =
        runs ? std::vector<std::string>{"RUNS=" + *runs} : std::vector<std::string>{"-u", "RUNS"};
    command.push_back("bash");
    command.push_back((copy.dir / "bench" / "run").string());
    command.insert(command.end(), args.begin(), args.end());
    return run("/usr/bin/env", "", {.args = command});
}

TEST(Bench, RefusesBadArgumentsBeforeItBuilds)
{
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.name);
        const Copy copy;
        const Outcome o = runCopy(copy, r.runs, r.args);
        EXPECT_EQ(o.status, 1);
        EXPECT_EQ(o.err, r.message + "\n" + usage);
        EXPECT_EQ(o.out, "");
        EXPECT_FALSE(fs::exists(copy.dir / "build-bench"));
    }
}

// A good RUNS, or none, passes the checks: the copy goes on to its build,
// which finds no project to build.
TEST(Bench, TakesGoodArguments)
{
    for (const auto& [runs, args] : {std::pair<std::optional<std::string>, std::vector<std::string>>{"1", {}},
                                     {"12", {"largest"}},
                                     {std::nullopt, {}}}) {
        const Copy copy;
        const Outcome o = runCopy(copy, runs, args);
        EXPECT_TRUE(o.err.starts_with("bench: building the programs")) << o.err;
        EXPECT_NE(o.status, 0);
    }
}

// Cases of every size up to 6 values and 4 ranges, their numbers of one to
// seven bytes, some signed, then one case of 200,000 values and 150,000
// ranges, one without ranges, the closing header and a case after it that
// counts for nothing: some 5.5 MB, so that the parallel floor's buffers of
// 1 MiB cut headers, values and ranges alike, in the ring of its helpers or
// in its one buffer alone. Each case's lines are "OK\n" per range and an
// empty line.
TEST(Bench, FloorsWriteALinePerRange)
{
    std::string input, expected;
    uint32_t x = 1;
    const auto number = [&] {
        x = x * 1103515245u + 12345u;
        const uint32_t digits = 1 + (x >> 16) % 7, sign = (x >> 8) % 3;
        uint32_t v = x >> 4;
        std::string s = sign == 0 ? "-" : sign == 1 ? "+" : "";
        for (uint32_t d = 0; d < digits; ++d, v /= 10)
            s += static_cast<char>('0' + v % 10);
        return s;
    };
    const auto addCase = [&](int m, int q) {
        input += std::to_string(m) + " " + std::to_string(q) + "\n";
        for (int i = 0; i < m; ++i)
            input += number() + (i + 1 < m ? " " : "\n");
        for (int i = 0; i < q; ++i)
            input += number() + " " + number() + "\n";
        for (int i = 0; i < q; ++i)
            expected += "OK\n";
        expected += "\n";
    };
    for (int c = 1; c <= 60000; ++c)
        addCase(c % 7, c % 5 + (c % 35 == 0)); // never the closing "0 0"
    addCase(200000, 150000);
    addCase(2, 0);
    input += "0 0\n3 1\n1 2 3\n1 3\n";
    for (const auto& [program, processors] : {std::pair<const char*, int>{FLOOR, 0}, {FLOOR_PARALLEL, 0},
                                              {FLOOR_PARALLEL, 1}}) {
        SCOPED_TRACE(std::string(program) + " on " + std::to_string(processors) + " processors (0: all)");
        const Outcome o = run(program, input, {.processors = processors});
        EXPECT_EQ(o.status, 0);
        EXPECT_EQ(o.err, "");
        EXPECT_TRUE(o.out == expected) << o.out.size() << " bytes written, " << expected.size() << " expected";
    }
}

} // namespace
