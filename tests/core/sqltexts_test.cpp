// Every complete SQL text written in the program's sources is prepared on a
// base made by the program's own set-up, connected as the program connects
// (the fold function, the connection's own photo table, the picture database
// attached), so that a wrong table or column name fails here and not at the
// user's click. The database layer (src/platform/db) builds its texts from
// the schema and is left out.

#include "core/session.h"
#include "platform/db/database.h"
#include "support/sessionfixture.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSqlDriver>
#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <stdexcept>
#include <vector>

#include <sqlite3.h>

namespace {

// The SQL texts per file that are completed at run time and so cannot be
// prepared as written: joined with `+` or `%`, filled through `.arg()`, or
// holding a `%1` placeholder. A file that is not listed has none. When a
// count no longer matches, the failure lists the file's completed texts:
// check that each is meant to be completed at run time (a text that can be
// written out whole should be), then set the count here.
const std::map<QString, int> kCompletedAtRunTime = {
    {QStringLiteral("src/app/dbrepair.cpp"), 6},
    {QStringLiteral("src/app/login.cpp"), 1},
    {QStringLiteral("src/billing/bookingsview.cpp"), 1},
    {QStringLiteral("src/billing/bookingwriter.cpp"), 1},
    {QStringLiteral("src/billing/invoicebook.cpp"), 1},
    {QStringLiteral("src/billing/reportfee.cpp"), 1},
    {QStringLiteral("src/calcimport/transfer.cpp"), 8},
    {QStringLiteral("src/casefile/customers.cpp"), 1},
    {QStringLiteral("src/casefile/offers.cpp"), 1},
    {QStringLiteral("src/core/sqlhelpers.cpp"), 3},
    {QStringLiteral("src/core/systemstore.cpp"), 1},
    {QStringLiteral("src/documents/mergedocument.cpp"), 1},
    {QStringLiteral("src/photos/documentarchive.cpp"), 7},
    {QStringLiteral("src/photos/photoedit.cpp"), 1},
    {QStringLiteral("src/photos/photoimport.cpp"), 3},
    {QStringLiteral("src/photos/photoset.cpp"), 4},
    {QStringLiteral("src/photos/phototables.cpp"), 6},
    {QStringLiteral("src/photos/picturedb.cpp"), 1},
    {QStringLiteral("src/photos/residualphotos.cpp"), 1},
};

// The wrappers a SQL literal is written in.
const QStringList kWrappers = {QStringLiteral("QStringLiteral"), QStringLiteral("QLatin1String"),
                               QStringLiteral("QLatin1StringView"), QStringLiteral("QString"),
                               QStringLiteral("fromLatin1"), QStringLiteral("fromUtf8")};

enum class Kind { Literal, Identifier, Punct, Other };

struct Token {
    Kind kind;
    QString text;  // the literal's contents with escapes resolved; else the token as written
    int line;
};

bool isIdentStart(QChar c) { return c.isLetter() || c == u'_'; }
bool isIdentChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

// The tokens of a C++ source, as far as finding its string literals needs:
// comments dropped, character literals and numbers (with digit separators)
// passed over, raw strings taken whole, escapes resolved.
class Lexer {
public:
    explicit Lexer(const QString& source) : m_s(source) {}

