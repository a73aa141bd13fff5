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
//
// A program whose threads parse the bytes at hand up to some cut may read
// ahead meanwhile: the bytes from the cut on go to a second buffer, with
// what is there read after them, and the bytes before the cut stay where
// they are until the program resumes at a byte before the cut.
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
#include <new>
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

// The line ends in from..to-1, summed in byte-wide counters, up to 255 times
// 32 bytes at a time, which the compiler keeps in vector lanes: std::count
// widens each to 64 bits, and took several times as long.
inline int64_t lineEnds(const char* from, const char* to)
{
    int64_t ends = 0;
    while (to - from >= 32) {
        const ptrdiff_t rounds = std::min<ptrdiff_t>((to - from) / 32, 255);
        std::array<uint8_t, 32> sums{};
        for (ptrdiff_t k = 0; k < rounds; ++k, from += 32)
            for (size_t i = 0; i < 32; ++i)
                sums[i] = static_cast<uint8_t>(sums[i] + (from[i] == '\n'));
        ends += std::accumulate(sums.begin(), sums.end(), int64_t{0});
    }
    return ends + std::count(from, to, '\n');
}

class Input {
public:
    // Holds up to `bytes` bytes at hand, followed by `padding` bytes, zeros,
    // that may be read and are no input; before a read waits, `owed` is
    // written out.
    // A program that must read no byte past the token it needs takes a
    // buffer of one byte.
    Input(size_t bytes, size_t padding, Writer& owed)
        : size(bytes), padded(bytes + padding), io(std::make_unique<char[]>(padded)), p(io.get()), stop(io.get()),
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
        if (pendingFrom != pendingTo) {
            const size_t n = std::min(size - kept, static_cast<size_t>(pendingTo - pendingFrom));
            std::memcpy(io.get() + kept, pendingFrom, n);
            pendingFrom += n;
            stop += n;
            return;
        }
        if (ended || kept == size)
            return;
        if (const bool there = inputThere(); there || (mayWait && kept == 0)) {
            if (!there)
                out.flush();
            readIntoRoom();
        }
    }

    // The line that holds the byte at q, at or past where the count stopped.
    int64_t lineAt(const char* q)
    {
        lines += lineEnds(counted, q);
        counted = q;
        return lines + 1;
    }

    // The line of the byte at hand.
    int64_t line() { return lineAt(p); }

    // The line ends from `from`, at or past where the count stopped, up to
    // q are `ends`, as counted elsewhere.
    void countedTo(const char* from, const char* q, int64_t ends)
    {
        lineAt(from);
        lines += ends;
        counted = q;
    }

    // Reading ahead of `cut`, a byte at hand past at least `headroom` of
    // them: the bytes from cut on copied into the second buffer, taken the
    // first time, after `headroom` bytes left free; whether it reads ahead,
    // not where the system refuses that buffer, or bytes of a read ahead
    // before are still to come.
    bool aheadFrom(const char* cut)
    {
        if (pendingFrom != pendingTo || static_cast<size_t>(stop - cut) > size - headroom)
            return false;
        if (!spare) {
            try {
                spare = std::make_unique<char[]>(padded);
            } catch (const std::bad_alloc&) {
                return false;
            }
        }
        aheadCut = cut;
        aheadEnd = spare.get() + headroom + (stop - cut);
        std::memcpy(spare.get() + headroom, cut, static_cast<size_t>(stop - cut));
        return true;
    }

    // While reading ahead: what is there read after the bytes in the second
    // buffer, never waiting.
    void readAhead()
    {
        if (aheadCut == nullptr || ended)
            return;
        const auto room = static_cast<size_t>(spare.get() + size - aheadEnd);
        if (room > 0 && inputThere()) {
            const size_t n = readInput(aheadEnd, room);
            ended = n == 0;
            aheadEnd += n;
            if (n > 0)
                endsLine = aheadEnd[-1] == '\n';
        }
    }

    // Gives back the second buffer, where no bytes read ahead are still to
    // come; it is taken again as reading ahead starts again.
    void dropAhead()
    {
        if (pendingFrom == pendingTo)
            spare.reset();
    }

    // Ends reading ahead: the bytes at hand start at q, at or before the cut,
    // with those read ahead after the cut's. Those before q are used, their
    // lines counted (countedTo). From q to the cut they are copied into the
    // room before the bytes read ahead, where they fit; otherwise they stay,
    // and the bytes read ahead come after them at the next refill.
    void resumeAt(const char* q)
    {
        if (aheadCut == nullptr) {
            p = q;
            return;
        }
        const auto back = static_cast<size_t>(aheadCut - q);
        if (back <= headroom) {
            char* const start = spare.get() + headroom - back;
            std::memcpy(start, q, back);
            std::swap(io, spare);
            p = start;
            stop = aheadEnd;
        } else {
            pendingFrom = spare.get() + headroom + (stop - aheadCut);
            pendingTo = aheadEnd;
            p = q;
        }
        counted = p;
        aheadCut = nullptr;
    }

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
        if (const auto unread = static_cast<off_t>((stop - p) + (pendingTo - pendingFrom)); unread > 0)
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

    // Bytes before those copied when reading ahead: enough for a token that a
    // parse of the bytes before the cut hands back.
    static constexpr size_t headroom = 4096;

    size_t size;
    size_t padded;
    std::unique_ptr<char[]> io;
    std::unique_ptr<char[]> spare; // the second buffer, for reading ahead
    const char* aheadCut = nullptr; // while reading ahead: the cut
    char* aheadEnd = nullptr;       // and the end of the bytes in the second buffer
    const char* pendingFrom = nullptr; // bytes read ahead that come at the next refill
    const char* pendingTo = nullptr;
    const char* p;       // the first byte at hand
    const char* stop;    // past the last
    const char* counted; // lines are counted up to here
    Writer& out;
    int64_t lines = 0; // line ends before `counted`; 2^30 values and queries pass 2^31
    bool ended = false;
    bool endsLine = false; // the last byte read so far is a line end
};

} // namespace kit
