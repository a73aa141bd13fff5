// What every program of the kit does as a filter, one row per program: it
// ends at its closing header with its input still open, writes what it owes
// before it waits for input, leaves the rest of a seekable input unread, ends
// at a single end of input at a terminal, takes --help and --version alone
// and names any other argument it refuses, and says what stopped it when a
// stream fails it, when a size is announced and never delivered, and when
// its input ends too soon.
#include "run.hpp"

#include <gtest/gtest.h>

#include <pty.h>
#include <termios.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <csignal>
#include <cstdint>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// Four dumps of a side-1 matrix, each with its turn line, then the four turn
// lines of the closing side 0.
const std::string grilleOfSide1 = std::string("\0\n0 -> 1\n\0\n1 -> 0\n\0\n0 -> 1\n\0\n1 -> 0\n", 36) +
                                  "0 -> 1\n1 -> 0\n0 -> 1\n1 -> 0\n";

struct Program {
    std::string name;
    const char* path;
    std::string input;   // a whole input, up to the line end of its closing header
    std::string output;  // what the program writes for it; unique-gen's is random
    std::string first;   // the start of input, at which the program owes firstOutput
    std::string firstOutput;
    std::string unfinished; // an input that lacks its closing header, and the message then
    std::string ended;
};

const std::vector<Program> programs = {
    {"unique", UNIQUE, "3 2\n1 2 1\n1 3\n2 3\n0 0\n", "1\nOK\n\n", "3 2\n1 2 1\n1 3\n", "1\n", "3 1\n1 2 1\n",
     "unique: line 2: input ended before the closing \"0 0\" line (case 1, whose header is on line 1)"},
    {"unique-quiet", UNIQUE_QUIET, "3 2\n1 2 1\n1 3\n2 3\n0 0\n", "1\nOK\n\n", "3 2\n1 2 1\n1 3\n", "1\n",
     "3 1\n1 2 1\n",
     "unique-quiet: line 2: input ended before the closing \"0 0\" line (case 1, whose header is on line 1)"},
    {"unique-gen", UNIQUE_GEN, "2 1\n", "", "", "", "5\n",
     "unique-gen: line 1: input ended before the header's two counts"},
    {"grille", GRILLE, "1\nx\ny\n0\n", grilleOfSide1, "1\nx\ny\n", grilleOfSide1.substr(0, 36), "1\nx\ny\n",
     "grille: line 3: input ended before the closing side 0"},
};

// The output of `p` for its whole input.
void expectOutput(const Program& p, const std::string& out)
{
    if (p.name != "unique-gen") {
        EXPECT_TRUE(out == p.output) << out.size() << " bytes";
    } else {
        EXPECT_TRUE(out.starts_with(p.input) && out.ends_with("\n\n0 0\n")) << out;
        EXPECT_EQ(lines(out).size(), 6u) << out;
    }
}

TEST(Contract, EndsAtTheClosingHeaderWithItsInputOpen)
{
    for (const Program& p : programs) {
        SCOPED_TRACE(p.name);
        Session s(p.path);
        s.send(p.input);
        EXPECT_EQ(s.wait(), 0) << "-1: still running";
        expectOutput(p, s.read(0));
        EXPECT_EQ(s.err(), "");
    }
}

// The answers to a first case, and within a case to the queries sent so far,
// come before more input does.
TEST(Contract, WritesWhatItOwesBeforeWaiting)
{
    for (const Program& p : programs) {
        if (p.first.empty())
            continue; // reads one header and nothing more
        SCOPED_TRACE(p.name);
        Session s(p.path);
        s.send(p.first);
        EXPECT_TRUE(s.read(p.firstOutput.size()) == p.firstOutput) << s.read(0).size() << " bytes";
        s.send(p.input.substr(p.first.size()));
        EXPECT_EQ(s.wait(), 0);
        expectOutput(p, s.read(0));
    }
    Session s(UNIQUE);
    s.send("3 1\n1 2 1\n1 3\n");
    EXPECT_EQ(s.read(3), "1\n\n");
    s.send("2 1\n5 5\n1 2\n");
    EXPECT_EQ(s.read(6), "1\n\n5\n\n");
    s.send("0 0\n");
    EXPECT_EQ(s.wait(), 0);
}

