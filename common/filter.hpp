// What the kit's programs do alike as Unix filters: the command line, the
// form of their messages, buffered standard output, and the byte-at-a-time
// reading of a decimal number. Standard input is read by input.hpp.
//
// A message is one line on standard error, "<program>: <what>", where a fault
// of the input is told "line N: <fault>", a refused token is quoted, and a
// fault met inside a case also names the case and the line where it starts.
// A run that stops writes what it owes first, so that the output of complete
// work stays, and then says why.
#pragma once

#include "decimal.hpp"
#include "space.hpp"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kit {

// A fault of the input, or a failed read: the run stops with its message.
struct InputError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A failed write to standard output.
struct OutputError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A program of the kit: its name, as its messages and usage line give it, and
// what --help writes after the usage line.
struct Program {
    const char* name;
    const char* help;
};

constexpr size_t quotedBytes = 32; // of a token quoted in a message

inline std::string onLine(int64_t line, const std::string& what)
{
    return "line " + std::to_string(line) + ": " + what;
}

// Where a run stands among its cases: the latest case, counted from 1, the
// line where it starts, and whether the input read now is inside it. A fault
// of the input or a failed read met inside a case is told with the case and
// that line, which `startsOn` names, as in
// "line 10: <fault> (case 3, whose header is on line 7)".
class CaseAt {
public:
    explicit CaseAt(const char* startsOn) : start(startsOn) {}

    // The next case starts on `line`: what is read from now on is inside it.
    void enter(int64_t line)
    {
        ++number;
        at = line;
        inside = true;
    }

    // The case is over: what is read next lies between cases.
    void leave() { inside = false; }

    int64_t line() const { return at; }

    // The message of a fault `what` met now.
    std::string told(const std::string& what) const
    {
        if (!inside)
            return what;
        return what + " (case " + std::to_string(number) + ", " + start + " " + std::to_string(at) + ")";
    }

private:
    const char* start;
    int64_t number = 0;
    int64_t at = 0;
    bool inside = false;
};

// At the end of input, the line that holds its last byte: `line` is one more
// than the line ends read, and `endsLine` tells whether the last byte is one.
inline int64_t lastLine(int64_t line, bool endsLine)
{
    return endsLine && line > 1 ? line - 1 : line;
}

// A token refused by a message: in double quotes, with the bytes that are not
// printable ASCII, the quote and the backslash escaped, and cut short after
// quotedBytes bytes.
inline std::string quoted(std::string_view token)
{
    std::string q = "\"";
    for (const char c : token.substr(0, quotedBytes)) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            q += '\\';
            q += c;
        } else if (u >= 0x20 && u < 0x7f) {
            q += c;
        } else {
            q += "\\x";
            q += "0123456789abcdef"[u >> 4];
            q += "0123456789abcdef"[u & 0xf];
        }
    }
    q += '"';
    if (token.size() > quotedBytes)
        q += "...";
    return q;
}

inline void report(const Program& program, const std::string& what)
{
    std::fprintf(stderr, "%s: %s\n", program.name, what.c_str());
}

// What is wrong with the arguments after the program's name, naming the
// first one refused: only a lone --help or --version is taken.
inline std::optional<std::string> refusal(int argc, char** argv)
{
    const auto isOption = [](std::string_view arg) { return arg == "--help" || arg == "--version"; };
    for (int k = 1; k < argc; ++k) {
        const std::string_view arg = argv[k];
        if (arg.size() > 1 && arg[0] == '-' && !isOption(arg))
            return "unknown option " + quoted(arg);
        if (!isOption(arg))
            return "no operands are taken: " + quoted(arg);
    }
    if (argc > 2)
        return "only one argument is taken: " + quoted(argv[2]);
    return std::nullopt;
}

// The command line: nothing, or --help or --version alone. Anything else is
// named and followed by the usage line, on standard error. Returns the exit
// status when the run ends with it.
inline std::optional<int> commandLine(const Program& program, int argc, char** argv)
{
    if (argc < 2)
        return std::nullopt;
    if (const std::optional<std::string> fault = refusal(argc, argv)) {
        report(program, *fault);
        std::fprintf(stderr, "usage: %s < input\n", program.name);
        return 1;
    }
    if (std::string_view(argv[1]) == "--help")
        std::printf("usage: %s < input\n%s", program.name, program.help);
    else
        std::printf("%s (unique-kit) %s\n", program.name, KIT_VERSION);
    if (std::fflush(stdout) == 0)
        return 0;
    report(program, std::string("standard output: ") + std::strerror(errno));
    return 1;
}

