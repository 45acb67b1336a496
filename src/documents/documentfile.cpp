/*
 * Finds or makes the Word file of the current report and of its side documents: auto-template
 * documents, fixed-template documents and the test document. A public operation checks that a
 * report is selected. When it needs a new file, it resolves a template from a `System` setting
 * through templateFileOf, checks with templateUsable that the template opens, and asks for a
 * target in a save dialog. copyTemplate then either copies the template or, given a
 * PendingDocument, only notes the template's path. ChooseReportTemplate and CallMsWord share
 * existingReportDocument and makeReportDocument; of the operations here, only those two record a
 * new path in `WordDatei`.
 */
#include "documentfile.h"

#include "core/filehelpers.h"
#include "core/currentreport.h"
#include "core/mergetable.h"
#include "core/session.h"
#include "core/systemstore.h"
#include "platform/base/plainname.h"
#include "platform/db/table.h"
#include "platform/docx/document.h"
#include "platform/shell/shell.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>

namespace zav::documents {

using core::Session;
using db::Filter;
using db::Table;

namespace {

// The title of the save dialogs of ChooseReportTemplate and ChooseAutoTemplate.
const QString kReportTitle =
    QStringLiteral("Bitte wählen Sie das Verzeichnis zum speichern des Gutachtens als Word-Datei");
const QString kSourceCaption = QStringLiteral("Dateipfad quelle :");
const QString kExistsCaption = QStringLiteral("Die Datei existiert bereits");

// Every value(), edit(), setValue() and post() below acts on this table's current row.
Table& reports(Session& session) { return session.table(db::kReports); }

// The report number with separators made harmless: it becomes a file name.
QString numberForFileName(const QString& text)
{
    QString name = text;
    // Both separator kinds are replaced, so the number cannot add folder levels to a proposed
    // path: "A/7" becomes "A-7".
    name.replace(u'/', u'-').replace(u'\\', u'-');
    return name;
}

bool haveReport(Session& session)
{
    // Only the negative case is told to the user; each caller then returns an empty path.
    if (core::HaveCurrentReport(session))
        return true;
    session.dialogs().message(QStringLiteral("Es ist kein Gutachten ausgewählt."), QStringLiteral("Word-Dokument"));
    return false;
}

// The template file that a setting's value names: its last part (stored
// paths may carry a Windows or Linux folder) in the template folder. nullopt
// after a message when the value would leave the folder ("..") or names none.
std::optional<QString> templateFileOf(Session& session, const QString& value)
{
    // Backslashes become slashes before splitting, so a Windows path and a Linux path both yield
    // their last part as the name: "vorlagen\\A.docx" gives parts {"vorlagen", "A.docx"} and the
    // name "A.docx". ".." is refused in any part, even though only the last part is used.
    const QStringList parts = QString(value).replace(u'\\', u'/').split(u'/');
    const QString name = parts.last();
    if (parts.contains(QStringLiteral("..")) || !IsPlainFolderName(name)) {
        session.dialogs().message(QStringLiteral("Die Word-Vorlage \"") + value
                                      + QStringLiteral("\" liegt nicht im Ordner template und wird nicht verwendet."),
                                  QStringLiteral("Word-Vorlage"));
        return std::nullopt;
    }
    // Only the last part is joined to the template folder; the stored folder plays no role.
    return QDir(session.layout().templateFolder()).filePath(name);
}

QString settingValue(Session& session, const QString& feld, const QString& label)
{
    // Reads `WertText` of the `System` row that matches both `Feld` and `Label`; the callers treat
    // an empty result as "no setting".
    return core::GetSystemText(session.system(),
                               Filter::eq(QStringLiteral("Feld"), feld) && Filter::eq(QStringLiteral("Label"), label),
                               QStringLiteral("WertText"));
}

// Why a Word file cannot be opened; empty when it opens.
QString openFailure(const QString& path)
{
    // The open is only a probe and the opened document is not kept. Only DocxError is caught, so
    // any other exception reaches the caller.
    try {
        docx::Document::open(path);
        return {};
    } catch (const docx::DocxError& error) {
        return error.message();
    }
}

// False, after a message naming the template, when an existing template file
// cannot be opened: nothing is copied from it. A missing file is left to the
// caller's own message.
bool templateUsable(Session& session, const QString& templatePath)
{
    // When the template is missing, ChooseReportTemplate goes on to copyTemplate, which reports
    // "Die Vorlage existiert nicht.".
    if (!QFileInfo(templatePath).isFile())
        return true;
    const QString failure = openFailure(templatePath);
    if (failure.isEmpty())
        return true;
    session.dialogs().message(QStringLiteral("Die Word-Vorlage kann nicht verwendet werden: ") + failure,
                              QStringLiteral("Word-Vorlage"));
    return false;
}

// Moves a document that cannot be opened aside ("<name>.defekt", numbered when
// that exists), so that a new one can take its name. False when it cannot.
bool moveAside(const QString& path)
{
    // For "a.docx" the targets tried are "a.docx.defekt", then "a.docx.defekt2", "a.docx.defekt3"
    // and so on; numbering starts at 2.
    QString target = path + QStringLiteral(".defekt");
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = path + QStringLiteral(".defekt") + QString::number(n);
    return QFile::rename(path, target);
}

// Made also covers "template noted in pending"; Failed always comes after a message has been
// shown.
enum class Copied { Made, Existed, Failed };

// Copies the template without ever replacing a file; with `pending` nothing
// is copied: the caller makes the document from the template named there. A
// failure other than an existing target is shown here.
Copied copyTemplate(Session& session, const QString& templatePath, const QString& target, PendingDocument* pending)
{
    // The existing target is checked before the template and before `pending`. A chosen file that
    // exists therefore becomes the document even with `pending`, whose templatePath stays empty
    // (the callers reset it), so the caller fills that file in place.
    if (QFileInfo::exists(target))
        return Copied::Existed;
    QString reason;
    // The checks run in this order: template, then target folder, then `pending`. A pending
    // document is noted only when both the template and the target folder exist.
    if (!QFileInfo(templatePath).isFile()) {
        reason = QStringLiteral("Die Vorlage existiert nicht.");
    } else if (!QFileInfo(QFileInfo(target).absolutePath()).isDir()) {
        reason = QStringLiteral("Der Zielordner existiert nicht.");
    } else if (pending) {
        pending->templatePath = templatePath;
        return Copied::Made;
    } else {
        // Under a temporary name until complete: a kill leaves no half copy under the document's name.
        const shell::NewFileResult copy = shell::copyToNewFile(templatePath, target);
        // AlreadyThere gets the same outcome as the earlier exists check.
        if (copy.outcome == shell::NewFile::Made) {
            // The copy is the user's document, also when the template is write-protected.
            QFile::setPermissions(target, QFile::permissions(target) | QFile::ReadOwner | QFile::WriteOwner);
            return Copied::Made;
        }
        if (copy.outcome == shell::NewFile::AlreadyThere)
            return Copied::Existed;
        session.dialogs().message(copy.error, QStringLiteral("Fehler"));
        return Copied::Failed;
    }
    // Reached only from the two branches that set `reason`.
    session.dialogs().message(QStringLiteral("Die Vorlage ") + templatePath + QStringLiteral(" konnte nicht nach ")
                                  + target + QStringLiteral(" kopiert werden: ") + reason,
                              QStringLiteral("Fehler"));
    return Copied::Failed;
}

// The copy as the report document makes it: "angelegt" or "existiert bereits",
// then where it came from. False when the copy failed (already told).
bool copyTemplateAndTell(Session& session, const QString& templatePath, const QString& chosen,
                         PendingDocument* pending)
{
    ui::Dialogs& dialogs = session.dialogs();
    // Failed returns at once, because copyTemplate has already shown its message.
    switch (copyTemplate(session, templatePath, chosen, pending)) {
    case Copied::Made:
        dialogs.message(QStringLiteral("Die Datei wurde angelegt..."), QStringLiteral("OK"));
        break;
    case Copied::Existed:
        dialogs.message(chosen, kExistsCaption);
        break;
    case Copied::Failed:
        return false;
    }
    // The source is named after both Made and Existed, even when the existing file was not copied
    // from it.
    dialogs.message(templatePath, kSourceCaption);
    return true;
}

// The first steps of the report document: the print date, and the existing
// `WordDatei` when there is one.
QString existingReportDocument(Session& session)
{
    Table& report = reports(session);
    // Set only while empty, so later runs keep the first print date.
    if (report.value(QStringLiteral("Druckdatum")).isNull()) {
        report.edit();
        report.setValue(QStringLiteral("Druckdatum"), session.now().date());
        report.post();
    }
    const QString wordFile = report.value(QStringLiteral("WordDatei")).toString();
    // A recorded path whose file is gone counts as no document: a new file is made, and its path
    // replaces the old one in `WordDatei`.
    if (wordFile.isEmpty() || !QFileInfo(wordFile).isFile())
        return {};
    const QString failure = openFailure(wordFile);
    if (failure.isEmpty())
        return wordFile;
    ui::Dialogs& dialogs = session.dialogs();
    // Any answer other than Yes returns the unreadable file as the document, and the caller goes
    // on with it.
    if (dialogs.message(QStringLiteral("Das Gutachten-Dokument kann nicht geöffnet werden: ") + failure
                            + QStringLiteral("\nSoll es neu aus der Vorlage erstellt werden? Die bisherige Datei "
                                             "bleibt als \".defekt\" erhalten."),
                        QStringLiteral("Word-Dokument"), ui::Buttons::YesNo, ui::Icon::Question)
        != ui::Answer::Yes)
        return wordFile;
    // When the rename fails, the old path is returned, so no new file is made under the name the
    // damaged file still holds.
    if (!moveAside(wordFile)) {
        dialogs.message(QStringLiteral("Die Datei ") + wordFile
                            + QStringLiteral(" kann nicht umbenannt werden; das Dokument wird nicht neu erstellt."),
                        QStringLiteral("Fehler"));
        return wordFile;
    }
    // After the move the name is free, so the caller may make the new document under the same
    // path.
    return {};
}

// Copies the report document's template to the chosen path and records it in
// `WordDatei`; false when the copy failed. With `pending` the caller makes
// the file and records it once it is complete.
bool makeReportDocument(Session& session, const QString& templatePath, const QString& chosen,
                        PendingDocument* pending)
{
    if (!copyTemplateAndTell(session, templatePath, chosen, pending))
        return false;
    // With `pending` the file does not exist yet, so the caller records the path once it has
    // written the file.
    if (!pending)
        RecordReportDocument(session, chosen);
    return true;
}

}  // namespace

QString TemplateLabelOfEntry(const QString& entry, int position)
{
    // Only the leading position: a label may hold "2=" itself ("2=Kfz 2=Typ").
    const QString prefix = QString::number(position) + u'=';
    // Entry "2=Kfz 2=Typ" at position 2 gives "Kfz 2=Typ"; entry "3=X" at position 2 is returned
    // unchanged.
    return entry.startsWith(prefix) ? entry.mid(prefix.size()) : entry;
}

void RecordReportDocument(Session& session, const QString& path)
{
    Table& report = reports(session);
    // Skips edit and post when the path is already stored.
    if (report.value(QStringLiteral("WordDatei")).toString() == path)
        return;
    report.edit();
    report.setValue(QStringLiteral("WordDatei"), path);
    report.post();
}

QString ChooseReportTemplate(Session& session, const TemplateChoice& choice, PendingDocument* pending,
                             MergeRefill refill)
{
    // Reset first, so every early return leaves isNew() false.
    if (pending)
        *pending = {};
    if (!haveReport(session))
        return {};
    Table& report = reports(session);
    const QString number = report.value(QStringLiteral("GutachtenNr")).toString();
    QString document = existingReportDocument(session);
    if (document.isEmpty()) {
        QString value;
        // The repair template is also the fallback when "Auto-Vorlage" is off and the chosen label
        // has no setting.
        QString fallback = kRepairTemplate;
        if (choice.autoTemplate) {
            // The flag picks both the setting label and the fallback file: with `Totalschaden`
            // true and no setting for "Standard-Gutachten-Totalschaden", the template is
            // kTotalLossTemplate.
            const bool totalLoss = report.value(QStringLiteral("Totalschaden")).toBool();
            if (totalLoss)
                fallback = kTotalLossTemplate;
            value = settingValue(session, QStringLiteral("Word-Vorlage-Auto"),
                                 totalLoss ? QStringLiteral("Standard-Gutachten-Totalschaden")
                                           : QStringLiteral("Standard-Gutachten-Reparaturfall"));
        } else {
            value = settingValue(session, QStringLiteral("Word-Vorlage"), choice.chosenLabel);
        }
        // The fallback name also goes through templateFileOf, so it too is looked up in the
        // template folder.
        const std::optional<QString> templatePath = templateFileOf(session, value.isEmpty() ? fallback : value);
        if (!templatePath || !templateUsable(session, *templatePath))
            return {};
        const QString folder = core::GetCurrentCaseFolder(session);
        // Proposes the case folder and the number: "A/7" becomes "A-7.docx".
        const QString chosen = session.dialogs().saveFile(
            kReportTitle, QDir(folder).filePath(numberForFileName(number) + QStringLiteral(".docx")), kDocumentFilter);
        if (chosen.isEmpty() || !makeReportDocument(session, *templatePath, chosen, pending))
            return {};
        document = chosen;
    }
    // Every empty return above skips the refill; it happens only once a path is known.
    if (refill == MergeRefill::Here)
        core::FillGaFelderDruck(session);
    return document;
}

TemplateChoice CurrentTemplateChoice(Session& session)
{
    return {session.documents.AutoTemplate, session.documents.ChosenTemplateLabel};
}

QString ChooseAutoTemplate(Session& session, const QString& label, const TemplateChoice& choice,
                           PendingDocument* pending, MergeRefill refill)
{
    if (pending)
        *pending = {};
    // Unlike the other operations, the refill runs before any check, so it happens even when no
    // report is selected or a later step fails.
    if (refill == MergeRefill::Here)
        core::FillGaFelderDruck(session);
    if (!haveReport(session))
        return {};
    ui::Dialogs& dialogs = session.dialogs();
    const QString number = reports(session).value(QStringLiteral("GutachtenNr")).toString();
    // The separators are replaced after joining, so slashes in the label are replaced as well:
    // number "A/7" and label "Kalk/1" give "A-7-Kalk-1.docx".
    const QString proposed = numberForFileName(number + u'-' + label) + QStringLiteral(".docx");

    QString value;
    if (choice.autoTemplate) {
        value = settingValue(session, QStringLiteral("Word-Vorlage-Auto"), label);
        if (value.isEmpty())
            dialogs.message(QStringLiteral("Keine gültige Word-Vorlage gefunden...."), session.AppDir);
    } else {
        value = settingValue(session, QStringLiteral("Word-Vorlage"), choice.chosenLabel);
        if (value.isEmpty())
            dialogs.message(QStringLiteral("Keine gültige Word-Vorlage in der Datenbank gefunden. Überprüfen Sie die "
                                           "Einträge für Word-Vorlagen (Menu Konfiguration)..."),
                            session.AppDir);
    }
    QString templatePath = session.AppDir;
    if (!value.isEmpty()) {
        const std::optional<QString> file = templateFileOf(session, value);
        if (!file)
            return {};
        templatePath = *file;
    }
    // A missing template stops here with its own message, before the save dialog opens.
    if (!QFileInfo(templatePath).isFile()) {
        dialogs.message(QStringLiteral("Die Word-Vorlage wurde nicht gefunden..."), templatePath);
        return {};
    }
    if (!templateUsable(session, templatePath))
        return {};
    const QString chosen = dialogs.saveFile(
        kReportTitle, QDir(core::GetCurrentCaseFolder(session)).filePath(proposed), kDocumentFilter);
    if (chosen.isEmpty())
        return {};
    // Handles the outcomes like copyTemplateAndTell, except that the source is named only after
    // Made; `WordDatei` is never written.
    switch (copyTemplate(session, templatePath, chosen, pending)) {
    case Copied::Made:
        dialogs.message(QStringLiteral("Die Datei wurde angelegt..."), QStringLiteral("OK"));
        dialogs.message(templatePath, kSourceCaption);
        break;
    case Copied::Existed:
        dialogs.message(chosen, kExistsCaption);
        break;
    case Copied::Failed:
        return {};
    }
    return chosen;
}

QString PrepareDocFromTemplate(Session& session, const QString& templateFile, const QString& suffix,
                               PendingDocument* pending, MergeRefill refill)
{
    if (pending)
        *pending = {};
    if (!haveReport(session))
        return {};
    ui::Dialogs& dialogs = session.dialogs();
    Table& report = reports(session);
    const QString number = numberForFileName(report.value(QStringLiteral("GutachtenNr")).toString());
    const QString wordFile = report.value(QStringLiteral("WordDatei")).toString();
    // The candidate lies beside the recorded `WordDatei` but is named from `GutachtenNr`: with
    // WordDatei "/f/x.docx" and number "A/7", suffix "-RWA.docx" gives "/f/A-7-RWA.docx". Without
    // a `WordDatei` there is no candidate.
    const QString candidate =
        wordFile.isEmpty() ? QString() : QDir(QFileInfo(wordFile).absolutePath()).filePath(number + suffix);

    QString document;
    // An existing candidate is used without template checks or a dialog; `pending` stays empty, so
    // the caller fills the file in place.
    if (!candidate.isEmpty() && QFileInfo(candidate).isFile()) {
        document = candidate;
    } else {
        const std::optional<QString> templatePath = templateFileOf(session, templateFile);
        if (!templatePath)
            return {};
        if (!QFileInfo(*templatePath).isFile()) {
            dialogs.message(QStringLiteral("Die Word-Vorlage wurde nicht gefunden ! Erstellen Sie ggf. die Vorlage "
                                           "und legen es im Konfigurations-Menu an"),
                            *templatePath);
            return {};
        }
        if (!templateUsable(session, *templatePath))
            return {};
        const QString folder = core::GetCurrentCaseFolder(session);
        const QString chosen = dialogs.saveFile(
            QStringLiteral("Bitte wählen Sie das Verzeichnis zum speichern des Gutachtendokuments als Word-Datei"),
            candidate.isEmpty() ? QDir(folder).filePath(number + suffix) : candidate, kDocumentFilter);
        if (chosen.isEmpty())
            return {};
        if (!copyTemplateAndTell(session, *templatePath, chosen, pending))
            return {};
        document = chosen;
    }
    if (refill == MergeRefill::Here)
        core::FillGaFelderDruck(session);
    return document;
}

QString CallMsWord(Session& session, shell::Desktop& desktop)
{
    if (!haveReport(session))
        return {};
    Table& report = reports(session);
    const QString number = report.value(QStringLiteral("GutachtenNr")).toString();
    QString document = existingReportDocument(session);
    if (document.isEmpty()) {
        // The test template is always the fixed name in the template folder; no setting and no
        // templateFileOf are involved.
        const QString templatePath = QDir(session.layout().templateFolder()).filePath(kTestTemplate);
        if (!templateUsable(session, templatePath))
            return {};
        const QString chosen = session.dialogs().saveFile(
            QStringLiteral("Bitte wählen Sie das Verzeichnis zum anlegen der Word-Datei    "),
            QDir(report.value(QStringLiteral("InitialDir")).toString())
                .filePath(numberForFileName(number) + QStringLiteral(".docx")),
            kDocumentFilter);
        if (chosen.isEmpty() || !makeReportDocument(session, templatePath, chosen, nullptr))
            return {};
        document = chosen;
    }
    // There is no MergeRefill choice here: the merge row is always refilled before the file is
    // opened.
    core::FillGaFelderDruck(session);
    core::OpenFileWithShell(document, desktop, session.dialogs());
    return document;
}

}  // namespace zav::documents
