// A workstation clicking reports, for the test that a report click on one
// workstation leaves the photo tab of another whole:
//   photos_photoclick <ga.mdb> show <report>
//     shows the report's accident photos, then looks at them every 20 ms for
//     two seconds and prints "rows <fewest seen> reloaded <0|1>": reloaded when
//     showing them again had to fetch them from the picture databases anew;
//   photos_photoclick <ga.mdb> click <report> <report>
//     clicks the two reports in turn for two and a half seconds, each click
//     showing that report's photos, and prints "clicks <n>".
#include "core/session.h"
#include "photos/photoset.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "support/helperprogram.h"

#include <QElapsedTimer>
#include <QSqlQuery>
#include <QThread>

#include <algorithm>

namespace {

using zav::core::Session;

void selectReport(Session& session, const QString& number)
{
    if (!session.table(zav::db::kReports).locate(QStringLiteral("GutachtenNr"), number))
        throw std::runtime_error("no report " + number.toStdString());
}

int shownRows(Session& session, const QString& key)
{
    QSqlQuery q = session.database().exec(
        QStringLiteral("SELECT count(*) FROM temp.tblBilderBLOB2ktmp WHERE Ganummer = ?"), {key});
    return q.next() ? q.value(0).toInt() : -1;
}

void show(Session& session, const QString& report)
{
    selectReport(session, report);
    const int shown = int(zav::photos::LoadPhotoSet(session, zav::photos::PhotoKind::Accident, false).rows.size());
    int fewest = shown;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 2000) {
        fewest = std::min(fewest, shownRows(session, report));
        QThread::msleep(20);
    }
    const bool reloaded = zav::photos::LoadPhotoSet(session, zav::photos::PhotoKind::Accident, false).reloaded;
    std::cout << "rows " << fewest << " reloaded " << (reloaded ? 1 : 0) << std::endl;
}

void click(Session& session, const QStringList& reports)
{
    int clicks = 0;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 2500) {
        selectReport(session, reports[clicks % 2]);
        zav::photos::LoadPhotoSet(session, zav::photos::PhotoKind::Accident, false);
        ++clicks;
        QThread::msleep(10);
    }
    std::cout << "clicks " << clicks << std::endl;
}

}  // namespace

int main(int argc, char** argv)
{
    const int arguments = argc - 1 == 4 ? 4 : 3;
    return zav::test::RunHelperProgram(
        argc, argv, arguments, "photos_photoclick <ga.mdb> show <report> | click <report> <report>",
        [](Session& session, zav::test::HelperDialogs&, const QStringList& args) {
            if (args[2] == u"show")
                show(session, args[3]);
            else if (args[2] == u"click")
                click(session, args.mid(3));
            else
                throw std::runtime_error("unknown work " + args[2].toStdString());
        });
}