// Buffered standard output; a failed write throws OutputError.
class Writer {
public:
    explicit Writer(size_t bytes) : io(std::make_unique<char[]>(bytes)), stop(io.get() + bytes) {}

    // s, no longer than the buffer.
    void put(std::string_view s)
    {
        if (static_cast<size_t>(stop - p) < s.size())
            flush();
        std::memcpy(p, s.data(), s.size());
        p += s.size();
    }

    // "v", in plain decimal.
    void number(int32_t v)
    {
        room(Decimal::room);
        p = Decimal::write(p, v);
    }

    // "v\n"
    void line(int32_t v)
    {
        room(Decimal::room + 1);
        p = Decimal::write(p, v);
        *p++ = '\n';
    }

    // "a b\n"
    void line(int32_t a, int32_t b)
    {
        room(Decimal::longest + Decimal::room + 2);
        p = Decimal::write(p, a);
        *p++ = ' ';
        p = Decimal::write(p, b);
        *p++ = '\n';
    }

    // Room for `bytes` bytes, no more than the buffer holds, past what is
    // owed; what is written there from the returned cursor is owed once
    // done() is given its end.
    char* room(size_t bytes)
    {
        if (static_cast<size_t>(stop - p) < bytes)
            flush();
        return p;
    }
    void done(char* end) { p = end; }

    void flush()
    {
        const auto n = static_cast<size_t>(p - io.get());
        if (std::fwrite(io.get(), 1, n, stdout) != n || std::fflush(stdout) != 0)
            throw OutputError(std::string("standard output: ") + std::strerror(errno));
        p = io.get();
    }

private:
    std::unique_ptr<char[]> io;
    char* const stop;
    char* p = io.get();
};

// Ends a run that stopped for `what`: what is owed is written first, then
// each failure is reported. Returns the exit status, 1.
inline int stopped(const Program& program, Writer& out, const std::string& what)
{
    try {
        out.flush();
    } catch (const OutputError& e) {
        report(program, e.what());
    }
    report(program, what);
    return 1;
}

// Ends a run stopped by the exception being handled: a failed write with its
// report alone, as nothing more can be written; anything else, a fault of
// the input first of all, as stopped() does. Returns the exit status, 1.
inline int stoppedByError(const Program& program, Writer& out)
{
    try {
        throw;
    } catch (const OutputError& e) {
        report(program, e.what());
        return 1;
    } catch (const std::exception& e) {
        return stopped(program, out, e.what());
    }
}

// A number's token as it is read: its sign, its digits, its value, held just
// past the signed 32-bit range once it leaves it, and its first bytes for a
// message.
class Token {
public:
    void sign(int c)
    {
        negative = c == '-';
        keep(c);
    }

    void digit(int c)
    {
        n = std::min<int64_t>(n * 10 + (c - '0'), limit);
        digits = true;
        keep(c);
    }

    // A byte of the token, kept while the message may quote it.
    void keep(int c)
    {
        if (text.size() <= quotedBytes)
            text += static_cast<char>(c);
    }

    bool full() const { return text.size() > quotedBytes; }
    bool hasDigits() const { return digits; }
    const std::string& bytes() const { return text; }

    // Its value; out of the signed 32-bit range, InputError on `line`.
    int32_t value(int64_t line) const
    {
        const int64_t v = negative ? -n : n;
        if (v < INT32_MIN || v > INT32_MAX)
            throw InputError(onLine(line, "number out of the signed 32-bit range: " + quoted(text)));
        return static_cast<int32_t>(v);
    }

private:
    static constexpr int64_t limit = int64_t{1} << 32; // past either end of the range

    std::string text;
    int64_t n = 0;
    bool negative = false;
    bool digits = false;
};

// A whitespace-separated decimal number, read a byte at a time: `c` is its
// first byte, past any white space, and next() gives each byte after it, EOF
// at the end of input. The token runs to white space or the end of input and
// must be an optional sign and digits, in the signed 32-bit range; otherwise
// it is refused with InputError on the line that line() gives. `c` is left at
// the byte that ends the number.
template <class Next, class Line> int32_t decimal(int& c, Next&& next, Line&& line)
{
    Token token;
    if (c == '+' || c == '-') {
        token.sign(c);
        c = next();
    }
    for (; c >= '0' && c <= '9'; c = next())
        token.digit(c);
    if (!token.hasDigits() || !(c == EOF || isSpace(c))) {
        for (; c != EOF && !isSpace(c) && !token.full(); c = next())
            token.keep(c);
        throw InputError(onLine(line(), "not a decimal integer: " + quoted(token.bytes())));
    }
    return token.value(line());
}

} // namespace kit