    std::vector<Token> tokens()
    {
        std::vector<Token> out;
        while (m_i < m_s.size()) {
            const QChar c = m_s[m_i];
            if (c == u'\n') {
                ++m_line;
                ++m_i;
            } else if (c.isSpace()) {
                ++m_i;
            } else if (startsWith(u"//")) {
                while (m_i < m_s.size() && m_s[m_i] != u'\n')
                    ++m_i;
            } else if (startsWith(u"/*")) {
                m_i += 2;
                while (m_i < m_s.size() && !startsWith(u"*/"))
                    advance();
                m_i += 2;
            } else if (c == u'"') {
                const int line = m_line;
                out.push_back({Kind::Literal, quoted(u'"'), line});
            } else if (c == u'\'') {
                const int line = m_line;
                out.push_back({Kind::Other, quoted(u'\''), line});
            } else if (c.isDigit() || (c == u'.' && m_i + 1 < m_s.size() && m_s[m_i + 1].isDigit())) {
                number();
                out.push_back({Kind::Other, QString(), m_line});
            } else if (isIdentStart(c)) {
                const qsizetype start = m_i;
                while (m_i < m_s.size() && isIdentChar(m_s[m_i]))
                    ++m_i;
                const QString ident = m_s.mid(start, m_i - start);
                const bool quoteFollows = m_i < m_s.size() && (m_s[m_i] == u'"' || m_s[m_i] == u'\'');
                static const QStringList prefixes{QStringLiteral("u"), QStringLiteral("u8"), QStringLiteral("U"),
                                                  QStringLiteral("L")};
                static const QStringList rawPrefixes{QStringLiteral("R"), QStringLiteral("u8R"),
                                                     QStringLiteral("uR"), QStringLiteral("UR"),
                                                     QStringLiteral("LR")};
                const int line = m_line;
                if (quoteFollows && m_s[m_i] == u'"' && rawPrefixes.contains(ident))
                    out.push_back({Kind::Literal, raw(), line});
                else if (quoteFollows && prefixes.contains(ident))
                    out.push_back({m_s[m_i] == u'"' ? Kind::Literal : Kind::Other, quoted(m_s[m_i]), line});
                else
                    out.push_back({Kind::Identifier, ident, line});
            } else {
                static const QStringList pairs{QStringLiteral("::"), QStringLiteral("->"), QStringLiteral("+="),
                                               QStringLiteral("++"), QStringLiteral("%=")};
                const QString two = m_s.mid(m_i, 2);
                const QString punct = pairs.contains(two) ? two : QString(c);
                m_i += punct.size();
                out.push_back({Kind::Punct, punct, m_line});
            }
        }
        return out;
    }

private:
    bool startsWith(QStringView what) const { return QStringView(m_s).mid(m_i).startsWith(what); }

    void advance()
    {
        if (m_s[m_i] == u'\n')
            ++m_line;
        ++m_i;
    }

    // A literal from its opening quote on, and a user-defined suffix ("…"_s).
    QString quoted(QChar quote)
    {
        QString text;
        ++m_i;
        while (m_i < m_s.size() && m_s[m_i] != quote) {
            QChar c = m_s[m_i];
            if (c == u'\\' && m_i + 1 < m_s.size()) {
                ++m_i;
                const QChar e = m_s[m_i];
                if (e == u'n')
                    c = u'\n';
                else if (e == u't')
                    c = u'\t';
                else if (e == u'r')
                    c = u'\r';
                else if (e == u'0')
                    c = QChar(0);
                else if (e == u'\n') {  // a line continued
                    ++m_line;
                    ++m_i;
                    continue;
                } else
                    c = e;  // \" \\ \' \?
            }
            text += c;
            advance();
        }
        ++m_i;
        while (m_i < m_s.size() && isIdentChar(m_s[m_i]))
            ++m_i;
        return text;
    }

    // R"delim( … )delim"
    QString raw()
    {
        ++m_i;  // the quote
        const qsizetype open = m_s.indexOf(u'(', m_i);
        const QString end = u')' + m_s.mid(m_i, open - m_i) + u'"';
        const qsizetype close = m_s.indexOf(end, open);
        if (open < 0 || close < 0) {
            m_i = m_s.size();
            return QString();
        }
        const QString text = m_s.mid(open + 1, close - open - 1);
        m_line += int(text.count(u'\n'));
        m_i = close + end.size();
        return text;
    }

    // A number with its digit separators (1'500'000), suffix and exponent sign.
    void number()
    {
        while (m_i < m_s.size()) {
            const QChar c = m_s[m_i];
            if (isIdentChar(c) || c == u'.' || c == u'\'') {
                ++m_i;
            } else if ((c == u'+' || c == u'-') && QStringLiteral("eEpP").contains(m_s[m_i - 1])) {
                ++m_i;
            } else {
                break;
            }
        }
    }

