// The white space that separates the kit's numbers and tokens.
#pragma once

namespace kit {

// Space, tab, line end, vertical tab, form feed and carriage return.
inline bool isSpace(int c)
{
    return c == ' ' || static_cast<unsigned>(c - '\t') <= '\r' - '\t';
}

} // namespace kit
