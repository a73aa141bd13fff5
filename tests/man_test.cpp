// The manual pages against the programs, read from the pages' sources.
//
// DIAGNOSTICS: every message a page lists is named by an input of the table
// below, every input's message is listed, and the program, run on the input,
// writes that message as its one line on standard error; for a refused
// argument, the usage line follows it. A page lists a
// message as the tag of one .TP entry: a .BI line whose arguments alternate
// between literal text (bold) and a placeholder (italic) such as N for a line
// of the input, or a .B line of literal text.
//
// EXAMPLES: in the .EX blocks, each line "$ command", run by the shell with
// the built programs first in the path, writes the lines shown after it.
//
// And the README's examples: in its fenced blocks, each line "$ command",
// run by the shell with the programs of this build where it names them in
// build/, writes the lines shown after it.
#include "run.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <ostream>
// GCC 12 warns of members of std::function, inside std::regex, that may be
// used uninitialized once the sanitizers' checks are inlined; they are not.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <regex>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// The pattern of what the program writes for each placeholder.
const std::map<std::string, std::string> placeholders = {
    {"N", "[1-9][0-9]*"},   // a line of the input
    {"M", "-?[0-9]+"},      // a count of values
    {"Q", "-?[0-9]+"},      // a count of queries
    {"V", "-?[0-9]+"},      // a count of values
    {"D", "-?[0-9]+"},      // a side
    {"C", "[1-9][0-9]*"},   // a case, counted from 1
    {"H", "[1-9][0-9]*"},   // the line where a case starts
    {"fault", "(line [1-9][0-9]*|standard input): [^\n]+"}, // a message about the input
    {"reason", "[^\n]+"},   // the system's description of an error
    {"token", R"("([ !#-\[\]-~]|\\["\\]|\\x[0-9a-f]{2}){1,32}"(\.\.\.)?)"}, // a refused token, quoted
};

// The roff escapes that messages use, and the characters they print.
const std::vector<std::pair<std::string, std::string>> escapes = {
    {"\\-", "-"}, {"\\(dq", "\""}, {"\\(aq", "'"}, {"\\e", "\\"}, {"\\&", ""}, {"\\~", " "},
};

std::string unescaped(std::string_view s)
{
    std::string text;
    while (!s.empty()) {
        if (s[0] != '\\') {
            text += s[0];
            s.remove_prefix(1);
            continue;
        }
        const auto e = std::find_if(escapes.begin(), escapes.end(),
                                    [&](const auto& escape) { return s.starts_with(escape.first); });
        if (e == escapes.end())
            throw std::runtime_error("an escape the test does not know: " + std::string(s));
        text += e->second;
        s.remove_prefix(e->first.size());
    }
    return text;
}

// The arguments of a request line after its name: separated by blanks; a
// quoted argument runs to the next lone double quote, and "" in it is one.
std::vector<std::string> arguments(std::string_view line)
{
    std::vector<std::string> args;
    size_t i = line.find(' ');
    while (i < line.size()) {
        if (line[i] == ' ') {
            ++i;
            continue;
        }
        std::string arg;
        if (line[i] == '"') {
            for (++i; i < line.size(); ++i) {
                if (line[i] == '"' && i + 1 < line.size() && line[i + 1] == '"')
                    arg += line[++i];
                else if (line[i] == '"')
                    break;
                else
                    arg += line[i];
            }
            ++i;
        } else {
            for (; i < line.size() && line[i] != ' '; ++i) {
                if (line[i] == '\\' && i + 1 < line.size())
                    arg += line[i++];
                arg += line[i];
            }
        }
        args.push_back(arg);
    }
    return args;
}

// The page of `program`: its lines, or the test stops.
std::vector<std::string> pageLines(const std::string& program)
{
    const std::string path = std::string(MAN_DIR) + "/" + program + ".1";
    std::ifstream page(path);
    if (!page)
        throw std::runtime_error("cannot read " + path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(page, line);)
        lines.push_back(line);
    return lines;
}

struct Listed {
    std::string text;   // after "program: ", a placeholder written {N}
    std::regex pattern; // the whole line that the program writes for it
};

std::string regexEscaped(const std::string& s)
{
    static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
    return std::regex_replace(s, special, R"(\$&)");
}

// The messages that the page of `program` lists under DIAGNOSTICS.
std::vector<Listed> listedMessages(const std::string& program)
{
    std::vector<Listed> listed;
    bool inDiagnostics = false, tagNext = false;
    for (const std::string& line : pageLines(program)) {
        if (line.starts_with(".SH")) {
            inDiagnostics = line == ".SH DIAGNOSTICS";
            continue;
        }
        if (!inDiagnostics)
            continue;
        if (line == ".TP") {
            tagNext = true;
            continue;
        }
        if (!tagNext)
            continue;
        tagNext = false;
        if (!line.starts_with(".BI ") && !line.starts_with(".B "))
            throw std::runtime_error(program + ".1: a message that is not a .B or .BI line: " + line);
        const std::vector<std::string> args = arguments(line);
        std::string text, pattern;
        for (size_t k = 0; k < args.size(); ++k) {
            const bool bold = line.starts_with(".B ");
            if (bold || k % 2 == 0) {
                // .B joins its arguments with blanks, .BI without.
                const std::string literal = unescaped(args[k]) + (bold && k + 1 < args.size() ? " " : "");
                text += literal;
                pattern += regexEscaped(literal);
            } else {
                const auto p = placeholders.find(args[k]);
                if (p == placeholders.end())
                    throw std::runtime_error(program + ".1: a placeholder the test does not know: " + args[k]);
                text += "{" + args[k] + "}";
                pattern += "(" + p->second + ")";
            }
        }
        // The usage line is the one message without the program's name in
        // front; it is listed as "usage".
        const std::string prefix = program + ": ";
        if (text == "usage: " + program + " < input")
            listed.push_back({"usage", std::regex(pattern)});
        else if (text.starts_with(prefix))
            listed.push_back({text.substr(prefix.size()), std::regex(pattern)});
        else
            throw std::runtime_error(program + ".1: a message without the program's name: " + text);
    }
    return listed;
}

// A command of the page's EXAMPLES and the output shown after it.
struct Example {
    std::string command;
    std::string output;
};

// Within the .EX blocks under EXAMPLES, a line "$ command" and the lines after
// it up to the next command or the block's end. A line that ends in \c goes
// on in the next, as the formatter shows it.
std::vector<Example> examples(const std::string& program)
{
    std::vector<Example> found;
    bool inExamples = false, inBlock = false, goesOn = false;
    for (const std::string& line : pageLines(program)) {
        if (line.starts_with(".SH")) {
            inExamples = line == ".SH EXAMPLES";
        } else if (inExamples && (line == ".EX" || line == ".EE")) {
            inBlock = line == ".EX";
        } else if (inBlock && line.starts_with("$ ") && !goesOn) {
            found.push_back({unescaped(line.substr(2)), ""});
        } else if (inBlock && !found.empty()) {
            goesOn = line.ends_with("\\c");
            found.back().output += unescaped(goesOn ? line.substr(0, line.size() - 2) : line) + (goesOn ? "" : "\n");
        }
    }
    return found;
}

// An input that makes the program stop with one message.
struct Trigger {
    std::string message; // as listed, after "program: "
    std::string input;
    RunOptions options = {};
};

std::string valuesOfZero(int count)
{
    std::string s = std::to_string(count) + " 1\n";
    for (int i = 0; i < count; ++i)
        s += "0\n";
    return s + "1 1\n0 0\n";
}

// A fault where a header is due is told by its line alone; one within a
// case, with the case.
const std::vector<Trigger> solverTriggers = {
    {"line {N}: input ended before the closing \"0 0\" line", "3 1\n1 2 1\n1 3\n"},
    {"line {N}: not a decimal integer: {token}", "1 1\n5\n1 1\nx 1\n"},
    {"line {N}: number out of the signed 32-bit range: {token}", "2147483648 1\n"},
    {"{fault} (case {C}, whose header is on line {H})", "1 1\n5\n1 1\n3 1\n1 2"},
    {"line {N}: a case of {M} values is over the limit of 1073741824", "1073741825 1\n"},
    {"line {N}: not enough memory for the case that starts here", valuesOfZero(3000000), {.memoryBytes = 32 << 20}},
    {"unknown option {token}", "", {.args = {"-h"}}},
    {"no operands are taken: {token}", "", {.args = {"input.txt"}}},
    {"only one argument is taken: {token}", "", {.args = {"--help", "--version"}}},
    {"standard input: {reason}", "", {.stdinPath = "/"}},
    {"standard output: {reason}", "1 1\n5\n1 1\n0 0\n", {.stdoutPath = "/dev/full"}},
};

const std::vector<Trigger> generatorTriggers = {
    {"line {N}: input ended before the header's two counts", "5\n"},
    {"line {N}: not a decimal integer: {token}", "5 x\n"},
    {"line {N}: number out of the signed 32-bit range: {token}", "2147483648 1\n"},
    {"line {N}: {Q} queries need at least one value, not {V}", "0 3\n"},
    {"unknown option {token}", "", {.args = {"-h"}}},
    {"no operands are taken: {token}", "", {.args = {"input.txt"}}},
    {"only one argument is taken: {token}", "", {.args = {"--help", "--version"}}},
    {"standard input: {reason}", "", {.stdinPath = "/"}},
    {"standard output: {reason}", "3 2\n", {.stdoutPath = "/dev/full"}},
};

const std::vector<Trigger> grilleTriggers = {
    {"line {N}: input ended before the closing side 0", "1\na\nb\n"},
    {"line {N}: a side of {D} is over the limit of 1000", "1001\n"},
    {"line {N}: number out of the signed 32-bit range: {token}", "2147483648\n"},
    {"line {N}: a row of more than 1000 characters (case {C}, which starts on line {H})",
     "1\n" + std::string(1001, '0') + "\nx\n0\n"},
    {"unknown option {token}", "", {.args = {"-h"}}},
    {"no operands are taken: {token}", "", {.args = {"input.txt"}}},
    {"only one argument is taken: {token}", "", {.args = {"--help", "--version"}}},
    {"standard input: {reason}", "", {.stdinPath = "/"}},
    {"standard output: {reason}", "0\n", {.stdoutPath = "/dev/full"}},
};

struct Program {
    std::string name; // of the program and of its page
    const char* path; // of the built program
    const std::vector<Trigger>* triggers;
};

void PrintTo(const Program& program, std::ostream* os)
{
    *os << program.name;
}

class Page : public testing::TestWithParam<Program> {};

TEST_P(Page, ListsTheMessagesTheProgramWrites)
{
    const Program& program = GetParam();
    const std::vector<Listed> listed = listedMessages(program.name);
    ASSERT_FALSE(listed.empty()) << "no messages under DIAGNOSTICS";
    auto find = [&](const std::string& text) {
        return std::find_if(listed.begin(), listed.end(), [&](const Listed& l) { return l.text == text; });
    };
    for (const Listed& l : listed)
        EXPECT_EQ(std::count_if(listed.begin(), listed.end(), [&](const Listed& o) { return o.text == l.text; }), 1)
            << "listed twice: " << l.text;

    for (const Trigger& t : *program.triggers) {
        SCOPED_TRACE(t.message);
        const auto l = find(t.message);
        EXPECT_TRUE(l != listed.end()) << "not listed in the page";
#ifdef SANITIZED
        if (t.options.memoryBytes)
            continue; // the sanitizers need more address space than the limit
#endif
        // A refused argument is named in one line, and the usage line
        // follows it.
        const bool refusesArgument = !t.options.args.empty();
        const Outcome r = run(program.path, t.input, t.options);
        EXPECT_EQ(r.status, 1);
        ASSERT_FALSE(r.err.empty());
        EXPECT_EQ(r.err.back(), '\n');
        const std::vector<std::string_view> said = lines(r.err);
        ASSERT_EQ(said.size(), refusesArgument ? 2u : 1u) << r.err;
        if (l != listed.end()) {
            EXPECT_TRUE(std::regex_match(said[0].begin(), said[0].end(), l->pattern)) << "written: " << said[0];
        }
        if (const auto usage = find("usage"); refusesArgument) {
            ASSERT_TRUE(usage != listed.end()) << "the usage line is not listed";
            EXPECT_TRUE(std::regex_match(said[1].begin(), said[1].end(), usage->pattern)) << "written: " << said[1];
        }
    }

    for (const Listed& l : listed)
        EXPECT_TRUE(std::any_of(program.triggers->begin(), program.triggers->end(),
                                [&](const Trigger& t) {
                                    return t.message == l.text || (l.text == "usage" && !t.options.args.empty());
                                }))
            << "listed, but no input of the table makes the program write it: " << l.text;
}

// The shell's run of an example's command, in a scratch folder for the files
// it writes, with the built programs first in the path; standard error comes
// in its place among the output, as on a terminal.
Outcome runExample(const std::string& command)
{
    const std::string script = "d=$(mktemp -d) && cd \"$d\" && PATH=\"" + std::string(BIN_DIR) +
                               ":$PATH\" && { " + command + "; } 2>&1; rm -rf \"$d\"\n";
    return run("/bin/sh", script);
}

TEST_P(Page, ExamplesShowWhatTheProgramsWrite)
{
    const std::vector<Example> shown = examples(GetParam().name);
    ASSERT_FALSE(shown.empty()) << "no examples under EXAMPLES";
    for (const Example& e : shown) {
        SCOPED_TRACE(e.command);
        const Outcome r = runExample(e.command);
        EXPECT_EQ(r.status, 0) << r.err;
        if (e.command.ends_with("| unique-gen")) {
            // A random case, shown as it stands: its length, header and
            // closing lines.
            const std::vector<std::string_view> got = lines(r.out), want = lines(e.output);
            ASSERT_EQ(got.size(), want.size()) << r.out;
            EXPECT_EQ(got.front(), want.front());
            EXPECT_EQ(std::vector(got.end() - 2, got.end()), std::vector(want.end() - 2, want.end()));
        } else {
            EXPECT_EQ(r.out, e.output);
        }
    }
}

// The title line gives the kit's version, the one the program prints.
TEST_P(Page, TitleLineGivesTheVersion)
{
    const Program& program = GetParam();
    std::ifstream page(std::string(MAN_DIR) + "/" + program.name + ".1");
    std::string title;
    std::getline(page, title);
    EXPECT_NE(title.find(" \"unique-kit " KIT_VERSION "\" "), std::string::npos) << title;
    const Outcome version = run(program.path, "", {.args = {"--version"}});
    EXPECT_EQ(version.out, program.name + " (unique-kit) " KIT_VERSION "\n");
}

// The README's fenced blocks, each a line "$ command" and the lines after it,
// up to the next command or the block's end; a block that starts otherwise
// is no example, and the test stops. The commands name the programs as the
// README's set-up builds them, ./build/NAME: that becomes this build's.
std::vector<Example> readmeExamples()
{
    std::ifstream readme(README);
    if (!readme)
        throw std::runtime_error("cannot read " README);
    std::vector<Example> found;
    bool inBlock = false, opened = false;
    for (std::string line; std::getline(readme, line);) {
        if (line.starts_with("```")) {
            inBlock = !inBlock;
            opened = inBlock;
        } else if (inBlock && opened && !line.starts_with("$ ")) {
            throw std::runtime_error("a fenced block of the README that is no example: " + line);
        } else if (inBlock && line.starts_with("$ ")) {
            std::string command = line.substr(2);
            const std::string_view built = "./build", here = BIN_DIR;
            for (size_t at = 0; (at = command.find("./build/", at)) != std::string::npos; at += here.size())
                command.replace(at, built.size(), here);
            found.push_back({command, ""});
            opened = false;
        } else if (inBlock) {
            found.back().output += line + "\n";
        }
    }
    return found;
}

TEST(Readme, ExamplesShowWhatTheProgramsWrite)
{
    const std::vector<Example> shown = readmeExamples();
    ASSERT_FALSE(shown.empty()) << "no examples in the README";
    for (const Example& e : shown) {
        SCOPED_TRACE(e.command);
        const Outcome r = runExample(e.command);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, e.output);
    }
}

INSTANTIATE_TEST_SUITE_P(ManPages, Page,
                         testing::Values(Program{"unique", UNIQUE, &solverTriggers},
                                         Program{"unique-quiet", UNIQUE_QUIET, &solverTriggers},
                                         Program{"unique-gen", UNIQUE_GEN, &generatorTriggers},
                                         Program{"grille", GRILLE, &grilleTriggers}),
                         [](const testing::TestParamInfo<Program>& p) {
                             std::string name = p.param.name;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

} // namespace