    const QString& m_s;
    qsizetype m_i = 0;
    int m_line = 1;
};

// One text as the code writes it: adjacent literals joined, with whether
// the code completes it at run time.
struct Text {
    QString sql;
    int line;
    bool completed;
};

bool isPunct(const std::vector<Token>& t, size_t i, QStringView what)
{
    return i < t.size() && t[i].kind == Kind::Punct && t[i].text == what;
}

// Whether the text between `first` and `after` starts a variable
// (`sql = QStringLiteral("SELECT …");`) that its block appends to later
// (`sql += …`, `sql.append(…)`).
bool extendedLater(const std::vector<Token>& t, size_t first, size_t after)
{
    if (first < 2 || t[first - 2].kind != Kind::Identifier)
        return false;
    const bool assigned = isPunct(t, first - 1, u"=") && isPunct(t, after, u";");
    const bool constructed = (isPunct(t, first - 1, u"(") && isPunct(t, after, u")"))
                             || (isPunct(t, first - 1, u"{") && isPunct(t, after, u"}"));
    if (!assigned && !(constructed && isPunct(t, after + 1, u";")))
        return false;
    const QString& name = t[first - 2].text;
    int depth = 0;
    for (size_t i = after; i + 1 < t.size() && depth >= 0; ++i) {
        if (isPunct(t, i, u"{"))
            ++depth;
        else if (isPunct(t, i, u"}"))
            --depth;
        else if (t[i].kind == Kind::Identifier && t[i].text == name
                 && (isPunct(t, i + 1, u"+=")
                     || (isPunct(t, i + 1, u".") && i + 2 < t.size() && t[i + 2].text == u"append")))
            return true;
    }
    return false;
}

// The texts of a file: each run of adjacent literals, taken with the wrapper
// around it (QStringLiteral("a" "b")), and whether a `+`, `%`, `+=` or
// `.arg(` joins it to something else, or a placeholder %1 … %9 waits in it.
std::vector<Text> textsOf(const std::vector<Token>& t)
{
    static const QRegularExpression placeholder(QStringLiteral("%[1-9]"));
    std::vector<Text> texts;
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i].kind != Kind::Literal)
            continue;
        Text text{QString(), t[i].line, false};
        size_t first = i;
        while (i < t.size() && t[i].kind == Kind::Literal)
            text.sql += t[i++].text;
        size_t after = i;  // the token after the text
        // QStringLiteral( … ), QString::fromLatin1( … ), u"…"_s: the wrapper's parentheses.
        if (first >= 2 && isPunct(t, first - 1, u"(") && t[first - 2].kind == Kind::Identifier
            && kWrappers.contains(t[first - 2].text) && isPunct(t, after, u")")) {
            first -= 2;
            if (first >= 2 && isPunct(t, first - 1, u"::") && t[first - 2].text == u"QString")
                first -= 2;
            ++after;
        }
        const bool joinedBefore = first > 0 && (isPunct(t, first - 1, u"+") || isPunct(t, first - 1, u"%")
                                                || isPunct(t, first - 1, u"+=") || isPunct(t, first - 1, u"%="));
        const bool joinedAfter = isPunct(t, after, u"+") || isPunct(t, after, u"%") || isPunct(t, after, u"+=")
                                 || (isPunct(t, after, u".") && after + 1 < t.size() && t[after + 1].text == u"arg");
        text.completed = joinedBefore || joinedAfter || text.sql.contains(placeholder)
                         || extendedLater(t, first, after);
        texts.push_back(text);
        i = after - 1;
    }
    return texts;
}

// Whether a text is a SQL statement: its first word is a statement's
// keyword written in capitals, as the program writes its SQL. In small letters
// it counts only when followed by what that statement needs ("begin" and "end"
// are also the field marks of a Word document); a German sentence that begins
// with "Update …" or "End-Tag …" is no statement.
bool isSql(const QString& text)
{
    static const QRegularExpression keyword(QStringLiteral("^\\s*\\(?\\s*(\\w+)"));
    static const QStringList keywords{
        QStringLiteral("SELECT"),  QStringLiteral("INSERT"),    QStringLiteral("UPDATE"),  QStringLiteral("DELETE"),
        QStringLiteral("REPLACE"), QStringLiteral("WITH"),      QStringLiteral("CREATE"),  QStringLiteral("DROP"),
        QStringLiteral("ALTER"),   QStringLiteral("PRAGMA"),    QStringLiteral("ATTACH"),  QStringLiteral("DETACH"),
        QStringLiteral("BEGIN"),   QStringLiteral("COMMIT"),    QStringLiteral("END"),     QStringLiteral("ROLLBACK"),
        QStringLiteral("SAVEPOINT"), QStringLiteral("RELEASE"), QStringLiteral("VACUUM"),  QStringLiteral("ANALYZE"),
        QStringLiteral("REINDEX"), QStringLiteral("EXPLAIN"),   QStringLiteral("VALUES")};
    static const QRegularExpression statement(
        QStringLiteral("^\\s*\\(?\\s*("
                       "select\\s|"
                       "insert\\s+(or\\s+\\w+\\s+)?into\\s|replace\\s+into\\s|"
                       "update\\s+(or\\s+\\w+\\s+)?\\S+\\s+set\\s|"
                       "delete\\s+from\\s|"
                       "with\\s+(recursive\\s+)?\\w+.*\\bas\\s*\\(|"
                       "(create|drop)\\s+(temp\\s+|temporary\\s+|unique\\s+|virtual\\s+)?(table|index|view|trigger)\\s|"
                       "alter\\s+table\\s|"
                       "pragma\\s+\\w)"),
        QRegularExpression::DotMatchesEverythingOption);
    const QString word = keyword.match(text).captured(1);
    if (keywords.contains(word))
        return true;
    return keywords.contains(word.toUpper()) && word == word.toLower() && statement.match(text).hasMatch();
}

