// bench/run's checks of its arguments, made before it builds anything: each
// run takes a copy of the script alone in a scratch folder, where a check
// that let a bad argument through would find nothing to build.
#include "run.hpp"

#include <gtest/gtest.h>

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

} // namespace