// A case too large for the cache answers its ranges as read or in rounds
// of its helpers, and still answers those read so far before it waits for
// more: one of 300000 values, and one past 2^22, each sent with its values
// and 300 ranges, fewer than a round takes; through the build whose every
// case is answered in rounds by its helpers, each round in pieces of a few
// numbers, one of 5000 values sent with 2500 of its 3000 ranges, which
// rounds take as they come; and through the build with eight helpers, one
// of 600000 values sent with 38000 of its 40000 ranges, some 0.5 MB, which
// rounds take as they come and whose lines they owe until they wait, and
// the same sent a trickle at a time, its values in a few parts and its
// ranges in many, each part read while the solver waits for the next. The
// case comes twice: every answer of the first is written, and its empty
// line, while the solver waits for the second one's values, half of which
// are sent. Position i holds i - n/2, or at every 89th position a copy of a
// value up to 600 positions before it. The answers come from the rule
// itself: with prev[i] the previous position of the value at i (0 for
// none), the largest prev over a..b is the earlier occurrence of the
// answer's repeat when it is a or more, and is 0 exactly when every value
// there occurs first. The answers are read as they come.
TEST(Contract, AnswersTheRangesReadOfALargeCaseBeforeWaiting)
{
    struct Row {
        const char* path;
        int32_t n;
        size_t count;
        std::vector<size_t> sent; // ranges sent before each wait, and 0 for a wait among the values
    };
    std::vector<size_t> trickle = {0, 0, 0};
    for (size_t k = 1000; k < 40000; k += 3000)
        trickle.push_back(k);
    for (const auto& [path, n, count, sent] :
         {Row{UNIQUE, 300000, 1000, {300}}, Row{UNIQUE, (1 << 22) + 1000, 1000, {300}},
          Row{UNIQUE_PLAIN, 5000, 3000, {2500}}, Row{UNIQUE_HELPED, 600000, 40000, {38000}},
          Row{UNIQUE_HELPED, 600000, 40000, trickle}}) {
        SCOPED_TRACE(std::string(path) + " " + std::to_string(n) + ", " + std::to_string(sent.size()) + " waits");
        std::vector<int32_t> value(static_cast<size_t>(n) + 1), prev(value.size());
        std::vector<int32_t> latest(value.size()); // by value + n/2: its last position so far
        const auto at = [](int32_t i) { return static_cast<size_t>(i); };
        for (int32_t i = 1; i <= n; ++i) {
            const int32_t back = 1 + i / 89 * 37 % 600;
            value[at(i)] = i % 89 == 0 && back < i ? value[at(i - back)] : i - n / 2;
            prev[at(i)] = std::exchange(latest[at(value[at(i)] + n / 2)], i);
        }
        std::mt19937 random(static_cast<uint32_t>(n));
        std::vector<std::pair<int32_t, int32_t>> ranges = {{1, n}, {1, 1}, {n, n}, {n - 1, n}};
        while (ranges.size() < count) {
            const size_t k = ranges.size();
            const int32_t widest = k % 50 == 7 ? n : std::array{60, 700, 5000}[k % 3];
            const auto width = static_cast<int32_t>(1 + random() % static_cast<uint32_t>(widest));
            const auto a = static_cast<int32_t>(1 + random() % static_cast<uint32_t>(n - width + 1));
            ranges.emplace_back(a, a + width - 1);
        }

        std::string input;
        input.reserve(9 * value.size() + 16 * ranges.size() + 32);
        const auto put = [&input](int32_t x, char after) {
            char digits[16];
            input.append(digits, std::to_chars(digits, digits + sizeof digits, x).ptr);
            input += after;
        };
        put(n, ' ');
        put(static_cast<int32_t>(ranges.size()), '\n');
        std::vector<size_t> valuesEnd; // of the values up to each of four parts of them
        for (int32_t i = 1; i <= n; ++i) {
            put(value[at(i)], i % 16 == 0 || i == n ? '\n' : ' ');
            if (i % (n / 4) == 0)
                valuesEnd.push_back(input.size());
        }
        std::vector<size_t> rangeEnd; // of the input up to each range
        std::vector<size_t> answerEnd; // of the answers up to each range
        std::string answers;
        for (const auto& [a, b] : ranges) {
            put(a, ' ');
            put(b, '\n');
            const int32_t m = *std::max_element(prev.begin() + a, prev.begin() + b + 1);
            answers += m == 0 ? marker + "OK\n" : m >= a ? std::to_string(value[at(m)]) + "\n" : "OK\n";
            rangeEnd.push_back(input.size());
            answerEnd.push_back(answers.size());
        }
        const std::string once = input;
        input += once.substr(0, valuesEnd[1]); // the second case, up to half its values
        const size_t second = input.size();
        input += once.substr(valuesEnd[1]) + "0 0\n";

        Session s(path);
        size_t from = 0, waitsAmongValues = 0;
        for (const size_t k : sent) {
            const size_t to = k == 0 ? valuesEnd[waitsAmongValues++] : rangeEnd[k - 1];
            s.send(std::string_view(input).substr(from, to - from));
            from = to;
            const size_t owed = k == 0 ? 0 : answerEnd[k - 1];
            if (k > 0)
                EXPECT_TRUE(s.read(owed) == answers.substr(0, owed)) << s.read(0).size() << " of " << owed << " bytes";
            else
                EXPECT_EQ(s.read(0, 0).size(), 0u);
        }
        s.send(std::string_view(input).substr(from, second - from));
        EXPECT_TRUE(s.read(answers.size() + 1) == answers + "\n") << s.read(0).size() << " bytes";
        s.send(std::string_view(input).substr(second));
        EXPECT_TRUE(s.read(2 * answers.size() + 2) == answers + "\n" + answers + "\n") << s.read(0).size() << " bytes";
        EXPECT_EQ(s.wait(), 0) << "-1: still running";
        EXPECT_EQ(s.err(), "");
    }
}

