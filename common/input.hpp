// Standard input as the kit's programs read it: the bytes at hand, read in
// blocks of what is there; the line of any byte; the line end after a token;
// the end of input and its last line; and what is left unread given back.
//
// A block is read without waiting whenever bytes are there. Only when no byte
// is at hand and none is there does a read wait, and the output owed is
// written first, so that another program can drive a program through pipes.
// A program that owes more than its buffered output (answers not yet
// written out) reads on with refill(false), which never waits, and writes
// them before any read that may.
#pragma once

#include "filter.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <numeric>
#include <string>

namespace kit {

// Whether a read of standard input would return at once: bytes are there,
// or its end, or an error, which the read reports.
inline bool inputThere()
{
    pollfd f{0, POLLIN, 0};
    return poll(&f, 1, 0) != 0;
}

// Where standard input is a pipe, asks that it hold up to `bytes`, as far as
// the system lets a process ask, so that a reader that takes large blocks
// finds them there whenever the writer is ahead; elsewhere nothing.
inline void widenInputPipe(size_t bytes)
{
#if defined(F_SETPIPE_SZ)
    if (const int now = fcntl(0, F_GETPIPE_SZ); now > 0 && static_cast<size_t>(now) < bytes)
        for (size_t b = bytes; b > static_cast<size_t>(now) && fcntl(0, F_SETPIPE_SZ, static_cast<int>(b)) < 0; b /= 2) {
        }
#else
    (void)bytes;
#endif
}

// Up to `room` bytes of standard input into `to`, waiting for them when none
// are there; how many, 0 at its end. A failed read throws InputError.
inline size_t readInput(char* to, size_t room)
{
    ssize_t n = 0;
    while ((n = read(0, to, room)) < 0 && errno == EINTR) {
    }
    if (n < 0)
        throw InputError(std::string("standard input: ") + std::strerror(errno));
    return static_cast<size_t>(n);
}

class Input {
public:
    // Holds up to `bytes` bytes at hand, followed by `padding` bytes, zeros,
    // that may be read and are no input; before a read waits, `owed` is
    // written out.
    // A program that must read no byte past the token it needs takes a
    // buffer of one byte.
    Input(size_t bytes, size_t padding, Writer& owed)
        : size(bytes), io(std::make_unique<char[]>(bytes + padding)), p(io.get()), stop(io.get()),
          counted(io.get()), out(owed)
    {
    }

    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;

    // The bytes at hand run from at() to end(); skipTo() uses those before q.
    const char* at() const { return p; }
    const char* end() const { return stop; }
    void skipTo(const char* q) { p = q; }

    // The byte at hand, or EOF at the end of input; with none at hand, what
    // comes next is read first.
    int peek()
    {
        if (p == stop)
            refill();
        return p == stop ? EOF : static_cast<unsigned char>(*p);
    }

    // Uses the byte at hand and returns the next, as peek() does.
    int advance()
    {
        ++p;
        return peek();
    }

    // Keeps the bytes at hand and reads more after them: what is there, or,
    // when no byte is at hand and `mayWait`, whatever comes next, the output
    // owed written before the wait.
    void refill(bool mayWait = true)
    {
        lineAt(p); // the bytes before p are about to go
        const auto kept = static_cast<size_t>(stop - p);
        std::memmove(io.get(), p, kept);
        p = io.get();
        stop = p + kept;
        counted = p;
        if (ended || kept == size)
            return;
        if (const bool there = inputThere(); there || (mayWait && kept == 0)) {
            if (!there)
                out.flush();
            readIntoRoom();
        }
    }

    // The line that holds the byte at q, at or past where the count stopped.
    // Line ends are summed in byte-wide counters, up to 255 times 32 bytes at
    // a time, which the compiler keeps in vector lanes.
    int64_t lineAt(const char* q)
    {
        while (q - counted >= 32) {
            const ptrdiff_t rounds = std::min<ptrdiff_t>((q - counted) / 32, 255);
            std::array<uint8_t, 32> sums{};
            for (ptrdiff_t k = 0; k < rounds; ++k, counted += 32)
                for (size_t i = 0; i < 32; ++i)
                    sums[i] = static_cast<uint8_t>(sums[i] + (counted[i] == '\n'));
            lines += std::accumulate(sums.begin(), sums.end(), int64_t{0});
        }
        lines += std::count(counted, q, '\n');
        counted = q;
        return lines + 1;
    }

    // The line of the byte at hand.
    int64_t line() { return lineAt(p); }

    // At the end of input, the line that holds its last byte.
    int64_t lastLine() { return kit::lastLine(lineAt(stop), endsLine); }

    // Uses the line end after a token: the one byte after it, and the LF
    // after it when it is a CR.
    void dropLineEnd()
    {
        if (const int c = peek(); c != EOF) {
            ++p;
            if (c == '\r' && peek() == '\n')
                ++p;
        }
    }

    // Gives back the bytes at hand, so that a seekable input is left just
    // past the last byte used for whoever reads it next; on a pipe or a
    // terminal the lseek fails harmlessly.
    void leave() const
    {
        if (const auto unread = static_cast<off_t>(stop - p); unread > 0)
            lseek(0, -unread, SEEK_CUR);
    }

private:
    // One read into the room after the bytes at hand, which may wait.
    void readIntoRoom()
    {
        const auto used = static_cast<size_t>(stop - io.get());
        const size_t n = readInput(io.get() + used, size - used);
        ended = n == 0;
        stop += n;
        if (n > 0)
            endsLine = stop[-1] == '\n';
    }

    size_t size;
    std::unique_ptr<char[]> io;
    const char* p;       // the first byte at hand
    const char* stop;    // past the last
    const char* counted; // lines are counted up to here
    Writer& out;
    int64_t lines = 0; // line ends before `counted`; 2^30 values and queries pass 2^31
    bool ended = false;
    bool endsLine = false; // the last byte read so far is a line end
};

} // namespace kit
