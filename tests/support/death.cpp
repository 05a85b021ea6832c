// Literal-to-pattern escaping for death tests (gtest uses POSIX extended
// regular expressions here; a line feed stands for itself).
#include "support/death.h"

std::string death_pattern(const std::string& literal) {
    std::string out;
    for (char c : literal) {
        switch (c) {
            case '.': case '*': case '+': case '?': case '^': case '$': case '(':
            case ')': case '[': case ']': case '{': case '}': case '|': case '\\':
                out += '\\';
                out += c;
                break;
            default:
                out += c;
        }
    }
    return out;
}
