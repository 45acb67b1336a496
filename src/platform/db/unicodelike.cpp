/*
 * Gives an SQLite connection a LIKE that folds case beyond ASCII, plus the fold and number
 * functions the schema's indexes and triggers call, and offers the same folding to Qt code.
 * likeFunction folds both pattern and value with foldUtf8 and hands them to likeMatch. foldCase,
 * NumbersIn and LeadingNumber run that same foldUtf8 over a QString, so a search built in C++
 * agrees with what SQL compares.
 */
#include "unicodelike.h"

#include <algorithm>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "platform/db/foldfunction.h"

namespace zav::db {

namespace {

// `%` any run, `_` one character, `escape` makes the next pattern character literal.
bool likeMatch(const std::u32string& p, const std::u32string& s, char32_t escape)
{
    // starP holds the pattern position after the last `%`, and starS the string position that `%`
    // began at, so a mismatch retries with the `%` taking one more character. For "a%c" on "abc":
    // 'a' matches, '%' sets starP=2 and starS=1, 'c' fails on 'b', the retry at si=2 then matches
    // 'c'.
    size_t pi = 0, si = 0;
    size_t starP = std::u32string::npos, starS = 0;
    while (si < s.size()) {
        if (pi < p.size()) {
            const char32_t pc = p[pi];
            if (pc == U'%' && pc != escape) {
                starP = ++pi;
                starS = si;
                continue;
            }
            // An escape as the last pattern character has nothing to quote, so it falls to the
            // next branch and is compared as a literal.
            if (pc == escape && pi + 1 < p.size()) {
                if (p[pi + 1] == s[si]) {
                    pi += 2;
                    ++si;
                    continue;
                }
            } else if ((pc == U'_' && pc != escape) || pc == s[si]) {
                ++pi;
                ++si;
                continue;
            }
        }
        if (starP == std::u32string::npos)
            return false;
        pi = starP;
        si = ++starS;
    }
    // Once the string is used up, only trailing unescaped `%` may remain in the pattern.
    while (pi < p.size() && p[pi] == U'%' && p[pi] != escape)
        ++pi;
    return pi == p.size();
}

void likeFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    // Returning without setting a result gives SQL NULL, as LIKE does for a NULL operand.
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL)
        return;  // NULL
    char32_t escape = 0;
    if (argc == 3) {
        std::u32string e;
        // The escape is folded too, so it compares against the folded pattern; anything but one
        // code point after folding is an error.
        foldUtf8(sqlite3_value_text(argv[2]), sqlite3_value_bytes(argv[2]), e);
        if (e.size() != 1) {
            sqlite3_result_error(ctx, "ESCAPE expression must be a single character", -1);
            return;
        }
        escape = e[0];
    }
    // argv[0] is the pattern; its folded form is kept as aux data, so a constant pattern is folded
    // once per statement instead of once per row.
    auto* pattern = static_cast<std::u32string*>(sqlite3_get_auxdata(ctx, 0));
    if (!pattern) {
        auto* folded = new std::u32string;
        foldUtf8(sqlite3_value_text(argv[0]), sqlite3_value_bytes(argv[0]), *folded);
        sqlite3_set_auxdata(ctx, 0, folded, [](void* p) { delete static_cast<std::u32string*>(p); });
        pattern = static_cast<std::u32string*>(sqlite3_get_auxdata(ctx, 0));
        if (!pattern) {  // SQLite dropped it at once (pattern not constant): fold per call
            thread_local std::u32string once;
            foldUtf8(sqlite3_value_text(argv[0]), sqlite3_value_bytes(argv[0]), once);
            pattern = &once;
        }
    }
    // thread_local keeps the buffer's capacity from row to row, saving an allocation on each call.
    thread_local std::u32string value;
    foldUtf8(sqlite3_value_text(argv[1]), sqlite3_value_bytes(argv[1]), value);
    sqlite3_result_int(ctx, likeMatch(*pattern, value, escape) ? 1 : 0);
}

}  // namespace

bool installUnicodeLike(sqlite3* h)
{
    // Every function is deterministic, and the fold and number functions are marked innocuous too,
    // so that schema code may call them; registration stops at the first refusal.
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    if (sqlite3_create_function_v2(h, "like", 2, flags, nullptr, likeFunction, nullptr, nullptr, nullptr) != SQLITE_OK
        || sqlite3_create_function_v2(h, "like", 3, flags, nullptr, likeFunction, nullptr, nullptr, nullptr)
               != SQLITE_OK
        || sqlite3_create_function_v2(h, kFoldFunction, 1, flags | SQLITE_INNOCUOUS, nullptr, foldFunction, nullptr,
                                      nullptr, nullptr)
               != SQLITE_OK
        || sqlite3_create_function_v2(h, "zav_numbers", 1, flags | SQLITE_INNOCUOUS, nullptr, numbersFunction, nullptr,
                                      nullptr, nullptr)
               != SQLITE_OK)
        return false;
    return true;
}

namespace {

std::u32string folded(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    std::u32string out;
    foldUtf8(reinterpret_cast<const unsigned char*>(utf8.constData()), int(utf8.size()), out);
    return out;
}

}  // namespace

QString foldCase(const QString& text)
{
    const std::u32string f = folded(text);
    return QString::fromUcs4(f.data(), qsizetype(f.size()));
}

QStringList NumbersIn(const QString& text)
{
    std::vector<std::string> numbers;
    numbersOfFolded(folded(text), numbers);
    QStringList list;
    for (const std::string& n : numbers)
        list << QString::fromLatin1(n.data(), qsizetype(n.size()));
    return list;
}

QString LeadingNumber(const QString& text)
{
    std::u32string f = folded(text);
    // The search need look no further than a number starting at the front can reach.
    f.resize(std::min<size_t>(f.size(), size_t(kNumberRunMax)));
    std::vector<std::string> numbers;
    numbersOfFolded(f, numbers);
    // A number at the beginning is the first one found.
    const auto letter = [](char32_t c) { return c >= U'a' && c <= U'z'; };
    // Only a folded text that opens with two letters a-z and then a digit starts with a number, so
    // only then is the first number found returned.
    if (numbers.empty() || !letter(f[0]) || !letter(f[1]) || f[2] < U'0' || f[2] > U'9')
        return QString();
    return QString::fromLatin1(numbers.front().data(), qsizetype(numbers.front().size()));
}

}  // namespace zav::db