// A case too large for the cache gives its memory back before the solver
// reads the next header: while it waits after such a case it holds about
// what it held after a small one, far below the large case's peak.
TEST(Contract, GivesBackTheMemoryOfALargeCaseBeforeItWaits)
{
    Session s(UNIQUE_QUIET);
    s.send("3 1\n1 2 1\n1 3\n");
    ASSERT_EQ(s.read(3), "1\n\n");
    const Session::Resident small = s.resident();
    ASSERT_GT(small.now, 0) << "no resident size reported";

    constexpr int32_t n = (1 << 22) + 1000;
    std::string large = std::to_string(n) + " 2\n";
    for (int32_t i = 0; i < n; ++i)
        large += std::to_string(i % 1000000) + (i % 16 == 15 ? '\n' : ' ');
    large += "\n1 1000000\n1 1000001\n";
    s.send(large);
    const std::string answers = "1\n\n" "OK\n0\n\n";
    ASSERT_EQ(s.read(answers.size(), 60), answers);
    const Session::Resident after = s.resident();
    // Its values and X alone take 4 bytes a value each.
    EXPECT_GT(after.peak - small.now, 2 * 4 * n / 1024) << "the large case took less memory than it should";
#ifndef SANITIZED
    // The sanitizers' allocators keep what the helpers' tables freed.
    EXPECT_LT(after.now - small.now, 4 * 1024) << "KiB kept: " << after.now << " after, " << small.now << " before";
#endif

    s.send("0 0\n");
    EXPECT_EQ(s.wait(), 0);
}