struct Found {
    QString file;  // relative to the source folder
    Text text;
};

// The SQL texts of the program's sources outside the database layer, sorted by file.
std::vector<Found> sqlTextsOfSources()
{
    const QDir root(QStringLiteral(ZAV_SOURCE_DIR));
    QStringList files;
    QDirIterator it(root.filePath(QStringLiteral("src")), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = root.relativeFilePath(it.next());
        if (!file.startsWith(u"src/platform/db/"))
            files << file;
    }
    files.sort();
    std::vector<Found> found;
    for (const QString& file : files) {
        QFile f(root.filePath(file));
        if (!f.open(QIODevice::ReadOnly))
            throw std::runtime_error("cannot read " + file.toStdString());
        const QString source = QString::fromUtf8(f.readAll());
        for (const Text& text : textsOf(Lexer(source).tokens()))
            if (isSql(text.sql))
                found.push_back({file, text});
    }
    return found;
}

QString head(const QString& sql) { return sql.simplified().left(70); }

// The SQL texts of a piece of source, with `+` marking one completed at run time.
QStringList sqlTextsOf(const QString& source)
{
    QStringList texts;
    for (const Text& text : textsOf(Lexer(source).tokens()))
        if (isSql(text.sql))
            texts << (text.completed ? u'+' + text.sql : text.sql) + u'@' + QString::number(text.line);
    return texts;
}

TEST(SqlTextsOfSourceTest, FindsWholeStatementsAndTellsTheCompletedOnesAndUiTextsApart)
{
    const struct {
        const char* source;
        QStringList texts;
    } cases[] = {
        {R"c(db.exec(QStringLiteral("SELECT a FROM t "
                                  "WHERE b = ?"), {x});)c",
         {QStringLiteral("SELECT a FROM t WHERE b = ?@1")}},
        {R"c(q.exec(QLatin1String("DELETE FROM t")); q.exec(u"UPDATE t SET a = 1"_s); f("INSERT INTO t " "(a) VALUES (1)");)c",
         {QStringLiteral("DELETE FROM t@1"), QStringLiteral("UPDATE t SET a = 1@1"),
          QStringLiteral("INSERT INTO t (a) VALUES (1)@1")}},
        {R"c(x = QString::fromLatin1("SELECT \"a\" FROM \"t\" WHERE c = '\\'");)c",
         {QStringLiteral("SELECT \"a\" FROM \"t\" WHERE c = '\\'@1")}},
        // Comments, character literals, digit separators and raw strings hide no quote.
        {"// \"SELECT wrong\"\n/* \"DELETE FROM x\" */ c = '\"'; n = 1'000; "
         "r = R\"(\"SELECT no\")\"; s = QStringLiteral(\"SELECT 1\");",
         {QStringLiteral("SELECT 1@2")}},
        {R"c(exec(QStringLiteral("DELETE FROM ") + table); exec(QStringLiteral("SELECT %1 FROM t").arg(c));
            exec(prefix + QStringLiteral("SELECT a FROM t")); exec(QStringLiteral("SELECT b FROM t").arg(c));)c",
         {QStringLiteral("+DELETE FROM @1"), QStringLiteral("+SELECT %1 FROM t@1"), QStringLiteral("+SELECT a FROM t@2"),
          QStringLiteral("+SELECT b FROM t@2")}},
        {R"c(void f() { QString sql = QStringLiteral("SELECT a FROM t"); if (x) { sql += QStringLiteral(" WHERE b = 1"); }
            const QString other = QStringLiteral("SELECT a FROM t"); }
            void g() { QString other(QStringLiteral("SELECT c FROM t")); other.append(x); })c",
         {QStringLiteral("+SELECT a FROM t@1"), QStringLiteral("SELECT a FROM t@2"),
          QStringLiteral("+SELECT c FROM t@3")}},
        // Texts for the user and Word's field marks are no statements.
        {R"c(say(QStringLiteral("Update der Datenbank")); say(QStringLiteral("End-Tag fehlt")); strcmp(t, "begin");
            strcmp(t, "end"); say(QStringLiteral("Select"));)c",
         {}},
        {R"c(db.exec(QStringLiteral("BEGIN IMMEDIATE")); q.exec(QStringLiteral("PRAGMA integrity_check"));
            db.exec(QStringLiteral("select a from t"));)c",
         {QStringLiteral("BEGIN IMMEDIATE@1"), QStringLiteral("PRAGMA integrity_check@1"),
          QStringLiteral("select a from t@2")}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sqlTextsOf(QString::fromUtf8(c.source)), c.texts) << c.source;
}

