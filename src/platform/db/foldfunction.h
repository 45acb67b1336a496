#pragma once

// The fold of the SQL function `zav_fold`, and the numbers of `zav_numbers`
// that the number index keeps, one source for the program's connections
// (unicodelike.cpp) and for the loadable extension that other SQLite clients
// use (foldextension.cpp), so both fold alike and the search indexes built on
// the functions stay valid whoever writes. Include it after
// <sqlite3.h>, or in the extension after <sqlite3ext.h> and
// SQLITE_EXTENSION_INIT1, which route the calls through the loader's table.

#include <QChar>

#include <string>
#include <vector>

namespace zav::db {
namespace {

// Simple case folding, code point by code point; a broken sequence becomes U+FFFD.
void foldUtf8(const unsigned char* s, int n, std::u32string& out)
{
    out.clear();
    for (int i = 0; i < n;) {
        const unsigned char c = s[i];
        char32_t cp;
        int len;
        if (c < 0x80) {
            out.push_back(c >= 'A' && c <= 'Z' ? char32_t(c + 32) : char32_t(c));
            ++i;
            continue;
        }
        if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F;
            len = 2;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F;
            len = 3;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07;
            len = 4;
        } else {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        if (i + len > n) {
            out.push_back(0xFFFD);
            break;
        }
        for (int k = 1; k < len; ++k)
            cp = (cp << 6) | (s[i + k] & 0x3F);
        out.push_back(QChar::toCaseFolded(cp));
        i += len;
    }
}

void appendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out.push_back(char(cp));
    } else if (cp < 0x800) {
        out.push_back(char(0xC0 | (cp >> 6)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(char(0xE0 | (cp >> 12)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (cp >> 18)));
        out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    }
}

// The longest part of one number that the number index keeps, in code
// points: a longer number is found by its first kNumberRunMax code points and
// then checked against the text.
constexpr int kNumberRunMax = 32;

// The numbers in a folded text, as the number index keeps them: every place
// where two letters a-z stand before a digit 0-9 starts one, which takes in
// the digits that follow (at most kNumberRunMax code points in all). "GA"
// and six digits, a report number, is one; so is every other such run, so
// that the index does not depend on which reports exist. Whatever text holds
// a number of that form holds it at one of these places.
void numbersOfFolded(const std::u32string& folded, std::vector<std::string>& out)
{
    out.clear();
    const auto letter = [](char32_t c) { return c >= U'a' && c <= U'z'; };
    const auto digit = [](char32_t c) { return c >= U'0' && c <= U'9'; };
    const size_t n = folded.size();
    for (size_t i = 0; i + 2 < n; ++i) {
        if (!letter(folded[i]) || !letter(folded[i + 1]) || !digit(folded[i + 2]))
            continue;
        size_t end = i + 3;
        while (end < n && end - i < size_t(kNumberRunMax) && digit(folded[end]))
            ++end;
        std::string& number = out.emplace_back();
        for (size_t k = i; k < end; ++k)
            number.push_back(char(folded[k]));
        // Up to `end` every place holds a digit two further on: none starts a number.
        i = end - 1;
    }
}

// `zav_numbers(text)`: the numbers of the folded text as a JSON array of
// texts, for json_each() in the triggers that keep the number index; NULL
// for a text without any (and for NULL).
void numbersFunction(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return;  // NULL
    thread_local std::u32string folded;
    thread_local std::vector<std::string> numbers;
    thread_local std::string json;
    foldUtf8(sqlite3_value_text(argv[0]), sqlite3_value_bytes(argv[0]), folded);
    numbersOfFolded(folded, numbers);
    if (numbers.empty())
        return;  // NULL
    // Letters and digits only: nothing to escape.
    json.assign(1, '[');
    for (size_t i = 0; i < numbers.size(); ++i) {
        if (i > 0)
            json.push_back(',');
        json.push_back('"');
        json.append(numbers[i]);
        json.push_back('"');
    }
    json.push_back(']');
    sqlite3_result_text(ctx, json.data(), int(json.size()), SQLITE_TRANSIENT);
}

void foldFunction(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return;  // NULL
    thread_local std::u32string folded;
    thread_local std::string utf8;
    foldUtf8(sqlite3_value_text(argv[0]), sqlite3_value_bytes(argv[0]), folded);
    utf8.clear();
    for (const char32_t cp : folded)
        appendUtf8(utf8, cp);
    sqlite3_result_text(ctx, utf8.data(), int(utf8.size()), SQLITE_TRANSIENT);
}

}  // namespace
}  // namespace zav::db