#ifndef SANITIZED
// Memory stays flat over repeated cases: after ten equal cases of 2 * 10^6
// values, one after another, the solver holds within 1 MiB between cases of
// what it held after the first, and its peak is within 4 MiB of the first
// case's. A case's peak is not the same every time: each helper that links
// its X holds a table of some 0.5 MB while it does, and how many of them
// are alive at once depends on when each starts, which on a loaded machine
// varies (eight runs at once on 15 processors: peaks up to 2.2 MB above the
// first case's).
TEST(Contract, MemoryStaysFlatOverRepeatedCases)
{
    constexpr int32_t n = 2000000, q = 2000;
    std::mt19937 random(20261235);
    std::string one = std::to_string(n) + ' ' + std::to_string(q) + '\n';
    for (int32_t i = 0; i < n; ++i)
        one += std::to_string(random() % (1u << 30)) + (i % 16 == 15 ? '\n' : ' ');
    one += '\n';
    for (int32_t k = 0; k < q; ++k) {
        const auto a = static_cast<int32_t>(1 + random() % (n - 1000));
        one += std::to_string(a) + ' ' + std::to_string(a + static_cast<int32_t>(random() % 1000)) + '\n';
    }
    Session s(UNIQUE_QUIET);
    std::vector<Session::Resident> after;
    for (size_t c = 0; c < 10; ++c) {
        s.send(one);
        // Its q answers and its empty line.
        while (lines(s.read(0)).size() < (q + 1) * (c + 1)) {
            const size_t had = s.read(0).size();
            ASSERT_GT(s.read(had + 1, 60).size(), had) << "no answers to case " << c;
        }
        after.push_back(s.resident());
        ASSERT_GT(after.back().now, 0) << "no resident size reported";
    }
    for (size_t c = 1; c < after.size(); ++c)
        EXPECT_LE(after[c].now - after[0].now, 1024) << "KiB kept after case " << c << ": " << after[c].now
                                                     << " against " << after[0].now;
    EXPECT_LE(after.back().peak - after[0].peak, 4096) << "KiB at the peak: " << after.back().peak << " against "
                                                       << after[0].peak;
    s.send("0 0\n");
    EXPECT_EQ(s.wait(), 0);
}
#endif

// As `{ program; cat; } < file` shows: what follows the closing header's
// line end, a CR LF one included, is there for the next reader.
TEST(Contract, LeavesTheRestOfASeekableInput)
{
    const std::string file = detail::tempPath("seekable");
    for (const Program& p : programs) {
        std::vector<std::string> inputs = {p.input};
        if (p.name != "unique-gen") { // which reads exactly one character after its header
            std::string crlf = p.input;
            crlf.insert(crlf.size() - 1, 1, '\r');
            inputs.push_back(crlf);
        }
        for (const std::string& input : inputs) {
            SCOPED_TRACE(p.name + " on " + input);
            std::ofstream(file, std::ios::binary) << input << "rest\n";
            const Outcome r = run("/bin/sh", "", {.stdinPath = file.c_str(), .args = {"-c", "\"$0\" >/dev/null; exec cat", p.path}});
            EXPECT_EQ(r.out, "rest\n");
            EXPECT_EQ(r.status, 0);
        }
    }
    std::remove(file.c_str());
}