class SqlTextsTest : public zav::test::SessionFixture {};

TEST_F(SqlTextsTest, EveryCompleteSqlTextOfTheProgramPreparesOnASetUpBase)
{
    session.ConnectDatabase();
    zav::db::Database& db = session.database();
    sqlite3* handle = *static_cast<sqlite3**>(db.sql().driver()->handle().data());
    ASSERT_NE(handle, nullptr);

    const std::vector<Found> texts = sqlTextsOfSources();
    std::map<QString, std::vector<const Found*>> completedByFile;
    int checked = 0;
    for (const Found& found : texts) {
        if (found.text.completed) {
            completedByFile[found.file].push_back(&found);
            continue;
        }
        ++checked;
        // The sibling databases a text names are attached on first use, as the program does.
        for (const QString& sibling : zav::db::Database::siblingNamesIn(found.text.sql))
            db.attach(sibling);
        const QByteArray utf8 = found.text.sql.toUtf8();
        sqlite3_stmt* statement = nullptr;
        const char* tail = nullptr;
        const int rc = sqlite3_prepare_v2(handle, utf8.constData(), int(utf8.size()), &statement, &tail);
        const QString error = QString::fromUtf8(sqlite3_errmsg(handle));
        sqlite3_finalize(statement);
        if (rc != SQLITE_OK)
            ADD_FAILURE() << qPrintable(found.file) << ':' << found.text.line << ": " << qPrintable(error) << "\n  "
                          << qPrintable(found.text.sql.simplified());
        else if (!QString::fromUtf8(tail).trimmed().remove(u';').isEmpty())
            ADD_FAILURE() << qPrintable(found.file) << ':' << found.text.line
                          << ": more than one statement in one text\n  " << qPrintable(found.text.sql.simplified());
    }

    int skipped = 0;
    std::map<QString, int> counts;
    for (const auto& [file, list] : completedByFile)
        counts[file] = int(list.size());
    for (const auto& [file, listed] : kCompletedAtRunTime)
        counts.try_emplace(file, 0);
    for (const auto& [file, count] : counts) {
        skipped += count;
        const auto listed = kCompletedAtRunTime.find(file);
        const int expected = listed == kCompletedAtRunTime.end() ? 0 : listed->second;
        if (count == expected)
            continue;
        QString which;
        for (const Found* found : completedByFile[file])
            which += QStringLiteral("\n  %1: %2").arg(found->text.line).arg(head(found->text.sql));
        ADD_FAILURE() << qPrintable(file) << " has " << count << " SQL texts completed at run time, "
                      << "kCompletedAtRunTime lists " << expected
                      << ". Write a text out whole where it can be; then set the file's count in "
                         "kCompletedAtRunTime to what remains."
                      << qPrintable(which);
    }
    std::cout << "SQL texts checked: " << checked << ", skipped as completed at run time: " << skipped << " (in "
              << completedByFile.size() << " files)" << std::endl;
    EXPECT_GT(checked, 100);
}

}  // namespace