// Runs `program` on a pseudo-terminal in canonical mode without echo, types
// `typed` (where \x04 is the end-of-input character) and returns its exit
// status, -1 when it has not ended within 10 seconds; `screen` gets what it
// wrote, standard error included.
int atTerminal(const char* program, const std::string& typed, std::string& screen)
{
    termios t{};
    t.c_iflag = ICRNL;
    t.c_oflag = OPOST | ONLCR;
    t.c_cflag = CS8 | CREAD;
    t.c_lflag = ICANON | ISIG;
    t.c_cc[VEOF] = 4;
    t.c_cc[VINTR] = 3;
    t.c_cc[VMIN] = 1;
    cfsetspeed(&t, B38400);
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, &t, nullptr);
    if (pid < 0)
        throw std::runtime_error("forkpty failed");
    if (pid == 0) {
        execl(program, program, static_cast<char*>(nullptr));
        _exit(127);
    }
    // Each piece up to an end-of-input goes as one write, as a typist's would.
    for (size_t i = 0; i < typed.size();) {
        const size_t stop = std::min(typed.find('\x04', i), typed.size() - 1) + 1;
        if (write(master, typed.data() + i, stop - i) < 0)
            break;
        i = stop;
        usleep(100000);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int status = 0;
    pid_t done = 0;
    while ((done = waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline) {
        pollfd f{master, POLLIN, 0};
        char chunk[4096];
        if (poll(&f, 1, 5) > 0) {
            const ssize_t n = read(master, chunk, sizeof chunk);
            if (n > 0)
                screen.append(chunk, static_cast<size_t>(n));
        }
    }
    for (char chunk[4096];;) { // the rest, up to the slave's closing
        pollfd f{master, POLLIN, 0};
        const ssize_t n = poll(&f, 1, 100) > 0 ? read(master, chunk, sizeof chunk) : 0;
        if (n <= 0)
            break;
        screen.append(chunk, static_cast<size_t>(n));
    }
    if (done != pid) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    close(master);
    return done == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Contract, EndsAtASingleEndOfInputAtATerminal)
{
    for (const Program& p : programs) {
        SCOPED_TRACE(p.name);
        std::string screen;
        EXPECT_EQ(atTerminal(p.path, p.unfinished + "\x04", screen), 1);
        EXPECT_NE(screen.find(p.ended), std::string::npos) << screen;
        // The closing header ends the run without an end of input.
        screen.clear();
        EXPECT_EQ(atTerminal(p.path, p.input, screen), 0);
    }
}

TEST(Contract, TakesHelpAndVersionAloneAndNamesWhatItRefuses)
{
    for (const Program& p : programs) {
        SCOPED_TRACE(p.name);
        const std::string usage = "usage: " + p.name + " < input\n";
        const Outcome help = run(p.path, p.input, {.args = {"--help"}});
        EXPECT_TRUE(help.out.starts_with(usage)) << help.out;
        EXPECT_NE(help.out.find("man " + p.name + "\n"), std::string::npos) << help.out;
        EXPECT_EQ(help.err, "");
        EXPECT_EQ(help.status, 0);
        const Outcome version = run(p.path, p.input, {.args = {"--version"}});
        EXPECT_EQ(version.out, p.name + " (unique-kit) " KIT_VERSION "\n");
        EXPECT_EQ(version.err, "");
        EXPECT_EQ(version.status, 0);
        // Refused without reading the input, which would be answered: the
        // first argument refused is named, then comes the usage line.
        const std::vector<std::pair<std::vector<std::string>, std::string>> refused = {
            {{"input.txt"}, "no operands are taken: \"input.txt\""},
            {{"-"}, "no operands are taken: \"-\""},
            {{""}, "no operands are taken: \"\""},
            {{"-h"}, "unknown option \"-h\""},
            {{"--verbose"}, "unknown option \"--verbose\""},
            {{"--help=1"}, "unknown option \"--help=1\""},
            {{"--", "x"}, "unknown option \"--\""},
            {{"--help", "--version"}, "only one argument is taken: \"--version\""},
            {{"--version", "x"}, "no operands are taken: \"x\""},
            {{"--help", "-v"}, "unknown option \"-v\""},
            {{"a\tb\x80"}, "no operands are taken: \"a\\x09b\\x80\""},
        };
        for (const auto& [args, named] : refused) {
            SCOPED_TRACE(args.front() + " and " + std::to_string(args.size() - 1) + " more");
            const Outcome r = run(p.path, p.input, {.args = args});
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err, p.name + ": " + named + "\n" + usage);
            EXPECT_EQ(r.status, 1);
        }
    }
}

// The path of the program named `name`.
const char* pathOf(const std::string& name)
{
    for (const Program& p : programs)
        if (p.name == name)
            return p.path;
    throw std::invalid_argument("no program " + name);
}

// A run on bad terms, and what the program does then.
struct Row {
    std::string program;
    const char* what;
    std::string input;
    RunOptions options; // with readBytes set, a run through runPiped()
    std::string err;    // standard error, each line after "<program>: "
    int status;
    // Standard output; of a run through runPiped(), the start of the
    // readBytes bytes that the program wrote before the reader closed.
    std::string out = "";
};

const std::string isDirectory = "standard input: Is a directory\n";
const std::string noSpace = "standard output: No space left on device\n";
const std::string badDescriptor = "standard output: Bad file descriptor\n";
const std::string brokenPipe = "standard output: Broken pipe\n";
const std::string solverEnded = "input ended before the closing \"0 0\" line\n";
const std::string headerEnded = "input ended before the header's two counts\n";
const std::string grilleEnded = "input ended before the closing side 0\n";
// Within a case, the solver names it.
const std::string inCase1 = " (case 1, whose header is on line 1)\n";
const std::string solverEndedInCase1 = "input ended before the closing \"0 0\" line" + inCase1;

constexpr RunOptions full{.stdoutPath = "/dev/full"};
constexpr RunOptions closed{.closedStdout = true};
// A reader that takes 1 MiB and closes the pipe, as head does.
constexpr RunOptions reader{.readBytes = 1 << 20};
constexpr RunOptions ignoring{.readBytes = 1 << 20, .ignorePipeSignal = true};
// Little memory, and a few seconds: a size announced costs neither.
constexpr RunOptions little{.memoryBytes = 32 << 20, .cpuSeconds = 5, .wallSeconds = 10};
constexpr RunOptions littleRead{.readBytes = 16 << 20, .memoryBytes = 32 << 20, .cpuSeconds = 5, .wallSeconds = 10};

// The rows, one per program and case. A large output is several of the
// programs' buffers (256 KiB for unique, 64 KiB for the others): its first
// write comes, and fails, while the run is under way. A write that fails
// while the run is stopped for bad input is reported first; a run whose write
// has failed stops there, before it meets the bad input.
std::vector<Row> table()
{
    // One value, then a million queries of it: 3 MB of output from unique-quiet,
    // each answer "OK", and 34 MB from unique, with a marker line before each.
    const std::string manyQueries = [] {
        std::string s = "1 1000000\n5\n";
        for (int i = 0; i < 1000000; ++i)
            s += "1 1\n";
        return s;
    }();

    // A case of the largest side with its rows empty, 4 MB of output, and that
    // output: four dumps of 1000 rows of 1000 0 bytes, each with its turn line.
    const std::string largestSide = "1000\n" + std::string(2000, '\n') + "0\n";
    const std::string side1000 = [] {
        std::string s;
        for (int k = 0; k < 4; ++k) {
            for (int i = 0; i < 1000; ++i)
                s += std::string(1000, '\0') + '\n';
            s += k % 2 ? "1 -> 0\n" : "0 -> 1\n";
        }
        return s;
    }();

    return {
        {"unique", "standard input a folder", "", {.stdinPath = "/"}, isDirectory, 1},
        {"unique-quiet", "standard input a folder", "", {.stdinPath = "/"}, isDirectory, 1},
        {"unique-gen", "standard input a folder", "", {.stdinPath = "/"}, isDirectory, 1},
        {"grille", "standard input a folder", "", {.stdinPath = "/"}, isDirectory, 1},

        {"unique", "a full device, a small output", "1 1\n5\n1 1\n0 0\n", full, noSpace, 1},
        {"unique-quiet", "a full device, a small output", "1 1\n5\n1 1\n0 0\n", full, noSpace, 1},
        {"unique-gen", "a full device, a small output", "3 2\n", full, noSpace, 1},
        {"grille", "a full device, a small output", "3\na\nb\nc\nd\ne\nf\n0\n", full, noSpace, 1},
        {"unique", "a full device, a large output", manyQueries + "0 0\n", full, noSpace, 1},
        {"unique-quiet", "a full device, a large output", manyQueries + "0 0\n", full, noSpace, 1},
        {"unique-gen", "a full device, a large output", "100000 100000\n", full, noSpace, 1},
        {"grille", "a full device, a large output", largestSide, full, noSpace, 1},
        {"unique", "a full device, a large output, then the end of input", manyQueries, full, noSpace, 1},
        {"unique-quiet", "a full device, a large output, then the end of input", manyQueries, full, noSpace, 1},
        {"grille", "a full device, a large output, then the end of input", "1000\n", full, noSpace, 1},
        {"unique", "a full device, a small output, then the end of input", "1 1\n5\n1 1\n", full,
         noSpace + "line 3: " + solverEnded, 1},
        {"unique-quiet", "a full device, a small output, then the end of input", "1 1\n5\n1 1\n", full,
         noSpace + "line 3: " + solverEnded, 1},
        {"grille", "a full device, a small output, then the end of input", "1\na\nb\n", full,
         noSpace + "line 3: " + grilleEnded, 1},
        {"unique", "a full device, nothing to write, then a bad token", "2 1\n1 2\n1 x\n", full,
         "line 3: not a decimal integer: \"x\"" + inCase1, 1},
        {"unique-quiet", "a full device, nothing to write, then a bad token", "2 1\n1 2\n1 x\n", full,
         "line 3: not a decimal integer: \"x\"" + inCase1, 1},
        {"unique-gen", "a full device, nothing to write, then a bad token", "5 x\n", full,
         "line 1: not a decimal integer: \"x\"\n", 1},

        {"unique", "standard output closed, a small output", "1 1\n5\n1 1\n0 0\n", closed, badDescriptor, 1},
        {"unique-quiet", "standard output closed, a small output", "1 1\n5\n1 1\n0 0\n", closed, badDescriptor, 1},
        {"unique-gen", "standard output closed, a small output", "3 2\n", closed, badDescriptor, 1},
        {"grille", "standard output closed, a small output", "0\n", closed, badDescriptor, 1},
        {"unique", "standard output closed, a large output", manyQueries + "0 0\n", closed, badDescriptor, 1},
        {"unique-quiet", "standard output closed, a large output", manyQueries + "0 0\n", closed, badDescriptor, 1},
        {"unique-gen", "standard output closed, a large output", "2147483647 2147483647\n", closed, badDescriptor, 1},
        {"grille", "standard output closed, a large output", largestSide, closed, badDescriptor, 1},
        {"unique", "standard output closed, a small output, then the end of input", "1 1\n5\n1 1\n", closed,
         badDescriptor + "line 3: " + solverEnded, 1},
        {"unique-quiet", "standard output closed, a small output, then the end of input", "1 1\n5\n1 1\n", closed,
         badDescriptor + "line 3: " + solverEnded, 1},
        {"grille", "standard output closed, a small output, then the end of input", "1\na\nb\n", closed,
         badDescriptor + "line 3: " + grilleEnded, 1},

        {"unique", "a reader that closes early", manyQueries + "0 0\n", reader, "", 128 + SIGPIPE, marker + "OK\n"},
        {"unique-quiet", "a reader that closes early", manyQueries + "0 0\n", reader, "", 128 + SIGPIPE, "OK\nOK\n"},
        {"unique-gen", "a reader that closes early", "2147483647 2147483647\n", reader, "", 128 + SIGPIPE,
         "2147483647 2147483647\n"},
        {"grille", "a reader that closes early", largestSide, reader, "", 128 + SIGPIPE, side1000.substr(0, 1001)},
        {"unique", "a reader that closes early, SIGPIPE ignored", manyQueries + "0 0\n", ignoring, brokenPipe, 1,
         marker + "OK\n"},
        {"unique-quiet", "a reader that closes early, SIGPIPE ignored", manyQueries + "0 0\n", ignoring, brokenPipe, 1,
         "OK\nOK\n"},
        {"unique-gen", "a reader that closes early, SIGPIPE ignored", "2147483647 2147483647\n", ignoring, brokenPipe, 1,
         "2147483647 2147483647\n"},
        {"grille", "a reader that closes early, SIGPIPE ignored", largestSide, ignoring, brokenPipe, 1,
         side1000.substr(0, 1001)},

        // Memory follows what is read, not what is announced; unique-gen keeps
        // writing in little memory until its reader closes.
        {"unique", "a count announced", "1073741824 1\n1 2 3\n", little, "line 2: " + solverEndedInCase1, 1},
        {"unique-quiet", "a count announced", "1073741824 1\n1 2 3\n", little, "line 2: " + solverEndedInCase1, 1},
        {"unique", "counts announced, no values", "1073741824 1073741824\n", little,
         "line 1: " + solverEndedInCase1, 1},
        {"unique-quiet", "counts announced, no values", "1073741824 2147483647", little,
         "line 1: " + solverEndedInCase1, 1},
        {"unique", "a count announced, one value", "1073741824 1\n1", little, "line 2: " + solverEndedInCase1, 1},
        {"unique-gen", "the largest counts", "2147483647 2147483647\n", littleRead, "", 128 + SIGPIPE,
         "2147483647 2147483647\n"},
        {"unique-gen", "one value, the most queries", "1 2147483647\n", littleRead, "", 128 + SIGPIPE, "1 2147483647\n"},
        {"grille", "the largest side, no rows", "1000\n", little, "line 1: " + grilleEnded, 1, side1000},
        {"grille", "the largest side, one row", "1000\n" + std::string(1000, '0'), little, "line 2: " + grilleEnded, 1,
         side1000},

        {"unique", "no input", "", {}, "line 1: " + solverEnded, 1},
        {"unique-quiet", "no input", "", {}, "line 1: " + solverEnded, 1},
        {"unique-gen", "no input", "", {}, "line 1: " + headerEnded, 1},
        {"grille", "no input", "", {}, "line 1: " + grilleEnded, 1},
        {"unique", "the end of input after a case", "3 1\n1 2 1\n1 3\n", {}, "line 3: " + solverEnded, 1, "1\n\n"},
        {"unique-quiet", "the end of input after a case", "3 1\n1 2 1\n1 3\n", {}, "line 3: " + solverEnded, 1, "1\n\n"},
        {"unique-gen", "the end of input after one count", "\n5\n\n", {}, "line 3: " + headerEnded, 1},
        {"grille", "the end of input after a case", "1\nx\ny\n", {}, "line 3: " + grilleEnded, 1,
         grilleOfSide1.substr(0, 36)},
    };
}

// "<program>: " before each line of `text`.
std::string said(const std::string& program, const std::string& text)
{
    std::string s;
    for (const std::string_view line : lines(text))
        s += program + ": " + std::string(line) + '\n';
    return s;
}

TEST(Contract, ReportsWhatStopsTheRun)
{
    for (const Row& row : table()) {
        SCOPED_TRACE(row.program + ", " + row.what);
#ifdef SANITIZED
        if (row.options.memoryBytes)
            continue; // the sanitizers need more address space than the limit
#endif
        const bool piped = row.options.readBytes != SIZE_MAX;
        const Outcome r = piped ? runPiped(pathOf(row.program), row.input, row.options)
                                : run(pathOf(row.program), row.input, row.options);
        EXPECT_EQ(r.err, said(row.program, row.err));
        EXPECT_EQ(r.status, row.status);
        EXPECT_TRUE(r.out.starts_with(row.out)) << r.out.substr(0, 80);
        EXPECT_EQ(r.out.size(), piped ? row.options.readBytes : row.out.size());
    }
}

} // namespace
